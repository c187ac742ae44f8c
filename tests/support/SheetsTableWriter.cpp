#include "support/SheetsTableWriter.h"

#include "support/TableFileWriter.h"

namespace {

constexpr int kText = 1;
constexpr int kDouble = 6;

} // namespace

std::string SheetsTableBytes(const std::vector<SheetRow>& rows)
{
    TableFileWriter writer({{kDouble, "fX0"},
                            {kDouble, "fY0"},
                            {kDouble, "fX1"},
                            {kDouble, "fY1"},
                            {kText, "sSeries"},
                            {kText, "sSheet"},
                            {kText, "sSheetName"},
                            {kText, "sEdn"},
                            {kText, "sYear"}});
    for (const SheetRow& row : rows) {
        writer.Double(row.fX0).Double(row.fY0).Double(row.fX1).Double(row.fY1);
        writer.Text(row.sSeries).Text(row.sSheet).Text(row.sSheetName).Text(row.sEdn).Text(row.sYear);
    }
    return writer.Bytes();
}
