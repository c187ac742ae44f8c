// "Sheets.dat" for tests and the sample data: one row per map sheet with its
// grid bounds (fX0 <= east < fX1, fY0 <= north < fY1), the series it belongs
// to and its name, title, edition and year.
#pragma once

#include <string>
#include <vector>

struct SheetRow {
    double fX0 = 0;
    double fY0 = 0;
    double fX1 = 0;
    double fY1 = 0;
    std::string sSeries;
    std::string sSheet;
    std::string sSheetName;
    std::string sEdn;
    std::string sYear;
};

// The whole table file (the header alone for no rows).
std::string SheetsTableBytes(const std::vector<SheetRow>& rows);
