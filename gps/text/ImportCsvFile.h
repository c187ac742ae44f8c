// CImportCsvFile: reads a comma-separated file for the import: the first
// line's column names, then one line of values at a time. A quoted field may
// run over line ends, which it keeps, as the program's own export writes them.
#pragma once

#include "gps/text/SeparatedTextFile.h"

class CImportCsvFile : public tarnwick::SeparatedTextFile {
public:
    CImportCsvFile();
    ~CImportCsvFile() override;

protected:
    void SplitLine(std::string_view line, CStringXVector& fields) const override;
    bool QuotesSpanLines() const override { return true; }
};
