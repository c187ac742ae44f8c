// The main window on a real desktop: an X display with the openbox window
// manager (CTest's desktop_main_window, run through tests/desktop_session.sh
// on a 1600 x 1000 screen, the 3D view drawn by Mesa's llvmpipe over GLX), on
// the xcb platform, over the sample data. The window stays maximised in its
// own native window through the 3D view and a restart, and F1 works from the
// keyboard as a user reaches it: in the options window, and on a menu item
// highlighted from the keyboard, after which the map keeps the keys. The map
// stays where the user leaves it: each start shows the centre the last
// File › Exit saved, on raster and packed series, at several zoom steps,
// maximised and with maps an odd and an even number of pixels wide and high;
// zooming out and back in, reloading after File › Options and switching
// series and back leave it too.
// Elsewhere these are skipped: the offscreen platform has no window manager.
#include "DesktopFrames.h"
#include "DesktopSession.h"
#include "view/ViewFixture.h"

#include "app/commands/CommandRouter.h"
#include "app/commands/CommandTable.h"
#include "app/shell/MainFrame.h"
#include "app/view/3DViewWidget.h"
#include "app/view/QuillonView.h"
#include "app/view/ZoomSteps.h"
#include "render/3d/3DQuillonViewPort.h"
#include "support/MessageBoxRecorder.h"
#include "support/ModalDialogAnswerer.h"
#include "support/TempFolder.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace desktop_main_window_test {

using namespace tarnwick;

namespace {

constexpr int kFrameWaitMs = 5000;
// Every frame of the 3D view is drawn in software, under the sanitizers too.
constexpr int k3DFrameWaitMs = 60000;
constexpr int k3DModeButton = 31992;
constexpr int kOptions = 31811;
// Every sample series is of this class: they share one saved centre.
constexpr const char* kCentreRecord = "MapCenterNZSample";
constexpr const char* kRaster1M = "NZ sample 1:1,000,000";
constexpr const char* kRaster4M = "NZ sample 1:4,000,000";
constexpr const char* kPacked = "NZ sample vector 1:500,000";

// Where the map is: its centre, and the corner and scale it is drawn from.
using Place = std::tuple<CGroundPoint, double, double, double>;

class DesktopMainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        sampleFolder = Variable("TARNWICK_SAMPLE_DATA_DIR");
        if (sampleFolder.empty() || !OnWindowManagerDesktop())
            GTEST_SKIP() << "runs on a desktop with a window manager (CTest's desktop_main_window)";
        world = std::make_unique<ViewWorld>(ChangedTables([](auto& t) { t.writeSeries = t.writeSheets = false; }),
                                            sampleFolder);
    }

    // The program in this process on the sample data, its main window framed;
    // again after a Stop, on the settings the last run left.
    void Start()
    {
        world->Start();
        ASSERT_TRUE(world->IsRunning() && world->App().GetMainFrame());
        ASSERT_TRUE(WaitUntilFramed(Frame(), kFrameWaitMs)) << "no window manager frames the windows";
    }

    CMainFrame& Frame() { return world->Frame(); }
    CQuillonView& View() { return world->View(); }

    // Started with its map placed, once the window manager has had its last
    // word on the window's size.
    void StartWithMap()
    {
        Start();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(WaitUntil([&] { return MapOpened(View()); }));
        Settle();
    }
    void Settle() { QTest::qWait(300); }
    // File › Exit, and the run ended.
    void Exit()
    {
        TriggerMenuCommand(Frame(), ID_APP_EXIT);
        world->Stop();
    }
    // The series chosen from the Map menu, once it is shown.
    void ShowSeries(const std::string& name)
    {
        if (View().GetCurrentMap() == name)
            return;
        const CSourceMaps& series = View().GetSourceMaps();
        for (size_t i = 0; i < series.size(); ++i)
            if (series[i]->GetSeriesName() == name) {
                TriggerMenuCommand(Frame(), kFirstMapCommand + static_cast<int>(i));
                ASSERT_TRUE(WaitUntil([&] { return View().GetCurrentMap() == name && MapOpened(View()); })) << name;
                Settle();
                return;
            }
        FAIL() << "no series " << name;
    }
    // "Zoom n%" from the View menu.
    void ZoomTo(int step)
    {
        for (const ZoomStep& zoom : ZoomSteps())
            if (zoom.step == step)
                TriggerMenuCommand(Frame(), zoom.command);
        ASSERT_EQ(View().GetZoomIndex(), step);
    }
    // The window sized so that the map has the size, restored from
    // maximised first; none: maximised.
    void SizeMap(std::optional<QSize> size)
    {
        if (!size) {
            Frame().showMaximized();
            ExpectMaximised("asked to");
            Settle();
            return;
        }
        if (Frame().isMaximized()) {
            Frame().showNormal();
            ASSERT_TRUE(WaitUntil([&] { return !Frame().isMaximized(); }, kFrameWaitMs));
            Settle();
        }
        Frame().resize(Frame().size() - View().size() + *size);
        ASSERT_TRUE(WaitUntil([&] { return View().size() == *size; }, kFrameWaitMs))
            << View().width() << " x " << View().height();
        Settle();
    }
    Place PlaceNow()
    {
        const CBaseQuillonViewPort& port = *View().GetViewPort();
        return {View().GetCentre(), port.GetTopNorthing(), port.GetLeftEasting(), port.GetXScale()};
    }

    // The main window maximised by the window manager, its frame filling the
    // screen's available area.
    void ExpectMaximised(const char* when)
    {
        const QRect area = Frame().screen()->availableGeometry();
        std::optional<DesktopFrame> seen;
        const bool maximised = QTest::qWaitFor(
            [&] {
                seen = ServerFrame(Frame());
                return ServerSaysMaximised(Frame()) && seen && seen->frame == area;
            },
            kFrameWaitMs);
        EXPECT_TRUE(maximised) << when << ": the window manager has it "
                               << (ServerSaysMaximised(Frame()) ? "maximised" : "not maximised") << ", its frame "
                               << (seen ? Describe(seen->frame) : "unknown") << " on " << Describe(area);
    }

    std::string sampleFolder;
    MessageBoxRecorder boxes;
    std::unique_ptr<ViewWorld> world;
};

} // namespace

