// The map view at 1920 × 1080 over a region of user features, latitude 41 to
// 43 degrees south and longitude 172.5 to 175.5 east, on a raster series of
// 250 m a pixel (1:1,000,000), through the whole program (application, main
// window, view, viewport, back buffer) on the offscreen platform. The region
// holds 16,000 to 130,000 stored features, as an import of a GPX file stores
// them: waypoints with heights, symbols and comments, and routes of 40
// points across the region, every third point one of the waypoints and the
// others points of the route's own (each a stored feature with its label).
// - BM_Repaint: a zoom step to the scale that shows the whole region, or one
//   or two steps in, and the paint that follows, the view having been at
//   another step before (time_per_feature over the stored features);
// - BM_RepaintReference: the same labels, symbols and lines at that step,
//   clipped to the view, drawn by a plain QPainter loop over the map's
//   picture, with the labels' widths measured once by one font's metrics;
// - BM_PressToFirstInput: a press of Import over every row of a file of
//   about 130,000 rows (the store, the report, the repaint of the region)
//   until the window takes a key press queued behind its repaint.
#include "BenchProgram.h"
#include "ImportSelection.h"

#include "foundation/DatabaseObjectCollection.h"
#include "geodata/features/FeatureFont.h"
#include "geodata/features/UserFeature.h"
#include "render/BaseQuillonViewPort.h"

#include <benchmark/benchmark.h>

#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using bench::BenchProgram;

const QSize kView(1920, 1080);

// The series: 400-pixel segments of 100 km at 250 m a pixel, 6 rows and 7
// columns from its north-west corner, around the region.
constexpr int kSeriesRows = 6;
constexpr int kSeriesColumns = 7;
constexpr int kSeriesNorth = 5600000;
constexpr int kSeriesEast = 1300000;
constexpr int kSegmentPixels = 400;
constexpr double kMetresAPixel = 250;

// The region; its middle in NZTM (cs2cs EPSG:4326 to EPSG:2193 of 42 S 174 E:
// east 1683,096, north 5349,262).
constexpr double kNorthLatitude = -41.0;
constexpr double kSouthLatitude = -43.0;
constexpr double kWestLongitude = 172.5;
constexpr double kEastLongitude = 175.5;
constexpr CGroundPoint kRegionMiddle{5349262, 1683096};

constexpr int kRoutePoints = 40;
// The step at which 1920 × 1080 pixels show the region whole: 100 %, 480 by 270 km.
constexpr int kWholeRegionStep = 3;

// A place in the region from a number: the same each run.
double Spread(uint32_t seed)
{
    seed ^= seed >> 16;
    seed *= 0x7feb352dU;
    seed ^= seed >> 15;
    seed *= 0x846ca68bU;
    seed ^= seed >> 16;
    return static_cast<double>(seed) / 4294967296.0;
}

double LatitudeOf(uint32_t seed) { return kNorthLatitude + (kSouthLatitude - kNorthLatitude) * Spread(seed); }
double LongitudeOf(uint32_t seed)
{
    return kWestLongitude + (kEastLongitude - kWestLongitude) * Spread(seed ^ 0x5bd1e995U);
}

std::string Fixed(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", value);
    return text;
}

struct RegionFile {
    std::string path;
    int waypoints = 0;
    int routes = 0;
    // The features an import of every row stores.
    int rows = 0;
};

// Waypoints anywhere in the region; each route runs from its west to its
// east, every point of it anywhere between north and south, so that its legs
// cross the region.
std::string RegionGpx(const RegionFile& file, int run)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<gpx version=\"1.1\" creator=\"bench\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n";
    const std::string tag = run > 0 ? "/" + std::to_string(run) : std::string();
    char name[32];
    for (int i = 0; i < file.waypoints; ++i) {
        std::snprintf(name, sizeof name, "P%06d", i);
        const auto seed = static_cast<uint32_t>(i);
        text += "<wpt lat=\"" + Fixed(LatitudeOf(seed)) + "\" lon=\"" + Fixed(LongitudeOf(seed)) + "\"><ele>" +
                std::to_string(i % 1500) + "</ele><name>" + name + tag + "</name><cmt>Waypoint " +
                std::to_string(i) + " of the region</cmt><sym>" + (i % 2 ? "Campground" : "Summit") +
                "</sym></wpt>\n";
    }
    for (int r = 0; r < file.routes; ++r) {
        text += "<rte><name>Region route " + std::to_string(r) + tag + "</name>\n";
        for (int p = 0; p < kRoutePoints; ++p) {
            const double longitude = kWestLongitude + (kEastLongitude - kWestLongitude) * p / (kRoutePoints - 1);
            if (p % 3 == 0) {
                const int at = (r * 131 + p * 17) % file.waypoints;
                std::snprintf(name, sizeof name, "P%06d", at);
                const auto seed = static_cast<uint32_t>(at);
                text += "<rtept lat=\"" + Fixed(LatitudeOf(seed)) + "\" lon=\"" + Fixed(LongitudeOf(seed)) +
                        "\"><name>" + name + tag + "</name></rtept>\n";
            } else {
                std::snprintf(name, sizeof name, "Q%05d-%02d", r, p);
                const auto seed = static_cast<uint32_t>(0x40000000 + r * kRoutePoints + p);
                text += "<rtept lat=\"" + Fixed(LatitudeOf(seed)) + "\" lon=\"" + Fixed(longitude) + "\"><name>" +
                        name + tag + "</name></rtept>\n";
            }
        }
        text += "</rte>\n";
    }
    return text + "</gpx>\n";
}

