// The 3D view fed input faster than it can show frames, beside one settled
// view: the sample data's 250 m series over the Southern Alps (Aoraki,
// 43.6°S 170.14°E) at 1920 × 1080 in OSMesa, the display's pace 60 Hz, the
// unused segments purged every second as the view's timer does.
// - OneSettledView (the reference): the camera the 3D view starts with,
//   until a frame of every segment of its scene is drawn. rss_MB: the
//   process's resident memory then.
// - TwoThousandTurnSteps: from that view, 2,000 turn steps of a Ctrl-drag
//   (the mouse a pixel further along a circle of 400 pixels about the view's
//   centre each, 1 ms apart), then until the view is idle again (no action
//   waiting, no animation playing, a whole frame drawn). peak_MB: the
//   process's peak resident memory meanwhile; peak_ratio: that over the
//   settled view's rss_MB; settle_ms: from the last step to the idle view;
//   frames: the frames shown; most_waiting: the most actions that waited;
//   segments: the terrain segments kept at the end.
// The sample data is build/share/tarnwick or $TARNWICK_SAMPLE_DATA_DIR; the
// benchmarks are skipped without it. For the figures under load, run it
// beside `stress-ng --cpu 8`.
#include "GuiApplication.h"
#include "PeakMemory.h"
#include "SampleSeries3D.h"
#include "ServeEvents.h"
#include "Software3D.h"

#include "foundation/QuillonOptions.h"
#include "geodata/coords/Projections.h"
#include "geodata/series/SourceMap.h"
#include "geodata/tables/MemoryTable.h"
#include "platform/UiThread.h"
#include "render/3d/3DQuillonViewPort.h"
#include "render/3d/OffscreenScreen.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>

namespace {

const QSize kFrame(1920, 1080);
constexpr int kSteps = 2000;
constexpr int kRadius = 400;
constexpr int kStepMs = 1;
constexpr int kRefreshRate = 60;
constexpr int kPurgeMs = 1000;
constexpr int kWaitMs = 600000;
constexpr double kMegabyte = 1024.0;

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

bool ServeUntil(const std::function<bool()>& condition, int milliseconds = kWaitMs)
{
    return bench::ServeUntil(condition, milliseconds);
}

// The offscreen surface, counting the frames it paints.
class CountingScreen : public tarnwick::OffscreenScreen {
public:
    using OffscreenScreen::OffscreenScreen;
    int RepaintNow() override
    {
        ++frames;
        return OffscreenScreen::RepaintNow();
    }
    int frames = 0;
};

struct AlpsView {
    CMemoryTable table{"Series"};
    std::unique_ptr<CSourceMap> series;
    CQuillonOptions options;
    std::unique_ptr<C3DQuillonViewPort> viewport;
    std::unique_ptr<CountingScreen> screen;
    QTimer purge;
    CGroundPoint centre;
    double settledMB = 0;
    bool ready = false;

    AlpsView()
    {
        tarnwick::MarkUiThread();
        series = bench::LoadSampleSeries(bench::SampleDataFolder(), table);
        if (!series)
            return;
        viewport = std::make_unique<C3DQuillonViewPort>(series.get(), true);
        viewport->SetOptions(&options);
        viewport->SetViewRect(QRect(QPoint(0, 0), kFrame));
        screen = std::make_unique<CountingScreen>(kFrame.width(), kFrame.height());
        if (!screen->IsValid())
            return;
        screen->SetRefreshRate(kRefreshRate);
        screen->SetViewport(viewport.get());
        LatLonToNZTM(170.14, -43.6, &centre.east, &centre.north);
        purge.setInterval(kPurgeMs);
        QObject::connect(&purge, &QTimer::timeout, [this] { viewport->PurgeSegments(); });
        purge.start();
        ready = ShowStart();
        settledMB = static_cast<double>(bench::StatusKilobytes("VmRSS:")) / kMegabyte;
    }

    // The camera entering 3D gives, drawn whole (a frame waits for its segments).
    bool ShowStart()
    {
        viewport->SetEye(centre, 3000, {0.0f, 400.0f, -1000.0f}, nullptr);
        viewport->LookAtPoint(centre, 0, false);
        return screen->RepaintNow() == C3DQuillonViewPort::kFrameDrawn;
    }

    bool Idle() const
    {
        return !viewport->IsAnimating() && viewport->GetActions().empty() && viewport->GetFrames().empty();
    }
};

AlpsView& View()
{
    EnsureGuiApplication();
    bench::UseSoftware3D();
    static AlpsView view;
    return view;
}

#define REQUIRE_VIEW(view) BENCH_REQUIRE_SAMPLE((view).ready)

void OneSettledView(benchmark::State& state)
{
    AlpsView& view = View();
    REQUIRE_VIEW(view)
    for (auto _ : state)
        if (!view.ShowStart())
            std::abort();
    state.counters["rss_MB"] = view.settledMB;
}
BENCHMARK(OneSettledView)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The mouse at step i: a pixel further along the circle about the centre each step.
QPoint MouseAt(int i)
{
    const double angle = double(i) / kRadius;
    return QPoint(kFrame.width() / 2 + int(std::lround(kRadius * std::cos(angle))),
                  kFrame.height() / 2 - int(std::lround(kRadius * std::sin(angle))));
}

void TwoThousandTurnSteps(benchmark::State& state)
{
    AlpsView& view = View();
    REQUIRE_VIEW(view)
    double peakMB = 0;
    double settleMs = 0;
    int frames = 0;
    size_t mostWaiting = 0;
    for (auto _ : state) {
        if (!view.ShowStart())
            std::abort();
        bench::ResetPeakResident();
        view.screen->frames = 0;
        int sent = 0;
        const Clock::time_point start = Clock::now();
        // When the mouse made its last move (served at the next pass of events).
        const Clock::time_point lastStep = start + std::chrono::milliseconds((kSteps - 1) * kStepMs);
        for (int i = 0; i < kSteps; ++i)
            QTimer::singleShot(i * kStepMs, Qt::PreciseTimer, [&, i] {
                ++sent;
                // Returns at once while an animation plays; otherwise after the actions are done.
                view.viewport->QueueTurn(MouseAt(i), MouseAt(i + 1));
                mostWaiting = std::max(mostWaiting, view.viewport->GetActions().size());
            });
        if (!ServeUntil([&] { return sent == kSteps && view.Idle(); })) {
            state.SkipWithError("the view was still busy after ten minutes");
            return;
        }
        view.screen->RepaintNow();
        const Clock::time_point idle = Clock::now();
        state.SetIterationTime(Milliseconds(start, idle) / 1000.0);
        settleMs = Milliseconds(lastStep, idle);
        peakMB = std::max(peakMB, static_cast<double>(bench::StatusKilobytes("VmHWM:")) / kMegabyte);
        frames = view.screen->frames;
    }
    state.counters["peak_MB"] = peakMB;
    state.counters["settled_MB"] = view.settledMB;
    state.counters["peak_ratio"] = peakMB / view.settledMB;
    state.counters["settle_ms"] = settleMs;
    state.counters["frames"] = frames;
    state.counters["most_waiting"] = static_cast<double>(mostWaiting);
    state.counters["segments"] = view.viewport->GetSegmentCount();
}
BENCHMARK(TwoThousandTurnSteps)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace
