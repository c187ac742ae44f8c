// The program's windows on a real desktop: an X display with the openbox
// window manager framing them (CTest's desktop_window_manager, run through
// tests/desktop_session.sh on a 1280 x 800 screen), on the xcb platform, over
// the sample data. Each window that remembers where it was reopens with its
// frame exactly there, every window opens wholly on the screen, File › Exit
// ends the program whatever windows are open, and help that cannot be opened
// says so. A window that keeps its place and was closed maximised reopens
// where a restore would have put it, after a restart too. Elsewhere these are
// skipped: the offscreen platform has no frames.
#include "DesktopFrames.h"
#include "DesktopSession.h"
#include "view/FeatureEditFixture.h"
#include "view/MenuWalk.h"
#include "view/ViewFixture.h"

#include "app/commands/CommandRouter.h"
#include "app/commands/CommandTable.h"
#include "app/shell/MainFrame.h"
#include "foundation/AppStateData.h"
#include "foundation/ByteStream.h"
#include "foundation/ParameterStreamer.h"
#include "foundation/WinAppX.h"
#include "render/BaseQuillonViewPort.h"
#include "platform/SettingsStore.h"
#include "support/ChildTestRun.h"
#include "support/FakePrinterSystem.h"
#include "support/MessageBoxRecorder.h"
#include "support/PlacementRecord.h"
#include "support/TempFolder.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>

namespace desktop_test {

using namespace tarnwick;
namespace fs = std::filesystem;

namespace {

constexpr int kTimesOpened = 5;
constexpr int kFrameWaitMs = 5000;
constexpr int kExitWaitMs = 20000;

constexpr int kPlaceSearch = 31778;
constexpr int kCoords = 31777;
constexpr int kOptions = 31811;
constexpr int kManageMapImages = 232;
constexpr int kOverview = 31780;
constexpr int kLegend = 31863;
constexpr int kPrintPreview = 31814;
constexpr int kPrintPreviewNavigator = 31917;
constexpr int kManageInBulk = 31823;
constexpr int kSupportedGps = 230;

constexpr int kMapPrinterSetup = 31782;
constexpr int kProperties = 31830;
// The context menu's Export › "Features to XML/GPX file": it asks how near first.
constexpr int kNearbyToFile = 31970;
// Mt Victoria lookout in Wellington, NZTM.
constexpr CGroundPoint kPoint{5427000, 1749500};

constexpr const char* kChildVariable = "TARNWICK_DESKTOP_EXIT_CHILD";

QSet<QWidget*> VisibleWindows()
{
    QSet<QWidget*> shown;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->isWindow() && !(window->windowType() == Qt::Popup))
            shown.insert(window);
    return shown;
}

// How a window opened: its frame once the window manager framed it, its own
// area, and the available area of the screen it opened on. Empty when no
// window opened or it never got a frame.
struct Opened {
    QRect frame;
    QRect area;
    QRect screenArea;
    QString title;
};

Opened Look(const QWidget& window)
{
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    const std::optional<DesktopFrame> seen = ServerFrame(window);
    return {seen->frame, seen->area, screen->availableGeometry(), window.windowTitle()};
}

// What a test does with a window once it is framed, before it closes.
using WhileOpen = std::function<void(QWidget&)>;

// Chooses the item (as QAction::trigger() does for a menu item) and looks at
// the modal dialog it opens once framed, then closes it with Escape.
std::optional<Opened> OpenModal(const std::function<void()>& choose, const WhileOpen& whileOpen = {})
{
    std::optional<Opened> seen;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll.stop();
        if (WaitUntilFramed(*dialog)) {
            seen = Look(*dialog);
            if (whileOpen)
                whileOpen(*dialog);
        }
        QTest::keyClick(dialog, Qt::Key_Escape);
        // A dialog that ignores Escape still ends the test's wait.
        if (dialog->isVisible())
            dialog->reject();
    });
    poll.start();
    choose();
    return seen;
}

// Chooses the item and looks at the modeless window it opens once framed;
// the window stays open.
std::optional<Opened> OpenModeless(const std::function<void()>& choose, QWidget** opened,
                                   const WhileOpen& whileOpen = {})
{
    const QSet<QWidget*> before = VisibleWindows();
    choose();
    QWidget* window = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            const QSet<QWidget*> now = VisibleWindows() - before;
            window = now.isEmpty() ? nullptr : *now.begin();
            return window != nullptr;
        },
        kFrameWaitMs);
    if (opened)
        *opened = window;
    if (!window || !WaitUntilFramed(*window))
        return std::nullopt;
    const Opened seen = Look(*window);
    if (whileOpen)
        whileOpen(*window);
    return seen;
}

