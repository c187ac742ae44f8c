// The box of a start that gave up on a running instance which kept running,
// on a real desktop: an X display with the openbox window manager (CTest's
// desktop_window_manager, through tests/desktop_session.sh), on the xcb
// platform. It stays above a main window that opens after it, so that the
// user sees why the start ended. Elsewhere skipped: only a window manager
// stacks windows.
#include "DesktopFrames.h"
#include "DesktopSession.h"
#include "ShellFixture.h"

#include "platform/MessageBox.h"
#include "platform/SingleInstance.h"
#include "support/ChildTestRun.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace desktop_already_running_test {

using namespace tarnwick;

namespace {

constexpr const char* kChildVariable = "TARNWICK_ALREADY_RUNNING_CHILD";
constexpr const char* kBoxLine = "BOX WINDOW ";
constexpr int kWaitMs = 30000;

// The box's window the child named; 0 before it did.
uint32_t NamedBox(const std::string& output)
{
    const size_t at = output.find(kBoxLine);
    return at == std::string::npos ? 0 : static_cast<uint32_t>(std::stoul(output.substr(at + std::strlen(kBoxLine))));
}

// Where the window is in the window manager's stacking, bottom first; -1 when it is not managed.
long StackingPlace(uint32_t window)
{
    const std::vector<uint32_t> stacking = ServerStacking();
    const auto found = std::find(stacking.begin(), stacking.end(), window);
    return found == stacking.end() ? -1 : found - stacking.begin();
}

} // namespace

// The program started in a child process while the running instance refuses
// to close: its real box, the window of which it names ("BOX WINDOW <id>")
// once the box is up.
TEST(DesktopAlreadyRunningChild, Start)
{
    if (Variable(kChildVariable).empty())
        GTEST_SKIP() << "runs only as the child of DesktopAlreadyRunningTest";
    ShellEnvironment::AdoptInChild();
    const MessageBoxHook recorded = SetMessageBoxHook({});
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, [&look] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        look.stop();
        std::printf("%s%llu\n", kBoxLine, static_cast<unsigned long long>(box->winId()));
        std::fflush(stdout);
    });
    look.start();
    CQuillonApp app;
    app.SetSingleInstanceTiming(SingleInstanceTiming{/*attempts*/ 1, /*delayMs*/ 50, /*graceMs*/ 200});
    EXPECT_FALSE(app.InitInstance({"tarnwick"}));
    app.ExitInstance();
    SetMessageBoxHook(recorded);
}

TEST(DesktopAlreadyRunningTest, TheBoxStaysAboveAMainWindowOpenedAfterIt)
{
    if (!OnWindowManagerDesktop())
        GTEST_SKIP() << "runs on a desktop with a window manager (CTest's desktop_window_manager)";
    ShellEnvironment world;
    // The running instance, as during a GPS transfer: it answers the new
    // start's requests from this test's event loop, and refuses.
    SingleInstance running;
    running.SetHandlers([] { return false; }, [](float, float) { return false; });
    ASSERT_EQ(running.Acquire(QuickTiming()), SingleInstance::Result::Acquired);
    std::map<std::string, std::string> variables = world.ChildVariables();
    variables[kChildVariable] = "1";
    ChildTestProcess start("DesktopAlreadyRunningChild.Start", variables);
    uint32_t box = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            box = NamedBox(start.Output());
            return box != 0 && StackingPlace(box) >= 0;
        },
        kWaitMs))
        << start.Output();

    // A main window the user opens while the box waits: it takes the focus.
    QMainWindow later;
    later.setWindowTitle(QStringLiteral("Tarnwick - digital"));
    later.resize(800, 600);
    later.show();
    ASSERT_TRUE(WaitUntilFramed(later));
    const auto mainWindow = static_cast<uint32_t>(later.winId());
    ASSERT_GE(StackingPlace(mainWindow), 0);
    EXPECT_GT(StackingPlace(box), StackingPlace(mainWindow)) << "the box went behind the main window opened after it";
    start.Kill();
}

} // namespace desktop_already_running_test
