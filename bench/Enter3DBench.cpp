// "3D" as the user waits for it, beside its reference. GL widgets need a
// display, so this runs by hand under Xvfb (the screen larger than the view,
// so that the whole main window fits), from the build tree, with
//   TARNWICK_SAMPLE_DATA_DIR=$PWD/build/share/tarnwick QT_XCB_GL_INTEGRATION=xcb_glx
//   LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe LP_NATIVE_VECTOR_WIDTH=128
// in the environment:
//   xvfb-run -a -s "-screen 0 2560x1600x24" build/bench/bench_Enter3DBench --benchmark_repetitions=3
// - Enter3DFirstFullFrame: the view's "3D" command on a 1920 × 1080 view of
//   the sample data's 250 m series at 40.8°S 175.4°E, until the first frame
//   on screen in which every segment of the scene is drawn (one entry before
//   the timed ones, so that each starts as the second "3D" of a session;
//   that first entry, which also reads the OpenGL probe's facts kept for
//   the run and makes the window's GL surface, is the counter first_ms);
// - DecodeOnOneThreadAndOneFrame: the same segments' files read and decoded
//   on one thread at the sizes the 3D view asks for, plus one frame of the
//   loaded scene on the same surface.
// Without a display or the sample data the benchmarks are skipped.
#include "BenchProgram.h"
#include "SampleDataFolder.h"
#include "ServeEvents.h"
#include "Software3D.h"

#include "app/view/3DViewWidget.h"
#include "geodata/coords/Projections.h"
#include "geodata/series/JPEGFile.h"
#include "geodata/series/JpegDecoder.h"
#include "geodata/series/MapSegment.h"
#include "render/3d/3DQuillonViewPort.h"
#include "render/3d/3DScene.h"
#include "render/3d/3DSegmentData.h"

#include <QChildEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const QSize kView(1920, 1080);
constexpr int kWaitMs = 120000;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

bool ServeUntil(const std::function<bool()>& condition, int milliseconds = kWaitMs)
{
    return bench::ServeUntil(condition, milliseconds);
}

// Notes the first frame the view's newest 3D surface puts on screen drawn
// whole. The surface is watched from its show, before it paints; a reset
// (the surface made anew) starts the watch again.
class FirstFrameWatch : public QObject {
public:
    explicit FirstFrameWatch(QWidget& view) : m_view(view) { view.installEventFilter(this); }
    ~FirstFrameWatch() override { m_view.removeEventFilter(this); }
    bool Shown() const { return m_shown; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != &m_view || event->type() != QEvent::ChildPolished)
            return false;
        auto* widget = qobject_cast<C3DViewWidget*>(static_cast<QChildEvent*>(event)->child());
        if (!widget || widget == m_widget)
            return false;
        disconnect(m_swapped);
        m_widget = widget;
        m_shown = false;
        m_swapped = connect(widget, &QOpenGLWidget::frameSwapped, this, [this, widget] {
            m_shown = m_shown || widget->GetLastFrameResult() == C3DQuillonViewPort::kFrameDrawn;
        });
        return false;
    }

private:
    QWidget& m_view;
    C3DViewWidget* m_widget = nullptr;
    QMetaObject::Connection m_swapped;
    bool m_shown = false;
};

// The file and the size the 3D view decoded it at.
struct SegmentFile {
    std::string path;
    QSize size;
};

struct Enter3DWorld {
    std::unique_ptr<bench::BenchProgram> program;
    CGroundPoint centre;
    std::vector<SegmentFile> files;
    double firstEntrySeconds = 0;
    std::string failure;

