// The popups over a window: the description popup wraps its text within its
// width, keeps 8 pixels from the parent's right edge and 4 from its bottom,
// and a popup the owner hid for a moment stays hidden at its place until it
// is hidden for good; the distance display sits at the top centre.
#include "foundation/DistanceWnd.h"
#include "foundation/PopupWnd.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

namespace popup_wnd_test {

namespace {

// The cursor's extent as tests give it: no shift beside the cursor.
const QSize kNoCursor(0, 0);

// Shared setup: a 400 × 300 parent and a popup numbered 7 with a 12-pixel DejaVu Sans font and a
// 200 × 150 limit. The parent is shown last because in Qt a child reports isVisible() only while
// its parent is visible too.
struct PopupWorld {
    PopupWorld()
    {
        parent.resize(400, 300);
        popup.Create(&parent, 7);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(12);
        popup.SetTextFont(&font);
        popup.SetMaximumSize(200, 150);
        parent.show();
    }
    QWidget parent;
    CPopupWnd popup;
};

// A distance display in a shown parent of the width.
struct DistanceWorld {
    // The default width is 300. The top-centre test passes 401, an odd width whose centre falls
    // between two pixels, so it allows one pixel either way.
    explicit DistanceWorld(int width = 300)
    {
        parent.resize(width, 200);
        // The 2 becomes the suffix of the object name, Distance2, as the first DistanceWnd test
        // checks.
        distance.Create(&parent, 2);
        parent.show();
    }
    QWidget parent;
    CDistanceWnd distance;
};

} // namespace

// Creation needs a parent. A null one fails and still leaves the popup free for a later Create,
// which makes it a hidden child named from its number (3 gives Popup3) with the shown flag clear.
TEST(PopupWnd, IsAHiddenChildOnceCreated)
{
    QWidget parent;
    CPopupWnd popup;
    EXPECT_FALSE(popup.IsCreated());
    EXPECT_FALSE(popup.Create(nullptr, 1));
    ASSERT_TRUE(popup.Create(&parent, 3));
    EXPECT_EQ(popup.parentWidget(), &parent);
    EXPECT_EQ(popup.objectName(), "Popup3");
    EXPECT_FALSE(popup.isVisibleTo(&parent));
    EXPECT_FALSE(popup.IsShown());
}

// A one-word text gives the height of one line. The long text must use more than half of the
// 200-pixel limit without passing it, and take at least three of those lines.
TEST(PopupWnd, TextWiderThanTheMaximumWidthWraps)
{
    PopupWorld world;
    world.popup.SetText("Hut");
    // PlaceFor only computes the rectangle. With a zero cursor extent and no edge nearby, its
    // top-left is the point given, here (10, 10).
    const QRect line = world.popup.PlaceFor(10, 10, kNoCursor);
    EXPECT_LT(line.width(), 60);
    world.popup.SetText("Pukeko Hut. A six-bunk hut beside the stream, with a wood burner and water tank");
    const QRect rect = world.popup.PlaceFor(10, 10, kNoCursor);
    EXPECT_LE(rect.width(), 200);
    EXPECT_GT(rect.width(), 100);
    EXPECT_GE(rect.height(), 3 * line.height()) << "three lines at least";
}

TEST(PopupWnd, HeightStopsAtTheMaximumAndTheIconWidensIt)
{
    PopupWorld world;
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "word" + std::to_string(i) + " ";
    world.popup.SetText(text);
    // The limit is lowered after the text is set, so the rectangle follows the current limit.
    // Forty words in 100 pixels run far past 30 pixels, and the height stops exactly at 30.
    world.popup.SetMaximumSize(100, 30);
    const QRect plain = world.popup.PlaceFor(0, 0, kNoCursor);
    EXPECT_EQ(plain.height(), 30);
    // The icon adds exactly kIconSize to the width and leaves the text's own width alone, so the
    // icon gets a column of its own.
    world.popup.SetShowIcon(true);
    EXPECT_EQ(world.popup.PlaceFor(0, 0, kNoCursor).width(), plain.width() + CPopupWnd::kIconSize);
}

TEST(PopupWnd, SitsBesideTheCursorAndInsideTheParent)
{
    PopupWorld world;
    world.popup.SetText("Pukeko Hut");
    // Unshifted, the top-left is the point plus the cursor's extent: (50 + 12, 60 + 20) = (62,
    // 80).
    const QRect free = world.popup.PlaceFor(50, 60, QSize(12, 20));
    EXPECT_EQ(free.topLeft(), QPoint(62, 80)) << "right of and below the cursor's pixels";

    struct Case {
        const char* name;
        QPoint at;
        int right;  // expected right edge + 1, or -1: as placed
        int bottom; // expected bottom edge + 1, or -1
    };
    // Each case pushes the popup past one edge of the 400 × 300 parent, which pulls its far edge
    // back to the margin, e.g. right() + 1 = 400 − kRightMargin. An axis that is not past its edge
    // keeps the free offset.
    const Case cases[] = {
        {"right edge", {395, 100}, 400 - CPopupWnd::kRightMargin, -1},
        {"bottom edge", {100, 295}, -1, 300 - CPopupWnd::kBottomMargin},
        {"corner", {399, 299}, 400 - CPopupWnd::kRightMargin, 300 - CPopupWnd::kBottomMargin},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect rect = world.popup.PlaceFor(c.at.x(), c.at.y(), QSize(12, 20));
        // The size stays the same in every case, so the popup is moved back rather than shrunk.
        EXPECT_EQ(rect.size(), free.size());
        if (c.right >= 0)
            EXPECT_EQ(rect.right() + 1, c.right);
        else
            EXPECT_EQ(rect.left(), c.at.x() + 12);
        if (c.bottom >= 0)
            EXPECT_EQ(rect.bottom() + 1, c.bottom);
        else
            EXPECT_EQ(rect.top(), c.at.y() + 20);
    }
}

// ShowAt gives the same place PlaceFor gives with a 12 × 20 extent, (62, 80). It also sets the
// shown flag and makes the widget visible, and GetLastRect matches the geometry set; Hide clears
// both the flag and the visibility.
TEST(PopupWnd, ShowAtPlacesItBesideTheArrowAndShowsIt)
{
    PopupWorld world;
    world.popup.SetText("Pukeko Hut");
    world.popup.ShowAt(50, 60);
    EXPECT_TRUE(world.popup.IsShown());
    EXPECT_TRUE(world.popup.isVisible());
    // The arrow's extent: 12 × 20 from its tip.
    EXPECT_EQ(world.popup.geometry().topLeft(), QPoint(62, 80));
    EXPECT_EQ(world.popup.GetLastRect(), world.popup.geometry());
    world.popup.Hide();
    EXPECT_FALSE(world.popup.IsShown());
    EXPECT_FALSE(world.popup.isVisible());
}

// Qt's own hide() leaves IsShown set. While the flag is set, ShowAt at the same point changes
// nothing, and ShowAt at (80, 90) moves the popup to (92, 110) but keeps it hidden. Only Hide()
// clears the flag, after which ShowAt shows it again.
TEST(PopupWnd, HiddenForAMomentItStaysHiddenUntilHiddenForGood)
{
    PopupWorld world;
    world.popup.SetText("Pukeko Hut");
    world.popup.ShowAt(50, 60);
    // The owner hides it for a scroll; the shown flag stays.
    world.popup.hide();
    ASSERT_TRUE(world.popup.IsShown());
    world.popup.ShowAt(50, 60);
    EXPECT_FALSE(world.popup.isVisible()) << "the same place: nothing changes";
    world.popup.ShowAt(80, 90);
    EXPECT_FALSE(world.popup.isVisible()) << "moved, still hidden";
    EXPECT_EQ(world.popup.geometry().topLeft(), QPoint(92, 110));
    world.popup.Hide();
    world.popup.ShowAt(80, 90);
    EXPECT_TRUE(world.popup.isVisible());
}

TEST(PopupWnd, PaintsTheTextOnItsBackgroundAndThePhotoMark)
{
    PopupWorld world;
    world.popup.SetText("Hut");
    world.popup.SetBackgroundColour(QColor(255, 255, 200));
    world.popup.SetShowIcon(true);
    world.popup.ShowAt(10, 10);
    // grab() paints the widget into a pixmap; converting to RGB32 makes pixel() values comparable
    // with qRgb.
    const QImage image = world.popup.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(image.pixel(image.width() - 1, image.height() - 1), qRgb(255, 255, 200));
    // Dark pixels (grey below 100) are counted only to the right of the icon column, so the mark
    // cannot pass for text.
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = CPopupWnd::kIconSize; x < image.width(); ++x)
            ink += qGray(image.pixel(x, y)) < 100;
    EXPECT_GT(ink, 5) << "the text";
    // Pixel (8, 9) must be darker than grey 230, so something is drawn over the pale background
    // there.
    EXPECT_LT(qGray(image.pixel(8, 9)), 230) << "the mark";
}

