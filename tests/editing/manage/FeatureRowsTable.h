// A "User features" table with every column the view's table has, for the
// selection and management tests that run without a view.
#pragma once

#include "foundation/ByteStream.h"
#include "geodata/tables/MemoryTable.h"
#include "support/TableFileWriter.h"

#include <string>
#include <vector>

struct FeatureRow {
    std::string name;
    std::string type = "Place";
    std::string shortName;
    std::string group1;
    std::string group2;
    int east = 0;  // longitude, 180/2^31 degree units
    int north = 0; // latitude
    bool hidden = false;
    int proximity = 0;
    int symbol = 0;
    int colour = 0;
    bool present = false;
};

// Loads the rows (ids 1, 2, ...) into the empty table; false when it refused them.
inline bool LoadFeatureRows(CMemoryTable& table, const std::vector<FeatureRow>& rows)
{
    TableFileWriter file({{3, "Id"},           {1, "Type"},       {1, "Name"},        {1, "Short name"},
                          {1, "Group 1"},      {1, "Group 2"},    {3, "East"},        {3, "North"},
                          {3, "Print order"},  {3, "Left"},       {3, "Top"},         {3, "Right"},
                          {3, "Bottom"},       {5, "HideOnScreen"}, {3, "GPSProximity"}, {3, "GPSSymbol"},
                          {3, "GPSColor"},     {5, "PresentPoint"}});
    int id = 1;
    for (const FeatureRow& row : rows) {
        file.Int(id++).Text(row.type).Text(row.name).Text(row.shortName).Text(row.group1).Text(row.group2);
        file.Int(row.east).Int(row.north).Int(0).Int(row.east).Int(row.north).Int(row.east).Int(row.north);
        file.Bool(row.hidden).Int(row.proximity).Int(row.symbol).Int(row.colour).Bool(row.present);
    }
    CByteStream image;
    image.Write(file.Bytes().data(), static_cast<int32_t>(file.Bytes().size()));
    image.SetPosition(0);
    CStringXVector display;
    for (const char* column : {"Type", "Name", "Short name", "Group 1", "Group 2", "East", "North"})
        display.push_back(column);
    return table.Load(&image, &display);
}
