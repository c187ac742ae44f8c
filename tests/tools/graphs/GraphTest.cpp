// Graphs: series built from a track in each unit, the range a first series
// widens, the drawing (control image and hand-mapped pixels), hit testing at
// 14 and 15 pixels from a curve, and the picture copied and saved as JPEG
// (read back by TurboJPEG), a failed save keeping the old file.
#include "tools/graphs/Graph.h"
#include "tools/graphs/GraphWnd.h"

#include "foundation/QuillonOptions.h"
#include "geodata/coords/Projections.h"
#include "geodata/geometry/GeoPath.h"
#include "platform/FileChooser.h"
#include "support/ControlImage.h"
#include "support/MessageBoxRecorder.h"
#include "support/TempFolder.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMenu>
#include <QPainter>
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <fstream>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace graph_test {

using namespace tarnwick;

namespace {

constexpr double kStart = 45000; // an OLE date in 2023
// Times are in days, so a minute is a 1440th of one.
constexpr double kMinute = 1.0 / 1440;

// Five points 100 m apart heading east, 10 m higher each, a minute apart
// (no times when untimed).
CGeoPath EastTrack(bool timed = true)
{
    CGeoPath path(csNZTM);
    for (int i = 0; i < 5; ++i) {
        CGeoPoint point;
        // Only the first grid value changes, by 100 per point; an untimed point gets 0 as its
        // time.
        point.SetFromGrid(1743000 + 100 * i, 5456000, 100 + 10 * i, timed ? kStart + i * kMinute : 0, csNZTM);
        path.AddPointInKind(point);
    }
    return path;
}

// The straight line between two neighbours through the program's sphere
// (radius 6378135 m): a little under the 100 m of grid.
double Leg()
{
    const CGeoPath path = EastTrack();
    return std::sqrt(path.GetAt(0).SquaredChordTo(path.GetAt(1)));
}

TEST(GraphSeries, EachTypeInEachUnit)
{
    // Every expected distance below is built from this chord, so the cases hold whatever small
    // difference the sphere makes from 100 m.
    const double kLeg = Leg();
    EXPECT_NEAR(kLeg, 100, 0.5);
    struct Case {
        int type;
        int distanceUnits;
        int altitudeUnits;
        double x1, y1; // the second point
        double x4, y4; // the last one
    };
    // Per-metre factors for nautical and statute miles: one leg of about 100 m is about 0.054 and
    // 0.062 of them.
    const double nm = 0.5396 / 1000;
    const double mi = 0.6214 / 1000;
    // Altitude unit 1 turns 110 m into 361 and 140 m into 459, about 3.281 per metre; unit 0 keeps
    // metres. Time series put days since the first point on x, so the second point lies one
    // kMinute along.
    const std::vector<Case> cases = {
        {kAltitudeByDistance, 0, 0, kLeg, 110, 4 * kLeg, 140},
        {kAltitudeByDistance, 1, 1, kLeg * nm, 361, 4 * kLeg * nm, 459},
        {kAltitudeByDistance, 2, 0, kLeg * mi, 110, 4 * kLeg * mi, 140},
        {kAltitudeByTime, 0, 1, kMinute, 361, 4 * kMinute, 459},
        {kDistanceByTime, 0, 0, kMinute, kLeg, 4 * kMinute, 4 * kLeg},
        {kDistanceByTime, 2, 0, kMinute, kLeg * mi, 4 * kMinute, 4 * kLeg * mi},
        {kDistanceByTime, 1, 0, kMinute, kLeg * nm, 4 * kMinute, 4 * kLeg * nm},
    };
    for (const Case& c : cases) {
        CQuillonOptions options;
        options.DistanceUnits = c.distanceUnits;
        options.AltitudeUnits = c.altitudeUnits;
        CSeries series;
        CGraph::BuildSeries(EastTrack(), series, c.type, options);
        const std::string what = "type " + std::to_string(c.type) + " units " + std::to_string(c.distanceUnits) +
                                 "/" + std::to_string(c.altitudeUnits);
        ASSERT_EQ(series.m_Points.size(), 5u) << what;
        EXPECT_EQ(series.m_nType, c.type);
        EXPECT_NEAR(series.m_Points[0].x, 0, 1e-9) << what;
        // Each value may be off by a thousandth of itself, which absorbs the rounding of the
        // conversion factors.
        EXPECT_NEAR(series.m_Points[1].x, c.x1, std::fabs(c.x1) * 1e-3) << what;
        EXPECT_NEAR(series.m_Points[1].y, c.y1, std::fabs(c.y1) * 1e-3) << what;
        EXPECT_NEAR(series.m_Points[4].x, c.x4, std::fabs(c.x4) * 1e-3) << what;
        EXPECT_NEAR(series.m_Points[4].y, c.y4, std::fabs(c.y4) * 1e-3) << what;
        // The track point carried in the series keeps its altitude in metres whatever unit the y
        // value is in.
        EXPECT_EQ(series.m_Points[4].point.altitude, 140) << "the track point itself";
    }
}

TEST(GraphSeries, SpeedsAreTheTracksAverageSpeedsInTheUnit)
{
    const CGeoPath path = EastTrack();
    // Both speed series are expected to hold exactly these speeds, from the track thinned at 80,
    // scaled by the unit.
    const std::vector<double> speeds = path.Thin(80)->GetAverageSpeeds();
    for (int units : {0, 1, 2}) {
        CQuillonOptions options;
        options.DistanceUnits = units;
        // Unit 1 scales km/h by 0.5396 and unit 2 by 0.6214; the two speed series share their y
        // values and differ only on x.
        const double factor = units == 0 ? 1 : (units == 1 ? 0.5396 : 0.6214);
        CSeries byTime;
        CSeries byDistance;
        CGraph::BuildSeries(path, byTime, kSpeedByTime, options);
        CGraph::BuildSeries(path, byDistance, kSpeedByDistance, options);
        ASSERT_EQ(byTime.m_Points.size(), 5u);
        for (size_t i = 0; i < 5; ++i) {
            EXPECT_DOUBLE_EQ(byTime.m_Points[i].y, speeds[i] * factor);
            EXPECT_DOUBLE_EQ(byDistance.m_Points[i].y, speeds[i] * factor);
        }
        // 100 m a minute is 6 km/h.
        EXPECT_NEAR(byTime.m_Points[2].y, 6 * factor, 0.05);
    }
}

TEST(GraphSeries, AnUntimedTrackGivesEmptyTimeSeriesAndFullDistanceOnes)
{
    CQuillonOptions options;
    for (int type : {kAltitudeByTime, kSpeedByTime, kDistanceByTime}) {
        CSeries series;
        // With every time zero, each time-based series comes out empty, while both distance-based
        // ones still get all five points.
        CGraph::BuildSeries(EastTrack(false), series, type, options);
        EXPECT_TRUE(series.m_Points.empty()) << type;
    }
    for (int type : {kAltitudeByDistance, kSpeedByDistance}) {
        CSeries series;
        CGraph::BuildSeries(EastTrack(false), series, type, options);
        EXPECT_EQ(series.m_Points.size(), 5u) << type;
    }
}

TEST(GraphSeries, AFirstSeriesWidensAnEmptyRange)
{
    CGraph graph;
    // An empty range on both axes: the first series widens each upward by one, y from 0..0 to 0..1
    // and x from 5..5 to 5..6.
    graph.m_dYMin = 0;
    graph.m_dYMax = 0;
    graph.m_dXMin = 5;
    graph.m_dXMax = 5;
    CSeries* series = graph.AddSeries("A", 0x0000ff, 7);
    EXPECT_EQ(graph.m_dYMax, 1);
    EXPECT_EQ(graph.m_dXMax, 6);
    // FindSeries looks a series up by the id given as AddSeries' last argument and gives nullptr
    // for an id no series has.
    EXPECT_EQ(graph.FindSeries(7), series);
    EXPECT_EQ(graph.FindSeries(8), nullptr);
}

// ---- Drawing ----

// A graph 0..10 by 0..100 with one straight series (blue) from (0, 0) to (10, 100).
std::unique_ptr<CGraph> LineGraph(bool withSeries = true)
{
    auto graph = std::make_unique<CGraph>();
    graph->m_strTitle = "Altitude vs Distance";
    graph->m_strXTitle = "Distance from start";
    graph->m_strYTitle = "Altitude";
    // Fonts, steps and labels are fixed so that the drawing can match the control image pixel for
    // pixel.
    graph->m_strFontFace = "Tahoma";
    graph->m_nTitleFontHeight = 13;
    graph->m_nLabelFontHeight = 10;
    graph->m_dXMax = 10;
    graph->m_dXStep = 5;
    graph->m_nXMinorTicks = 4;
    graph->m_XLabels = {"0m", "5m"};
    graph->m_dYMax = 100;
    graph->m_dYStep = 50;
    graph->m_nYMinorTicks = 1;
    graph->m_YLabels = {"0m", "50m"};
    if (!withSeries)
        return graph;
    // Colours are 0x00BBGGRR, so 0xff0000 draws blue, which IsBlue checks for; the series runs
    // through (i, 10 i) for i from 0 to 10.
    CSeries* series = graph->AddSeries("Walk\n1.0 km", 0xff0000, 3);
    for (int i = 0; i <= 10; ++i) {
        CGraphPoint point;
        point.x = i;
        point.y = 10 * i;
        point.point.altitude = i;
        series->m_Points.push_back(point);
    }
    return graph;
}

QImage Draw(CGraph& graph, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    // The gray fill tells untouched pixels apart from the white the graph paints.
    image.fill(Qt::gray);
    QPainter painter(&image);
    // Drawing also sets the plot edges (m_nPlotLeft and the others) that the tests read
    // afterwards.
    graph.Draw(painter, QRect(QPoint(0, 0), size));
    return image;
}

bool IsBlue(QColor c)
{
    // Loose bounds leave room for antialiased edges of the line.
    return c.blue() > 180 && c.red() < 80 && c.green() < 80;
}

TEST(GraphDrawing, ControlImageAndHandMappedPixels)
{
    std::unique_ptr<CGraph> graph = LineGraph();
    const QImage image = Draw(*graph, {400, 300});
    // An empty string from the comparison means the image matches the stored control image.
    EXPECT_EQ(CompareWithControlImage(image, "tests/tools/data", "LineGraph"), "");

    // Layout: the legend from 400 * 4 / 5; the plot's bottom 300 - 2 * 10 - 2 * 13.
    EXPECT_EQ(graph->m_nPlotRight, 320);
    EXPECT_EQ(graph->m_nPlotBottom, 254);
    EXPECT_EQ(graph->m_nPlotTop, 0);
    const int left = graph->m_nPlotLeft;
    // The left edge depends on the y labels, so the plot width is taken from the drawing rather
    // than fixed.
    const int width = 320 - left;
    // (5, 50) maps to the middle of the plot; (10, 100) to its top right.
    EXPECT_EQ(graph->MapPoint({5, 50, {}}), QPoint(left + int(0.5 * width), 254 - 127));
    EXPECT_TRUE(IsBlue(image.pixelColor(left + int(0.5 * width), 254 - 127)));
    // (2, 20) lies a fifth of the way along both axes and so still on the line.
    EXPECT_TRUE(IsBlue(image.pixelColor(left + int(0.2 * width), 254 - int(0.2 * 254))));
    // At x = 2 the line is near y 203, so y 60 is open plot background.
    EXPECT_EQ(image.pixelColor(left + int(0.2 * width), 60), QColor(Qt::white)) << "off the curve";
    // Ticks: x every 1 (4 minor ticks per step of 5), majors 10 px long, minors 5.
    const double s = 5.0 * width / 10 / 5;
    EXPECT_EQ(image.pixelColor(left + int(1 * s), 254 + 4), QColor(Qt::black)) << "a minor tick";
    EXPECT_EQ(image.pixelColor(left + int(1 * s), 254 + 7), QColor(Qt::white)) << "a minor tick ends";
    EXPECT_EQ(image.pixelColor(left + int(5 * s), 254 + 8), QColor(Qt::black)) << "a major tick";
    // y: a major tick at 50 reaches 10 px left of the axis.
    EXPECT_EQ(image.pixelColor(left - 8, 254 - 127), QColor(Qt::black));
    // The legend: its line in the series colour from (320 + 10, 10), 20 px long.
    EXPECT_TRUE(IsBlue(image.pixelColor(320 + 10 + 10, 10)));
    EXPECT_EQ(image.pixelColor(320, 150), QColor(Qt::black)) << "the legend's edge";
}

TEST(GraphDrawing, NoTicksForAStepOfZeroOrAnEmptyRange)
{
    for (int which = 0; which < 2; ++which) {
        std::unique_ptr<CGraph> graph = LineGraph(false);
        // Either case alone must suppress every x tick.
        if (which == 0)
            graph->m_dXStep = 0;
        else
            graph->m_dXMax = graph->m_dXMin;
        const QImage image = Draw(*graph, {400, 300});
        // Scans the row 2 px below the x axis across the plot, where any tick would leave black.
        for (int x = graph->m_nPlotLeft + 1; x < graph->m_nPlotRight; ++x)
            ASSERT_EQ(image.pixelColor(x, graph->m_nPlotBottom + 2), QColor(Qt::white)) << which << " x " << x;
    }
}

TEST(GraphHitTest, FourteenPixelsFromACurveFindsItFifteenDoesNot)
{
    auto graph = std::make_unique<CGraph>();
    graph->m_dXMax = 100;
    graph->m_dYMax = 100;
    CSeries* series = graph->AddSeries("Flat", 0xff, 1);
    // A flat series at y 50 across the whole x range.
    for (int x : {0, 50, 100})
        series->m_Points.push_back({double(x), 50, {}});
    // Drawing comes first because MapPoint and FindNearestPoint both use the plot edges it sets.
    Draw(*graph, {400, 300});
    const QPoint middle = graph->MapPoint(series->m_Points[1]);
    CSeries* found = nullptr;
    int index = -1;
    // The click is 10 px right of the middle point and 14 px below the line, so it falls on the
    // part from point 1 to point 2, which reports its end point 2.
    EXPECT_TRUE(graph->FindNearestPoint(middle.x() + 10, middle.y() + 14, &found, &index));
    EXPECT_EQ(found, series);
    EXPECT_EQ(index, 2) << "the point ending the nearest part";
    EXPECT_FALSE(graph->FindNearestPoint(middle.x() + 10, middle.y() + 15));
    // 15 px above fails as 15 below does, so the limit holds on both sides.
    EXPECT_FALSE(graph->FindNearestPoint(middle.x(), middle.y() - 15));

    // The window takes the graph over; middle stays valid because the window gets the same 400 by
    // 300 size.
    CGraphWnd window(std::move(graph), nullptr);
    window.resize(400, 300);
    int menus = 0;
    // The runner stands in for showing the menu and checks its three entries; returning 0 picks no
    // action.
    window.SetMenuRunner([&](QMenu& menu, QPoint) {
        ++menus;
        EXPECT_EQ(menu.actions().size(), 3);
        return 0;
    });
    // Only the click within reach of the curve opens a menu, hence one run for two calls.
    EXPECT_TRUE(window.OnContextMenu(middle + QPoint(0, 14), {}));
    EXPECT_FALSE(window.OnContextMenu(middle + QPoint(0, 15), {}));
    EXPECT_EQ(menus, 1);
}

// ---- Copy and save ----

QSize JpegSize(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only the JPEG header is read, enough for width and height; a failure gives an empty QSize.
    tjhandle handle = tjInitDecompress();
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colourspace = 0;
    const int failed = tjDecompressHeader3(handle, reinterpret_cast<const unsigned char*>(bytes.data()),
                                           static_cast<unsigned long>(bytes.size()), &width, &height, &subsampling,
                                           &colourspace);
    tjDestroy(handle);
    return failed ? QSize() : QSize(width, height);
}

TEST(GraphWindow, CopyAndSaveHaveTheClientSize)
{
    TempFolder folder;
    CGraphWnd window(LineGraph(), nullptr);
    // Odd sizes show that the copied and saved pictures are the client size, unscaled.
    window.resize(301, 205);
    window.CopyToClipboard();
    EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(301, 205));

    // The hook answers the save dialog with a path without a suffix; the previous hook is put back
    // so later tests get it again.
    SaveFileHook previous = SetSaveFileHook([&](const SaveFileRequest& request) {
        EXPECT_EQ(request.filters, std::vector<std::string>{"JPEG files (*.jpg)"});
        return std::optional<std::string>(folder.File("graph"));
    });
    EXPECT_TRUE(window.SaveAsJpeg());
    SetSaveFileHook(previous);
    EXPECT_EQ(JpegSize(folder.File("graph.jpg")), QSize(301, 205)) << "the suffix is added";
}

// Writes into a folder the writer may not change; returns whether the write succeeded.
bool WriteIntoReadOnlyFolder(const CGraphWnd& window, const std::string& path)
{
    // An ordinary user meets the folder's permissions directly.
    if (geteuid() != 0)
        return window.WriteJpeg(path);
    // Root may write anywhere: the write is tried as nobody, in a child.
    const passwd* nobody = getpwnam("nobody");
    // Without a nobody account the write is simply tried as root.
    if (!nobody)
        return window.WriteJpeg(path);
    const pid_t child = fork();
    if (child == 0) {
        // Group first: once setuid has dropped root, the process may no longer change its group.
        // Exit 2 marks a switch that failed.
        if (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)
            _exit(2);
        // _exit leaves the child without running exit handlers and static destructors that belong
        // to the parent's test run.
        _exit(window.WriteJpeg(path) ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Only a normal exit with status 0 counts as a written file.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(GraphWindow, AFailedSaveKeepsTheOldFileAndSaysSo)
{
    TempFolder folder;
    const std::string locked = folder.File("locked");
    ASSERT_EQ(mkdir(locked.c_str(), 0755), 0);
    const std::string old = locked + "/graph.jpg";
    { std::ofstream(old) << "old picture"; }
    // The outer folder is 0755 so the nobody account can reach the locked one; the old file is
    // 0644 and the locked folder 0555.
    chmod(folder.Path().c_str(), 0755);
    chmod(old.c_str(), 0644);
    chmod(locked.c_str(), 0555);
    CGraphWnd window(LineGraph(), nullptr);
    window.resize(200, 150);
    window.Render();
    EXPECT_FALSE(WriteIntoReadOnlyFolder(window, old));
    std::ifstream in(old);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "old picture");
    // Write permission is given back so the temporary folder can be removed.
    chmod(locked.c_str(), 0755);

    // A folder that is not there fails for every user.
    MessageBoxRecorder boxes;
    // The missing subfolder makes the write fail even for root, so the message box runs for every
    // user.
    const std::string nowhere = folder.File("missing/graph.jpg");
    SaveFileHook previous = SetSaveFileHook([&](const SaveFileRequest&) { return std::optional<std::string>(nowhere); });
    EXPECT_FALSE(window.SaveAsJpeg());
    SetSaveFileHook(previous);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Requests()[0].text, "Could not create file");
    EXPECT_EQ(boxes.Requests()[0].caption, "Error");
}

} // namespace

} // namespace graph_test
