// A live track capture on a real database: 1,000, 10,000 and 20,000 fixes
// 50 m apart handed to the view's live-position handler while a capture
// runs on a sensor that reports nothing itself. The figure is the mean time
// per fix over the last 1,000, beside the reference: one SaveFeature of the
// finished track of the same length. The handler stores the whole growing
// path every fifth fix, so only that store may grow with the path: the goal
// is a fix costing at most 0.3 of one save.
#include "BenchProgram.h"
#include "app/commands/CommandRouter.h"
#include "app/shell/QuillonDoc.h"
#include "app/undo/FeatureOperationScope.h"
#include "geodata/coords/Projections.h"
#include "geodata/features/UserFeature.h"
#include "platform/LocationSource.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

using bench::BenchProgram;

constexpr int kMeasured = 1000;

// A sensor that starts and never reports: the bench feeds the handler.
class SilentSource : public tarnwick::LocationSource {
public:
    void Start() override {}
    void Stop() override {}
    tarnwick::LocationError Error() const override { return tarnwick::LocationError::None; }
};

BenchProgram& Program()
{
    static BenchProgram program("tarnwick-live-capture-bench", QSize(1280, 800));
    static const bool ready = [] {
        tarnwick::SetLocationSourceFactory([] { return std::make_unique<SilentSource>(); });
        program.view->GetOptions().GPS = "Internal";
        return bench::WaitForTable(*program.view, 0);
    }();
    (void)ready;
    return program;
}

// The fix i of a walk east and back in rows 50 m apart, 50 m a step.
CGeoPoint Fix(int i)
{
    const int perRow = 100;
    const int row = i / perRow;
    const int along = row % 2 == 0 ? i % perRow : perRow - 1 - i % perRow;
    CGeoPoint fix;
    fix.SetFromGrid(bench::kProgramEast + 100 + along * 50, bench::kProgramNorth - 100 - (row % 100) * 50, 0,
                    45000.0 + i / 86400.0, csNZTM);
    fix.north = fix.east = fix.gridKind = 0;
    return fix;
}

// Runs a capture of the fixes; the seconds taken by the last kMeasured of them.
double CaptureSeconds(int fixes, uint32_t& id)
{
    CQuillonView& view = *Program().view;
    double seconds = 0;
    QTimer::singleShot(0, [&] {
        id = view.GetCaptureFeature() ? view.GetCaptureFeature()->GetId() : 0;
        QElapsedTimer clock;
        for (int i = 0; i < fixes; ++i) {
            if (i == fixes - kMeasured)
                clock.start();
            CQuillonView::OnLivePosition(&view, Fix(i), 5.0, 90);
        }
        seconds = clock.nsecsElapsed() / 1e9;
        if (QWidget* dialog = view.GetGpsDialog())
            if (auto* cancel = dialog->findChild<QAbstractButton*>(QStringLiteral("32002")))
                cancel->click();
    });
    Program().app->GetMainFrame()->GetRouter()->Execute(31881);
    return seconds;
}

void BM_LiveFix(benchmark::State& state)
{
    const int fixes = static_cast<int>(state.range(0));
    for (auto _ : state) {
        uint32_t id = 0;
        const double seconds = CaptureSeconds(fixes, id);
        if (id == 0) {
            state.SkipWithError("no capture ran");
            return;
        }
        state.SetIterationTime(seconds / kMeasured);
    }
    state.counters["points"] = fixes;
}

// The reference: one save of the captured track of that length.
void BM_SaveCapturedTrack(benchmark::State& state)
{
    const int fixes = static_cast<int>(state.range(0));
    CQuillonView& view = *Program().view;
    uint32_t id = 0;
    CaptureSeconds(fixes, id);
    auto* track = dynamic_cast<CUserFeature*>(
        Program().app->GetDocument()->GetObject(&CUserFeature::ClassInfo, id));
    if (!track) {
        state.SkipWithError("no captured track");
        return;
    }
    int toggle = 0;
    for (auto _ : state) {
        track->SetGroup1((toggle++ & 1) ? "Tararua" : "Ruahine");
        QElapsedTimer clock;
        clock.start();
        view.SaveFeature(track);
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
    }
    state.counters["points"] = track->PathRef().GetCount();
    track->Release();
}

BENCHMARK(BM_LiveFix)->Arg(1000)->Arg(10000)->Arg(20000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveCapturedTrack)->Arg(1000)->Arg(10000)->Arg(20000)->Iterations(5)->UseManualTime()->Unit(
    benchmark::kMicrosecond);

} // namespace

TARNWICK_BENCH_PROGRAM_MAIN()
