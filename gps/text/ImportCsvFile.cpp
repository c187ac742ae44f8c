/*
 * Splits each line or record by the comma rules of CStringXVector::SplitCsv.
 */
#include "gps/text/ImportCsvFile.h"

CImportCsvFile::CImportCsvFile() = default;

CImportCsvFile::~CImportCsvFile() = default;

void CImportCsvFile::SplitLine(std::string_view line, CStringXVector& fields) const
{
    fields.SplitCsv(line);
}