// The main window's menu item of the command, chosen; false when it is not
// there or not enabled.
bool ChooseFromMenu(CMainFrame& frame, int command)
{
    CommandRouter* router = frame.GetRouter();
    QAction* action = router->GetAction(command);
    if (!action)
        return false;
    router->UpdateAction(action);
    if (!action->isEnabled())
        return false;
    action->trigger();
    return true;
}

struct WindowCase {
    const char* name;
    // The main window's menu item that opens the window, unless choose is given.
    int command;
    bool modal;
    // A window that opens after a modal dialog (the management window after
    // its selection): the answer to that dialog.
    std::function<void(QDialog*)> first = {};
    // Chooses the item some other way (a right-click on the map).
    std::function<void(CMainFrame&)> choose = {};
};

// Opens the window of the case as a user does and closes it again (Escape
// for a dialog, the title bar's close for a window).
std::optional<Opened> OpenAndClose(CMainFrame& frame, const WindowCase& c, const WhileOpen& whileOpen = {})
{
    bool chosen = true;
    auto choose = [&] {
        if (c.choose)
            c.choose(frame);
        else
            chosen = ChooseFromMenu(frame, c.command);
    };
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            answer.stop();
            c.first(dialog);
        }
    });
    if (c.first)
        answer.start();
    if (c.modal)
        return OpenModal(choose, whileOpen);
    QWidget* opened = nullptr;
    std::optional<Opened> seen = OpenModeless(choose, &opened, whileOpen);
    QPointer<QWidget> window = opened;
    if (window)
        window->close();
    // Gone as the event loop leaves it once back: a window that deletes
    // itself as it closes is gone, and the view has let go of it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    (void)QTest::qWaitFor([&] { return !window || !window->isVisible(); }, kFrameWaitMs);
    return chosen ? seen : std::nullopt;
}

class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sampleFolder = Variable("TARNWICK_SAMPLE_DATA_DIR");
        if (sampleFolder.empty() || !OnWindowManagerDesktop())
            GTEST_SKIP() << "runs on a desktop with a window manager (CTest's desktop_window_manager)";
        ASSERT_TRUE(fs::is_regular_file(sampleFolder + "/Series.dat")) << sampleFolder;
        printers.AddPrinter({"Office"});
        printers.SetDefaultPrinter("Office");
    }

    // The program in this process on the sample data, its main window framed.
    void Start(const std::vector<CUserFeature*>& stored = {})
    {
        world = std::make_unique<ViewWorld>(ChangedTables([](auto& t) { t.writeSeries = t.writeSheets = false; }),
                                            sampleFolder);
        std::string database;
        const bool started = featuretest::StartWithStoredFeatures(*world, stored, database);
        for (CUserFeature* feature : stored)
            feature->Release();
        ASSERT_TRUE(started);
        ASSERT_TRUE(WaitUntilFramed(world->Frame(), kFrameWaitMs)) << "no window manager frames the windows";
    }

    CMainFrame& Frame() { return world->Frame(); }

    // File › Exit, and the program started again on the settings it wrote.
    void Restart()
    {
        world->Stop();
        world->Start();
        ASSERT_TRUE(world->IsRunning());
        ASSERT_TRUE(WaitUntilFramed(Frame(), kFrameWaitMs));
        ASSERT_TRUE(WaitUntil([&] { return world->View().GetUserFeaturesTable().GetColumnCount() == 18; }));
    }

    void ChooseSeries(bool packed)
    {
        CQuillonView& view = world->View();
        for (size_t i = 0; i < view.GetSourceMaps().size(); ++i)
            if (view.GetSourceMaps()[i]->bPacked == packed) {
                Frame().GetRouter()->Execute(kFirstMapCommand + static_cast<int>(i));
                break;
            }
        ASSERT_TRUE(WaitUntil([&] { return view.GetCurrentSourceMap() && view.GetCurrentSourceMap()->bPacked == packed; }));
    }

    std::string sampleFolder;
    MessageBoxRecorder boxes;
    TempFolder jobs;
    FakePrinterSystem printers{jobs.Path().string()};
    std::unique_ptr<ViewWorld> world;
};

// A point near Wellington for the windows that list user features.
std::vector<CUserFeature*> OnePoint()
{
    return {featuretest::MakePoint("Mt Victoria lookout", kPoint)};
}

