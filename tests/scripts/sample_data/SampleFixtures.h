// Small inputs for the sample data tool's tests: outline files in R's map
// database form, a uniform relief tile, and a square island placed across
// segment corners of the sample series.
#pragma once

#include "GroundOutline.h"
#include "HillShade.h"
#include "LandMask.h"
#include "MapdataOutline.h"
#include "ReliefTiles.h"
#include "SampleFrame.h"
#include "Terrain.h"

#include "geodata/coords/Projections.h"
#include "support/TempFolder.h"

#include <turbojpeg.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace sample_test {

using LonLatLine = std::vector<std::pair<double, double>>; // degrees

struct MapdataFiles {
    std::vector<LonLatLine> lines;
    std::vector<std::vector<int32_t>> polygons; // 1-based line numbers, negative: reversed
    std::vector<std::string> names;             // one per polygon
    int32_t coordinateType = 2;                 // radians
};

template <typename T>
void Put(std::string& bytes, T value)
{
    char raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    bytes.append(raw, sizeof(T));
}

inline void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Writes base.L, base.G and base.N.
inline void WriteMapdata(const std::string& base, const MapdataFiles& files)
{
    std::string header;
    std::string points;
    Put<int32_t>(header, files.coordinateType);
    Put<int32_t>(header, static_cast<int32_t>(files.lines.size()));
    const size_t pointsStart = 8 + 28 * files.lines.size();
    for (const LonLatLine& line : files.lines) {
        Put<uint32_t>(header, static_cast<uint32_t>(pointsStart + points.size()));
        Put<uint16_t>(header, static_cast<uint16_t>(line.size()));
        Put<uint16_t>(header, 1);
        Put<uint16_t>(header, 0);
        Put<uint16_t>(header, 0);
        for (int i = 0; i < 4; ++i)
            Put<float>(header, 0.0f);
        for (const auto& [lon, lat] : line) {
            Put<float>(points, static_cast<float>(lon * M_PI / 180));
            Put<float>(points, static_cast<float>(lat * M_PI / 180));
        }
    }
    WriteFile(base + ".L", header + points);

    std::string polygonHeader;
    std::string numbers;
    Put<uint16_t>(polygonHeader, static_cast<uint16_t>(files.polygons.size()));
    const size_t numbersStart = 2 + 24 * files.polygons.size();
    for (const auto& polygon : files.polygons) {
        Put<uint32_t>(polygonHeader, static_cast<uint32_t>(numbersStart + numbers.size()));
        Put<uint16_t>(polygonHeader, static_cast<uint16_t>(polygon.size()));
        Put<uint16_t>(polygonHeader, 0);
        for (int i = 0; i < 4; ++i)
            Put<float>(polygonHeader, 0.0f);
        for (int32_t number : polygon)
            Put<int32_t>(numbers, number);
    }
    WriteFile(base + ".G", polygonHeader + numbers);

    std::ofstream names(base + ".N");
    for (size_t i = 0; i < files.names.size(); ++i)
        names << files.names[i] << '\t' << i + 1 << '\n';
}

// Latitude/longitude of an NZTM position.
inline std::pair<double, double> LonLatOf(double east, double north)
{
    double lon = 0, lat = 0;
    if (!NZTMToLatLon(static_cast<int>(east), static_cast<int>(north), &lon, &lat))
        throw std::runtime_error("off the NZTM grid");
    return {lon, lat};
}

// An island 20 km square around the NZTM point (drawn as one line, listed
// anticlockwise), named as given, and a lake 4 km square inside it.
inline MapdataFiles IslandAround(double east, double north, const std::string& name)
{
    MapdataFiles files;
    const auto square = [&](double half) {
        return LonLatLine{LonLatOf(east - half, north - half), LonLatOf(east + half, north - half),
                          LonLatOf(east + half, north + half), LonLatOf(east - half, north + half)};
    };
    files.lines = {square(10000), square(2000)};
    files.polygons = {{1}, {2}};
    files.names = {name, name + ":Lake Middle"};
    return files;
}

// A segment corner of the packed vector series (50 km) and of the 100 m series (40 km).
constexpr double kCornerEast = tarnwick::sample::kEastOrigin + 15 * 50000.0; // 1,790,000
constexpr double kCornerNorth = tarnwick::sample::kNorthOrigin - 16 * 50000.0; // 5,440,000

// A JPEG of one grey level, for a relief tile.
inline std::string UniformGreyJpeg(int size, unsigned char grey)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(size) * size, grey);
    tjhandle handle = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long length = 0;
    tjCompress2(handle, pixels.data(), size, 0, size, TJPF_GRAY, &jpeg, &length, TJSAMP_GRAY, 95, 0);
    std::string bytes(reinterpret_cast<const char*>(jpeg), length);
    tjFree(jpeg);
    tjDestroy(handle);
    return bytes;
}

// The island across the corner above, read back as the tool reads its
// outline, with its land mask and a relief of 2,000 m everywhere.
struct IslandWorld {
    explicit IslandWorld(const TempFolder& temp)
    {
        const std::string base = (temp.Path() / "nz").string();
        WriteMapdata(base, IslandAround(kCornerEast, kCornerNorth, "Test Island"));
        std::string reason;
        if (!outline.Read(base, &reason) ||
            !relief.AddTile(temp.Write("relief.jpg", UniformGreyJpeg(64, 200)), 157.5, -22.5, 22.5, &reason))
            throw std::runtime_error(reason);
        ground = std::make_unique<tarnwick::sample::GroundOutline>(outline);
        land = std::make_unique<tarnwick::sample::LandMask>(*ground, 0.005);
        terrain = std::make_unique<tarnwick::sample::Terrain>(*land, relief);
        shade = std::make_unique<tarnwick::sample::HillShade>(*terrain, 2);
    }

    tarnwick::sample::MapdataOutline outline;
    std::unique_ptr<tarnwick::sample::GroundOutline> ground;
    std::unique_ptr<tarnwick::sample::LandMask> land;
    tarnwick::sample::ReliefTiles relief;
    std::unique_ptr<tarnwick::sample::Terrain> terrain;
    std::unique_ptr<tarnwick::sample::HillShade> shade;
};

} // namespace sample_test
