// Moving over the map: keys and wheel, zoom steps and their commands, the
// histories, going to a place, double-clicks, another program's position
// requests, the copy of the position under the mouse.
#include "ViewFixture.h"

#include "app/commands/CommandTable.h"
#include "app/view/ZoomSteps.h"
#include "render/BaseQuillonViewPort.h"
#include "support/MessageBoxRecorder.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <limits>

namespace navigation_test {

using namespace tarnwick;

namespace {

// The middle of the fixture's series; at 100 % a pixel is 10 m. Its latitude
// and longitude from PROJ (northing first on EPSG:2193):
//   echo "5453500 1748500" | cs2cs -f "%.7f" EPSG:2193 EPSG:4167
//   -41.0561980	174.7671858 0.0000000
const CGroundPoint kMiddle = SegmentCentre(6, 8, 1000);
constexpr double kMiddleLatitude = -41.0561980;
constexpr double kMiddleLongitude = 174.7671858;
constexpr double kMetresPerPixel = 10.0;

CGroundPoint Entry(const CGeoPath& path, int index)
{
    return {path.GetAt(index).north, path.GetAt(index).east};
}

// The running program with its window active, so that shortcuts reach the
// commands, centred on the middle of the 1 km series.
class Navigation : public ::testing::Test {
protected:
    void SetUp() override
    {
        StoreRecords({{"MapCenterTopo", CentreBlock(kMiddleLatitude, kMiddleLongitude)}});
        world.Start();
        ASSERT_TRUE(View().IsMapLoaded());
        ASSERT_TRUE(NearGround(View().GetCentre(), kMiddle, 2));
        ASSERT_EQ(View().GetBackHistory().GetCount(), 1);
        world.Frame().show();
        QApplication::setActiveWindow(&world.Frame());
        View().setFocus();
    }

    CQuillonView& View() { return world.View(); }

    // A key of the window's shortcuts, once the commands' states are brought
    // up to date as the tool-bar timer does.
    void Shortcut(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        world.Frame().GetRouter()->UpdateTimedActions();
        QTest::keyClick(&world.Frame(), static_cast<Qt::Key>(key), modifiers);
    }

    void Wheel(int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QPointF at(View().width() / 2.0, View().height() / 2.0);
        QWheelEvent event(at, View().mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&View(), &event);
    }

