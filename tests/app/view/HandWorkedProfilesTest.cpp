// Track profiles worked by hand: tracks drawn with the pencil through the
// view over a relief series whose ground climbs 1 m every 10 m east, one mouse
// move per 200 m leg, timed by the pencil from a seed walk of 12 km/h (a leg
// every 60 s); every graph point and axis in each unit, the tabs, a 25 km
// track climbing from 120 to 480 m, a track at -30 m and a track standing still.
#include "FeatureEditFixture.h"

#include "app/undo/FeatureOperationScope.h"
#include "render/BaseQuillonViewPort.h"
#include "support/ImageJpeg.h"
#include "support/RasterSegmentWriter.h"
#include "support/SeriesFolderWriter.h"
#include "tools/graphs/Graph.h"
#include "tools/graphs/GraphWnd.h"
#include "tools/graphs/TrackProfileDialog.h"
#include "tools/graphs/TrackProfileTabCtrl.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>

namespace hand_worked_profiles_test {

using namespace featuretest;
using namespace tarnwick;

namespace {

constexpr int kDrawCommand = 31794;
// The relief: 1 m up every 10 m east, -100 m on the series' west edge, so a
// point on a 10 m node at easting E stands at (E - 1740000) / 10 - 100 m.
constexpr int kGridColumns = 101; // a node every 10 m across a 1 km segment
constexpr int kWestHeight = -100;
// The view's centre: every track below is on screen, so its segments (and
// their heights) are loaded.
constexpr CGroundPoint kCentre{5454000, 1744000};
// The seed walk: 100 m north every 30 s (12 km/h) from an OLE date in 2023.
constexpr double kStart = 45000;
constexpr double kStepDays = 30.0 / 86400;
constexpr double kSpeed = 12; // km/h
constexpr double kNm = 0.5396 / 1000;
constexpr double kMi = 0.6214 / 1000;
// One 100 m grid step as the program measures it: the chord through its
// sphere (radius 6378135 m) between the step's ends, their latitude and
// longitude from PROJ, e.g. for the first north and east steps below:
//   printf '5455000 1741800\n5455100 1741800\n5455200 1741800\n5455200 1741900\n' |
//       cs2cs -f "%.10f" EPSG:2193 EPSG:4167
//   -41.0438865392 174.6871428257, -41.0429861134 174.6871198236,
//   -41.0420856875 174.6870968226, -41.0420682673 174.6882861013
// then |v(a) - v(b)| with v = R (cos lat cos lon, cos lat sin lon, sin lat).
// Every step of the small tracks gives these to 0.1 mm.
constexpr double kNorthStep = 100.2535;
constexpr double kEastStep = 99.8708;
// Stored positions are whole semicircle units (about 9 mm): each point is off
// by that much, a sum of chords by a few of them.
constexpr double kChordTolerance = 0.05;

int AltitudeAt(int east)
{
    return (east - kViewEastOrigin) / 10 + kWestHeight;
}

int Feet(int metres)
{
    return static_cast<int>(std::floor(metres * 3.281 + 0.5));
}

// The Relief folder: every segment of the 1 km grid with its heights.
void WriteRelief(const std::filesystem::path& folder)
{
    const SeriesFolderWriter writer(folder, ".jpg");
    const std::string jpeg = MakeFlatJpeg(kSegmentPixels, kSegmentPixels, QColor(200, 220, 180));
    for (int column = 0; column < kFixtureColumns; ++column) {
        ElevationGridData grid{kGridColumns, 2, {}};
        for (int row = 0; row < 2; ++row)
            for (int node = 0; node < kGridColumns; ++node)
                grid.heights.push_back(int16_t(kWestHeight + 100 * column + node));
        const std::string bytes = RasterSegmentBytes(jpeg, &grid);
        for (int row = 0; row < kFixtureRows; ++row)
            writer.Add(row * kSegmentPixels, column * kSegmentPixels, bytes);
    }
}

// A leg of 200 m, in 200 m units east and north.
struct Leg {
    int east;
    int north;
};
constexpr Leg kEast{1, 0};
constexpr Leg kNorth{0, 1};
constexpr Leg kSouth{0, -1};

// One point of a thinned track as worked by hand: its place, how far along
// (metres through the sphere) and how long after the start (days).
struct HandPoint {
    CGroundPoint at;
    int altitude;
    double distance;
    double days;
};

// The seed's three points and each leg's middle and end (the pencil's points
// come every 33 m; thinning at 80 m keeps every 100 m of these straight legs).
std::vector<HandPoint> HandWork(CGroundPoint start, const std::vector<Leg>& legs)
{
    std::vector<HandPoint> points{{start, AltitudeAt(start.east), 0, 0}};
    auto step = [&](int east, int north) {
        HandPoint next = points.back();
        next.at.north += 100 * north;
        next.at.east += 100 * east;
        next.altitude = AltitudeAt(next.at.east);
        next.distance += east != 0 ? kEastStep : kNorthStep;
        next.days += kStepDays;
        points.push_back(next);
    };
    step(0, 1);
    step(0, 1);
    for (const Leg& leg : legs) {
        step(leg.east, leg.north);
        step(leg.east, leg.north);
    }
    return points;
}

// An axis as a graph holds it; what is not known exactly is left out.
struct Axis {
    std::optional<double> minimum;
    double maximum;
    double step;
    int minorTicks;
    std::optional<std::vector<CStringX>> labels;
    double maximumTolerance = 1e-9; // more where the maximum follows a measured length
};

void ExpectAxis(const char* which, const Axis& actual, const Axis& expected)
{
    SCOPED_TRACE(std::string(which) + " axis");
    if (expected.minimum) {
        EXPECT_EQ(actual.minimum, expected.minimum);
    }
    EXPECT_NEAR(actual.maximum, expected.maximum, expected.maximumTolerance);
    EXPECT_NEAR(actual.step, expected.step, 1e-12);
    EXPECT_EQ(actual.minorTicks, expected.minorTicks);
    if (expected.labels) {
        EXPECT_EQ(actual.labels, expected.labels);
    }
}

class HandWorkedProfiles : public FeatureEditTest {
protected:
    void SetUp() override
    {
        SeriesRow relief = FixtureSeriesRows()[kTopo1k];
        relief.sSeriesName = "Relief";
        relief.sSeriesPath = "Relief";
        relief.b3D = true;
        UseTables(ChangedTables([&](ViewWorld::Tables& tables) { tables.series = {relief}; }));
        WriteRelief(std::filesystem::path(world.ProgramFolder()) / "Relief");
        Start();
        ASSERT_EQ(View().GetCurrentMap(), "Relief");
        View().SetDpiSource([] { return 96; }); // the pencil at its own size: 30 m apart, 400 m reach
        View().GoToPosition(kCentre.north, kCentre.east, true);
        View().repaint(); // the heights come with the segments on screen
    }
    void TearDown() override
    {
        for (const QPointer<CTrackProfileDialog>& window : windows)
            delete window.data();
    }

