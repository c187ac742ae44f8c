// Ground heights from greyscale relief tiles (equirectangular JPEG tiles,
// brighter is higher): a grey g above 100 stands for about 0.2 (g - 100)^2
// metres; 100 and darker is sea level or below.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick::sample {

// Metres above sea level of a grey value.
double ReliefHeight(double grey);

class ReliefTiles {
public:
    // A tile whose north-west corner lies at (west, north) degrees, spanning
    // the given degrees in each direction. False, with a reason, when the JPEG
    // cannot be read or decoded.
    bool AddTile(const std::string& path, double west, double north, double span, std::string* reason);

    // Bilinear between pixel centres; 0 outside every tile. Longitudes may be
    // given either way round the globe (183.5 or -176.5).
    double HeightAt(double lat, double lon) const;

private:
    struct Tile {
        double west = 0;
        double north = 0;
        double degreesPerPixel = 0;
        int width = 0;
        int height = 0;
        std::vector<float> heights;
    };

    static double TileHeight(const Tile& tile, double lat, double lon);

    std::vector<Tile> m_tiles;
};

} // namespace tarnwick::sample