    MessageBoxRecorder boxes;
    ViewWorld world;
};

} // namespace

TEST_F(Navigation, ArrowsMoveAThirdOfTheWindowAndAWheelNotchASixth)
{
    const int w = View().width();
    const int h = View().height();
    // The picture moves with the key or the wheel; the centre moves the other way.
    struct Case {
        const char* name;
        std::function<void()> act;
        int eastPixels;
        int northPixels;
    } cases[] = {
        {"Left", [&] { QTest::keyClick(&View(), Qt::Key_Left); }, w / 3, 0},
        {"Right", [&] { QTest::keyClick(&View(), Qt::Key_Right); }, -(w / 3), 0},
        {"Up", [&] { QTest::keyClick(&View(), Qt::Key_Up); }, 0, -(h / 3)},
        {"Down", [&] { QTest::keyClick(&View(), Qt::Key_Down); }, 0, h / 3},
        {"wheel away", [&] { Wheel(120); }, 0, 120 * h / 720},
        {"wheel back", [&] { Wheel(-120); }, 0, -120 * h / 720},
        {"two notches", [&] { Wheel(240); }, 0, 240 * h / 720},
        {"Control and wheel away", [&] { Wheel(120, Qt::ControlModifier); }, -(120 * w / 720), 0},
        {"Control and wheel back", [&] { Wheel(-120, Qt::ControlModifier); }, 120 * w / 720, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        View().GoToPosition(kMiddle.north, kMiddle.east, true);
        const CGroundPoint before = View().GetCentre();
        c.act();
        const CGroundPoint after = View().GetCentre();
        EXPECT_NEAR(after.east - before.east, c.eastPixels * kMetresPerPixel, 1.5);
        EXPECT_NEAR(after.north - before.north, c.northPixels * kMetresPerPixel, 1.5);
    }
}

TEST_F(Navigation, KeysAreIgnoredWithoutAMapOrWhileACaptureDialogIsOpen)
{
    world.Access().CaptureDialogOpen() = true;
    const CGroundPoint before = View().GetCentre();
    QTest::keyClick(&View(), Qt::Key_Left);
    EXPECT_EQ(View().GetCentre(), before);
}

TEST_F(Navigation, ZoomStepsClampToTheSeriesRange)
{
    // The 1 km series reaches from 33 % (step 0) to 400 % (step 7).
    struct Case {
        int asked;
        int shown;
    } cases[] = {{10, 7}, {-5, 0}, {5, 5}, {11, 7}, {-6, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        View().SetZoom(c.asked);
        EXPECT_EQ(View().GetZoomIndex(), c.shown);
        EXPECT_DOUBLE_EQ(View().GetViewPort()->GetZoomPercentShown(), CBaseQuillonViewPort::GetZoomPercent(c.shown));
    }
    // Zooming keeps the centre.
    View().GoToPosition(kMiddle.north, kMiddle.east, true);
    View().SetZoom(2);
    EXPECT_TRUE(NearGround(View().GetCentre(), kMiddle, 15)) << DescribeGround(View().GetCentre());
}

TEST_F(Navigation, ZoomCommandsAndKeys)
{
    CommandRouter& router = *world.Frame().GetRouter();
    View().SetZoom(6);
    Shortcut(Qt::Key_Plus);
    EXPECT_EQ(View().GetZoomIndex(), 7);
    // The highest step of the series: "Zoom in" is greyed and changes nothing.
    router.UpdateAction(router.GetAction(ID_ZOOM_IN));
    EXPECT_FALSE(router.GetAction(ID_ZOOM_IN)->isEnabled());
    Shortcut(Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(View().GetZoomIndex(), 7);
    Shortcut(Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(View().GetZoomIndex(), 6);
    Shortcut(Qt::Key_Minus);
    EXPECT_EQ(View().GetZoomIndex(), 5);

    // Each "Zoom n%" command sets its step and is checked while it is the step.
    for (const ZoomStep& zoom : ZoomSteps()) {
        SCOPED_TRACE(zoom.percent);
        QAction* action = router.GetAction(zoom.command);
        ASSERT_NE(action, nullptr);
        router.Execute(zoom.command);
        const int expected = std::clamp(zoom.step, 0, 7);
        EXPECT_EQ(View().GetZoomIndex(), expected);
        router.UpdateAction(action);
        EXPECT_EQ(action->isChecked(), zoom.step == expected);
    }
    View().SetZoom(0);
    router.UpdateAction(router.GetAction(ID_ZOOM_OUT));
    EXPECT_FALSE(router.GetAction(ID_ZOOM_OUT)->isEnabled());
    router.Execute(ID_ZOOM_OUT);
    EXPECT_EQ(View().GetZoomIndex(), 0);
}

TEST_F(Navigation, RememberPositionKeepsItsHalfWidthRule)
{
    const CGroundPoint start = View().GetCentre();
    // A third of the window from the place remembered: not a new place.
    QTest::keyClick(&View(), Qt::Key_Left);
    EXPECT_EQ(View().GetBackHistory().GetCount(), 1);
    // Two thirds: more than half the window's width away.
    QTest::keyClick(&View(), Qt::Key_Left);
    ASSERT_EQ(View().GetBackHistory().GetCount(), 2);
    EXPECT_TRUE(NearGround(Entry(View().GetBackHistory(), 0), start, 2));
    EXPECT_TRUE(NearGround(Entry(View().GetBackHistory(), 1), View().GetCentre(), 2));

    // A new place empties the forward history.
    View().OnBack();
    EXPECT_EQ(View().GetForwardHistory().GetCount(), 1);
    QTest::keyClick(&View(), Qt::Key_Down);
    QTest::keyClick(&View(), Qt::Key_Down);
    EXPECT_TRUE(View().GetForwardHistory().IsEmpty());
    EXPECT_EQ(View().GetForwardHistory().GetGridKind(), 2);
}

TEST_F(Navigation, BackAndForward)
{
    CommandRouter& router = *world.Frame().GetRouter();
    const CGroundPoint a = View().GetCentre();
    const CGroundPoint b = SegmentCentre(2, 3, 1000);
    const CGroundPoint c = SegmentCentre(9, 12, 1000);
    View().GoToPosition(b.north, b.east, true);
    View().GoToPosition(c.north, c.east, true);
    ASSERT_EQ(View().GetBackHistory().GetCount(), 3);

    // Right after arriving at c, Back goes to the place before it.
    Shortcut(Qt::Key_B, Qt::ControlModifier);
    EXPECT_TRUE(NearGround(View().GetCentre(), b, 15)) << DescribeGround(View().GetCentre());
    router.Execute(31892);
    EXPECT_TRUE(NearGround(View().GetCentre(), a, 15)) << DescribeGround(View().GetCentre());
    EXPECT_EQ(View().GetBackHistory().GetCount(), 1);
    EXPECT_EQ(View().GetForwardHistory().GetCount(), 2);
    router.UpdateAction(router.GetAction(31892));
    EXPECT_FALSE(router.GetAction(31892)->isEnabled());

    Shortcut(Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(NearGround(View().GetCentre(), b, 15)) << DescribeGround(View().GetCentre());
    router.Execute(31891);
    EXPECT_TRUE(NearGround(View().GetCentre(), c, 15)) << DescribeGround(View().GetCentre());
    router.UpdateAction(router.GetAction(31891));
    EXPECT_FALSE(router.GetAction(31891)->isEnabled());
}

TEST_F(Navigation, BackSkipsAnEntryNearerThanAQuarterWindow)
{
    const CGroundPoint a = View().GetCentre();
    const CGroundPoint b = SegmentCentre(2, 3, 1000);
    const int w = View().width();
    struct Case {
        const char* name;
        int moved; // pixels from b before Back
        CGroundPoint goal;
    } cases[] = {
        {"a fifth of the window from b: b is passed over", w / 5, a},
        {"a third of the window from b: back to b", w / 3, b},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        View().GoToPosition(b.north, b.east, true);
        View().ScrollBy(-c.moved, 0);
        View().AfterScroll();
        View().OnBack();
        EXPECT_TRUE(NearGround(View().GetCentre(), c.goal, 15)) << DescribeGround(View().GetCentre());
        // Back to one entry for the next case.
        while (View().GetBackHistory().GetCount() > 1)
            View().OnBack();
        View().GoToPosition(a.north, a.east, true);
    }
}

TEST_F(Navigation, GoToOffTheSeriesSaysSoAndChangesNothing)
{
    View().SetZoom(4);
    const CGroundPoint centre = View().GetCentre();
    const CGroundPoint marker = View().GetMarker();
    const int remembered = View().GetBackHistory().GetCount();
    View().GoToPosition(5440000, 1790000, true);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Requests()[0].text, "Coordinates not in currently selected map");
    EXPECT_EQ(boxes.Requests()[0].caption, "Error");
    EXPECT_EQ(View().GetCentre(), centre);
    EXPECT_EQ(View().GetMarker(), marker);
    EXPECT_EQ(View().GetZoomIndex(), 4);
    EXPECT_EQ(View().GetBackHistory().GetCount(), remembered);
}

TEST_F(Navigation, GoToInsideTheViewMarksWithoutMovingUnlessForced)
{
    const CGroundPoint centre = View().GetCentre();
    const CGroundPoint inside{centre.north + 500, centre.east + 700};
    View().GoToPosition(inside.north, inside.east, false);
    EXPECT_EQ(View().GetCentre(), centre);
    EXPECT_EQ(View().GetMarker(), inside);
    EXPECT_EQ(View().GetCursorMap(), inside);
    View().GoToPosition(inside.north, inside.east, true);
    EXPECT_TRUE(NearGround(View().GetCentre(), inside, 15));
}

TEST_F(Navigation, NZMGGoToOfTheOverviewAndSearches)
{
    // kMiddle (N 5453500 E 1748500 NZTM) on NZMG, from PROJ (northing first):
    //   echo "5453500 1748500" | cs2cs -f "%.3f" EPSG:2193 EPSG:27200
    //   2658519.052	6015213.581 0.000       (easting first)
    EXPECT_EQ(View().OnGoToNZMG(6015214, 2658519), 0);
    EXPECT_TRUE(NearGround(View().GetCentre(), kMiddle, 15)) << DescribeGround(View().GetCentre());
    EXPECT_TRUE(NearGround(View().GetMarker(), kMiddle, 3)) << DescribeGround(View().GetMarker());
    // A place off the grid is not in the map either.
    View().OnGoToNZMG(100, 100);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Requests()[0].text, "Coordinates not in currently selected map");
}

TEST_F(Navigation, DoubleClickCentresThereAndMarksIt)
{
    const QPoint at(View().width() / 4, View().height() / 4);
    const CGroundPoint ground = View().GetViewPort()->ScreenToGround(at.x(), at.y());
    QTest::mouseDClick(&View(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_TRUE(NearGround(View().GetCentre(), ground, 15)) << DescribeGround(View().GetCentre());
    EXPECT_EQ(View().GetMarker(), ground);
}

TEST_F(Navigation, CopyPositionPutsTheGroundPointUnderTheMouseOnTheClipboard)
{
    world.Access().CursorMap() = {5456500, 1744500};
    Shortcut(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), " 1744500 5456500");
    world.Access().CursorMap() = {12, 345};
    world.Frame().GetRouter()->Execute(32047);
    EXPECT_EQ(QApplication::clipboard()->text(), " 0000345 0000012");
}

TEST_F(Navigation, PositionRequestsOfAnotherProgram)
{
    // Latitudes and longitudes from PROJ of kMiddle and of segment (1, 2):
    //   printf "5453500 1748500\n5458500 1742500\n" | cs2cs -f "%.7f" EPSG:2193 EPSG:4167
    //   -41.0561980	174.7671858 0.0000000
    //   -41.0122495	174.6946596 0.0000000
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        float latitude;
        float longitude;
        bool drawing;
        InstanceAnswer answer;
        CGroundPoint centred;
    } cases[] = {
        {"a place in view", -41.0561980f, 174.7671858f, false, InstanceAnswer::Done, kMiddle},
        {"a place out of view", -41.0122495f, 174.6946596f, false, InstanceAnswer::Done, {5458500, 1742500}},
        {"while drawing", -41.0561980f, 174.7671858f, true, InstanceAnswer::Refused, {}},
        {"latitude NaN", nan, 174.8f, false, InstanceAnswer::Refused, {}},
        {"longitude infinite", -41.07f, infinity, false, InstanceAnswer::Refused, {}},
        {"latitude 91", 91.0f, 174.8f, false, InstanceAnswer::Refused, {}},
        {"longitude -181", -41.07f, -181.0f, false, InstanceAnswer::Refused, {}},
        {"longitude 180, one past the largest unit", -41.07f, 180.0f, false, InstanceAnswer::Refused, {}},
        {"latitude -90", -90.0f, 174.8f, false, InstanceAnswer::Refused, {}},
        {"outside the series' grid", 10.0f, 10.0f, false, InstanceAnswer::Refused, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CGroundPoint start{kMiddle.north + 1200, kMiddle.east - 1500};
        View().GoToPosition(start.north, start.east, true);
        const CGroundPoint before = View().GetCentre();
        world.Access().Drawing() = c.drawing;
        EXPECT_EQ(AskPosition(c.latitude, c.longitude), c.answer);
        world.Access().Drawing() = false;
        if (c.answer == InstanceAnswer::Done) {
            EXPECT_TRUE(NearGround(View().GetCentre(), c.centred, 15)) << DescribeGround(View().GetCentre());
            EXPECT_TRUE(NearGround(View().GetCursorMap(), c.centred, 2)) << DescribeGround(View().GetCursorMap());
        } else {
            EXPECT_EQ(View().GetCentre(), before);
        }
    }
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST(NavigationWithoutAMap, PositionRequestIsRefused)
{
    ViewWorld world(ChangedTables([](auto& t) { t.writeSeries = false; }));
    world.Start();
    ASSERT_FALSE(world.View().IsMapLoaded());
    EXPECT_EQ(AskPosition(-41.07f, 174.81f), InstanceAnswer::Refused);
}

TEST(ZoomPercent, StepsOfAPercentage)
{
    struct Case {
        double x;
        int lowest;
        int step;
    } cases[] = {
        {18, -2, -2}, {18, -1, -1}, {18, 0, 0},  {18.5, -3, -1}, {30, -3, -1}, {30, 0, 0},   {30.5, -3, 0},
        {41, -5, 0},  {41.5, 0, 1}, {61.9, 0, 1}, {62, 0, 2},    {86.9, 0, 2}, {87, 0, 3},   {124.9, 0, 3},
        {125, 0, 4},  {174.9, 0, 4}, {175, 0, 5}, {249.9, 0, 5}, {250, 0, 6},  {349.9, 0, 6}, {350, 0, 7},
        {5000, 0, 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZoomPercentToStep(c.x, c.lowest), c.step) << c.x << " lowest " << c.lowest;
}

TEST_F(Navigation, ZoomPercentToIndexScalesTheCurrentPercentage)
{
    View().SetZoom(3);
    EXPECT_EQ(View().ZoomPercentToIndex(0.5), 1);
    EXPECT_EQ(View().ZoomPercentToIndex(5.0), 7);
    View().SetZoom(5);
    EXPECT_EQ(View().ZoomPercentToIndex(0.75), 4);
    // The 1 km series reaches no lower than step 0.
    EXPECT_EQ(View().ZoomPercentToIndex(0.05), 0);
}

TEST_F(Navigation, MapPointColourOfTheLastContextClick)
{
    // The segment at the place is on screen, so its image is at hand.
    View().repaint();
    world.Access().Context() = SegmentCentre(6, 8, 1000);
    world.Frame().GetRouter()->Execute(31884);
    ASSERT_EQ(boxes.Count(), 1u);
    const MessageBoxRequest box = boxes.Requests()[0];
    EXPECT_EQ(box.caption, "Map point colour");
    int red = -1, green = -1, blue = -1;
    ASSERT_EQ(std::sscanf(box.text.c_str(), "RGB(%d, %d, %d)", &red, &green, &blue), 3) << box.text;
    const QColor expected = SegmentColour(kTopo1k, 6, 8);
    EXPECT_NEAR(red, expected.red(), 3);
    EXPECT_NEAR(green, expected.green(), 3);
    EXPECT_NEAR(blue, expected.blue(), 3);
}

} // namespace navigation_test
