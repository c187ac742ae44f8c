// What the view paints: white without a map; the segments of the map where
// they belong, also after a scroll, and after arrow keys just what a fresh
// draw shows; the position circle, the heading arrow of a live fix and the
// line tool's rubber line over the map.
#include "ViewFixture.h"

#include "geodata/series/SourceMap.h"
#include "render/BackBufferWindow.h"
#include "render/BaseQuillonViewPort.h"
#include "render/QuillonViewPort.h"

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace paint_test {

namespace {

constexpr int kTolerance = 4;
// The colour of the heading arrow: a magenta no segment has.
constexpr int32_t kPointerColorRef = 0x00FF00FF;

bool Near(QColor colour, QColor expected)
{
    return std::abs(colour.red() - expected.red()) <= kTolerance &&
           std::abs(colour.green() - expected.green()) <= kTolerance &&
           std::abs(colour.blue() - expected.blue()) <= kTolerance;
}

std::string Describe(QColor colour)
{
    return colour.name().toStdString();
}

QImage Grab(CQuillonView& view)
{
    return view.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The segment of the 1 km series under a screen point, by the viewport's transform.
QColor SegmentColourAt(CQuillonView& view, QPoint at)
{
    const CGroundPoint ground = view.GetViewPort()->ScreenToGround(at.x(), at.y());
    const int row = (kViewNorthOrigin - ground.north) / 1000;
    const int column = (ground.east - kViewEastOrigin) / 1000;
    return SegmentColour(kTopo1k, row, column);
}

// Checks every 50th pixel that lies 3 pixels or more inside its segment.
void ExpectSegmentsWhereTheyBelong(CQuillonView& view)
{
    const QImage image = Grab(view);
    int checked = 0;
    for (int y = 5; y < image.height(); y += 50)
        for (int x = 5; x < image.width(); x += 50) {
            const CGroundPoint ground = view.GetViewPort()->ScreenToGround(x, y);
            const int inEast = (ground.east - kViewEastOrigin) % 1000;
            const int inNorth = (kViewNorthOrigin - ground.north) % 1000;
            if (inEast < 30 || inEast > 970 || inNorth < 30 || inNorth > 970)
                continue;
            if (ground.east < kViewEastOrigin || ground.north > kViewNorthOrigin ||
                ground.east >= kViewEastOrigin + kFixtureColumns * 1000 ||
                ground.north <= kViewNorthOrigin - kFixtureRows * 1000)
                continue;
            ++checked;
            EXPECT_TRUE(Near(image.pixelColor(x, y), SegmentColourAt(view, {x, y})))
                << x << "," << y << ": " << Describe(image.pixelColor(x, y)) << " not "
                << Describe(SegmentColourAt(view, {x, y}));
        }
    EXPECT_GT(checked, 20);
}

// The map drawn anew at the view's place and scale into a white window of its size.
QImage FreshDraw(CQuillonView& view)
{
    const CBaseQuillonViewPort& shown = *view.GetViewPort();
    tarnwick::BackBufferWindow window(view.size());
    CQuillonViewPort fresh(view.GetCurrentSourceMap(), &window);
    fresh.SetOptions(shown.GetOptions());
    fresh.SetViewRect(shown.GetViewRect());
    fresh.SetScales(shown.GetXScale(), shown.GetYScale());
    fresh.SetTopLeft(shown.GetTopNorthing(), shown.GetLeftEasting());
    window.Redraw(fresh);
    return window.GetImage();
}

// Every 7th pixel more than a pixel west or north of the series' edge is white.
void ExpectWhiteBeyondTheWestAndNorthEdges(CQuillonView& view, const QImage& image)
{
    const double metresPerPixel = 1.0 / view.GetViewPort()->GetXScale();
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7) {
            const CGroundPoint ground = view.GetViewPort()->ScreenToGround(x, y);
            if (ground.east < kViewEastOrigin - metresPerPixel || ground.north > kViewNorthOrigin + metresPerPixel)
                ASSERT_EQ(image.pixelColor(x, y), QColor(Qt::white)) << x << "," << y;
        }
}

// The program started and centred on the middle of the 1 km series, no position circle shown.
CQuillonView& StartInTheMiddle(ViewWorld& world)
{
    world.Start();
    CQuillonView& view = world.View();
    const CGroundPoint middle = SegmentCentre(6, 8, 1000);
    view.GoToPosition(middle.north, middle.east, true);
    view.MoveMarker(0, 0);
    return view;
}

} // namespace

TEST(Paint, WithoutAMapTheWindowIsWhite)
{
    ViewWorld world(ChangedTables([](auto& t) { t.writeSeries = false; }));
    world.Start();
    const QImage image = Grab(world.View());
    ASSERT_FALSE(image.isNull());
    for (QPoint at : {QPoint(0, 0), QPoint(image.width() / 2, image.height() / 2),
                      QPoint(image.width() - 1, image.height() - 1)})
        EXPECT_EQ(image.pixelColor(at), QColor(Qt::white));
}

TEST(Paint, SegmentsWhereTheyBelongAlsoAfterScrollsAndZooms)
{
    ViewWorld world;
    CQuillonView& view = StartInTheMiddle(world);
    ExpectSegmentsWhereTheyBelong(view);
    for (Qt::Key key : {Qt::Key_Left, Qt::Key_Up, Qt::Key_Right, Qt::Key_Down, Qt::Key_Down}) {
        SCOPED_TRACE(key);
        QTest::keyClick(&view, key);
        ExpectSegmentsWhereTheyBelong(view);
    }
    view.SetZoom(5);
    ExpectSegmentsWhereTheyBelong(view);
}

// The arrow keys at the series' edges and inside: whatever the keys, the view
// is what a fresh draw at the same place shows, pixel for pixel, and no
// segment shows again out beyond the series' west or north edge.
TEST(Paint, AfterArrowKeysTheViewIsAFreshDrawOfTheSamePlace)
{
    const struct Place {
        const char* name;
        CGroundPoint centre;
    } places[] = {
        {"inside", SegmentCentre(6, 8, 1000)},
        {"west edge", SegmentCentre(6, 0, 1000)},
        {"north edge", SegmentCentre(0, 8, 1000)},
        {"north-west corner", SegmentCentre(0, 0, 1000)},
        {"east edge", SegmentCentre(6, kFixtureColumns - 1, 1000)},
        {"south edge", SegmentCentre(kFixtureRows - 1, 8, 1000)},
    };
    const struct Sequence {
        const char* name;
        std::vector<Qt::Key> keys;
    } sequences[] = {
        {"no key", {}},
        {"L R", {Qt::Key_Left, Qt::Key_Right}},
        {"R L", {Qt::Key_Right, Qt::Key_Left}},
        {"U D", {Qt::Key_Up, Qt::Key_Down}},
        {"L L R R", {Qt::Key_Left, Qt::Key_Left, Qt::Key_Right, Qt::Key_Right}},
    };
    ViewWorld world;
    world.Start();
    CQuillonView& view = world.View();
    for (const Place& place : places)
        for (const Sequence& sequence : sequences) {
            SCOPED_TRACE(testing::Message() << place.name << ", " << sequence.name);
            view.GoToPosition(place.centre.north, place.centre.east, true);
            view.MoveMarker(0, 0);
            Grab(view);
            for (Qt::Key key : sequence.keys)
                QTest::keyClick(&view, key);
            const QImage shown = Grab(view);
            const QImage fresh = FreshDraw(view);
            ASSERT_EQ(shown.size(), fresh.size());
            const std::optional<QPoint> difference = FirstDifference(shown, fresh);
            EXPECT_FALSE(difference) << "first at " << difference->x() << "," << difference->y() << " of "
                                     << shown.width() << " x " << shown.height();
            ExpectWhiteBeyondTheWestAndNorthEdges(view, shown);
        }
}

TEST(Paint, ResizedWindowKeepsItsCentreAndIsPaintedWhole)
{
    ViewWorld world;
    CQuillonView& view = StartInTheMiddle(world);
    view.repaint();
    const CGroundPoint centre = view.GetCentre();
    for (QSize change : {QSize(161, 91), QSize(-300, -200)}) {
        SCOPED_TRACE(change.width());
        const QSize before = view.size();
        CMainFrame& frame = world.Frame();
        frame.resize(frame.size() + change);
        ASSERT_TRUE(WaitUntil([&] { return view.size() != before; }));
        QCoreApplication::processEvents();
        // The viewport has the new client area; the map keeps its centre,
        // and the whole window shows it, new parts too.
        EXPECT_EQ(view.GetViewPort()->GetViewRect(), view.rect());
        EXPECT_EQ(view.GetCentre(), centre) << DescribeGround(view.GetCentre());
        ExpectSegmentsWhereTheyBelong(view);
        const QImage image = Grab(view);
        const QPoint corner(image.width() - 3, image.height() - 3);
        EXPECT_TRUE(Near(image.pixelColor(corner), SegmentColourAt(view, corner)))
            << Describe(image.pixelColor(corner));
    }
}

TEST(Paint, PositionCircleIsBlackWithARedRimAndGoesAway)
{
    ViewWorld world;
    world.Start();
    CQuillonView& view = world.View();
    const CGroundPoint middle = SegmentCentre(6, 8, 1000);
    view.GoToPosition(middle.north, middle.east, true);
    const QRect rect = view.GetMarkerRect(middle.north, middle.east);
    const int side = view.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &view);
    EXPECT_EQ(rect.width(), side / 2 * 2);
    EXPECT_EQ(rect.center(), view.GetViewPort()->ProjectToScreen(middle.north, middle.east) - QPoint(1, 1));

    QImage image = Grab(view);
    EXPECT_EQ(image.pixelColor(rect.center()), QColor(0, 0, 0));
    EXPECT_EQ(image.pixelColor(rect.center().x(), rect.top()), QColor(255, 0, 0));

    // East 0 takes the circle away: the map shows again.
    view.MoveMarker(0, 0);
    image = Grab(view);
    EXPECT_TRUE(Near(image.pixelColor(rect.center()), SegmentColour(kTopo1k, 6, 8)))
        << Describe(image.pixelColor(rect.center()));
}

