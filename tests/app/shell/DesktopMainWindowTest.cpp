// The main window on a real desktop: an X display with the openbox window
// manager (CTest's desktop_main_window, run through tests/desktop_session.sh
// on a 1600 x 1000 screen, the 3D view drawn by Mesa's llvmpipe over GLX), on
// the xcb platform, over the sample data. The window stays maximised in its
// own native window through the 3D view and a restart, and F1 works from the
// keyboard as a user reaches it: in the options window, and on a menu item
// highlighted from the keyboard, after which the map keeps the keys.
// Elsewhere these are skipped: the offscreen platform has no window manager.
#include "DesktopFrames.h"
#include "DesktopSession.h"
#include "view/ViewFixture.h"

#include "app/commands/CommandRouter.h"
#include "app/commands/CommandTable.h"
#include "app/shell/MainFrame.h"
#include "app/view/3DViewWidget.h"
#include "app/view/QuillonView.h"
#include "render/3d/3DQuillonViewPort.h"
#include "support/MessageBoxRecorder.h"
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
#include <vector>

namespace desktop_main_window_test {

using namespace tarnwick;

namespace {

constexpr int kFrameWaitMs = 5000;
// Every frame of the 3D view is drawn in software, under the sanitizers too.
constexpr int k3DFrameWaitMs = 60000;
constexpr int k3DModeButton = 31992;
constexpr int kOptions = 31811;

// Whether the window manager has the window maximised both ways, as the
// server holds it (_NET_WM_STATE), not as Qt last heard.
bool ServerSaysMaximised(const QWidget& window)
{
    if (!window.internalWinId())
        return false;
    const std::vector<uint32_t> state =
        ServerListProperty(static_cast<uint32_t>(window.internalWinId()), "_NET_WM_STATE");
    const auto holds = [&state](const char* name) {
        const uint32_t atom = ServerAtom(name);
        return atom != 0 && std::find(state.begin(), state.end(), atom) != state.end();
    };
    return holds("_NET_WM_STATE_MAXIMIZED_VERT") && holds("_NET_WM_STATE_MAXIMIZED_HORZ");
}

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

} // namespace desktop_main_window_test
