// The print preview and the page navigator on a real desktop: an X display
// with the openbox window manager (CTest's desktop_print_preview, run through
// tests/desktop_session.sh on a 1600 x 1000 screen), on the xcb platform,
// over the marked series of the printing tests on "PDF file" (A4, 600 dpi,
// 10 mm margins). Each is opened from the File menu and drawn at every size
// a user gives it, maximised included, with its frame on the screen, and
// restored after it was maximised, time after time, it has its size back; a
// placement stored larger than the screen opens on it, drawn; a stored
// placement holds when a busy window manager tells the opening window a stale
// area. What the tests look at is what the X server shows. Elsewhere these
// are skipped: the offscreen platform has no window manager.
#include "DesktopFrames.h"
#include "DesktopSession.h"
#include "PrintFixture.h"

#include "foundation/ByteStream.h"
#include "foundation/WinAppX.h"
#include "platform/SizeMoveWatch.h"
#include "render/BaseQuillonViewPort.h"
#include "support/MessageBoxRecorder.h"
#include "support/PlacementRecord.h"
#include "tools/print/AltPrintPreviewDialog.h"
#include "tools/print/PrintPreviewDialog.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QSet>
#include <QTest>

#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>

namespace desktop_print_preview_test {

namespace {

constexpr int kPrintPreview = 31814;
constexpr int kPrintPreviewNavigator = 31917;
constexpr int kFrameWaitMs = 5000;
// A window the program sizes after the window manager did settles in a few
// rounds of 150 ms; the page is drawn once it has.
constexpr int kDrawnWaitMs = 5000;

// Worked by hand: inside 10 mm margins A4 is 190 by 277 mm; at 1:50,000 and
// 100 % that is 9,500 by 13,850 m of ground, and its south-west corner lies
// on the 1,000 m grid (the grid is less than half the page each way).
constexpr double kPageWidthMm = 190;
constexpr double kPageHeightMm = 277;
constexpr double kPageGroundWidth = 9500;
constexpr double kPageGroundHeight = 13850;

// The page's width and height in millimetres, and its ground's width.
struct PageShape {
    double widthMm;
    double heightMm;
    double groundWidth;
};
constexpr PageShape kPortrait{kPageWidthMm, kPageHeightMm, kPageGroundWidth};
constexpr PageShape kLandscape{kPageHeightMm, kPageWidthMm, kPageGroundHeight};

// What the X server shows of the window's own area.
QImage OnScreen(QWidget& window)
{
    return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// How many of the pixels of the region are the colour.
double ShareOfColour(const QImage& image, const QRect& region, QRgb colour)
{
    const QRect area = region.intersected(image.rect());
    if (area.isEmpty())
        return 1.0;
    qint64 same = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            same += (image.pixel(x, y) & 0xffffff) == (colour & 0xffffff);
    return double(same) / (qint64(area.width()) * area.height());
}

// What is wrong with how the window shows; empty when its frame lies on the
// screen, it is settled (the server shows it as Qt has it) and the drawing
// check finds nothing wrong with what the server shows.
std::string WhatIsWrong(QWidget& window, const std::function<std::string(const QImage&)>& drawn)
{
    const std::optional<DesktopFrame> seen = ServerFrame(window);
    if (!seen)
        return "not on the server";
    const QRect screen = window.screen()->availableGeometry();
    if (!screen.contains(seen->frame))
        return "its frame " + Describe(seen->frame) + " is not inside the screen's " + Describe(screen);
    if (seen->area != window.geometry())
        return "the server has it at " + Describe(seen->area) + ", Qt at " + Describe(window.geometry());
    return drawn(OnScreen(window));
}

// Waits until nothing is wrong with the window, the same on a few looks in a
// row; what was wrong at the last look when that does not happen.
std::string WaitUntilShownWell(QWidget& window, const std::function<std::string(const QImage&)>& drawn)
{
    constexpr int kGoodLooks = 3;
    int good = 0;
    std::string wrong;
    (void)QTest::qWaitFor(
        [&] {
            wrong = WhatIsWrong(window, drawn);
            good = wrong.empty() ? good + 1 : 0;
            return good >= kGoodLooks;
        },
        kDrawnWaitMs);
    return good >= kGoodLooks ? std::string() : wrong;
}

// The page of the preview as it prints: white paper, nowhere the window's
// grey, with the marks on the grid points one and three spacings in from its
// south-west corner where the page's scale puts them (where they are large
// enough to be found), and the page's shape.
std::string PageDrawn(const QImage& shown, const QRect& page, QRgb grey, const PageShape& shape)
{
    std::ostringstream wrong;
    if (const double share = ShareOfColour(shown, page, grey); share > 0.01)
        wrong << "the page " << Describe(page) << " is " << share * 100 << " % the window's grey";
    else if (page.isEmpty() || !QRect(QPoint(), shown.size()).contains(page))
        wrong << "the page " << Describe(page) << " is not inside the window's " << shown.width() << " x "
              << shown.height();
    else if (std::abs(page.height() - page.width() * shape.heightMm / shape.widthMm) > 2)
        wrong << "the page " << Describe(page) << " is not A4's shape";
    if (!wrong.str().empty())
        return wrong.str();
    const double spacing = page.width() * 1000 / shape.groundWidth;
    // A mark (16 of a segment's 400 pixels for 1,000 m) shown smaller than
    // two pixels is blended too light to be found.
    if (spacing * kMarkPixels / 400 < 2)
        return {};
    // On screen a segment's tile is a whole number of pixels: across the page
    // the marks drift from the grid by up to half a pixel a tile.
    const double drift = spacing / 10;
    const int reach = int(spacing / 3);
    for (int i : {1, 3})
        for (int j : {1, 3}) {
            const QPointF at(page.left() + i * spacing, page.bottom() + 1 - j * spacing);
            const std::optional<QPointF> mark =
                DarkCentroidIn(shown, QRect(at.toPoint() - QPoint(reach, reach), QSize(2 * reach + 1, 2 * reach + 1)));
            if (!mark || std::abs(mark->x() - at.x()) > drift || std::abs(mark->y() - at.y()) > drift) {
                wrong << "no mark at " << at.x() << ", " << at.y() << " on the page " << Describe(page);
                if (mark)
                    wrong << " (one at " << mark->x() << ", " << mark->y() << ")";
                return wrong.str();
            }
        }
    return {};
}

// The navigator's map: white, nowhere the window's grey, with the first
// planned page's green frame about its middle, three page heights of ground
// across the square.
std::string NavigatorDrawn(const QImage& shown, const QRect& map, QRgb grey)
{
    std::ostringstream wrong;
    if (const double share = ShareOfColour(shown, map, grey); share > 0.01)
        wrong << "the map " << Describe(map) << " is " << share * 100 << " % the window's grey";
    else if (map.isEmpty() || map.width() != map.height() || !QRect(QPoint(), shown.size()).contains(map))
        wrong << "the map " << Describe(map) << " is not a square inside the window's " << shown.width() << " x "
              << shown.height();
    if (!wrong.str().empty())
        return wrong.str();
    const QPointF middle = QRectF(map).center();
    const double halfWidth = map.width() * kPageGroundWidth / (3 * kPageGroundHeight) / 2;
    const double halfHeight = map.height() / 6.0;
    // Along the middle of each of its four edges, within a few pixels.
    const QPointF edges[] = {{middle.x(), middle.y() - halfHeight},
                             {middle.x(), middle.y() + halfHeight},
                             {middle.x() - halfWidth, middle.y()},
                             {middle.x() + halfWidth, middle.y()}};
    for (const QPointF& edge : edges) {
        const QRect around(edge.toPoint() - QPoint(4, 4), QSize(9, 9));
        if (ShareOfColour(shown, around, qRgb(0, 255, 0)) == 0) {
            wrong << "no green frame about " << edge.x() << ", " << edge.y() << " on the map " << Describe(map);
            return wrong.str();
        }
    }
    return {};
}

QSet<QWidget*> VisibleWindows()
{
    QSet<QWidget*> shown;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible())
            shown.insert(window);
    return shown;
}

// The rectangle of a stored record.
QRect StoredRect(const char* name)
{
    CByteStream stored;
    CWinAppX::ReadSettingsBlob(name, stored);
    return RectOfRecord(stored);
}

class DesktopPrintPreview : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!OnWindowManagerDesktop())
            GTEST_SKIP() << "runs on a desktop with a window manager (CTest's desktop_print_preview)";
        world.emplace(Marks50k());
        world->UsePdfPrinter(QPageSize::A4, false);
        ASSERT_TRUE(WaitUntilFramed(world->Frame(), kFrameWaitMs)) << "no window manager frames the windows";
    }

    // Chooses the File menu's item; the window it shows, framed or not.
    template <typename Window> Window* Choose(int command)
    {
        const QSet<QWidget*> before = VisibleWindows();
        MessageBoxRecorder boxes;
        TriggerMenuCommand(world->Frame(), command);
        EXPECT_EQ(boxes.Count(), 0u);
        Window* opened = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                for (QWidget* window : VisibleWindows() - before)
                    if (auto* found = qobject_cast<Window*>(window))
                        opened = found;
                return opened != nullptr;
            },
            kFrameWaitMs);
        return opened;
    }

    // Chooses the File menu's item and waits for the window it opens to be framed.
    template <typename Window> Window* Open(int command)
    {
        Window* opened = Choose<Window>(command);
        if (opened && !WaitUntilFramed(*opened, kFrameWaitMs))
            ADD_FAILURE() << "the window manager did not frame " << opened->windowTitle().toStdString();
        return opened;
    }

    std::string PreviewShownWell(CPrintPreviewDialog& preview)
    {
        const QRgb grey = preview.palette().color(QPalette::Window).rgb();
        const PageShape& shape = world->MapPrinter().m_landscape ? kLandscape : kPortrait;
        return WaitUntilShownWell(preview, [&](const QImage& shown) {
            return PageDrawn(shown, preview.GetScreenViewPort()->GetViewRect(), grey, shape);
        });
    }

    std::string NavigatorShownWell(CAltPrintPreviewDialog& navigator)
    {
        const QRgb grey = navigator.palette().color(QPalette::Window).rgb();
        return WaitUntilShownWell(navigator, [&](const QImage& shown) {
            return NavigatorDrawn(shown, navigator.GetNavigatorViewPort()->GetViewRect(), grey);
        });
    }

    QRect ScreenArea() { return world->Frame().screen()->availableGeometry(); }

    // Maximised and then restored by the window manager, as a click on the
    // title bar's button does, several times at a brisk user's pace (what
    // goes wrong goes wrong within a few times): maximised while it is, back
    // at the area it had each time, and shown well both ways at the end.
    void MaximiseAndRestore(QWidget& window, const std::function<std::string()>& shownWell)
    {
        constexpr int kCycles = 8;
        const QRect normal = window.geometry();
        for (int cycle = 1; cycle <= kCycles; ++cycle)
            for (bool maximised : {true, false}) {
                SCOPED_TRACE((maximised ? "maximised " : "restored ") + std::to_string(cycle));
                MaximiseByWindowManager(window, maximised);
                ASSERT_TRUE(QTest::qWaitFor([&] { return ServerSaysMaximised(window) == maximised; }, kFrameWaitMs));
                // Past the time the window waits before it fits its page's shape to a new size.
                QTest::qWait(2 * tarnwick::SizeMoveWatch::kSettleMilliseconds);
                ASSERT_EQ(ServerSaysMaximised(window), maximised) << Describe(window.geometry());
                if (!maximised)
                    ASSERT_TRUE(QTest::qWaitFor([&] { return window.geometry() == normal; }, kFrameWaitMs))
                        << Describe(window.geometry());
                if (cycle == kCycles)
                    ASSERT_EQ(shownWell(), "");
            }
    }

    std::optional<PrintWorld> world;
};