    Enter3DWorld()
    {
        if (!std::getenv("DISPLAY")) {
            failure = "no display: run under xvfb-run (see the file's first lines)";
            return;
        }
        const std::string folder = bench::SampleDataFolder();
        if (!bench::fs::exists(bench::fs::path(folder) / "Series.dat")) {
            failure = "no sample data (build with TARNWICK_SAMPLE_DATA, or set TARNWICK_SAMPLE_DATA_DIR)";
            return;
        }
        // The program's own folders are the bench program's; its data folder
        // and platform are the sample data and the display.
        program = std::make_unique<bench::BenchProgram>("tarnwick-enter3d-bench", kView, [&](const bench::fs::path&) {
            setenv("TARNWICK_DATA_DIR", folder.c_str(), 1);
            setenv("QT_QPA_PLATFORM", "xcb", 1);
        });
        CQuillonView& view = *program->view;
        // An X window takes its size when the server says so: the frame is
        // sized again until the view has the size.
        QWidget& frame = *view.window();
        if (!ServeUntil([&] {
                if (view.size() != kView && !view.IsInSizeMove())
                    frame.resize(frame.size() + (kView - view.size()));
                return view.size() == kView && view.IsMapLoaded() && !view.IsInSizeMove();
            })) {
            failure = "the view never reached 1920 x 1080 with its map";
            return;
        }
        LatLonToNZTM(175.4, -40.8, &centre.east, &centre.north);
        view.GoToPosition(centre.north, centre.east, true);
        ServeUntil([&] { return view.IsMapReady(); });
        // The first "3D" of a session also makes the window's GL surface.
        const Clock::time_point first = Clock::now();
        if (!EnterAndWait())
            return;
        firstEntrySeconds = Seconds(first);
        const C3DScene& scene = *view.Get3DViewPort()->GetScene();
        for (C3DSegmentData* terrain : scene.GetSegments())
            if (const CMapSegment* segment = terrain->GetMapSegment(); segment && !segment->IsMissing())
                files.push_back({segment->GetPath(), QSize(segment->GetWidth(), segment->GetHeight())});
        Leave();
        if (files.empty())
            failure = "the scene held no segment";
    }

    CQuillonView& View() { return *program->view; }

    // "3D", then events until the 3D surface has shown a frame of the whole
    // scene (a frame waits for every segment's load).
    bool EnterAndWait()
    {
        CQuillonView& view = View();
        FirstFrameWatch watch(view);
        view.On3DMode();
        if (!view.Is3DMode()) {
            failure = "3D mode refused";
            return false;
        }
        if (!ServeUntil([&] { return watch.Shown() && view.Is3DMode() && view.Get3DViewPort()->GetScene(); })) {
            failure = "no 3D frame was shown";
            return false;
        }
        return true;
    }

    // "Normal", the 2D map back where it was.
    void Leave()
    {
        CQuillonView& view = View();
        view.On3DMode();
        view.GoToPosition(centre.north, centre.east, true);
        ServeUntil([&] { return !view.Is3DMode() && view.IsMapReady(); });
    }
};

Enter3DWorld& World()
{
    bench::UseSoftware3D();
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("QT_XCB_GL_INTEGRATION", "xcb_glx", 0);
    static Enter3DWorld world;
    return world;
}

#define REQUIRE_WORLD(world)                                                                                       \
    if (!(world).failure.empty()) {                                                                                \
        state.SkipWithError((world).failure.c_str());                                                              \
        return;                                                                                                    \
    }

void Enter3DFirstFullFrame(benchmark::State& state)
{
    Enter3DWorld& world = World();
    REQUIRE_WORLD(world)
    size_t segments = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        if (!world.EnterAndWait())
            std::abort();
        state.SetIterationTime(Seconds(start));
        segments = world.View().Get3DViewPort()->GetScene()->GetSegments().size();
        world.Leave();
    }
    state.counters["segments"] = static_cast<double>(segments);
    state.counters["first_ms"] = world.firstEntrySeconds * 1000.0;
}
BENCHMARK(Enter3DFirstFullFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void DecodeOnOneThreadAndOneFrame(benchmark::State& state)
{
    Enter3DWorld& world = World();
    REQUIRE_WORLD(world)
    if (!world.EnterAndWait()) {
        state.SkipWithError(world.failure.c_str());
        return;
    }
    C3DViewWidget& widget = *world.View().Get3DWidget();
    double decoding = 0;
    double drawing = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        for (const SegmentFile& segment : world.files) {
            CJPEGFile file;
            if (!file.LoadFile(segment.path, true))
                std::abort();
            QImage image =
                tarnwick::JpegDecoder::Decode(file.GetData(), file.GetImageLength(), segment.size, segment.path);
            benchmark::DoNotOptimize(image.constBits());
        }
        const double decoded = Seconds(start);
        start = Clock::now();
        if (widget.RepaintNow() != C3DQuillonViewPort::kFrameDrawn)
            std::abort();
        const double drawn = Seconds(start);
        state.SetIterationTime(decoded + drawn);
        decoding += decoded;
        drawing += drawn;
    }
    world.Leave();
    const double n = static_cast<double>(state.iterations());
    state.counters["decode_ms"] = decoding / n * 1000.0;
    state.counters["frame_ms"] = drawing / n * 1000.0;
    state.counters["segments"] = static_cast<double>(world.files.size());
}
BENCHMARK(DecodeOnOneThreadAndOneFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace

TARNWICK_BENCH_PROGRAM_MAIN()
