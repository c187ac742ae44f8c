// A packed vector series for benchmarks: rows × columns segments of 1000 m
// (400 pixels at 1:50,000), each with a few hundred invented features
// (contours, roads, tracks, rivers, areas, patterns, names, symbols), in a
// benchmark's own folder that goes with it.
#pragma once

#include "BenchFolder.h"

#include "support/PackedSeriesWriter.h"
#include "support/SampleVectorSegment.h"
#include "support/SeriesFromRow.h"

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

namespace bench {

struct VectorBenchSeries {
    std::filesystem::path folder;
    std::unique_ptr<CSourceMap> series;

    // The series' north-west corner at (north, east).
    VectorBenchSeries(const std::string& name, int rows, int columns, int north, int east,
                      const std::string& attribution = "")
        : folder(BenchFolder(name))
    {
        std::filesystem::create_directories(folder);
        PackedSeriesWriter writer((folder / "V.sqlite").string());
        writer.Begin();
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column) {
                SampleSegmentShape shape;
                shape.left = east + column * 1000;
                shape.bottom = north - (row + 1) * 1000;
                shape.size = 1000;
                shape.contours = 30;
                shape.contourPoints = 60;
                shape.roads = 12;
                shape.tracks = 8;
                shape.rivers = 8;
                shape.areas = 12;
                shape.patterns = 4;
                shape.names = 12;
                shape.symbols = 12;
                shape.seed = static_cast<uint32_t>(row * columns + column + 1);
                writer.Add(400 * row, 400 * column,
                           VectorSegmentFileBytes(VectorBodyBytes(SampleVectorFeatures(shape), 1)));
            }
        writer.Commit();
        SeriesRow row;
        row.sSeriesPath = "V.sqlite";
        row.sCopyright = attribution;
        row.fNorthOrigin = north;
        row.fEastOrigin = east;
        row.bDigital = true;
        row.iMinScale = 2;
        row.iMaxScale = 1200;
        series = SeriesFromRow(folder, row, folder.string());
    }
    ~VectorBenchSeries()
    {
        series.reset();
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
    VectorBenchSeries(const VectorBenchSeries&) = delete;
    VectorBenchSeries& operator=(const VectorBenchSeries&) = delete;
};

} // namespace bench
