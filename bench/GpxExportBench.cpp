// Exporting user features from memory to a GPX file in $TARNWICK_BENCH_DIR:
// 2,000 waypoints and one 100,000-point track, and 1,000 tracks of 100
// points, beside gpsbabel reading our file and writing it again as GPX
// (gpsbabel -w -r -t -i gpx -f OURS -o gpx -F OUT) in the same run. Reports
// peak_heap_MB beyond the collection, which is built before the measurement.
#include "foundation/DatabaseObjectCollection.h"
#include "geodata/coords/Projections.h"
#include "geodata/features/GpxDocument.h"
#include "geodata/features/UserFeature.h"

#include "BenchFolder.h"
#include "ChildProcess.h"
#include "HeapCounting.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

namespace {

using bench::HeapPeak;

// Passes the degrees through tarnwick::DegreesToSemicircles, whose two integer outputs become the
// point's first two values; the altitude and time are passed on as given.
CGeoPoint At(double latitude, double longitude, int altitude, double time)
{
    int lat = 0;
    int lon = 0;
    tarnwick::DegreesToSemicircles(latitude, longitude, &lat, &lon);
    return CGeoPoint(lat, lon, altitude, time);
}

CUserFeature* Track(const std::string& name, int points, double latitude)
{
    auto* track = new CUserFeature();
    track->SetType(uftTrack);
    track->SetName(name);
    CGeoPath path;
    for (int i = 0; i < points; ++i)
        path.GetPoints().push_back(At(latitude - i * 1e-5, 174.0 + i * 1e-5, 100 + i % 700, 45000.0 + i / 86400.0));
    track->SetRoot(path.GetPoints().front());
    track->SetPath(path);
    return track;
}

// Hut i lies at -41.0 - i/1000, 174.0 + i/1000 with altitude 300 + i, so hut 1,999 lies at
// -42.999, 175.999 at 2,299. The 100,000-point track starting at -42.0 comes last.
std::unique_ptr<CDatabaseObjectCollection> PointsAndLongTrack()
{
    auto collection = std::make_unique<CDatabaseObjectCollection>(&CUserFeature::ClassInfo, nullptr);
    for (int i = 0; i < 2000; ++i) {
        auto* point = new CUserFeature();
        point->SetType(uftHut);
        point->SetName("Hut " + std::to_string(i) + " \xC5\x8Chau");
        point->SetShortName("H" + std::to_string(i));
        // XML requires the ampersand to be escaped, so the export must escape it in each of the
        // 2,000 waypoints.
        point->SetDescription("Bunks & water");
        point->SetSymbol(8289);
        point->SetRoot(At(-41.0 - i * 1e-3, 174.0 + i * 1e-3, 300 + i, 45000.5));
        collection->Add(point);
    }
    CUserFeature* track = Track("Long walk", 100000, -42.0);
    collection->Add(track);
    return collection;
}

// Track i starts 0.001 degrees south of track i - 1, so the 1,000 tracks run side by side from
// -41.0 to -41.999.
std::unique_ptr<CDatabaseObjectCollection> ManyTracks()
{
    auto collection = std::make_unique<CDatabaseObjectCollection>(&CUserFeature::ClassInfo, nullptr);
    for (int i = 0; i < 1000; ++i) {
        CUserFeature* track = Track("Track " + std::to_string(i), 100, -41.0 - i * 1e-3);
        collection->Add(track);
    }
    return collection;
}

std::string Path(const std::string& name)
{
    const std::filesystem::path folder = bench::BenchFolder("gpx-export");
    std::filesystem::create_directories(folder);
    return (folder / name).string();
}

// The collection argument is evaluated before this HeapPeak is built, so its base already holds
// the collection. peak_heap_MB therefore counts only what the exports allocate over all
// iterations. Bytes processed is the iterations times the size of the last file written.
void Ours(benchmark::State& state, CDatabaseObjectCollection& collection, const std::string& path)
{
    HeapPeak peak;
    for (auto _ : state) {
        int error = 0;
        if (!tarnwick::WriteGpxDocumentFile(collection, path, false, error))
            state.SkipWithError("export failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(std::filesystem::file_size(path)));
    state.counters["peak_heap_MB"] = peak.Megabytes();
}

// Our export runs once, outside the timed loop, so only the gpsbabel child is timed. It reads that
// file with waypoints, routes and tracks enabled and writes the result to path plus .out.gpx.
void Gpsbabel(benchmark::State& state, CDatabaseObjectCollection& collection, const std::string& path)
{
    int error = 0;
    tarnwick::WriteGpxDocumentFile(collection, path, false, error);
    for (auto _ : state) {
        if (!bench::RunChild({"gpsbabel", "-w", "-r", "-t", "-i", "gpx", "-f", path, "-o", "gpx", "-F",
                              path + ".out.gpx"})) {
            state.SkipWithError("gpsbabel failed");
            // After the first failure, no further children are started.
            break;
        }
    }
}

// The collection is built on the first call and shared by both benchmarks of the same data; the
// static keeps it until the program exits.
CDatabaseObjectCollection& Points()
{
    static const std::unique_ptr<CDatabaseObjectCollection> collection = PointsAndLongTrack();
    return *collection;
}

CDatabaseObjectCollection& Tracks()
{
    static const std::unique_ptr<CDatabaseObjectCollection> collection = ManyTracks();
    return *collection;
}

void BM_Ours_PointsAndLongTrack(benchmark::State& state)
{
    Ours(state, Points(), Path("points.gpx"));
}
BENCHMARK(BM_Ours_PointsAndLongTrack)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Gpsbabel_PointsAndLongTrack(benchmark::State& state)
{
    Gpsbabel(state, Points(), Path("points-babel.gpx"));
}
BENCHMARK(BM_Gpsbabel_PointsAndLongTrack)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Ours_ThousandTracks(benchmark::State& state)
{
    Tracks(); // built before the heap is counted
    Ours(state, Tracks(), Path("tracks.gpx"));
}
BENCHMARK(BM_Ours_ThousandTracks)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Gpsbabel_ThousandTracks(benchmark::State& state)
{
    Gpsbabel(state, Tracks(), Path("tracks-babel.gpx"));
}
BENCHMARK(BM_Gpsbabel_ThousandTracks)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
