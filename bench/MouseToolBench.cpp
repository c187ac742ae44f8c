// A drawing-pencil stroke of 10,000 mouse moves on the map view at
// 1920 × 1080, each move 13 pixels (32.5 m) from the last so that each adds
// one point to the track and is followed by a paint of the view. The moves
// 9,901-10,000 (a track of about 10,000 points) against the moves 1-100:
// the counters give both means and their ratio, which must stay at most 1.5.
// Beside it: the paint alone, of the view showing the finished track.
#include "BenchProgram.h"

#include "app/undo/FeatureOperationScope.h"
#include "geodata/coords/Projections.h"
#include "geodata/features/UserFeature.h"
#include "render/BaseQuillonViewPort.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>

#include <chrono>
#include <vector>

namespace {

const QSize kView(1920, 1080);
constexpr int kMoves = 10000;
constexpr int kStep = 13;
constexpr int kMargin = 20;

struct BenchProgram : bench::BenchProgram {
    BenchProgram() : bench::BenchProgram("tarnwick-mouse-tool-bench", kView)
    {
        view->GoToPosition(bench::kProgramNorth - 3 * bench::kProgramSegmentMetres,
                           bench::kProgramEast + 5 * bench::kProgramSegmentMetres, true);
        view->MoveMarker(0, 0);
        view->repaint();
    }

    // A new track of two points: one far to the west, one at the stroke's start.
    void StartTrack(QPoint start)
    {
        const CGroundPoint at = view->GetViewPort()->ScreenToGround(start.x(), start.y());
        auto* track = new CUserFeature;
        track->AddRef();
        track->SetType(uftTrack);
        track->SetName("Stroke");
        CGeoPath path(csNZTM);
        for (CGroundPoint ground : {CGroundPoint{at.north, at.east - 3000}, at}) {
            CGeoPoint point;
            point.SetFromGrid(ground.east, ground.north, 0, 0, csNZTM);
            path.AddPointInKind(point);
        }
        track->SetPath(path);
        track->SetRoot(path.GetAt(0));
        {
            tarnwick::FeatureOperationScope scope(*view);
            view->SaveFeature(track);
        }
        view->SetContextFeature(track->GetId());
        track->Release();
        view->OnDrawFeature();
    }

    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, at, view->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(view, &event);
    }
};

BenchProgram& Program()
{
    static BenchProgram program;
    return program;
}

// The stroke's positions: rows across the view, left to right and back.
std::vector<QPoint> StrokePositions()
{
    std::vector<QPoint> positions;
    int y = kMargin;
    bool rightward = true;
    while (static_cast<int>(positions.size()) <= kMoves) {
        for (int i = 0; i * kStep <= kView.width() - 2 * kMargin && static_cast<int>(positions.size()) <= kMoves; ++i)
            positions.emplace_back(rightward ? kMargin + i * kStep : kView.width() - kMargin - i * kStep, y);
        y += kStep;
        rightward = !rightward;
    }
    return positions;
}

void PencilStrokeOf10000Moves(benchmark::State& state)
{
    BenchProgram& program = Program();
    const std::vector<QPoint> positions = StrokePositions();
    using Clock = std::chrono::steady_clock;
    double first = 0;
    double last = 0;
    int points = 0;
    for (auto _ : state) {
        program.StartTrack(positions[0]);
        program.Mouse(QEvent::MouseButtonPress, positions[0], Qt::LeftButton, Qt::LeftButton);
        std::vector<double> seconds;
        seconds.reserve(kMoves);
        const auto start = Clock::now();
        for (int i = 1; i <= kMoves; ++i) {
            const auto before = Clock::now();
            program.Mouse(QEvent::MouseMove, positions[static_cast<size_t>(i)], Qt::NoButton, Qt::LeftButton);
            program.view->repaint();
            seconds.push_back(std::chrono::duration<double>(Clock::now() - before).count());
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        program.Mouse(QEvent::MouseButtonRelease, positions[kMoves], Qt::LeftButton, Qt::NoButton);
        points = program.view->GetEditFeature()->PathRef().GetCount();
        program.view->OnStopDrawing();
        for (int i = 0; i < 100; ++i) {
            first += seconds[static_cast<size_t>(i)];
            last += seconds[static_cast<size_t>(kMoves - 100 + i)];
        }
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["moves 1-100 ms"] = first / runs * 10;
    state.counters["moves 9901-10000 ms"] = last / runs * 10;
    state.counters["last/first"] = first > 0 ? last / first : 0;
    state.counters["track points"] = points;
}
BENCHMARK(PencilStrokeOf10000Moves)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// The reference: one paint of the view with the stroke's track on it.
void PaintOfTheView(benchmark::State& state)
{
    BenchProgram& program = Program();
    for (auto _ : state)
        program.view->repaint();
}
BENCHMARK(PaintOfTheView)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

TARNWICK_BENCH_PROGRAM_MAIN()
