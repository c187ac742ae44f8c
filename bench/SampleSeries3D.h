// The sample data's 250 m series with elevation grids, which the 3D
// benchmarks draw: found in build/share/tarnwick beside build/bench, or in
// $TARNWICK_SAMPLE_DATA_DIR.
#pragma once

#include "foundation/Utilities.h"
#include "geodata/series/SourceMap.h"
#include "geodata/tables/MemoryTable.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace bench {

inline std::string SampleDataFolder()
{
    const char* data = std::getenv("TARNWICK_SAMPLE_DATA_DIR");
    return data ? data : GetProgramFolder();
}

// The series "NZSample1M" of the folder's series table (read into table),
// its data folder set; null without one. The data folder becomes the program's.
inline std::unique_ptr<CSourceMap> LoadSampleSeries(const std::string& folder, CMemoryTable& table)
{
    setenv("TARNWICK_DATA_DIR", folder.c_str(), 1);
    if (!table.LoadFromFile(folder + "/Series.dat", nullptr))
        return nullptr;
    for (int row = 0; row < table.GetRowCount(); ++row)
        if (table.GetString(row, "sSeriesID") == "NZSample1M") {
            auto series = std::make_unique<CSourceMap>();
            series->LoadDescription(table, row);
            series->SetDataFolder(folder);
            return series;
        }
    return nullptr;
}

} // namespace bench