    CBaseQuillonViewPort& Port() { return *View().GetViewPort(); }
    QPoint Screen(CGroundPoint ground) { return Port().ProjectToScreen(ground.north, ground.east); }
    CGroundPoint Ground(QPoint at) { return Port().ScreenToGround(at.x(), at.y()); }

    // A timed walk of points 100 m north of each other, stored as the commands store one.
    uint32_t StoreSeed(CGroundPoint start, int points = 3, int stepNorth = 100)
    {
        CUserFeature* seed = MakeTrack("Walk", Line(start, points, 0, stepNorth));
        held.emplace_back(seed);
        CGeoPath& path = seed->GetPath();
        for (int i = 0; i < path.GetCount(); ++i)
            path.GetAt(i).time = kStart + i * kStepDays;
        FeatureOperationScope scope(View());
        if (!View().SaveFeature(seed))
            return 0;
        return scope.End() ? seed->GetId() : 0;
    }

    // Draws on from the track's end with the pencil: a press there, one move
    // to each leg's end, a release (which stores the track with its heights).
    void DrawLegs(uint32_t id, const std::vector<Leg>& legs)
    {
        View().SetContextFeature(id);
        ASSERT_TRUE(world.Frame().GetRouter()->Execute(kDrawCommand));
        ASSERT_TRUE(View().IsDrawing());
        const CGeoPath& path = View().GetEditFeature()->PathRef();
        CGroundPoint end{path.GetAt(path.GetCount() - 1).north, path.GetAt(path.GetCount() - 1).east};
        QPoint at = Screen(end);
        ASSERT_TRUE(View().rect().contains(at)) << DescribeGround(end);
        QTest::mousePress(&View(), Qt::LeftButton, {}, at);
        for (const Leg& leg : legs) {
            // 10 m a pixel at 1:50,000 and 100 %.
            at += QPoint(20 * leg.east, -20 * leg.north);
            end = {end.north + 200 * leg.north, end.east + 200 * leg.east};
            ASSERT_TRUE(View().rect().contains(at)) << DescribeGround(end);
            ASSERT_EQ(DescribeGround(Ground(at)), DescribeGround(end)) << "the cursor on the leg's end";
            QMouseEvent move(QEvent::MouseMove, at, View().mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
            QApplication::sendEvent(&View(), &move);
        }
        QTest::mouseRelease(&View(), Qt::LeftButton, {}, at);
        View().OnStopDrawing();
        ASSERT_FALSE(View().IsDrawing());
    }

    CTrackProfileDialog* Profiles(uint32_t id, int distanceUnits = 0, int altitudeUnits = 0)
    {
        View().GetOptions().DistanceUnits = distanceUnits;
        View().GetOptions().AltitudeUnits = altitudeUnits;
        auto* dialog = qobject_cast<CTrackProfileDialog*>(View().ShowTrackProfiles({Hold(id)}));
        windows.emplace_back(dialog);
        return dialog;
    }

    static std::vector<std::string> Tabs(CTrackProfileDialog& dialog)
    {
        std::vector<std::string> tabs;
        for (int i = 0; i < dialog.GetTabCtrl().count(); ++i)
            tabs.push_back(dialog.GetTabCtrl().tabText(i).toStdString());
        return tabs;
    }

    static const CGraph& Graph(CTrackProfileDialog& dialog, int tab)
    {
        return dialog.GetTabCtrl().GetGraphWnd(tab)->GetGraph();
    }

    std::vector<QPointer<CTrackProfileDialog>> windows;
};

// The tabs of a timed track, in order.
const std::vector<std::string> kFiveTabs{"Altitude-Distance", "Altitude-Time", "Distance-Time", "Speed-Time",
                                         "Speed-Distance"};
enum Tab : int { kAltitudeDistance, kAltitudeTime, kDistanceTime, kSpeedTime, kSpeedDistance };

} // namespace

TEST_F(HandWorkedProfiles, EveryPointAndAxisInEachUnit)
{
    // From 80 m up to 140 m: the seed north, then east, north, east, south, east.
    const CGroundPoint start{5455000, 1741800};
    const std::vector<Leg> legs{kEast, kNorth, kEast, kSouth, kEast};
    const uint32_t id = StoreSeed(start);
    ASSERT_NE(id, 0u);
    DrawLegs(id, legs);
    const std::vector<HandPoint> hand = HandWork(start, legs);
    ASSERT_EQ(hand.size(), 13u);
    EXPECT_EQ(hand[4].altitude, 100) << "the corner at 1742000 E";
    const double length = hand.back().distance; // about 1200.75 m
    const double span = hand.back().days;       // six minutes

    struct Units {
        int distance, altitude;
        double perMetre;      // the distance unit in metres' terms
        double speedFactor;
        const char* speedUnit;
    };
    const Units units[] = {
        {0, 0, 1, 1, "km/h"},
        {1, 0, kNm, 0.5396, "knt"},
        {2, 1, kMi, 0.6214, "mph"},
        {0, 1, 1, 1, "km/h"},
    };
    for (const Units& u : units) {
        SCOPED_TRACE("DistanceUnits " + std::to_string(u.distance) + ", AltitudeUnits " + std::to_string(u.altitude));
        CTrackProfileDialog* dialog = Profiles(id, u.distance, u.altitude);
        ASSERT_NE(dialog, nullptr);
        ASSERT_EQ(Tabs(*dialog), kFiveTabs);
        auto y = [&](int metres) { return double(u.altitude == 1 ? Feet(metres) : metres); };
        const double speed = kSpeed * u.speedFactor;
        const double tolerance = kChordTolerance * u.perMetre;

        // Every point of every graph.
        for (int tab = 0; tab < 5; ++tab) {
            const CGraph& graph = Graph(*dialog, tab);
            ASSERT_EQ(graph.GetSeries().size(), 1u) << tab;
            const std::vector<CGraphPoint>& points = graph.GetSeries()[0]->m_Points;
            ASSERT_EQ(points.size(), hand.size()) << tab;
            for (size_t i = 0; i < hand.size(); ++i) {
                const HandPoint& h = hand[i];
                SCOPED_TRACE("tab " + std::to_string(tab) + ", point " + std::to_string(i));
                EXPECT_EQ(DescribeGround({points[i].point.north, points[i].point.east}), DescribeGround(h.at));
                const double along = h.distance * u.perMetre;
                switch (tab) {
                case kAltitudeDistance:
                    EXPECT_NEAR(points[i].x, along, tolerance);
                    EXPECT_EQ(points[i].y, y(h.altitude));
                    break;
                case kAltitudeTime:
                    EXPECT_NEAR(points[i].x, h.days, 1e-9);
                    EXPECT_EQ(points[i].y, y(h.altitude));
                    break;
                case kDistanceTime:
                    EXPECT_NEAR(points[i].x, h.days, 1e-9);
                    EXPECT_NEAR(points[i].y, along, tolerance);
                    break;
                case kSpeedTime:
                    EXPECT_NEAR(points[i].x, h.days, 1e-9);
                    EXPECT_NEAR(points[i].y, speed, 1e-4);
                    break;
                case kSpeedDistance:
                    EXPECT_NEAR(points[i].x, along, tolerance);
                    EXPECT_NEAR(points[i].y, speed, 1e-4);
                    break;
                }
            }
        }
        if (u.altitude == 1) {
            EXPECT_EQ(Graph(*dialog, kAltitudeDistance).GetSeries()[0]->m_Points[4].y, 328) << "100 m";
        }

        // Every axis. Distance along x: below 10 km, 100 m past the length or
        // one unit past it. Time along x: six minutes, by the hour, a quarter
        // of an hour past the span. Altitude: 80 to 140 m is 0 to 200 m by
        // 100; 262 to 459 ft is 0 to 500 ft by 500. Distance along y: the
        // length rounded up to a kilometre (metres, miles: 2 × 0.6214) or to
        // a whole nautical mile (0.648 nm). Speed: 12 km/h throughout, below
        // 20 the axis ends 0.2 past it; its lowest is 12 km/h too, up to the
        // rounding of the times, so only in knots and miles is the whole
        // part it starts from clear of that.
        const CStringX distanceUnit = u.distance == 0 ? "m" : (u.distance == 1 ? "nm" : "mi");
        const Axis distanceX = u.distance == 0 ? Axis{0, length + 100, 500, 4, {{"0m", "500m", "1000m"}}, tolerance}
                                               : Axis{0, length * u.perMetre + 1, 1, 4,
                                                      {{"0" + distanceUnit, "1" + distanceUnit}}, tolerance};
        const Axis timeX{0, span + 1.0 / 96, 1.0 / 24, 3, {{"0:00hr"}}};
        const Axis altitudeY = u.altitude == 1 ? Axis{0, 500, 500, 4, {{"0ft"}}}
                                               : Axis{0, 200, 100, 4, {{"0m", "100m"}}};
        const Axis distanceY[] = {
            {0, 2000, 500, 4, {{"0m", "500m", "1000m", "1500m"}}},
            {0, 1, 1, 9, {{"0nm"}}},
            {0, 2 * 0.6214, 1, 9, {{"0mi", "1mi"}}},
        };
        const double whole = std::floor(speed);
        const Axis speedY = u.distance == 0
                                ? Axis{std::nullopt, speed + 0.2, 1, 4, std::nullopt, 1e-6}
                                : Axis{whole, speed + 0.2, 1, 4, {{std::to_string(int(whole)) + u.speedUnit}}, 1e-6};
        struct TabAxes {
            Tab tab;
            const Axis& x;
            const Axis& y;
            const char* xTitle;
            const char* yTitle;
        };
        const TabAxes tabs[] = {
            {kAltitudeDistance, distanceX, altitudeY, "Distance from start", "Altitude"},
            {kAltitudeTime, timeX, altitudeY, "Time elapsed since start", "Altitude"},
            {kDistanceTime, timeX, distanceY[u.distance], "Time elapsed since start", "Distance"},
            {kSpeedTime, timeX, speedY, "Time elapsed since start", "Horizontal speed"},
            {kSpeedDistance, distanceX, speedY, "Distance from start", "Horizontal speed"},
        };
        for (const TabAxes& t : tabs) {
            SCOPED_TRACE(kFiveTabs[size_t(t.tab)]);
            const CGraph& graph = Graph(*dialog, t.tab);
            EXPECT_EQ(graph.m_strXTitle, t.xTitle);
            EXPECT_EQ(graph.m_strYTitle, t.yTitle);
            ExpectAxis("x", {graph.m_dXMin, graph.m_dXMax, graph.m_dXStep, graph.m_nXMinorTicks, graph.m_XLabels},
                       t.x);
            ExpectAxis("y", {graph.m_dYMin, graph.m_dYMax, graph.m_dYStep, graph.m_nYMinorTicks, graph.m_YLabels},
                       t.y);
        }
    }
}

TEST_F(HandWorkedProfiles, A25KilometreTrackFrom120To480Metres)
{
    // From 1742200 E (120 m) to 1745800 E (480 m): 18 legs east, between them
    // runs of six legs north and south; with the seed 24,200 m of grid.
    const CGroundPoint start{5452000, 1742200};
    std::vector<Leg> legs{kEast};
    for (int run = 0; run < 17; ++run) {
        for (int i = 0; i < 6; ++i)
            legs.push_back(run % 2 == 0 ? kNorth : kSouth);
        legs.push_back(kEast);
    }
    const uint32_t id = StoreSeed(start);
    ASSERT_NE(id, 0u);
    DrawLegs(id, legs);
    CTrackProfileDialog* dialog = Profiles(id);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Tabs(*dialog), kFiveTabs);
    EXPECT_EQ(dialog->GetTabCtrl().currentIndex(), 0) << "the first graph shown";

