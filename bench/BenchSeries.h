// Shared by the series benchmarks: a folder of their own for fixture files,
// and a series described by one "Series.dat" row as the view describes it.
#pragma once

#include "geodata/series/SourceMap.h"
#include "geodata/tables/MemoryTable.h"
#include "support/SeriesTableWriter.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace bench {

// $TARNWICK_BENCH_DIR, else the temporary folder, then name-pid.
inline std::filesystem::path BenchFolder(const std::string& name)
{
    const char* base = std::getenv("TARNWICK_BENCH_DIR");
    return (base ? std::filesystem::path(base) : std::filesystem::temp_directory_path()) /
           (name + "-" + std::to_string(getpid()));
}

// The row is written to folder/Series.dat and loaded; the folder is the maps folder.
inline std::unique_ptr<CSourceMap> LoadSeries(const std::filesystem::path& folder, const SeriesRow& row)
{
    std::filesystem::create_directories(folder);
    const std::string table = (folder / "Series.dat").string();
    std::ofstream(table, std::ios::binary) << SeriesTableBytes({row});
    CMemoryTable rows("Series");
    rows.LoadFromFile(table, nullptr);
    auto series = std::make_unique<CSourceMap>();
    series->LoadDescription(rows, 0);
    series->SetDataFolder(folder.string());
    return series;
}

} // namespace bench