// A right-click on the point on the map, and the item from its menu.
void OnThePoint(CMainFrame& frame, int command)
{
    CQuillonView& view = *frame.GetActiveView();
    view.GoToPosition(kPoint.north, kPoint.east, true);
    (void)WaitUntil([&] { return view.GetViewPort() && !view.GetViewPort()->GetViewRect().isEmpty(); });
    const QPoint at = view.GetViewPort()->ProjectToScreen(kPoint.north, kPoint.east);
    // The pointer comes over the point first, as before a right-click there.
    QMouseEvent move(QEvent::MouseMove, at, view.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &move);
    menuwalk::RightClick(&view, [at] { return at; })([command](QMenu& menu) { menuwalk::ChooseItem(menu, command); });
}

std::function<void(CMainFrame&)> OnThePoint(int command)
{
    return [command](CMainFrame& frame) { OnThePoint(frame, command); };
}

std::vector<WindowCase> RememberingWindows()
{
    auto acceptSelection = [](QDialog* dialog) { dialog->accept(); };
    return {
        {"a point's Properties", kProperties, true, {}, OnThePoint(kProperties)},
        {"a point's Export › Features to XML/GPX file (how near)", kNearbyToFile, true, {}, OnThePoint(kNearbyToFile)},
        {"File › Map printer setup", kMapPrinterSetup, true},
        {"Search › Place", kPlaceSearch, true},
        {"Search › Coords", kCoords, true},
        {"File › Options", kOptions, true},
        {"File › Manage map images", kManageMapImages, true},
        {"Help › Supported GPS's", kSupportedGps, true},
        {"User features › Manage in bulk (selection)", kManageInBulk, true},
        {"View › Overview", kOverview, false},
        {"View › Legend", kLegend, false},
        {"File › Print map preview", kPrintPreview, false},
        {"File › Print map preview navigator", kPrintPreviewNavigator, false},
        {"User features › Manage in bulk (window)", kManageInBulk, false, acceptSelection},
    };
}

// Whether the window keeps whether it was maximised, beside its normal
// area: it opens maximised again when it was closed so.
bool KeepsItsState(const WindowCase& c)
{
    return c.command == kLegend || c.command == kPrintPreview || c.command == kSupportedGps ||
           (c.command == kManageInBulk && !c.modal);
}

// Moves the window a little by the window manager, as a user's drag of its
// title bar does, to where it has not been yet and away from the screen's
// nearer edges; the area it has there once the program has heard of it.
QRect MoveALittle(QWidget& window)
{
    const QRect area = window.geometry();
    const QRect screen = window.screen()->availableGeometry();
    const QPoint by(area.left() - screen.left() > 40 ? -23 : 23, area.top() - screen.top() > 40 ? -17 : 17);
    MoveByWindowManager(window, ServerFrame(window)->frame.topLeft() + by);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const std::optional<DesktopFrame> seen = ServerFrame(window);
            return seen && seen->area == area.translated(by) && window.geometry() == seen->area;
        },
        kFrameWaitMs))
        << "asked for " << Describe(area.translated(by)) << ", " << Describe(window.geometry());
    return window.geometry();
}

// Maximised by the window manager, as a click on the title bar's button does,
// once the program has heard of it.
void MaximiseAndWait(QWidget& window)
{
    MaximiseByWindowManager(window, true);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const std::optional<DesktopFrame> seen = ServerFrame(window);
            return ServerSaysMaximised(window) && window.isMaximized() && seen && window.geometry() == seen->area;
        },
        kFrameWaitMs))
        << "not maximised: " << Describe(window.geometry());
}

} // namespace

// Each window that keeps its place, opened from its menu and closed five
// times: its frame opens where it was left, to the pixel, every time.
TEST_F(DesktopTest, RememberedWindowsReopenWithTheirFrameWhereItWasLeft)
{
    Start(OnePoint());
    for (const WindowCase& c : RememberingWindows()) {
        SCOPED_TRACE(c.name);
        std::vector<QRect> frames;
        for (int time = 0; time < kTimesOpened; ++time) {
            const std::optional<Opened> seen = OpenAndClose(Frame(), c);
            ASSERT_TRUE(seen) << "opening " << time + 1 << " showed no framed window";
            frames.push_back(seen->frame);
        }
        // The first opening shows the default place; from the second on the
        // stored one, the same every time. A window that kept its size
        // reopens where the first was.
        if (frames[1].size() == frames[0].size())
            EXPECT_EQ(frames[1].topLeft(), frames[0].topLeft())
                << "second opening " << Describe(frames[1]) << ", first " << Describe(frames[0]);
        for (int time = 2; time < int(frames.size()); ++time)
            EXPECT_EQ(frames[time], frames[1]) << "opening " << time + 1 << ": " << Describe(frames[time])
                                               << ", second " << Describe(frames[1]);
    }
    EXPECT_EQ(boxes.Count(), 0u);
}