// For a short text and a long one, the window sits at y 0 with its centre within a pixel of 401 /
// 2 = 200, and its width is the text's measured width plus kPadding.
TEST(DistanceWnd, SitsAtTheTopCentreWhateverItSays)
{
    DistanceWorld world(401);
    CDistanceWnd& distance = world.distance;
    EXPECT_EQ(distance.objectName(), "Distance2");
    // The long text ends in a two-byte UTF-8 sequence, which is why the measurement below converts
    // it with fromUtf8.
    for (const char* text : {"Tot  1.00 km", "Tot 12.34 km; Leg  1.24 mi; Bearing(true)  90.0\xC2\xB0"}) {
        SCOPED_TRACE(text);
        distance.SetText(text);
        distance.ShowText();
        const QRect rect = distance.geometry();
        EXPECT_EQ(rect.top(), 0);
        EXPECT_LE(std::abs(rect.left() + rect.width() / 2 - 401 / 2), 1);
        const QRect measured = QFontMetrics(distance.font()).boundingRect(QString::fromUtf8(text));
        EXPECT_EQ(rect.width(), measured.width() + CDistanceWnd::kPadding);
        EXPECT_TRUE(distance.isVisible());
        EXPECT_TRUE(distance.IsShown());
    }
}

// Unlike the popup, ShowText shows the window again after Qt's hide(). Hide() clears the shown
// flag as well as the visibility.
TEST(DistanceWnd, ShowTextShowsItAgainAfterTheOwnerHidItAndHideClearsTheFlag)
{
    DistanceWorld world;
    CDistanceWnd& distance = world.distance;
    distance.SetText("Tot  0.50 km");
    distance.ShowText();
    distance.hide();
    distance.ShowText();
    EXPECT_TRUE(distance.isVisible());
    distance.Hide();
    EXPECT_FALSE(distance.IsShown());
    EXPECT_FALSE(distance.isVisible());
}

TEST(DistanceWnd, PaintsABlueFrameAroundTheWhiteText)
{
    DistanceWorld world;
    CDistanceWnd& distance = world.distance;
    distance.SetText("Tot  0.50 km");
    distance.ShowText();
    const QImage image = distance.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // (1, 1) and the point two pixels in from the right edge at half height both lie in the blue
    // frame. (kFrame, height − kFrame − 1) is the first pixel inside the frame's lower-left
    // corner, and it must be white.
    EXPECT_EQ(image.pixel(1, 1), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(image.width() - 2, image.height() / 2), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(CDistanceWnd::kFrame, image.height() - CDistanceWnd::kFrame - 1), qRgb(255, 255, 255));
}

} // namespace popup_wnd_test
