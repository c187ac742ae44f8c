// The map view at 1920 × 1080 on the sample data's packed vector series, its
// segments cold (none loaded or rendered yet), beside the same on the sample
// 100 m raster series at the same places, each at its zoom step nearest the
// vector series' own 125 m a pixel (counter metres_a_pixel), through the whole
// program (application, main window, view, viewport, back buffer) on the
// offscreen platform:
// - FirstPaintCold: the view sent to a place and painted, alternately
//   Wellington and Christchurch, every segment dropped from the cache first;
// - KeyCold: an arrow key and its paint, the third it uncovers not loaded.
// The sample data is the build's (share/tarnwick beside the bin folder), or
// the folder named by TARNWICK_SAMPLE_DATA_DIR; without it the benchmarks are
// skipped.
#include "BenchProgram.h"
#include "SampleDataFolder.h"

#include "app/commands/CommandTable.h"
#include "geodata/coords/Projections.h"
#include "geodata/series/MapSegmentCache.h"
#include "geodata/series/SourceMap.h"
#include "render/QuillonViewPort.h"
#include "render/VectorMapViewPort.h"

#include <QElapsedTimer>
#include <QKeyEvent>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

const QSize kView(1920, 1080);
// The series names the sample data tool writes into "Series.dat".
constexpr const char* kVectorSeries = "NZ sample vector 1:500,000";
constexpr const char* kRasterSeries = "NZ sample 1:400,000";

struct ViewWorld {
    std::unique_ptr<bench::BenchProgram> program;
    CGroundPoint places[2];
    std::string failure;

    ViewWorld()
    {
        const std::string folder = bench::SampleDataFolder();
        if (!bench::fs::exists(bench::fs::path(folder) / "Series.dat")) {
            failure = "no sample data (build with TARNWICK_SAMPLE_DATA, or set TARNWICK_SAMPLE_DATA_DIR)";
            return;
        }
        program = std::make_unique<bench::BenchProgram>("tarnwick-vector-view-bench", kView, [&](const bench::fs::path&) {
            setenv("TARNWICK_DATA_DIR", folder.c_str(), 1);
        });
        LatLonToNZTM(174.78, -41.29, &places[0].east, &places[0].north);
        LatLonToNZTM(172.64, -43.53, &places[1].east, &places[1].north);
        if (!View().IsMapLoaded() || View().size() != kView)
            failure = "the view has no map at 1920 x 1080";
    }

    CQuillonView& View() { return *program->view; }

    // Shows the series (the view opens it again on a posted "New"); false
    // when the sample data has no such series or it never opened.
    bool Show(const char* name)
    {
        const auto shown = [&] {
            const CSourceMap* series = View().GetCurrentSourceMap();
            return View().IsMapLoaded() && series && series->GetSeriesName() == name;
        };
        const CSourceMaps& maps = View().GetSourceMaps();
        for (size_t i = 0; i < maps.size() && !shown(); ++i)
            if (maps[i]->GetSeriesName() == name)
                View().OnSelectMap(tarnwick::kFirstMapCommand + static_cast<int>(i));
        QElapsedTimer clock;
        clock.start();
        while (!shown() && clock.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (!shown())
            return false;
        // The zoom step nearest the vector series' own 125 m a pixel.
        int best = View().GetZoomIndex();
        double bestGap = 1e300;
        for (int step = View().GetCurrentSourceMap()->iMinZoomStep; step <= View().GetCurrentSourceMap()->iMaxZoomStep;
             ++step) {
            View().SetZoom(step);
            const double gap = std::fabs(std::log(MetresAPixel() / 125.0));
            if (gap < bestGap) {
                bestGap = gap;
                best = step;
            }
        }
        View().SetZoom(best);
        View().repaint();
        return true;
    }

    double MetresAPixel()
    {
        const double scale = View().GetViewPort()->GetXScale();
        return scale > 0 ? 1.0 / scale : 0.0;
    }

    // Drops every loaded segment, once the prefetching has ended.
    void MakeCold()
    {
        CBaseQuillonViewPort* viewport = View().GetViewPort();
        if (auto* vector = dynamic_cast<CVectorMapViewPort*>(viewport)) {
            vector->GetSegmentCache()->Flush();
        } else if (auto* raster = dynamic_cast<CQuillonViewPort*>(viewport)) {
            raster->WaitForPrefetch();
            raster->ClearCache();
        }
    }

    // The view's own posted work is served before the paint, as the event
    // loop would. False when the series has no segment there (the view stays put).
    bool GoAndPaint(const CGroundPoint& place)
    {
        View().GoToPosition(place.north, place.east, true);
        QCoreApplication::processEvents();
        View().repaint();
        const CGroundPoint centre = View().GetCentre();
        return std::abs(centre.north - place.north) < 1000 && std::abs(centre.east - place.east) < 1000;
    }

    void Key(Qt::Key key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&View(), &press);
        QCoreApplication::processEvents();
        View().repaint();
    }
};

ViewWorld& World()
{
    static ViewWorld world;
    return world;
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The series shown, or the benchmark skipped.
ViewWorld* ShowSeries(benchmark::State& state, const char* name)
{
    ViewWorld& world = World();
    if (!world.failure.empty()) {
        state.SkipWithError(world.failure.c_str());
        return nullptr;
    }
    if (!world.Show(name)) {
        state.SkipWithError((std::string("the sample data has no series ") + name).c_str());
        return nullptr;
    }
    state.counters["metres_a_pixel"] = world.MetresAPixel();
    return &world;
}

void FirstPaintCold(benchmark::State& state, const char* name)
{
    ViewWorld* world = ShowSeries(state, name);
    if (!world)
        return;
    int place = 0;
    for (auto _ : state) {
        world->MakeCold();
        place = 1 - place;
        const auto start = std::chrono::steady_clock::now();
        const bool moved = world->GoAndPaint(world->places[place]);
        state.SetIterationTime(Seconds(start));
        if (!moved) {
            state.SkipWithError("the series has no segment at one of the places");
            return;
        }
    }
}

void KeyCold(benchmark::State& state, const char* name)
{
    ViewWorld* world = ShowSeries(state, name);
    if (!world)
        return;
    world->GoAndPaint(world->places[0]);
    bool right = true;
    for (auto _ : state) {
        world->MakeCold();
        const auto start = std::chrono::steady_clock::now();
        world->Key(right ? Qt::Key_Right : Qt::Key_Left);
        state.SetIterationTime(Seconds(start));
        right = !right;
    }
}

void FirstPaintColdVector(benchmark::State& state) { FirstPaintCold(state, kVectorSeries); }
void FirstPaintColdRaster(benchmark::State& state) { FirstPaintCold(state, kRasterSeries); }
void KeyColdVector(benchmark::State& state) { KeyCold(state, kVectorSeries); }
void KeyColdRaster(benchmark::State& state) { KeyCold(state, kRasterSeries); }
BENCHMARK(FirstPaintColdVector)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(FirstPaintColdRaster)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(KeyColdVector)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(KeyColdRaster)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

TARNWICK_BENCH_PROGRAM_MAIN()
