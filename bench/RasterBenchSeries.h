// A raster folder series for benchmarks: rows × columns segments of 400
// pixels for 1000 m, each a test-pattern JPEG (with an elevation grid when
// one is given: a series with 3D data), in a benchmark's own folder that goes
// with it.
#pragma once

#include "BenchFolder.h"

#include "support/RasterSegmentWriter.h"
#include "support/SeriesFolderWriter.h"
#include "support/SeriesFromRow.h"
#include "support/SeriesTableWriter.h"
#include "support/TestPatternJpeg.h"

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace bench {

struct RasterBenchSeries {
    std::filesystem::path folder;
    std::unique_ptr<CSourceMap> series;
    // The segment files, row by row.
    std::vector<std::string> paths;

    // The series' north-west corner at (north, east).
    RasterBenchSeries(const std::string& name, int rows, int columns, int north, int east,
                      const std::string& attribution = "", const ElevationGridData* grid = nullptr)
        : folder(BenchFolder(name))
    {
        const SeriesFolderWriter writer(folder / "Topo", ".jpg");
        const std::string jpeg = MakeTestPatternJpeg(400, 400, 90, 2);
        const std::string bytes = grid ? RasterSegmentBytes(jpeg, grid) : jpeg;
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column)
                paths.push_back(writer.Add(row * 400, column * 400, bytes));
        SeriesRow row;
        row.sSeriesPath = "Topo";
        row.b3D = grid != nullptr;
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
