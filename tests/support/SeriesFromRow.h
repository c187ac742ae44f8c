// A map series as the view makes one: its row written to "Series.dat" in a
// folder, the table loaded, the series described from it and its maps
// folders set (the secondary first, as the view does). Header-only, for tests
// and benchmarks, which link the geographic layer themselves.
#pragma once

#include "geodata/series/SourceMap.h"
#include "geodata/tables/MemoryTable.h"
#include "support/SeriesTableWriter.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

// Null when the table does not load back as one row.
inline std::unique_ptr<CSourceMap> SeriesFromRow(const std::filesystem::path& tableFolder, const SeriesRow& row,
                                                 const std::string& primary, const std::string& secondary = {})
{
    const std::string path = (tableFolder / "Series.dat").string();
    std::ofstream(path, std::ios::binary) << SeriesTableBytes({row});
    CMemoryTable table("Series");
    if (!table.LoadFromFile(path, nullptr) || table.GetRowCount() != 1)
        return nullptr;
    auto series = std::make_unique<CSourceMap>();
    series->LoadDescription(table, 0);
    series->SetSecondaryDataFolder(secondary);
    series->SetDataFolder(primary);
    return series;
}
