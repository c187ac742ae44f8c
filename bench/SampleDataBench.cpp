// Making the sample New Zealand map data, which every build and CI run does:
// the whole data set on one and on two threads, and one row of 100 m
// segments (drawing and JPEG coding) beside the plain TurboJPEG coding of the
// same pixels. Needs the outline the build unpacked (build/sample-data-cache,
// or $TARNWICK_SAMPLE_CACHE) and marble-qt-data.
#include "GuiApplication.h"

#include "CityPlacemarks.h"
#include "GroundOutline.h"
#include "HillShade.h"
#include "JpegEncoder.h"
#include "LandMask.h"
#include "MapdataOutline.h"
#include "RasterSeriesMaker.h"
#include "ReliefTiles.h"
#include "SampleDataMaker.h"
#include "SampleFrame.h"
#include "Terrain.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace tarnwick::sample;

constexpr const char* kMarble = "/usr/share/marble/data";
// The row of 100 m segments through Wellington.
constexpr int kWellingtonRow = 20;

std::string OutlineBase()
{
    const char* cache = std::getenv("TARNWICK_SAMPLE_CACHE");
    return std::string(cache ? cache : TARNWICK_SAMPLE_CACHE) + "/nzHires";
}

bool InputsPresent(benchmark::State& state)
{
    EnsureGuiApplication();
    if (std::filesystem::exists(OutlineBase() + ".L") && std::filesystem::exists(kMarble))
        return true;
    state.SkipWithError("no sample inputs: build with TARNWICK_SAMPLE_DATA first");
    return false;
}

struct Inputs {
    MapdataOutline outline;
    std::vector<Town> towns;
    ReliefTiles relief;
    std::unique_ptr<GroundOutline> ground;
    std::unique_ptr<LandMask> land;
    std::unique_ptr<Terrain> terrain;
    std::unique_ptr<HillShade> shade;

    Inputs()
    {
        std::string reason;
        outline.Read(OutlineBase(), &reason);
        ReadCityPlacemarks(std::string(kMarble) + "/placemarks/cityplacemarks.cache", "NZ", towns, &reason);
        relief.AddTile(std::string(kMarble) + "/maps/earth/srtm/3/000005/000005_000015.jpg", 157.5, -22.5, 22.5,
                       &reason);
        ground = std::make_unique<GroundOutline>(outline);
        land = std::make_unique<LandMask>(*ground, 0.005);
        terrain = std::make_unique<Terrain>(*land, relief);
        shade = std::make_unique<HillShade>(*terrain, 1);
    }
};

void BM_WholeSampleData(benchmark::State& state)
{
    if (!InputsPresent(state))
        return;
    const std::filesystem::path output = std::filesystem::temp_directory_path() / "tarnwick-sample-bench";
    SampleInputs inputs;
    inputs.mapdataBase = OutlineBase();
    inputs.marbleData = kMarble;
    inputs.versions = {"bench", "bench"};
    inputs.signature = "bench";
    inputs.jobs = static_cast<int>(state.range(0));
    for (auto _ : state)
        MakeSampleData(inputs, output);
    std::filesystem::remove_all(output);
}
BENCHMARK(BM_WholeSampleData)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DrawAndCodeOneRow(benchmark::State& state)
{
    if (!InputsPresent(state))
        return;
    const Inputs inputs;
    const RasterSeriesMaker maker(kRasterSeries[2], *inputs.ground, *inputs.terrain, *inputs.shade, inputs.towns);
    for (auto _ : state)
        benchmark::DoNotOptimize(maker.RowSegmentFiles(kWellingtonRow));
    state.SetItemsProcessed(state.iterations() * maker.Columns());
}
BENCHMARK(BM_DrawAndCodeOneRow)->Unit(benchmark::kMillisecond);

// Reference: TurboJPEG coding alone of every segment of the same drawn row.
void BM_TurboJpegCodingOfTheRow(benchmark::State& state)
{
    if (!InputsPresent(state))
        return;
    const Inputs inputs;
    const RasterSeriesMaker maker(kRasterSeries[2], *inputs.ground, *inputs.terrain, *inputs.shade, inputs.towns);
    const QImage row = maker.RenderRow(kWellingtonRow);
    for (auto _ : state)
        for (int column = 0; column < maker.Columns(); ++column)
            benchmark::DoNotOptimize(
                EncodeJpeg(row, QRect(column * kSegmentPixels, 0, kSegmentPixels, kSegmentPixels), kJpegQuality));
    state.SetItemsProcessed(state.iterations() * maker.Columns());
}
BENCHMARK(BM_TurboJpegCodingOfTheRow)->Unit(benchmark::kMillisecond);

} // namespace

