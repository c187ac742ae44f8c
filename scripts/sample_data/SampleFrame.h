// The sample New Zealand maps: the ground they cover, the series made over it
// and the colours that readers of the data may rely on.
#pragma once

#include <cmath>
#include <cstdint>

namespace tarnwick::sample {

// NZTM ground (metres) of the north-west corner of every series' segment (0, 0).
constexpr int kNorthOrigin = 6240000;
constexpr int kEastOrigin = 1040000;
// The frame ends here: the mainland, Stewart Island and the Chathams lie inside.
constexpr int kFrameEast = 2500000;
constexpr int kFrameSouth = 4700000;
constexpr int kSegmentPixels = 400;
// The ground the coast outline and the land mask cover, in degrees; longitudes
// are counted past 180 for the Chathams.
constexpr double kOutlineWest = 165.0;
constexpr double kOutlineEast = 185.0;
constexpr double kOutlineNorth = -33.5;
constexpr double kOutlineSouth = -48.5;
constexpr int kJpegQuality = 88;

// 0xRRGGBB. Far apart, so that land and sea stay apart after JPEG coding.
constexpr uint32_t kSeaColour = 0xA8D0F0;
constexpr uint32_t kLandColour = 0xE8F0D0;
constexpr uint32_t kCoastColour = 0x3E6E9E;
constexpr uint32_t kTownColour = 0xB01E1E;
constexpr uint32_t kTextColour = 0x202020;

// Towns of this many people or more are cities: a larger dot on the maps, "City" among the places.
constexpr int64_t kCityPopulation = 100000;

// The scale written for a series is 4,000 times its metres per pixel (a pixel
// of a quarter millimetre), so that switching series by scale keeps the ground scale.
constexpr int kScalePerMetre = 4000;

struct RasterSeriesSpec {
    const char* name;        // "sSeriesName", as the Map menu lists it
    const char* id;          // "sSeriesID": holds kSheetSeries
    const char* displayName; // "sSeriesDisplayName"
    const char* path;        // "sSeriesPath", relative to the data folder
    int metresPerPixel;
    int gridSpacing;         // "iGridSpacing", metres
    int elevationCells;      // columns and rows of a segment's elevation grid; 0: none
    bool towns;              // towns and their names drawn
    int townPopulation;      // the smallest town drawn
};

// In "Series.dat" order: the first row is what a first start shows.
inline constexpr RasterSeriesSpec kRasterSeries[] = {
    {"NZ sample 1:1,000,000", "NZSample1M", "NZ sample 250 m", "Sample/250m", 250, 20000, 33,
     true, 40000},
    {"NZ sample 1:4,000,000", "NZSample4M", "NZ sample 1 km", "Sample/1000m", 1000, 100000,
     0, false, 0},
    {"NZ sample 1:400,000", "NZSample400K", "NZ sample 100 m", "Sample/100m", 100, 10000, 15,
     true, 0},
};

// The packed vector series after the raster ones.
struct VectorSeriesSpec {
    const char* name;
    const char* id;
    const char* displayName;
    const char* path;
    int metresPerPixel;
    int gridSpacing;
    int recordVersion; // "iDigitalFormat"
};

inline constexpr VectorSeriesSpec kVectorSeries = {
    "NZ sample vector 1:500,000", "NZSampleVector", "NZ sample vector",
    "Sample/NZVector.sqlite", 125, 50000, 1};

// The invented sheet grid: "sSeries" of every sheet, found in every series id.
constexpr const char* kSheetSeries = "NZSample";
constexpr int kSheetWidth = 48000;
constexpr int kSheetHeight = 72000;

// Segments of a series with that ground size (metres) that cover the frame.
inline int FrameColumns(int segmentGround)
{
    return (kFrameEast - kEastOrigin + segmentGround - 1) / segmentGround;
}

inline int FrameRows(int segmentGround)
{
    return (kNorthOrigin - kFrameSouth + segmentGround - 1) / segmentGround;
}

// Degrees as semicircles, rounded; longitudes past 180 wrap round to negative ones.
inline int32_t Semicircles(double degrees)
{
    return static_cast<int32_t>(std::llround(degrees * 2147483648.0 / 180.0));
}

} // namespace tarnwick::sample
