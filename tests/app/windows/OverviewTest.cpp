// The overview window: its marker follows the map's centre, a click moves the
// map to the place clicked, and without its picture it is white with the
// marker still drawn.
//
// NZMG of the fixture place (NZTM N 5453500, E 1748500), from PROJ:
//   echo "5453500 1748500" | cs2cs -f "%.3f" EPSG:2193 EPSG:27200
//   2658519.052	6015213.581
#include "../view/ViewFixture.h"

#include "app/windows/OverviewDialog.h"
#include "render/BaseQuillonViewPort.h"
#include "support/MessageBoxRecorder.h"
#include "tools/search/SearchLocator.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPointF>
#include <QTest>

#include <filesystem>
#include <gtest/gtest.h>

namespace overview_test {

using namespace tarnwick;

namespace {

// Command id that the router both runs and reports state for. Running it once opens the overview
// and running it again closes it, as the first test shows.
constexpr int kOverviewCommand = 31780;
// The fixture place as NZTM north and east, used for the view. The overview is fed the NZMG pair
// below, so each test compares positions across the two grids.
constexpr CGroundPoint kPlace{5453500, 1748500};
constexpr double kPlaceNzmgEast = 2658519.052;
constexpr double kPlaceNzmgNorth = 6015213.581;
// A pixel of the overview is a kilometre of ground: 1,040 × 1,500 pixels.
const QSize kKilometrePixels(1040, 1500);

// Null both when the view has no overview window and when that window is not a COverviewDialog.
// The tests poll for this null to see that a close has finished.
COverviewDialog* Overview(CQuillonView& view)
{
    return qobject_cast<COverviewDialog*>(view.GetOverviewWindow());
}

// The centroid of the window's red pixels.
std::optional<QPointF> RedCentroid(const QImage& image)
{
    // The sums are doubles so the centroid can fall between pixels. Callers then allow up to one
    // pixel of difference.
    double x = 0, y = 0;
    int count = 0;
    for (int row = 0; row < image.height(); ++row)
        for (int column = 0; column < image.width(); ++column) {
            const QColor c = image.pixelColor(column, row);
            // Takes only strongly red pixels. White background, the green half (red 0) and the
            // grey half (red 128) all fail the test.
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60) {
                x += column;
                y += row;
                ++count;
            }
        }
    // No red pixel means no marker was drawn. Returning nullopt lets the caller assert on it and
    // avoids dividing by zero.
    if (count == 0)
        return std::nullopt;
    return QPointF(x / count, y / count);
}

// A picture of the box: the west half green, the east half grey.
QImage TwoHalves()
{
    // 104 × 150 is a tenth of kKilometrePixels, so both halves scale evenly. At 416 × 600 the
    // green ends at column 208.
    QImage picture(104, 150, QImage::Format_RGB32);
    picture.fill(QColor(128, 128, 128));
    QPainter painter(&picture);
    painter.fillRect(0, 0, 52, 150, QColor(0, 160, 0));
    return picture;
}

} // namespace

// The action starts enabled and unchecked. One run shows the overview with a marker already
// placed, and the check follows. A second run closes it, which is awaited with WaitUntil because
// the window need not be gone at once.
TEST(Overview, CommandOpensAndClosesItAndItsUpdateFollows)
{
    ViewWorld world;
    world.Start();
    CQuillonView& view = world.View();
    CommandRouter& router = *world.Frame().GetRouter();
    QAction* action = router.GetAction(kOverviewCommand);
    // The action's enabled and checked state is read only after UpdateAction, which is called
    // again after each change.
    router.UpdateAction(action);
    EXPECT_TRUE(action->isEnabled());
    EXPECT_FALSE(action->isChecked());
    ASSERT_TRUE(router.Execute(kOverviewCommand));
    ASSERT_NE(Overview(view), nullptr);
    EXPECT_TRUE(Overview(view)->isVisible());
    EXPECT_TRUE(Overview(view)->GetMarkerRect()) << "the view told it its centre";
    router.UpdateAction(action);
    EXPECT_TRUE(action->isChecked());
    ASSERT_TRUE(router.Execute(kOverviewCommand));
    EXPECT_TRUE(WaitUntil([&] { return Overview(view) == nullptr; }));
    router.UpdateAction(action);
    EXPECT_FALSE(action->isChecked());
}

// The marker is checked three ways against SearchLocator::PixelOf of the NZMG place at the
// window's size: by the red centroid of the grabbed image, by the centre of the marker rectangle,
// and by its width.
TEST(Overview, MarkerSitsAtTheCentresPixelOfTheBox)
{
    ViewWorld world;
    world.Start();
    CQuillonView& view = world.View();
    // Centres the view on the place before the window opens.
    view.GoToPosition(kPlace.north, kPlace.east, true);
    ASSERT_TRUE(world.Frame().GetRouter()->Execute(kOverviewCommand));
    COverviewDialog* overview = Overview(view);
    ASSERT_NE(overview, nullptr);
    overview->resize(kKilometrePixels);
    overview->SetMap(QImage()); // no picture: white
    // Pushes the view's centre to the overview again after the resize and the picture change, so
    // the marker matches the new size before the grab.
    view.UpdateOverviewWindow();
    // With the box's corner at north 6,800,000, east 1,980,000 and a kilometre to a pixel, the
    // place lands near pixel (678, 785).
    const QPoint expected = SearchLocator::PixelOf(kPlaceNzmgEast, kPlaceNzmgNorth, overview->size());
    // Converting to RGB32 makes the colour comparisons below independent of the grabbed pixmap's
    // format.
    const QImage shown = overview->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Pixel (5, 5) is far from the marker, so it shows the bare background.
    EXPECT_EQ(shown.pixelColor(5, 5), QColor(Qt::white));
    const std::optional<QPointF> red = RedCentroid(shown);
    ASSERT_TRUE(red);
    EXPECT_LE(std::abs(red->x() - expected.x()), 1.0) << red->x() << " " << expected.x();
    EXPECT_LE(std::abs(red->y() - expected.y()), 1.0) << red->y() << " " << expected.y();
    const QRect marker = *overview->GetMarkerRect();
    // The rectangle centre must be the exact pixel; only the centroid, a floating value, gets a
    // tolerance.
    EXPECT_EQ(marker.center(), expected);
    // The width is odd: DotRadius pixels on each side of the centre pixel.
    EXPECT_EQ(marker.width(), 2 * SearchLocator::DotRadius(overview) + 1);
}