std::unique_ptr<BenchProgram>& ProgramHolder()
{
    static std::unique_ptr<BenchProgram> program;
    return program;
}

BenchProgram& Program()
{
    std::unique_ptr<BenchProgram>& holder = ProgramHolder();
    if (holder)
        return *holder;
    holder = std::make_unique<BenchProgram>("tarnwick-feature-repaint-bench", kView, [](const bench::fs::path& root) {
        // The region's own series in place of the program's small one.
        const bench::fs::path program = root / "program";
        const SeriesFolderWriter writer(program / "Region", ".jpg");
        const std::string segment = MakeTestPatternJpeg(kSegmentPixels, kSegmentPixels, 90, 2);
        for (int row = 0; row < kSeriesRows; ++row)
            for (int column = 0; column < kSeriesColumns; ++column)
                writer.Add(row * kSegmentPixels, column * kSegmentPixels, segment);
        SeriesRow row;
        row.sSeriesName = "Region";
        row.sSeriesPath = "Region";
        row.fScale = 4000 * kMetresAPixel;
        row.fResolution = kMetresAPixel;
        row.fPixelsPerSegment = kSegmentPixels;
        row.fNorthOrigin = kSeriesNorth;
        row.fEastOrigin = kSeriesEast;
        row.iMinScale = 10;
        row.iMaxScale = 400;
        std::ofstream(program / "Series.dat", std::ios::binary | std::ios::trunc) << SeriesTableBytes({row});
    });
    if (!bench::WaitForTable(*holder->view, 0, 120000))
        std::fprintf(stderr, "the map did not open\n");
    return *holder;
}