// The toolbar's 3D button pressed and pressed again: the main window keeps
// its native window, maximised, and so opens maximised at the next start.
TEST_F(DesktopMainWindow, StaysMaximisedInItsOwnWindowThroughThe3DViewAndARestart)
{
    Start();
    ExpectMaximised("at start");
    CQuillonView& view = View();
    auto shows3DSeries = [&view] { return view.GetCurrentSourceMap() && view.GetCurrentSourceMap()->b3D; };
    if (!shows3DSeries())
        for (size_t i = 0; i < view.GetSourceMaps().size(); ++i)
            if (view.GetSourceMaps()[i]->b3D) {
                Frame().GetRouter()->Execute(kFirstMapCommand + static_cast<int>(i));
                break;
            }
    ASSERT_TRUE(WaitUntil(shows3DSeries)) << "no series of the sample data has 3D";

    CommandRouter* router = Frame().GetRouter();
    QAction* action = router->GetAction(k3DModeButton);
    ASSERT_NE(action, nullptr);
    QWidget* button = Frame().GetMainToolBar()->widgetForAction(action);
    ASSERT_NE(button, nullptr);
    const WId window = Frame().internalWinId();
    for (const char* when : {"in 3D", "back in 2D"}) {
        SCOPED_TRACE(when);
        ASSERT_TRUE(WaitUntil([&] {
            router->UpdateAction(action);
            return action->isEnabled();
        }));
        const bool was3D = view.Is3DMode();
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([&] { return view.Is3DMode() != was3D; }));
        if (!was3D)
            ASSERT_TRUE(WaitUntil(
                [&] {
                    C3DViewWidget* surface = view.Get3DWidget();
                    return surface && surface->isVisible() &&
                           surface->GetLastFrameResult() == C3DQuillonViewPort::kFrameDrawn;
                },
                k3DFrameWaitMs))
                << "the 3D view drew no frame";
        EXPECT_EQ(Frame().internalWinId(), window) << "the main window was made anew";
        ExpectMaximised(when);
    }
    world->Stop();
    Start();
    ExpectMaximised("after a restart");
    EXPECT_EQ(boxes.Count(), 0u);
}

// F1 in File › Options, with the focus in its first page: the help is asked
// for, and without a browser that is said.
TEST_F(DesktopMainWindow, F1InTheOptionsWindowShowsTheHelpMessage)
{
    NoBrowser none;
    Start();
    CommandRouter* router = Frame().GetRouter();
    QAction* options = router->GetAction(kOptions);
    ASSERT_NE(options, nullptr);
    router->UpdateAction(options);
    ASSERT_TRUE(options->isEnabled());
    bool framed = false;
    bool said = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll.stop();
        framed = WaitUntilFramed(*dialog);
        if (framed) {
            QTest::keyClick(dialog->windowHandle(), Qt::Key_F1);
            said = QTest::qWaitFor([&] { return boxes.Count() > 0; }, kFrameWaitMs);
        }
        QTest::keyClick(dialog->windowHandle(), Qt::Key_Escape);
        if (dialog->isVisible())
            dialog->reject();
    });
    poll.start();
    options->trigger();
    ASSERT_TRUE(framed) << "the options window was not framed";
    ASSERT_TRUE(said) << "F1 in the options window did nothing";
    const MessageBoxRequest box = boxes.Requests().front();
    EXPECT_EQ(box.caption, "Error");
    EXPECT_NE(box.text.find(sampleFolder + "/Tarnwick.html"), std::string::npos) << box.text;
    EXPECT_NE(box.text.find("could not be opened"), std::string::npos) << box.text;
}

