// Shared set-up of the series tests: a series loaded from a real "Series.dat"
// row as the view loads it, files read back whole, the diagnostic log.
#pragma once

#include "foundation/DebugLog.h"
#include "geodata/series/SourceMap.h"
#include "geodata/tables/MemoryTable.h"
#include "support/SeriesFromRow.h"
#include "support/SeriesTableWriter.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

namespace series_test {

// Writes the row into "Series.dat" in the folder, loads it into the "Series"
// table and describes a series from it; then the secondary and the primary
// maps folder are set, in the view's order.
inline std::unique_ptr<CSourceMap> LoadSeries(const TempFolder& temp, const SeriesRow& row,
                                              const std::string& primary, const std::string& secondary = {})
{
    auto series = SeriesFromRow(temp.Path(), row, primary, secondary);
    if (!series)
        throw std::runtime_error("Series.dat did not load");
    return series;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline std::string ReadLog()
{
    return ReadFile(tarnwick::DebugLogPath());
}

inline std::string Bytes(const CByteStream& stream)
{
    return std::string(reinterpret_cast<const char*>(stream.GetData()), static_cast<size_t>(stream.GetSize()));
}

// The origin of the series the tests describe: 400-pixel segments of 1 km.
constexpr int kNorth = 6000000;
constexpr int kEast = 1000000;

inline SeriesRow RowWithPath(const char* path)
{
    SeriesRow row;
    row.fNorthOrigin = kNorth;
    row.fEastOrigin = kEast;
    row.sSeriesPath = path;
    return row;
}

// A primary and a secondary maps folder in a fresh temporary folder.
class TwoMapsFolders : public ::testing::Test {
protected:
    TwoMapsFolders() : primary(temp.Path() / "primary"), secondary(temp.Path() / "secondary")
    {
        std::filesystem::create_directories(primary);
        std::filesystem::create_directories(secondary);
    }

    std::unique_ptr<CSourceMap> Load(const SeriesRow& row)
    {
        return LoadSeries(temp, row, primary.string(), secondary.string());
    }

    TempFolder temp;
    std::filesystem::path primary;
    std::filesystem::path secondary;
};

} // namespace series_test