// The file of about the rows, written once (run 0) or with names no run
// before had (run > 0); six routes for every hundred waypoints.
RegionFile RegionFileOf(int rows, int run)
{
    RegionFile file;
    const int ownPoints = kRoutePoints - (kRoutePoints + 2) / 3;
    // rows = waypoints + routes × (1 + own points), routes = 6% of the waypoints
    file.waypoints = static_cast<int>(rows / (1 + 0.06 * (1 + ownPoints)));
    file.routes = file.waypoints * 6 / 100;
    file.rows = file.waypoints + file.routes * (1 + ownPoints);
    file.path = (Program().root / ("region" + std::to_string(rows) + "-" + std::to_string(run) + ".gpx")).string();
    const std::string text = RegionGpx(file, run);
    std::ofstream(file.path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
    return file;
}

// The file read as the view reads it for the import window, every row chosen.
struct Press {
    std::unique_ptr<CDatabaseObjectCollection> candidates;
    std::unique_ptr<bench::ImportSelection> selection;

    Press(CQuillonView& view, const RegionFile& file)
        : candidates(std::make_unique<CDatabaseObjectCollection>(&CUserFeature::ClassInfo, nullptr))
    {
        view.ParseGpxFile(file.path, false, *candidates, false);
        if (CBaseQuillonViewPort* port = view.GetViewPort())
            port->ProjectFeatures(candidates.get());
        view.GetUndoStack().Clear();
        view.GetRedoStack().Clear();
        selection = std::make_unique<bench::ImportSelection>(view, *candidates);
        selection->dialog.UpdateData(false);
        selection->dialog.OnSelectAll();
    }
    ~Press()
    {
        bench::EndImportSelection(selection, [] { ProgramHolder().reset(); });
        candidates.reset();
    }
    Press(const Press&) = delete;
    Press& operator=(const Press&) = delete;
};

// Takes the last import back and puts the program as it started.
bool UndoImport(BenchProgram& program)
{
    CQuillonView& view = *program.view;
    view.OnUndo();
    view.GetRedoStack().Clear();
    QCoreApplication::processEvents();
    bench::StartAfresh(program);
    return view.GetUserFeaturesTable().GetRowCount() == 0;
}

// The view at the region's middle at the step, painted.
void ShowStep(CQuillonView& view, int step)
{
    view.SetZoom(step);
    view.repaint();
}

// What the reference draws: the stored features as the view shows them.
struct Scene {
    struct Label {
        QPointF ground; // east, north
        QString text;
        int width = 0;
        bool point = false; // a point's label, beside its symbol; else a route's
    };
    struct Line {
        std::vector<QPointF> ground; // east, north
    };
    std::vector<Label> labels;
    std::vector<Line> lines;
    QColor lineColour;
    QColor labelColour;
    QColor symbolColour;
    int fontSize = 0;
};

// The view's place and scale at a step, and the sizes of the pen, the
// symbols and the labels there.
struct Step {
    double left = 0;
    double top = 0;
    double scale = 0;
    int penWidth = 1;
    int symbolSide = 1;
    int fontPixels = 1;
};

// The stored features, as the import left them, read from the view's
// visible features while it shows the whole region.
class Stored {
public:
    int rows = 0;
    std::unique_ptr<Scene> scene;
    // The series' picture at each step, before anything was stored.
    std::map<int, QImage> maps;

    // Stores the file of about the rows unless it is stored already; false when the import failed.
    bool Hold(int wanted)
    {
        BenchProgram& program = Program();
        if (rows == wanted)
            return true;
        if (rows != 0 && !UndoImport(program))
            return false;
        rows = 0;
        scene.reset();
        if (maps.empty()) {
            program.view->GoToPosition(kRegionMiddle.north, kRegionMiddle.east, true);
            for (int step = kWholeRegionStep; step <= kWholeRegionStep + 2; ++step) {
                ShowStep(*program.view, step);
                maps[step] = program.view->grab().toImage().convertToFormat(QImage::Format_RGB32);
            }
        }
        const RegionFile file = RegionFileOf(wanted, 0);
        {
            Press press(*program.view, file);
            press.selection->dialog.OnImport();
        }
        QCoreApplication::processEvents();
        if (program.view->GetUserFeaturesTable().GetRowCount() != file.rows) {
            std::fprintf(stderr, "%d rows stored of %d\n", program.view->GetUserFeaturesTable().GetRowCount(),
                         file.rows);
            return false;
        }
        rows = wanted;
        CQuillonView& view = *program.view;
        view.GoToPosition(kRegionMiddle.north, kRegionMiddle.east, true);
        ShowStep(view, kWholeRegionStep);
        scene = Capture(view);
        return scene != nullptr;
    }

private:
    static std::unique_ptr<Scene> Capture(CQuillonView& view)
    {
        CBaseQuillonViewPort* port = view.GetViewPort();
        CDatabaseObjectCollection* visible = port ? port->GetVisibleFeatures() : nullptr;
        if (!visible || visible->GetCount() != view.GetUserFeaturesTable().GetRowCount())
            return nullptr;
        auto scene = std::make_unique<Scene>();
        const auto colour = [](int32_t colorref) {
            const auto bits = static_cast<uint32_t>(colorref);
            return QColor(static_cast<int>(bits & 0xFF), static_cast<int>((bits >> 8) & 0xFF),
                          static_cast<int>((bits >> 16) & 0xFF));
        };
        for (int i = 0; i < visible->GetCount(); ++i) {
            auto* feature = dynamic_cast<CUserFeature*>(visible->GetAt(i));
            if (!feature)
                return nullptr;
            port->ProjectFeature(feature);
            const CStringX name = feature->GetName();
            const CGeoPoint root = feature->GetRoot();
            Scene::Label label{QPointF(root.east, root.north),
                               QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))};
            scene->fontSize = feature->GetFontSize();
            scene->labelColour = colour(feature->GetFontColor());
            if (feature->GetType() == uftNavigationRoute) {
                Scene::Line line;
                for (const CGeoPoint& point : feature->GetPath().GetPoints())
                    line.ground.emplace_back(point.east, point.north);
                scene->lines.push_back(std::move(line));
                scene->lineColour = colour(feature->GetTrackColor());
            } else {
                label.point = true;
                scene->symbolColour = colour(feature->GetTrackColor());
            }
            scene->labels.push_back(std::move(label));
        }
        return scene;
    }
};

Stored& Store()
{
    static Stored stored;
    return stored;
}

