/*
 * Builds two status-line texts. GroupThousands writes the magnitude's digits and inserts commas.
 * DescribeSheet looks up the sheets table's bound, series and sheet columns once and then scans
 * the rows in order, returning the first that holds the point.
 */
#include "app/view/StatusText.h"

#include "geodata/series/SourceMap.h"
#include "geodata/tables/MemoryTable.h"

#include <string>

namespace tarnwick {

CStringX GroupThousands(int64_t value)
{
    const bool negative = value < 0;
    // Through unsigned arithmetic, so that the most negative value has digits too.
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    std::string digits = std::to_string(magnitude);
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before a digit when the digits still to come, that one included, are a
        // multiple of three. For "1234567" this happens at i = 1 (6 left) and i = 4 (3 left),
        // giving "1,234,567".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return negative ? CStringX("-" + grouped) : CStringX(grouped);
}

CStringX DescribeSheet(const CMemoryTable& sheets, const CSourceMap& series, int north, int east)
{
    const int x0 = sheets.GetColumnIndex("fX0");
    const int y0 = sheets.GetColumnIndex("fY0");
    const int x1 = sheets.GetColumnIndex("fX1");
    const int y1 = sheets.GetColumnIndex("fY1");
    const int seriesColumn = sheets.GetColumnIndex("sSeries");
    const int sheetColumn = sheets.GetColumnIndex("sSheet");
    const std::string& identifier = series.sSeriesID;
    // When any bound column is missing, no row is tried and the result is four blanks.
    if (x0 >= 0 && y0 >= 0 && x1 >= 0 && y1 >= 0) {
        for (int row = 0; row < sheets.GetRowCount(); ++row) {
            // Bounds are half-open, so a point on a sheet's east or north edge falls to the
            // neighbouring sheet.
            if (sheets.GetDouble(row, x0) > east || east >= sheets.GetDouble(row, x1) ||
                sheets.GetDouble(row, y0) > north || north >= sheets.GetDouble(row, y1))
                continue;
            const char* seriesText = sheets.GetStringCell(row, seriesColumn);
            const char* sheet = sheets.GetStringCell(row, sheetColumn);
            // The series cell is a substring test: a null cell becomes "", which any identifier
            // contains.
            if (identifier.find(seriesText ? seriesText : "") == std::string::npos || !sheet || !*sheet)
                continue;
            return CStringX(std::string(sheet) + " " + std::string(sheets.GetString(row, "sSheetName")) + " " +
                            std::string(series.sSeriesDisplayName) + " " +
                            std::string(sheets.GetString(row, "sEdn")) + " " +
                            std::string(sheets.GetString(row, "sYear")));
        }
    }
    return "    ";
}

} // namespace tarnwick
