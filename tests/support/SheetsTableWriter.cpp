/*
 * Builds the bytes of a "Sheets.dat" table: nine columns, four double bounds and then five texts.
 * Each SheetRow is written in that same order.
 */
#include "support/SheetsTableWriter.h"

#include "support/TableFileWriter.h"

std::string SheetsTableBytes(const std::vector<SheetRow>& rows)
{
    TableFileWriter writer({{TableFileWriter::kDouble, "fX0"},
                            {TableFileWriter::kDouble, "fY0"},
                            {TableFileWriter::kDouble, "fX1"},
                            {TableFileWriter::kDouble, "fY1"},
                            {TableFileWriter::kText, "sSeries"},
                            {TableFileWriter::kText, "sSheet"},
                            {TableFileWriter::kText, "sSheetName"},
                            {TableFileWriter::kText, "sEdn"},
                            {TableFileWriter::kText, "sYear"}});
    for (const SheetRow& row : rows) {
        // Bounds come first, as the columns declare them. A sheet with fX0 1000000 and fX1 1040000
        // covers eastings from 1000000 up to, but not including, 1040000.
        writer.Double(row.fX0).Double(row.fY0).Double(row.fX1).Double(row.fY1);
        writer.Text(row.sSeries).Text(row.sSheet).Text(row.sSheetName).Text(row.sEdn).Text(row.sYear);
    }
    return writer.Bytes();
}