// How a user sizes a window, one step after another on the same window.
struct SizeStep {
    const char* name;
    std::function<void(QWidget&, const QRect& screen)> size;
    bool maximised;
};

std::vector<SizeStep> SizeSteps()
{
    return {
        {"848 wide", [](QWidget& w, const QRect&) { ResizeByWindowManager(w, QSize(848, w.height())); }, false},
        {"548 x 799", [](QWidget& w, const QRect&) { ResizeByWindowManager(w, QSize(548, 799)); }, false},
        {"larger than the screen",
         [](QWidget& w, const QRect& screen) { ResizeByWindowManager(w, screen.size() * 2); }, false},
        {"maximised", [](QWidget& w, const QRect&) { w.showMaximized(); }, true},
        {"restored", [](QWidget& w, const QRect&) { w.showNormal(); }, false},
        {"maximised again", [](QWidget& w, const QRect&) { w.showMaximized(); }, true},
    };
}

} // namespace

// File › Print map preview, then sized by the window manager as a user's drag
// does and maximised: at every size the page is drawn, at A4's shape, and the
// window lies on the screen; maximised, it stays maximised.
TEST_F(DesktopPrintPreview, ThePreviewIsDrawnAtEverySize)
{
    CPrintPreviewDialog* preview = Open<CPrintPreviewDialog>(kPrintPreview);
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(PreviewShownWell(*preview), "") << "as it opened";
    for (const SizeStep& step : SizeSteps()) {
        SCOPED_TRACE(step.name);
        step.size(*preview, ScreenArea());
        EXPECT_EQ(PreviewShownWell(*preview), "");
        EXPECT_EQ(ServerSaysMaximised(*preview), step.maximised);
    }
    // The placement kept as it closes is on the screen.
    preview->close();
    const QRect stored = StoredRect(CPrintPreviewDialog::PlacementName(false));
    EXPECT_TRUE(ScreenArea().contains(stored)) << Describe(stored);
}

