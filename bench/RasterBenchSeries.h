// A raster folder series for benchmarks: rows × columns segments of 400
// pixels for 1000 m, each a test-pattern JPEG, in a benchmark's own folder
// that goes with it.
#pragma once

#include "BenchFolder.h"

#include "support/SeriesFolderWriter.h"
#include "support/SeriesFromRow.h"
#include "support/SeriesTableWriter.h"
#include "support/TestPatternJpeg.h"

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

namespace bench {

struct RasterBenchSeries {
    std::filesystem::path folder;
    std::unique_ptr<CSourceMap> series;

    // The series' north-west corner at (north, east).
    RasterBenchSeries(const std::string& name, int rows, int columns, int north, int east,
                      const std::string& attribution = "")
        : folder(BenchFolder(name))
    {
        const SeriesFolderWriter writer(folder / "Topo", ".jpg");
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column)
                writer.Add(row * 400, column * 400, MakeTestPatternJpeg(400, 400, 90, 2));
        SeriesRow row;
        row.sSeriesPath = "Topo";
        row.sCopyright = attribution;
        row.fNorthOrigin = north;
        row.fEastOrigin = east;
        series = SeriesFromRow(folder, row, folder.string());
    }
    ~RasterBenchSeries()
    {
        series.reset();
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
    RasterBenchSeries(const RasterBenchSeries&) = delete;
    RasterBenchSeries& operator=(const RasterBenchSeries&) = delete;
};

} // namespace bench