TEST(Paint, HeadingArrowPointsAlongTheHeading)
{
    ViewWorld world;
    world.Start();
    CQuillonView& view = world.View();
    view.GetOptions().CapturePointerColor = kPointerColorRef;
    const QColor pointer(255, 0, 255);
    const CGroundPoint middle = SegmentCentre(6, 8, 1000);
    view.GoToPosition(middle.north, middle.east, true);
    const QRect rect = view.GetMarkerRect(middle.north, middle.east);
    const QPoint c((rect.left() + rect.right() + 1) / 2, (rect.top() + rect.bottom() + 1) / 2);
    const int s = rect.height();

    struct Case {
        int heading;
        QPoint shaft; // on the arrow's shaft, behind the tip
        QPoint ahead; // ahead of the tip, clear of the arrow
    } cases[] = {
        {0, {c.x(), c.y() + s}, {c.x(), c.y() - s}},
        {90, {c.x() - s, c.y()}, {c.x() + s, c.y()}},
        {180, {c.x(), c.y() - s}, {c.x(), c.y() + s}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.heading);
        CGeoPoint fix;
        fix.north = middle.north;
        fix.east = middle.east;
        view.SetGpsPosition(fix, 3.0, k.heading);
        const QImage image = Grab(view);
        EXPECT_TRUE(Near(image.pixelColor(k.shaft), pointer)) << Describe(image.pixelColor(k.shaft));
        EXPECT_FALSE(Near(image.pixelColor(k.ahead), pointer)) << Describe(image.pixelColor(k.ahead));
        // The arrow takes the place of the position circle.
        EXPECT_NE(image.pixelColor(c), QColor(0, 0, 0));
    }
}

TEST(Paint, RubberLineIsDrawnExclusiveOrAndGoesAwayDrawnAgain)
{
    ViewWorld world;
    world.Start();
    CQuillonView& view = world.View();
    view.MoveMarker(0, 0);
    const QPoint anchor(40, 60);
    const QPoint end(240, 60);
    const QImage before = Grab(view);
    view.SetLineTool(anchor, end);
    view.DrawRubberBand();
    const QImage with = Grab(view);
    const QPoint on(140, 60);
    const QRgb map = before.pixel(on) & 0xFFFFFF;
    EXPECT_EQ(with.pixel(on) & 0xFFFFFF, map ^ 0xFFFFFF);
    EXPECT_EQ(with.pixel(140, 70), before.pixel(140, 70));
    view.DrawRubberBand();
    EXPECT_EQ(Grab(view).pixel(on), before.pixel(on));
}

} // namespace paint_test