// File › Print map preview opens at its default size (a quarter of the
// screen wide at the page's shape: 400 x 583 on A4 portrait, 400 x 274 on
// landscape); maximised and then restored by the window manager, it comes
// back at that size, drawn, and keeps it when it closes.
TEST_F(DesktopPrintPreview, MaximisedAndRestoredThePreviewHasItsSizeBack)
{
    for (bool landscape : {false, true}) {
        SCOPED_TRACE(landscape ? "landscape" : "portrait");
        world->UsePdfPrinter(QPageSize::A4, landscape);
        CPrintPreviewDialog* preview = Open<CPrintPreviewDialog>(kPrintPreview);
        ASSERT_NE(preview, nullptr);
        EXPECT_EQ(PreviewShownWell(*preview), "") << "as it opened";
        const QRect normal = preview->geometry();
        EXPECT_EQ(normal.size(), landscape ? QSize(400, 274) : QSize(400, 583));
        MaximiseAndRestore(*preview, [&] { return PreviewShownWell(*preview); });
        preview->close();
        EXPECT_EQ(Describe(StoredRect(CPrintPreviewDialog::PlacementName(landscape))), Describe(normal));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The page navigator likewise; its stored rectangle has no room for a
// maximised state, so closed maximised it keeps, and opens again at, the
// area a restore gives back.
TEST_F(DesktopPrintPreview, MaximisedAndRestoredTheNavigatorHasItsSizeBack)
{
    CAltPrintPreviewDialog* navigator = Open<CAltPrintPreviewDialog>(kPrintPreviewNavigator);
    ASSERT_NE(navigator, nullptr);
    EXPECT_EQ(NavigatorShownWell(*navigator), "") << "as it opened";
    const QRect normal = navigator->geometry();
    MaximiseAndRestore(*navigator, [&] { return NavigatorShownWell(*navigator); });
    navigator->close();
    EXPECT_EQ(Describe(StoredRect(CAltPrintPreviewDialog::kSettingsName)), Describe(normal));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    navigator = Open<CAltPrintPreviewDialog>(kPrintPreviewNavigator);
    ASSERT_NE(navigator, nullptr);
    MaximiseByWindowManager(*navigator, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ServerSaysMaximised(*navigator); }, kFrameWaitMs));
    QTest::qWait(2 * tarnwick::SizeMoveWatch::kSettleMilliseconds);
    navigator->close();
    EXPECT_EQ(Describe(StoredRect(CAltPrintPreviewDialog::kSettingsName)), Describe(normal)) << "closed maximised";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    navigator = Open<CAltPrintPreviewDialog>(kPrintPreviewNavigator);
    ASSERT_NE(navigator, nullptr);
    EXPECT_EQ(Describe(navigator->geometry()), Describe(normal)) << "opened again";
    EXPECT_EQ(NavigatorShownWell(*navigator), "") << "opened again";
    navigator->close();
}