// Every window opens with its frame wholly inside the available area of its
// screen: at its default place on fresh settings (the vector series' legend
// is taller than half the screen), and at places stored partly or wholly off
// the screen, or larger than it.
TEST_F(DesktopTest, EveryWindowOpensWhollyOnTheScreen)
{
    Start(OnePoint());
    std::vector<WindowCase> windows = RememberingWindows();
    auto check = [&](const char* when) {
        for (const WindowCase& c : windows) {
            SCOPED_TRACE(std::string(c.name) + ", " + when);
            const std::optional<Opened> seen = OpenAndClose(Frame(), c);
            ASSERT_TRUE(seen) << "no framed window";
            EXPECT_TRUE(seen->screenArea.contains(seen->frame))
                << Describe(seen->frame) << " is not inside " << Describe(seen->screenArea);
        }
    };
    check("raster series, fresh settings");
    ChooseSeries(true);
    check("vector series");

    // Places stored as a window left them on a larger screen, or damaged.
    auto corner = [](int left, int top) {
        CByteStream stream;
        {
            CParameterStreamer block(stream, CParameterStreamer::modeWrite);
            block.PutUInt("L", static_cast<uint32_t>(left));
            block.PutUInt("T", static_cast<uint32_t>(top));
        }
        return stream;
    };
    CWinAppX::WriteSettingsBlob("Overview", corner(1250, 780));
    CWinAppX::WriteSettingsBlob("Legend", PlacementRecord(QRect(-300, 500, 500, 900), 1));
    CWinAppX::WriteSettingsBlob("ManageUserFeatures", PlacementRecord(QRect(900, -40, 700, 500), 1));
    windows.clear();
    for (const WindowCase& c : RememberingWindows())
        if (c.command == kOverview || c.command == kLegend || (c.command == kManageInBulk && !c.modal))
            windows.push_back(c);
    check("stored off the screen");
    EXPECT_EQ(boxes.Count(), 0u);
}

// The program as main runs it (its own event loop), in a child process: the
// management window is opened from its menu, then File › Exit is chosen.
TEST(DesktopTestChild, ExitWithTheManagementWindowOpen)
{
    if (Variable(kChildVariable).empty())
        GTEST_SKIP() << "runs only as the child of DesktopTest.ExitEndsTheProgramWithTheManagementWindowOpen";
    ShellEnvironment::AdoptInChild();
    MessageBoxRecorder boxes;
    CQuillonApp app;
    app.SetSingleInstanceTiming(QuickTiming());
    // Driven from the program's own event loop, once it runs: the start-up
    // serves events too, before the main window is there.
    QTimer drive;
    drive.setInterval(20);
    QObject::connect(&drive, &QTimer::timeout, [&] {
        if (QThread::currentThread()->loopLevel() == 0)
            return;
        drive.stop();
        CMainFrame* frame = app.GetMainFrame();
        // The splash screen may hold the focus: the main window need only be up.
        if (!frame || !QTest::qWaitForWindowExposed(frame, kFrameWaitMs)) {
            std::printf("MAIN WINDOW NOT FRAMED\n");
            std::fflush(stdout);
            return;
        }
        CommandRouter* router = frame->GetRouter();
        QAction* action = router->GetAction(kManageInBulk);
        // Enabled once the user features are listed.
        if (!QTest::qWaitFor([&] {
                router->UpdateAction(action);
                return action->isEnabled();
            }, kFrameWaitMs)) {
            std::printf("MANAGE IN BULK NOT ENABLED\n");
            std::fflush(stdout);
            return;
        }
        // "Manage in bulk", its selection answered with OK.
        QTimer answer;
        answer.setInterval(10);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                answer.stop();
                dialog->accept();
            }
        });
        answer.start();
        QWidget* manage = nullptr;
        if (!OpenModeless([action] { action->trigger(); }, &manage) || !manage) {
            std::printf("NO MANAGEMENT WINDOW\n");
            std::fflush(stdout);
            return;
        }
        std::printf("MANAGEMENT WINDOW OPEN\n");
        std::fflush(stdout);
        QAction* exit = router->GetAction(ID_APP_EXIT);
        router->UpdateAction(exit);
        exit->trigger();
    });
    drive.start();
    const int code = app.Run({"tarnwick"});
    std::printf("RUN ENDED %d\n", code);
    for (const MessageBoxRequest& box : boxes.Requests())
        std::printf("BOX %s|%s\n", box.caption.c_str(), box.text.c_str());
    std::fflush(stdout);
}