// The click goes to the place's pixel. The view must then centre within 1,100 m of the place
// without any message box, and the overview marker must follow the new centre.
TEST(Overview, ClickMovesTheMapThereWithinAPixelsGround)
{
    // Counts the message boxes asked for during the test, so an error raised by the click would
    // show up in Count().
    MessageBoxRecorder boxes;
    ViewWorld world;
    world.Start();
    CQuillonView& view = world.View();
    ASSERT_TRUE(world.Frame().GetRouter()->Execute(kOverviewCommand));
    COverviewDialog* overview = Overview(view);
    overview->resize(kKilometrePixels);
    const QPoint at = SearchLocator::PixelOf(kPlaceNzmgEast, kPlaceNzmgNorth, overview->size());
    QTest::mouseClick(overview, Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(boxes.Count(), 0u);
    const CGroundPoint centre = view.GetCentre();
    // A pixel is 1,000 m of NZMG; NZTM and NZMG axes differ by well under a degree here.
    EXPECT_TRUE(NearGround(centre, kPlace, 1100)) << DescribeGround(centre);
    // The click also leaves a marker in the view, whose east is then non-zero.
    EXPECT_EQ(view.GetMarker().east != 0, true);
    // The marker followed the map.
    const QPoint marker = overview->GetMarkerRect()->center();
    // One pixel of slack, since the click and the view's new centre agree only to within about a
    // kilometre.
    EXPECT_LE(std::abs(marker.x() - at.x()), 1);
    EXPECT_LE(std::abs(marker.y() - at.y()), 1);
}

TEST(Overview, TopLeftCornerIsTheBoxsCornerAndOutsideTheSeriesItSaysSo)
{
    MessageBoxRecorder boxes;
    ViewWorld world;
    world.Start();
    ASSERT_TRUE(world.Frame().GetRouter()->Execute(kOverviewCommand));
    COverviewDialog* overview = Overview(world.View());
    // The pair holds north then east, the same order ShowPosition takes.
    EXPECT_EQ(overview->PlaceAt(QPoint(0, 0)), (std::pair<int, int>{6800000, 1980000}));
    const CGroundPoint before = world.View().GetCentre();
    // The box's corner lies outside the current series. The click must therefore raise exactly one
    // box and leave the centre unmoved (tolerance 0).
    QTest::mouseClick(overview, Qt::LeftButton, Qt::NoModifier, QPoint(0, 0));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Requests()[0].text, "Coordinates not in currently selected map");
    EXPECT_TRUE(NearGround(world.View().GetCentre(), before, 0));
}

// Uses the overview without a view. The picture is scaled to the window size, and the marker is
// then moved twice without a resize. A resize rescales the picture, which is painted with the
// marker on top.
TEST(Overview, PictureIsScaledOnceForEachSizeAndPaintedUnderTheMarker)
{
    COverviewDialog overview;
    overview.resize(208, 300);
    overview.SetMap(TwoHalves());
    overview.show();
    EXPECT_EQ(overview.GetScaledMap().size(), QSize(208, 300));
    // A QImage's cacheKey differs for a new or modified image, so an unchanged key after the
    // marker moves means the scaled picture was kept.
    const qint64 key = overview.GetScaledMap().cacheKey();
    overview.ShowPosition(6015213, 2658519);
    overview.ShowPosition(6000000, 2200000);
    EXPECT_EQ(overview.GetScaledMap().cacheKey(), key) << "a marker move scales nothing";
    overview.resize(416, 600);
    EXPECT_EQ(overview.GetScaledMap().size(), QSize(416, 600));
    const QImage shown = overview.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // At 416 wide, column 20 lies in the green west half and column 400 in the grey east half.
    EXPECT_EQ(shown.pixelColor(20, 20), QColor(0, 160, 0));
    EXPECT_EQ(shown.pixelColor(400, 20), QColor(128, 128, 128));
    ASSERT_TRUE(RedCentroid(shown));
}

// The window is moved, closed by the command, then reopened by it, and must come back where it was
// left.
TEST(Overview, PositionIsKeptUnderItsRecord)
{
    ViewWorld world;
    world.Start();
    ASSERT_TRUE(world.Frame().GetRouter()->Execute(kOverviewCommand));
    COverviewDialog* overview = Overview(world.View());
    overview->move(123, 77);
    ASSERT_TRUE(world.Frame().GetRouter()->Execute(kOverviewCommand));
    ASSERT_TRUE(WaitUntil([&] { return Overview(world.View()) == nullptr; }));
    ASSERT_TRUE(world.Frame().GetRouter()->Execute(kOverviewCommand));
    // Lets pending events run before the reopened window's position is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(Overview(world.View())->pos(), QPoint(123, 77));
}

} // namespace overview_test