// Alt+F, Down, F1 and OK on the message: the arrow keys move the map again,
// without a click on it first.
TEST_F(DesktopMainWindow, ArrowKeysMoveTheMapAfterF1OnAMenuItemHighlightedByKeyboard)
{
    NoBrowser none;
    Start();
    QWindow* window = Frame().windowHandle();
    CQuillonView& view = View();
    auto arrowMovesTheMap = [&] {
        const CGroundPoint before = view.GetCentre();
        QTest::keyClick(window, Qt::Key_Right);
        return WaitUntil([&] { return !(view.GetCentre() == before); }, 2000);
    };
    ASSERT_TRUE(arrowMovesTheMap()) << "the arrow keys do not move the map at the start";

    QTest::keyClick(window, Qt::Key_F, Qt::AltModifier);
    QMenu* file = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        file = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return file && file->isVisible();
    })) << "Alt+F opened no menu";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(file));
    QTest::keyClick(file->windowHandle(), Qt::Key_Down);
    QTest::keyClick(file->windowHandle(), Qt::Key_F1);
    // The recorder answers OK as the message comes.
    ASSERT_TRUE(WaitUntil([&] { return boxes.Count() > 0; })) << "F1 on the menu item said nothing";
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    const QWidget* focus = QApplication::focusWidget();
    EXPECT_TRUE(arrowMovesTheMap()) << "the keyboard is with " << (focus ? focus->metaObject()->className() : "nothing");
}

// Each case set up in one run and closed by File › Exit; then another run,
// started and ended with nothing touched: it shows the centre the exit before
// left, and saves it again to the last bit.
TEST_F(DesktopMainWindow, EachStartShowsTheCentreTheLastExitSavedAndSavesItUnchanged)
{
    const struct Case {
        const char* series;
        int step;
        std::optional<QSize> map; // none: maximised
    } cases[] = {
        {kRaster1M, 3, std::nullopt},    // 250 m a pixel, as the first start shows it
        {kRaster1M, 1, QSize(901, 601)}, // 500 m a pixel, an odd map
        {kPacked, 5, QSize(900, 600)},   // 62.5 m a pixel, an even map
        {kPacked, 0, QSize(901, 601)},   // 375 m a pixel, odd
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.series << " at step " << c.step << ", "
                                        << (c.map ? std::to_string(c.map->width()) + " x " +
                                                        std::to_string(c.map->height())
                                                  : std::string("maximised")));
        StartWithMap();
        ShowSeries(c.series);
        ZoomTo(c.step);
        SizeMap(c.map);
        ASSERT_FALSE(HasFatalFailure());
        const CGroundPoint shown = View().GetCentre();
        Exit();
        const std::vector<uint8_t> saved = StoredRecord(kCentreRecord);
        ASSERT_FALSE(saved.empty());

        StartWithMap();
        ASSERT_EQ(View().GetCurrentMap(), c.series);
        if (c.map) {
            EXPECT_EQ(View().size(), *c.map);
        }
        EXPECT_EQ(View().GetCentre(), shown)
            << DescribeGround(View().GetCentre()) << " shown, " << DescribeGround(shown) << " left";
        Exit();
        const std::vector<uint8_t> again = StoredRecord(kCentreRecord);
        EXPECT_EQ(BlockUInt(again, "WLatitude"), BlockUInt(saved, "WLatitude"));
        EXPECT_EQ(BlockUInt(again, "WLongitude"), BlockUInt(saved, "WLongitude"));
    }
    EXPECT_EQ(boxes.Count(), 0u);
}

// On an odd map: "-" three times and "+" three times from the keyboard show
// the same ground as before; File › Options with OK reloads the map where it
// was; another series of the class from the Map menu and back again too.
TEST_F(DesktopMainWindow, ZoomingOutAndInReloadingAndSwitchingBackLeaveTheMap)
{
    StartWithMap();
    ShowSeries(kRaster1M);
    ZoomTo(3);
    SizeMap(QSize(901, 601));
    ASSERT_FALSE(HasFatalFailure());
    const Place before = PlaceNow();
    const CGroundPoint centre = std::get<0>(before);

    for (Qt::Key key : {Qt::Key_Minus, Qt::Key_Minus, Qt::Key_Minus, Qt::Key_Plus, Qt::Key_Plus, Qt::Key_Plus})
        QTest::keyClick(Frame().windowHandle(), key);
    ASSERT_EQ(View().GetZoomIndex(), 3);
    EXPECT_EQ(PlaceNow(), before) << DescribeGround(View().GetCentre()) << " after the zoom steps, "
                                  << DescribeGround(centre) << " before";
    {
        ModalDialogAnswerer<QDialog> ok([](QDialog* options) { options->accept(); });
        TriggerMenuCommand(Frame(), kOptions);
    }
    ASSERT_TRUE(WaitUntil([&] { return MapOpened(View()); }));
    EXPECT_EQ(View().GetCentre(), centre) << DescribeGround(View().GetCentre()) << " after the reload";
    ShowSeries(kRaster4M);
    EXPECT_EQ(View().GetCentre(), centre) << DescribeGround(View().GetCentre()) << " on " << kRaster4M;
    ShowSeries(kRaster1M);
    EXPECT_EQ(View().GetCentre(), centre) << DescribeGround(View().GetCentre()) << " back again";
    EXPECT_EQ(boxes.Count(), 0u);
}

} // namespace desktop_main_window_test
