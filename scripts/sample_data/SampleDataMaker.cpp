/*
 * Builds the whole sample data set in stages. First it reads the outline, towns, islands, lakes
 * and relief tiles, throwing std::runtime_error that names the package on the first failure. It
 * then derives the ground, land mask, terrain and hill shade once; every writer below shares them.
 * Only after all of that succeeds does it clear the output folder. Every raster series, the vector
 * series, the legends and the tables are then written through one Manifest, which is saved last
 * with the inputs' signature. StepClock prints the time each stage took.
 */
#include "SampleDataMaker.h"

#include "AltitudeGridMaker.h"
#include "CityPlacemarks.h"
#include "GroundOutline.h"
#include "HillShade.h"
#include "LandMask.h"
#include "LegendMaker.h"
#include "LocatorMap.h"
#include "Manifest.h"
#include "MapdataOutline.h"
#include "Pn2File.h"
#include "RasterSeriesMaker.h"
#include "ReliefTiles.h"
#include "SampleFrame.h"
#include "SampleTables.h"
#include "Terrain.h"
#include "VectorSeriesMaker.h"
#include "geodata/geometry/AltitudeGrid.h"

#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace tarnwick::sample {

namespace {

// The cell size, in degrees, that LandMask is built with.
constexpr double kLandCellDegrees = 0.005;
constexpr const char* kCityFile = "/placemarks/cityplacemarks.cache";
constexpr const char* kIslandFile = "/mwdbii/PISLAND.PNT";
constexpr const char* kLakeFile = "/naturalearth/ne_50m_lakes.pn2";
constexpr const char* kFirstTown = "Wellington";

// One relief tile, giving its path and north-west corner in degrees.
struct ReliefTileFile {
    const char* path; // under marble's data folder
    double west;
    double north;
};

constexpr double kReliefSpan = 22.5;
// Each tile spans kReliefSpan degrees. The tile whose west edge is -180 covers what lies past 180
// east, since ReliefTiles takes longitudes either way round the globe.
constexpr ReliefTileFile kReliefTiles[] = {
    {"/maps/earth/srtm/3/000005/000005_000015.jpg", 157.5, -22.5},
    {"/maps/earth/srtm/3/000006/000006_000015.jpg", 157.5, -45.0},
    {"/maps/earth/srtm/3/000005/000005_000000.jpg", -180.0, -22.5},
};

// These are the seven files MakeSampleData writes directly with manifest.Write. RemoveSampleData
// deletes them by name, so they go even when no earlier list is found.
constexpr const char* kTopFiles[] = {"Series.dat", "Sheets.dat", "Places.dat", CAltitudeGrid::FileName,
                                     kLocatorFile, "SOURCES.txt", kAttributionFile};

// Report prints the seconds since the previous Report, or since construction for the first one.
// Total counts from construction.
class StepClock {
public:
    void Report(const char* step)
    {
        const auto now = std::chrono::steady_clock::now();
        std::printf("  %-34s %6.2f s\n", step, std::chrono::duration<double>(now - m_last).count());
        std::fflush(stdout);
        m_last = now;
    }
    double Total() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count(); }

private:
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    // m_last can copy m_start only because m_start is declared first and so initialised first.
    std::chrono::steady_clock::time_point m_last = m_start;
};

} // namespace

void RemoveSampleData(const std::filesystem::path& output)
{
    // Files listed by the earlier run go first, then the fixed top files.
    Manifest::RemoveListed(output);
    for (const char* name : kTopFiles)
        std::filesystem::remove(output / name);
}

void MakeSampleData(const SampleInputs& inputs, const std::filesystem::path& output)
{
    StepClock clock;
    std::string reason;
    MapdataOutline outline;
    // Every input is read before anything is removed, so a missing or broken input throws and
    // leaves the earlier data set untouched.
    if (!outline.Read(inputs.mapdataBase, &reason))
        throw std::runtime_error("r-cran-mapdata's outline: " + reason);
    std::vector<Town> towns;
    if (!ReadCityPlacemarks(inputs.marbleData + kCityFile, "NZ", towns, &reason))
        throw std::runtime_error("marble-qt-data's towns: " + reason);
    std::vector<PntOutline> islands;
    if (!ReadPntOutlines(inputs.marbleData + kIslandFile, islands, &reason))
        throw std::runtime_error("marble-qt-data's islands: " + reason);
    std::vector<Pn2Ring> lakes;
    if (!ReadPn2Rings(inputs.marbleData + kLakeFile, lakes, &reason))
        throw std::runtime_error("marble-qt-data's lakes: " + reason);
    ReliefTiles relief;
    for (const ReliefTileFile& tile : kReliefTiles)
        if (!relief.AddTile(inputs.marbleData + tile.path, tile.west, tile.north, kReliefSpan, &reason))
            throw std::runtime_error("marble-qt-data's relief: " + reason);
    GroundOutline ground(outline);
    // The lakes join the outline before the land mask and terrain are built from it. Both hold the
    // ground as it stands at that moment.
    ground.AddInlandLakes(lakes);
    const LandMask land(ground, kLandCellDegrees);
    const Terrain terrain(land, relief);
    std::printf("Sample data: %zu outline polygons and lakes, %zu towns, %d threads\n", ground.Polygons().size(),
                towns.size(), inputs.jobs);
    clock.Report("inputs read");
    // The shading is made once and handed to every raster series.
    const HillShade shade(terrain, inputs.jobs);
    clock.Report("relief shading");

    // The folder is cleared only after all inputs and the shading have succeeded.
    RemoveSampleData(output);
    std::filesystem::create_directories(output);
    Manifest manifest(output);
    // Series are made and written one at a time, in kRasterSeries order, with a timing line after
    // each.
    for (const RasterSeriesSpec& spec : kRasterSeries) {
        RasterSeriesMaker(spec, ground, terrain, shade, towns).Write(manifest, inputs.jobs);
        clock.Report(spec.path);
    }
    VectorSeriesMaker vector(kVectorSeries, ground, towns);
    // Build must come before Write. kFirstTown is passed to Write.
    vector.Build(inputs.jobs);
    vector.Write(manifest, kFirstTown);
    clock.Report(kVectorSeries.path);
    WriteLegends(manifest);
    manifest.Write("Series.dat", SeriesTable());
    manifest.Write("Sheets.dat", SheetsTable(ground, towns));
    manifest.Write("Places.dat", PlacesTable(ground, towns));
    manifest.Write(CAltitudeGrid::FileName, AltitudeFile(terrain, land));
    manifest.Write(kLocatorFile, PngBytes(DrawLocatorMap(NewZealandOutlines(islands),
                                                         QSize(kLocatorPixelWidth, kLocatorPixelHeight))));
    manifest.Write("SOURCES.txt", SourcesText(inputs.versions));
    manifest.Write(kAttributionFile, AttributionText());
    clock.Report("tables and altitudes");
    // Saving the list with the signature comes after every file is written, so a run cut off
    // earlier leaves no signed list.
    manifest.Save(inputs.signature);
    std::printf("Sample data: %zu files, %.1f MB in %s, made in %.1f s\n", manifest.Count(),
                manifest.TotalBytes() / 1e6, output.string().c_str(), clock.Total());
}

} // namespace tarnwick::sample