// args: the stored features, the zoom steps in from the whole region.
bool Prepare(benchmark::State& state, Stored& stored)
{
    if (!stored.Hold(static_cast<int>(state.range(0)))) {
        state.SkipWithError("the features could not be stored");
        return false;
    }
    return true;
}

void PerFeature(benchmark::State& state, int features)
{
    state.counters["features"] = features;
    state.counters["time_per_feature"] =
        benchmark::Counter(static_cast<double>(features) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Repaint(benchmark::State& state)
{
    Stored& stored = Store();
    if (!Prepare(state, stored))
        return;
    CQuillonView& view = *Program().view;
    const int step = kWholeRegionStep + static_cast<int>(state.range(1));
    int before = step + 1;
    for (auto _ : state) {
        state.PauseTiming();
        // The view comes from the next step out or in, by turns.
        ShowStep(view, before);
        before = before > step ? step - 1 : step + 1;
        state.ResumeTiming();
        ShowStep(view, step);
    }
    PerFeature(state, stored.rows);
    state.counters["visible"] = view.GetViewPort()->GetVisibleFeatures()->GetCount();
}

// The step's transform, pen, symbol and font, as the view has them.
Step StepOf(CQuillonView& view, int step, const Scene& scene)
{
    ShowStep(view, step);
    const CBaseQuillonViewPort& port = *view.GetViewPort();
    Step shown;
    shown.left = port.GetLeftEasting();
    shown.top = port.GetTopNorthing();
    shown.scale = port.GetYScale();
    // 1:1,000,000 is 20 times 1:50,000; routes are drawn with the pen of 14 m.
    const double m = port.GetSeriesScale() / 50000.0;
    shown.penWidth = std::max(static_cast<int>(14 * m * shown.scale + 0.5), 1);
    shown.symbolSide = static_cast<int>(30 * m * shown.scale + 0.5);
    shown.fontPixels = static_cast<int>(scene.fontSize * m * shown.scale + 0.5);
    return shown;
}

// Cohen and Sutherland's clipping of a segment to a rectangle.
int Outcode(const QPointF& p, const QRectF& r)
{
    return (p.x() < r.left() ? 1 : p.x() > r.right() ? 2 : 0) | (p.y() < r.top() ? 4 : p.y() > r.bottom() ? 8 : 0);
}

bool ClipSegment(QPointF& a, QPointF& b, const QRectF& r)
{
    int ca = Outcode(a, r);
    int cb = Outcode(b, r);
    while (true) {
        if ((ca | cb) == 0)
            return true;
        if ((ca & cb) != 0)
            return false;
        const int out = ca ? ca : cb;
        QPointF p;
        if (out & 8)
            p = QPointF(a.x() + (b.x() - a.x()) * (r.bottom() - a.y()) / (b.y() - a.y()), r.bottom());
        else if (out & 4)
            p = QPointF(a.x() + (b.x() - a.x()) * (r.top() - a.y()) / (b.y() - a.y()), r.top());
        else if (out & 2)
            p = QPointF(r.right(), a.y() + (b.y() - a.y()) * (r.right() - a.x()) / (b.x() - a.x()));
        else
            p = QPointF(r.left(), a.y() + (b.y() - a.y()) * (r.left() - a.x()) / (b.x() - a.x()));
        if (out == ca) {
            a = p;
            ca = Outcode(a, r);
        } else {
            b = p;
            cb = Outcode(b, r);
        }
    }
}

void DrawReference(QPainter& painter, const QImage& map, const Scene& scene, const Step& step, const QFont& font,
                   int ascent, int height, std::vector<QPointF>& joins)
{
    const auto pixel = [&](const QPointF& ground) {
        return QPointF(std::floor((ground.x() - step.left) * step.scale),
                       std::floor((step.top - ground.y()) * step.scale));
    };
    const QRectF view(0, 0, kView.width(), kView.height());
    painter.drawImage(0, 0, map);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(scene.lineColour, step.penWidth, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    const QRectF reach = view.adjusted(-2 * step.penWidth, -2 * step.penWidth, 2 * step.penWidth, 2 * step.penWidth);
    joins.clear();
    for (const Scene::Line& line : scene.lines) {
        QPointF from = pixel(line.ground.front());
        for (size_t i = 1; i < line.ground.size(); ++i) {
            const QPointF to = pixel(line.ground[i]);
            QPointF a = from;
            QPointF b = to;
            if (ClipSegment(a, b, reach))
                painter.drawLine(a, b);
            if (step.penWidth > 1 && i + 1 < line.ground.size() && reach.contains(to))
                joins.push_back(to);
            from = to;
        }
    }
    // Round joins.
    painter.setPen(Qt::NoPen);
    painter.setBrush(scene.lineColour);
    for (const QPointF& at : joins)
        painter.drawEllipse(at, step.penWidth / 2.0, step.penWidth / 2.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(scene.symbolColour);
    for (const Scene::Label& label : scene.labels)
        if (label.point) {
            const QPointF at = pixel(label.ground);
            if (view.contains(at))
                painter.drawRect(QRectF(at.x() - step.symbolSide / 2, at.y() - step.symbolSide / 3, step.symbolSide,
                                        step.symbolSide));
        }
    painter.setFont(font);
    painter.setPen(scene.labelColour);
    for (const Scene::Label& label : scene.labels) {
        const QPointF at = pixel(label.ground);
        const double x = at.x() + (label.point ? step.symbolSide : 2 * step.penWidth);
        const QRectF box(x, at.y() - height / 2.0, label.width, height);
        if (box.intersects(view))
            painter.drawText(QPointF(box.left(), box.top() + ascent), label.text);
    }
}

void BM_RepaintReference(benchmark::State& state)
{
    Stored& stored = Store();
    if (!Prepare(state, stored))
        return;
    CQuillonView& view = *Program().view;
    Scene& scene = *stored.scene;
    const int shown = kWholeRegionStep + static_cast<int>(state.range(1));
    const Step step = StepOf(view, shown, scene);
    const QImage& map = stored.maps[shown];
    QFont font = tarnwick::FeatureLabelFont(nullptr, step.fontPixels);
    font.setStyleStrategy(QFont::PreferAntialias);
    QImage image(kView, QImage::Format_RGB32);
    const QFontMetrics metrics(font, &image);
    for (Scene::Label& label : scene.labels)
        label.width = metrics.horizontalAdvance(label.text);
    std::vector<QPointF> joins;
    for (auto _ : state) {
        QPainter painter(&image);
        DrawReference(painter, map, scene, step, font, metrics.ascent(), metrics.height(), joins);
    }
    PerFeature(state, stored.rows);
}

// Both by the features, at the whole region and one and two steps in.
void Sizes(benchmark::internal::Benchmark* benchmark)
{
    for (int features : {16000, 32000, 65000, 130000})
        for (int stepsIn : {0, 1, 2})
            benchmark->Args({features, stepsIn});
}

// The median over repetitions is what the closing figures use.
BENCHMARK(BM_Repaint)->Apply(Sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RepaintReference)->Apply(Sizes)->Unit(benchmark::kMillisecond)->UseRealTime();

// Counts the key presses the view takes.
class KeyWatch : public QObject {
public:
    int keys = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress)
            ++keys;
        return QObject::eventFilter(watched, event);
    }
};

// Import of every row of a file of about 130,000 rows of names no run had
// before, from the press to the window taking a key press that came while
// it stored; taken back by Undo between runs.
void BM_PressToFirstInput(benchmark::State& state)
{
    Stored& stored = Store();
    BenchProgram& program = Program();
    CQuillonView& view = *program.view;
    if (stored.rows != 0 && !UndoImport(program)) {
        state.SkipWithError("the stored features could not be taken back");
        return;
    }
    stored.rows = 0;
    stored.scene.reset();
    view.GoToPosition(kRegionMiddle.north, kRegionMiddle.east, true);
    ShowStep(view, kWholeRegionStep);
    KeyWatch watch;
    view.installEventFilter(&watch);
    int run = 0;
    int stored_rows = 0;
    double toReport = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const RegionFile file = RegionFileOf(static_cast<int>(state.range(0)), ++run);
        auto press = std::make_unique<Press>(view, file);
        watch.keys = 0;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        press->selection->dialog.OnImport(); // the report box is answered at once
        toReport += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Queued as a key press is while the window is busy: behind the
        // repaint the store asked for.
        QCoreApplication::postEvent(&view, new QKeyEvent(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier),
                                    Qt::LowEventPriority);
        while (watch.keys == 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        state.PauseTiming();
        stored_rows = view.GetUserFeaturesTable().GetRowCount();
        press.reset();
        const bool undone = UndoImport(program);
        if (stored_rows != file.rows || !undone) {
            std::fprintf(stderr, "%d rows stored of %d\n", stored_rows, file.rows);
            state.SkipWithError("the import or its undo is not as expected");
            break;
        }
        state.ResumeTiming();
    }
    view.removeEventFilter(&watch);
    state.counters["rows"] = stored_rows;
    // The press to the report alone; the rest is the repaint and the input.
    state.counters["to_report_s"] = benchmark::Counter(toReport, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PressToFirstInput)->Arg(130000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

TARNWICK_BENCH_PROGRAM_MAIN()
