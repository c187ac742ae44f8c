// Finding the stops of a track presentation: 20,000 track points among 5,000
// rows of the "User features" table, beside a plain loop over the same
// squared chord distances (the least any way of finding them must do).
#include "BenchFolder.h"

#include "foundation/DatabaseObjectCollection.h"
#include "foundation/ObjectManager.h"
#include "geodata/coords/Projections.h"
#include "geodata/features/UserFeature.h"
#include "geodata/tables/MemoryTable.h"
#include "geodata/tables/Query.h"
#include "render/TrackPresentation.h"
#include "support/TableFileWriter.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

// The track's length; at 3 m a step, 20,000 points wander over up to some 60 km of grid.
constexpr int kTrackPoints = 20000;
constexpr int kRows = 5000;
// The distance within which a row counts as beside the track; the plain loop compares squared
// chords with its square.
constexpr double kDistance = 50.0;

struct Fixture {
    std::filesystem::path folder = bench::BenchFolder("track-presentation");
    CMemoryTable table{"User features"};
    // Released in the destructor; never deleted directly.
    CUserFeature* track = new CUserFeature();
    // Each row's latitude and longitude, for the plain loop.
    std::vector<CGeoPoint> rows;

    Fixture()
    {
        // A track wandering over some 60 km; the features scattered over the
        // same area, a few of them beside the track.
        std::mt19937 random(7);
        std::uniform_real_distribution<double> turn(-0.3, 0.3);
        double east = 1700000, north = 5500000, heading = 0.4;
        CGeoPath& path = track->GetPath();
        track->SetType(uftTrack);
        for (int i = 0; i < kTrackPoints; ++i) {
            heading += turn(random);
            east += 3.0 * std::cos(heading);
            north += 3.0 * std::sin(heading);
            CGeoPoint point;
            // Only whole grid units are kept; the running east and north stay fractional.
            point.SetFromGrid(int(east), int(north), 0, 0, csNZTM);
            path.GetPoints().push_back(point);
        }
        std::uniform_int_distribution<int> pick(0, kTrackPoints - 1);
        std::uniform_int_distribution<int> spread(-3000, 3000);
        TableFileWriter writer({{3, "Id"}, {3, "East"}, {3, "North"}});
        for (int i = 0; i < kRows; ++i) {
            const CGeoPoint& near = path.GetAt(pick(random));
            // Every tenth row, 500 of the 5,000, sits 20 east and 20 south of a track point, about
            // 28 m away on the grid and so inside 50 m. The rest fall up to 3,000 m away on each
            // axis.
            const int offset = i % 10 == 0 ? 20 : spread(random);
            CGeoPoint row;
            row.SetFromGrid(near.east + offset, near.north - offset, 0, 0, csNZTM);
            rows.push_back(CGeoPoint(row.latitude, row.longitude, 0, 0));
            writer.Int(i + 1).Int(row.longitude).Int(row.latitude);
        }
        std::filesystem::create_directories(folder);
        const std::string file = (folder / "UserFeatures.dat").string();
        // The table is read back from the file the writer saved, so the benchmark reads rows as a
        // loaded table holds them.
        if (!writer.Save(file) || !table.LoadFromFile(file, nullptr))
            throw std::runtime_error("no feature table");
    }
    ~Fixture()
    {
        track->Release();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

Fixture& TheFixture()
{
    // Made on the first call and shared by both benchmarks; destroyed at exit.
    static Fixture fixture;
    return fixture;
}

void BM_TrackPresentation(benchmark::State& state)
{
    Fixture& fixture = TheFixture();
    CObjectManager document;
    size_t stops = 0;
    for (auto _ : state) {
        // Built inside the loop, so the whole search is timed each iteration.
        CTrackPresentation presentation(fixture.track, fixture.table.GetAllRows(), kDistance, &document);
        stops = presentation.GetStops().size();
        benchmark::DoNotOptimize(stops);
    }
    // The count from the last iteration.
    state.counters["stops"] = double(stops);
}
BENCHMARK(BM_TrackPresentation)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The reference: every squared chord distance, compared with the limit.
void BM_PlainChordLoop(benchmark::State& state)
{
    Fixture& fixture = TheFixture();
    const CGeoPath& path = fixture.track->PathRef();
    const double limit = kDistance * kDistance;
    for (auto _ : state) {
        // 20,000 × 5,000 = 100 million comparisons per iteration, each adding 0 or 1.
        size_t near = 0;
        for (const CGeoPoint& point : path.GetPoints())
            for (const CGeoPoint& row : fixture.rows)
                near += row.SquaredChordTo(point) < limit;
        benchmark::DoNotOptimize(near);
    }
}
BENCHMARK(BM_PlainChordLoop)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
