/*
 * Builds the bytes of the sample altitude file. For each latitude row from the grid's southern
 * edge northwards, it finds the land columns on one fixed longitude lattice. It then samples the
 * terrain from the westmost to the eastmost land column and passes the rows to AltitudeFileBytes
 * together with the grid's bounds and step.
 */
#include "AltitudeGridMaker.h"

#include "geodata/coords/Projections.h"
#include "support/AltitudeFileWriter.h"
#include "scripts/sample_data/SampleFrame.h"

#include <cmath>
#include <vector>

namespace tarnwick::sample {

namespace {

constexpr double kGridSouth = -47.5;
constexpr double kGridNorth = -34.0;
constexpr double kGridWest = 166.0;
constexpr double kGridEast = 180.0; // the Chathams, east of 180, are left out
constexpr int kRows = 675; // 13.5 degrees in 0.02-degree steps

double Degrees(int64_t semicircles)
{
    return static_cast<double>(semicircles) * tarnwick::kDegreesPerSemicircle;
}

} // namespace

std::string AltitudeFile(const Terrain& terrain, const LandMask& land)
{
    // The grid's southern edge in semicircles. yMax lies kRows steps north of it: 675 × 238609 =
    // 161,061,075 semicircles above yMin.
    const int32_t yMin = static_cast<int32_t>(std::lround(kGridSouth * tarnwick::kSemicirclesPerDegree));
    const int32_t yMax = yMin + kRows * kAltitudeStep;
    // Samples on one lattice of longitudes for every row, so columns line up.
    const int64_t firstColumn = static_cast<int64_t>(std::floor(kGridWest * tarnwick::kSemicirclesPerDegree / kAltitudeStep));
    const int64_t lastColumn = static_cast<int64_t>(std::floor(kGridEast * tarnwick::kSemicirclesPerDegree / kAltitudeStep));
    std::vector<AltitudeFileRow> rows;
    // r runs from 0 to kRows inclusive, so the file holds 676 rows and the last one lies on yMax.
    for (int r = 0; r <= kRows; ++r) {
        const double lat = Degrees(yMin + static_cast<int64_t>(r) * kAltitudeStep);
        int64_t westmost = -1;
        int64_t eastmost = -1;
        for (int64_t c = firstColumn; c < lastColumn; ++c)
            if (land.IsLand(lat, Degrees(c * kAltitudeStep))) {
                westmost = westmost < 0 ? c : westmost;
                eastmost = c;
            }
        if (westmost < 0) {
            rows.push_back(AltitudeFileRow{}); // no land: a row without samples
            continue;
        }
        // The whole span between the westmost and eastmost land columns is sampled, with any sea
        // gaps between them included, so each row is one contiguous run that starts at westmost ×
        // step.
        std::vector<int16_t> samples;
        for (int64_t c = westmost; c <= eastmost; ++c)
            samples.push_back(terrain.HeightAt(lat, Degrees(c * kAltitudeStep)));
        rows.push_back(MakeAltitudeRow(static_cast<int32_t>(westmost * kAltitudeStep), kAltitudeStep, samples));
    }
    return AltitudeFileBytes(yMin, yMax, kAltitudeStep, rows);
}

} // namespace tarnwick::sample