    // 17 × 6 legs north or south and 18 east, each 2 steps, and the seed's 2.
    const double length = 17 * 6 * 2 * kNorthStep + 18 * 2 * kEastStep + 2 * kNorthStep; // 24,247.6 m
    const CGraph& byDistance = Graph(*dialog, kAltitudeDistance);
    const std::vector<CGraphPoint>& points = byDistance.GetSeries()[0]->m_Points;
    ASSERT_EQ(points.size(), 243u) << "a point every 100 m of 24,200 m";
    EXPECT_EQ(points.front().y, 120);
    EXPECT_EQ(points.back().y, 480);
    EXPECT_NEAR(points.back().x, length, 1.0);
    // 20 km or more: by 5 km, 5 km past the length, labels in km.
    EXPECT_EQ(byDistance.m_dXStep, 5000);
    EXPECT_NEAR(byDistance.m_dXMax, length + 5000, 1.0);
    EXPECT_EQ(byDistance.m_XLabels, (std::vector<CStringX>{"0km", "5km", "10km", "15km", "20km", "25km"}));
    // 120 to 480 m: from 100 to 500 m, labelled 100 to 400 m.
    EXPECT_EQ(byDistance.m_dYMin, 100);
    EXPECT_EQ(byDistance.m_dYMax, 500);
    EXPECT_EQ(byDistance.m_YLabels, (std::vector<CStringX>{"100m", "200m", "300m", "400m"}));
    // Distance against time: in metres every 5000 up to 25 km.
    const CGraph& distance = Graph(*dialog, kDistanceTime);
    EXPECT_EQ(distance.m_dYMax, 25000);
    EXPECT_EQ(distance.m_dYStep, 5000);
    EXPECT_EQ(distance.m_nYMinorTicks, 4);
    EXPECT_EQ(distance.m_YLabels, (std::vector<CStringX>{"0m", "5000m", "10000m", "15000m", "20000m"}));
    // The seed and 120 legs, 60 s each: two hours and a minute, by the hour.
    const CGraph& byTime = Graph(*dialog, kAltitudeTime);
    EXPECT_NEAR(byTime.GetSeries()[0]->m_Points.back().x, 121.0 / 1440, 1e-9);
    EXPECT_EQ(byTime.m_XLabels, (std::vector<CStringX>{"0:00hr", "1:00hr", "2:00hr"}));
}

TEST_F(HandWorkedProfiles, ATrackBelowTheSeaFloorsItsAxis)
{
    // From 1740700 E (-30 m) north, then a leg east to -10 m. The lowest
    // floors to -100 m; the highest starts from 0, so sea level and one
    // step above it stay on the axis.
    const CGroundPoint start{5455600, 1740700};
    const uint32_t id = StoreSeed(start);
    ASSERT_NE(id, 0u);
    DrawLegs(id, {kEast});
    struct Case {
        int units;
        std::vector<double> heights;
        double minimum, maximum;
        std::vector<CStringX> labels;
    };
    const Case cases[] = {
        {0, {-30, -30, -30, -20, -10}, -100, 100, {"-100m", "0m"}},
        // -98.43, -65.62 and -32.81 ft rounded half up.
        {1, {-98, -98, -98, -66, -33}, -500, 500, {"-500ft", "0ft"}},
    };
    for (const Case& c : cases) {
        CTrackProfileDialog* dialog = Profiles(id, 0, c.units);
        ASSERT_NE(dialog, nullptr);
        const CGraph& graph = Graph(*dialog, kAltitudeDistance);
        std::vector<double> heights;
        for (const CGraphPoint& point : graph.GetSeries()[0]->m_Points)
            heights.push_back(point.y);
        EXPECT_EQ(heights, c.heights) << c.units;
        EXPECT_EQ(graph.m_dYMin, c.minimum) << c.units;
        EXPECT_EQ(graph.m_dYMax, c.maximum) << c.units;
        EXPECT_EQ(graph.m_YLabels, c.labels) << c.units;
    }
}

TEST_F(HandWorkedProfiles, ATrackStandingStillWidensItsDistanceAxisToOne)
{
    // Two fixes 30 s apart at one place: no length, so the distance axis
    // is 0 to 0 until its series makes it 0 to 1.
    const uint32_t id = StoreSeed({5455000, 1743000}, 2, 0);
    ASSERT_NE(id, 0u);
    CTrackProfileDialog* dialog = Profiles(id);
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(Tabs(*dialog), kFiveTabs);
    const CGraph& distance = Graph(*dialog, kDistanceTime);
    EXPECT_EQ(distance.m_dYMin, 0);
    EXPECT_EQ(distance.m_dYMax, 1);
    EXPECT_TRUE(distance.m_YLabels.empty());
    const std::vector<CGraphPoint>& points = distance.GetSeries()[0]->m_Points;
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[1].y, 0);
    EXPECT_NEAR(points[1].x, kStepDays, 1e-9);
}

} // namespace hand_worked_profiles_test
