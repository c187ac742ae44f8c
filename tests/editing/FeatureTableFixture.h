// A small "User features" table for the dialog tests: the columns the
// editing dialogs read, one row per given feature.
#pragma once

#include "foundation/ByteStream.h"
#include "geodata/tables/MemoryTable.h"
#include "support/TableFileWriter.h"

#include <string>
#include <vector>

struct FeatureTableRow {
    std::string name;
    std::string group1;
    std::string group2;
    int symbol = 0;
};

// Loads the rows into the empty table; false when the table refused them.
inline bool LoadFeatureTable(CMemoryTable& table, const std::vector<FeatureTableRow>& rows)
{
    TableFileWriter file({{3, "Id"}, {1, "Name"}, {1, "Group 1"}, {1, "Group 2"}, {3, "GPSSymbol"}});
    int id = 1;
    for (const FeatureTableRow& row : rows)
        file.Int(id++).Text(row.name).Text(row.group1).Text(row.group2).Int(row.symbol);
    CByteStream image;
    image.Write(file.Bytes().data(), static_cast<int32_t>(file.Bytes().size()));
    image.SetPosition(0);
    return table.Load(&image, nullptr);
}

// A table of rows that use only these symbol codes.
inline bool LoadSymbolTable(CMemoryTable& table, const std::vector<int>& codes)
{
    std::vector<FeatureTableRow> rows;
    for (int code : codes)
        rows.push_back({"Z" + std::to_string(rows.size() + 1), "", "", code});
    return LoadFeatureTable(table, rows);
}