// File › Exit with the management window open ends the program: both windows
// go and the process ends, its state written.
TEST_F(DesktopTest, ExitEndsTheProgramWithTheManagementWindowOpen)
{
    ShellEnvironment world(sampleFolder);
    const std::vector<CUserFeature*> stored = OnePoint();
    featuretest::StoreBeforeStart(featuretest::DatabasePath(world), stored);
    for (CUserFeature* feature : stored)
        feature->Release();
    std::map<std::string, std::string> variables = world.ChildVariables();
    variables[kChildVariable] = "1";
    ChildTestProcess child("DesktopTestChild.ExitWithTheManagementWindowOpen", variables);
    ASSERT_TRUE(child.WaitForOutput("MANAGEMENT WINDOW OPEN", 60000)) << child.Output();
    const bool ended = child.WaitForExit(kExitWaitMs);
    if (!ended)
        child.Kill();
    ChildTestResult result = child.Result();
    EXPECT_TRUE(ended) << "the program still ran after File › Exit";
    EXPECT_NE(result.output.find("RUN ENDED 0"), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("BOX "), std::string::npos) << result.output;
    EXPECT_FALSE(result.crashed);
    // The windows closed as their own close does, keeping their places, and
    // the program wrote its state as it ended.
    std::ifstream settings(world.SettingsFile());
    const std::string written((std::istreambuf_iterator<char>(settings)), std::istreambuf_iterator<char>());
    EXPECT_NE(written.find("ManageUserFeatures="), std::string::npos) << written;
    EXPECT_NE(written.find("TarnwickData="), std::string::npos) << written;
}

// With no program to open web pages or files, Help › Help contents says so,
// naming the help file, rather than failing silently.
TEST_F(DesktopTest, HelpWithNoBrowserSaysSo)
{
    std::optional<NoBrowser> noBrowser(std::in_place);
    Start();
    CommandRouter* router = Frame().GetRouter();
    QAction* help = router->GetAction(ID_HELP_INDEX);
    ASSERT_NE(help, nullptr);
    router->UpdateAction(help);
    ASSERT_TRUE(help->isEnabled());
    help->trigger();
    const bool said = QTest::qWaitFor([&] { return boxes.Count() > 0; }, kFrameWaitMs);
    noBrowser.reset();
    ASSERT_TRUE(said) << "no message box";
    const MessageBoxRequest box = boxes.Requests().front();
    EXPECT_EQ(box.caption, "Error");
    EXPECT_NE(box.text.find(sampleFolder + "/Tarnwick.html"), std::string::npos) << box.text;
}

// Each window that keeps its place (a corner or a rectangle, with no room to
// say it was maximised), moved by the user, maximised and closed so: it
// reopens where it was before it was maximised, where a restore would have
// put it, not at the screen's corner; after File › Exit and a new start too.
TEST_F(DesktopTest, WindowsClosedMaximisedReopenWhereTheyWereBefore)
{
    Start(OnePoint());
    std::vector<WindowCase> windows;
    // Search › Place keeps the size its picture of the country needs: no
    // window manager maximises it.
    for (const WindowCase& c : RememberingWindows())
        if (!KeepsItsState(c) && c.command != kPlaceSearch)
            windows.push_back(c);
    std::vector<QRect> normal(windows.size());
    for (size_t i = 0; i < windows.size(); ++i) {
        SCOPED_TRACE(windows[i].name);
        const std::optional<Opened> seen = OpenAndClose(Frame(), windows[i], [&](QWidget& window) {
            normal[i] = MoveALittle(window);
            MaximiseAndWait(window);
        });
        ASSERT_TRUE(seen) << "no framed window";
        ASSERT_FALSE(normal[i].isEmpty());
        const std::optional<Opened> again = OpenAndClose(Frame(), windows[i]);
        ASSERT_TRUE(again) << "reopened: no framed window";
        EXPECT_EQ(again->area.topLeft(), normal[i].topLeft())
            << "reopened at " << Describe(again->area) << ", before it was maximised " << Describe(normal[i]);
    }

    Restart();
    ASSERT_FALSE(HasFatalFailure());
    for (size_t i = 0; i < windows.size(); ++i) {
        SCOPED_TRACE(std::string(windows[i].name) + ", after a new start");
        const std::optional<Opened> again = OpenAndClose(Frame(), windows[i]);
        ASSERT_TRUE(again) << "no framed window";
        EXPECT_EQ(again->area.topLeft(), normal[i].topLeft())
            << "opened at " << Describe(again->area) << ", before it was maximised " << Describe(normal[i]);
    }
    EXPECT_EQ(boxes.Count(), 0u);
}

} // namespace desktop_test
