// CImportCsvFile: reads a comma-separated file for the import: the first
// line's column names, then one line of values at a time. Lines may end in CR
// LF, LF or a lone CR, mixed in one file; a quoted field may run over line
// ends, which it keeps, as the program's own export writes them.
#pragma once

#include "gps/text/SeparatedTextFile.h"

class CImportCsvFile : public tarnwick::SeparatedTextFile {
public:
    CImportCsvFile();
    ~CImportCsvFile() override;

protected:
    void SplitLine(std::string_view line, CStringXVector& fields) const override;
    bool ReadsCsvRecords() const override { return true; }
};