// A placement stored larger than the screen (as a preview that grew past it
// left it), or maximised over such a one: File › Print map preview opens the
// window on the screen, drawn, maximised when it was.
TEST_F(DesktopPrintPreview, APlacementStoredLargerThanTheScreenOpensOnItDrawn)
{
    struct Case {
        const char* name;
        int command;
        QRect rect;
    };
    const Case cases[] = {
        {"1598 x 2331", 1, QRect(1, 24, 1598, 2331)},
        {"maximised over 1598 x 2331", 3, QRect(1, 24, 1598, 2331)},
        {"848 x 1236", 1, QRect(300, 40, 848, 1236)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CWinAppX::WriteSettingsBlob(CPrintPreviewDialog::PlacementName(false), PlacementRecord(c.rect, c.command));
        CPrintPreviewDialog* preview = Open<CPrintPreviewDialog>(kPrintPreview);
        ASSERT_NE(preview, nullptr);
        EXPECT_EQ(PreviewShownWell(*preview), "");
        EXPECT_EQ(ServerSaysMaximised(*preview), c.command == 3);
        QPointer<QWidget> closing = preview;
        preview->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(closing.isNull());
    }
}

// Asked for the frame of a window the program is opening, openbox answers
// with a notice that the window lies at the screen's corner, as large as Qt
// made it; on a busy desktop that notice comes after the area the program
// gave the window. File › Print map preview and its navigator opened from
// stored placements other than their default, with that notice sent as
// openbox sends it while the window manager is held for longer than the
// windows wait before fitting their page's shape to a new size: each opens
// at the stored place and width, drawn at its shape, and keeps that
// placement as it closes.
TEST_F(DesktopPrintPreview, AStaleNoticeOfTheWindowManagerLeavesTheStoredPlacement)
{
    const std::optional<DesktopFrame> main = ServerFrame(world->Frame());
    ASSERT_TRUE(main);
    const QMargins frame(main->area.left() - main->frame.left(), main->area.top() - main->frame.top(), 0, 0);
    struct Case {
        const char* name;
        const char* stored;
        // The window the menu item shows, and how it shows well.
        std::function<QWidget*()> choose;
        std::function<std::string(QWidget&)> shownWell;
    };
    const Case cases[] = {
        {"File › Print map preview", CPrintPreviewDialog::PlacementName(false),
         [&] { return Choose<CPrintPreviewDialog>(kPrintPreview); },
         [&](QWidget& w) { return PreviewShownWell(static_cast<CPrintPreviewDialog&>(w)); }},
        {"File › Print map preview navigator", CAltPrintPreviewDialog::kSettingsName,
         [&] { return Choose<CAltPrintPreviewDialog>(kPrintPreviewNavigator); },
         [&](QWidget& w) { return NavigatorShownWell(static_cast<CAltPrintPreviewDialog&>(w)); }},
    };
    // Square, as the navigator keeps itself; the preview keeps its width.
    const QRect stored(300, 60, 600, 600);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CWinAppX::WriteSettingsBlob(c.stored, PlacementRecord(stored, 1));
        QPointer<QWidget> window;
        {
            const WindowManagerHeld held;
            window = c.choose();
            ASSERT_TRUE(window);
            SendUnmanagedNotice(*window, frame);
            QTest::qWait(3 * tarnwick::SizeMoveWatch::kSettleMilliseconds);
        }
        ASSERT_TRUE(WaitUntilFramed(*window, kFrameWaitMs));
        EXPECT_EQ(c.shownWell(*window), "");
        const QRect opened = window->geometry();
        EXPECT_EQ(opened.topLeft(), stored.topLeft()) << Describe(opened);
        EXPECT_EQ(opened.width(), stored.width()) << Describe(opened);
        window->close();
        EXPECT_EQ(Describe(StoredRect(c.stored)), Describe(opened));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// File › Print map preview navigator from a rectangle stored larger than the
// screen, then maximised: its map is drawn square, the first page framed in
// its middle, and the window lies on the screen.
TEST_F(DesktopPrintPreview, TheNavigatorIsDrawnFromAPlacementLargerThanTheScreenAndMaximised)
{
    CWinAppX::WriteSettingsBlob(CAltPrintPreviewDialog::kSettingsName, PlacementRecord(QRect(1, 24, 1598, 2331)));
    CAltPrintPreviewDialog* navigator = Open<CAltPrintPreviewDialog>(kPrintPreviewNavigator);
    ASSERT_NE(navigator, nullptr);
    EXPECT_EQ(NavigatorShownWell(*navigator), "") << "as it opened";
    for (const SizeStep& step : SizeSteps()) {
        SCOPED_TRACE(step.name);
        step.size(*navigator, ScreenArea());
        EXPECT_EQ(NavigatorShownWell(*navigator), "");
        EXPECT_EQ(ServerSaysMaximised(*navigator), step.maximised);
    }
}

} // namespace desktop_print_preview_test
