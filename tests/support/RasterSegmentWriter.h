// Raster segment files for tests: a JPEG image, optionally followed by a
// compressed elevation grid and the image length.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ElevationGridData {
    int16_t columns = 0;
    int16_t rows = 0;
    // Written as they are, whatever columns × rows says.
    std::vector<int16_t> heights;
};

// int16 C, int16 R, then the heights, all little-endian, uncompressed.
std::string ElevationGridBytes(const ElevationGridData& grid);
// The grid as a compressed block: uint32 length, then LZO1X data.
std::string ElevationBlockBytes(const ElevationGridData& grid);
// The image, then (with a grid) the compressed block and the uint32 image length.
std::string RasterSegmentBytes(const std::string& jpeg, const ElevationGridData* grid = nullptr);
