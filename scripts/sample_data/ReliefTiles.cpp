/*
 * Holds greyscale relief tiles as height grids. AddTile reads and decodes a JPEG, turns each grey
 * level into a height with ReliefHeight, and records the tile's west and north edges and its
 * degrees per pixel. HeightAt finds the first tile that covers a point, trying the longitude as
 * given and then shifted 360 degrees either way. TileHeight then interpolates bilinearly between
 * pixel centres. Points on no tile get height 0.
 */
#include "ReliefTiles.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace tarnwick::sample {

namespace {

bool DecodeGrey(const std::string& jpeg, int& width, int& height, std::vector<unsigned char>& grey)
{
    tjhandle handle = tjInitDecompress();
    if (!handle)
        return false;
    int subsampling = 0;
    int colourspace = 0;
    // Tiles 1 pixel wide or high, or larger than 16384 on a side, are refused before the buffer is
    // sized.
    bool ok = tjDecompressHeader3(handle, reinterpret_cast<const unsigned char*>(jpeg.data()),
                                  static_cast<unsigned long>(jpeg.size()), &width, &height, &subsampling,
                                  &colourspace) == 0 &&
              width > 1 && height > 1 && width <= 16384 && height <= 16384;
    if (ok) {
        grey.resize(static_cast<size_t>(width) * height);
        // A pitch of 0 lets turbojpeg take width as the row length of the one-byte grey buffer.
        ok = tjDecompress2(handle, reinterpret_cast<const unsigned char*>(jpeg.data()),
                           static_cast<unsigned long>(jpeg.size()), grey.data(), width, 0, height, TJPF_GRAY, 0) == 0;
    }
    tjDestroy(handle);
    return ok;
}

} // namespace

double ReliefHeight(double grey)
{
    // Grey 100 and below gives height 0; above that, height grows with the square. Example: grey
    // 200 gives 0.2 × 100 × 100 = 2000.
    return grey > 100 ? 0.2 * (grey - 100) * (grey - 100) : 0.0;
}

bool ReliefTiles::AddTile(const std::string& path, double west, double north, double span, std::string* reason)
{
    std::ifstream in(path, std::ios::binary);
    const std::string jpeg(std::istreambuf_iterator<char>(in), {});
    Tile tile;
    std::vector<unsigned char> grey;
    if (jpeg.empty() || !DecodeGrey(jpeg, tile.width, tile.height, grey)) {
        *reason = "cannot decode the relief tile " + path;
        return false;
    }
    tile.west = west;
    tile.north = north;
    // Pixels are taken as square: span is the tile's width in degrees, and the same step is used
    // for latitude.
    tile.degreesPerPixel = span / tile.width;
    tile.heights.reserve(grey.size());
    for (unsigned char value : grey)
        tile.heights.push_back(static_cast<float>(ReliefHeight(value)));
    m_tiles.push_back(std::move(tile));
    return true;
}

double ReliefTiles::TileHeight(const Tile& tile, double lat, double lon)
{
    // The 0.5 offset places samples at pixel centres, and the clamp below holds points near the
    // border to the edge pixels.
    const double u = (lon - tile.west) / tile.degreesPerPixel - 0.5;
    const double v = (tile.north - lat) / tile.degreesPerPixel - 0.5;
    const auto sample = [&](int x, int y) {
        x = std::clamp(x, 0, tile.width - 1);
        y = std::clamp(y, 0, tile.height - 1);
        return static_cast<double>(tile.heights[static_cast<size_t>(y) * tile.width + x]);
    };
    const int x = static_cast<int>(std::floor(u));
    const int y = static_cast<int>(std::floor(v));
    const double fx = u - x;
    const double fy = v - y;
    return (sample(x, y) * (1 - fx) + sample(x + 1, y) * fx) * (1 - fy) +
           (sample(x, y + 1) * (1 - fx) + sample(x + 1, y + 1) * fx) * fy;
}

double ReliefTiles::HeightAt(double lat, double lon) const
{
    for (double candidate : {lon, lon - 360.0, lon + 360.0})
        for (const Tile& tile : m_tiles) {
            const double east = tile.west + tile.degreesPerPixel * tile.width;
            const double south = tile.north - tile.degreesPerPixel * tile.height;
            // The west and north edges are inclusive and the east and south edges exclusive, so a
            // point on an edge shared by two tiles falls in only one.
            if (candidate >= tile.west && candidate < east && lat <= tile.north && lat > south)
                return TileHeight(tile, lat, candidate);
        }
    return 0.0;
}

} // namespace tarnwick::sample
