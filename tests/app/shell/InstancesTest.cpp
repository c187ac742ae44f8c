// Instances in processes of their own meeting over the single-instance
// socket: the newest wins after the running one has saved its settings, also
// while a printout of the running one waits for its PDF file's name, a
// refusing one keeps running, one killed leaves a socket the next takes over,
// and starts at the same moment end with one instance, none orphaned.
#include "ShellFixture.h"
#include "view/DialogDriving.h"
#include "view/PrintFixture.h"

#include "app/shell/QuillonDoc.h"
#include "app/windows/ProgressDialog.h"
#include "editing/FullImportDialog.h"
#include "foundation/ByteStream.h"
#include "support/ChildTestRun.h"
#include "support/MessageBoxRecorder.h"
#include "support/ModalDialogAnswerer.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace instances_test {

using namespace tarnwick;

namespace {

constexpr const char* kChildTest = "ShellChild.Run";
constexpr int kStartMs = 30000;
constexpr int kPrintLegendCommand = 32017;

std::string Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool IsServing(const ShellEnvironment& world)
{
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(world.Runtime() + "/Quillon"));
    return socket.waitForConnected(500);
}

// Waits until an instance serves the world's socket.
bool WaitUntilServing(const ShellEnvironment& world, int timeoutMs = kStartMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 50) {
        if (IsServing(world))
            return true;
        QThread::msleep(50);
    }
    return false;
}

std::unique_ptr<ChildTestProcess> StartInstance(const ShellEnvironment& world,
                                                std::map<std::string, std::string> settings = {})
{
    std::map<std::string, std::string> variables = world.ChildVariables();
    variables["TARNWICK_CHILD_SHELL"] = "1";
    variables.merge(settings);
    return std::make_unique<ChildTestProcess>(kChildTest, variables);
}

// From the program's event loop, once its map is ready: File › Print legend
// on the "PDF file" printer, whose question where to write is left open;
// "CHOOSER" once it is up.
class LegendPrintoutLeftWaiting {
public:
    explicit LegendPrintoutLeftWaiting(CQuillonApp& app)
    {
        UsePdfPrinter(app.GetView()->GetMapPrinter(), QPageSize::A4, false);
        tarnwick::CommandRouter* router = app.GetMainFrame()->GetRouter();
        QAction* item = router->GetAction(kPrintLegendCommand);
        m_poll.setInterval(20);
        QObject::connect(&m_poll, &QTimer::timeout, [this, router, item] {
            if (m_triggered) {
                if (qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                    m_poll.stop();
                    std::printf("CHOOSER\n");
                    std::fflush(stdout);
                }
                return;
            }
            router->UpdateAction(item);
            if (!item->isEnabled())
                return;
            m_triggered = true;
            // From an event of its own: the chooser's wait would hold this timer.
            QTimer::singleShot(0, item, &QAction::trigger);
        });
        m_poll.start();
    }

private:
    QTimer m_poll;
    bool m_triggered = false;
};

// Once the store of a press of Import shows its progress window ("STORING"),
// the store waits, serving events, until a close request has reached the
// main window, and says what came of it ("CLOSE REFUSED" or "CLOSE CARRIED OUT").
class StoreHeldUntilAClose : public QObject {
public:
    explicit StoreHeldUntilAClose(CQuillonApp& app) : m_app(app)
    {
        app.GetView()->SetImportProgressDelay(std::chrono::milliseconds(0));
        m_look.setInterval(0);
        QObject::connect(&m_look, &QTimer::timeout, [this] {
            CProgressDialog* progress = CProgressDialog::GetCurrent();
            if (!progress || !progress->isVisible())
                return;
            m_look.stop();
            Hold();
        });
        m_look.start();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Close)
            QTimer::singleShot(0, &m_held, [this] {
                std::printf("CLOSE %s\n", m_app.GetMainFrame()->isVisible() ? "REFUSED" : "CARRIED OUT");
                std::fflush(stdout);
                m_held.quit();
            });
        return false;
    }

private:
    void Hold()
    {
        std::printf("STORING\n");
        std::fflush(stdout);
        m_app.GetMainFrame()->installEventFilter(this);
        m_held.exec();
        m_app.GetMainFrame()->removeEventFilter(this);
    }

    CQuillonApp& m_app;
    QTimer m_look;
    QEventLoop m_held;
};

// The import selection of the command line's file: what it lists
// ("LISTED name|..."), every row imported by Ctrl+A and Import (its store
// held when asked), the report of the press with whether the main window
// was there for it ("REPORT caption|text, main window up"), and the
// features then stored ("STORED type name|...").
class CommandLineImport {
public:
    CommandLineImport(CQuillonApp& app, const MessageBoxRecorder& boxes, bool holdStore)
        : m_answer([&app, &boxes, holdStore](CFullImportDialog* dialog) {
              std::string listed;
              for (int row = 0; row < dialog->GetRowCount(); ++row)
                  listed += dialog->GetRowText(row, CFullImportDialog::colName) + "|";
              std::optional<StoreHeldUntilAClose> held;
              if (holdStore)
                  held.emplace(app);
              const size_t before = boxes.Count();
              featuretest::SelectAllIn(dialog, "candidateList");
              featuretest::ClickButton(dialog, "importButton");
              for (size_t box = before; box < boxes.Count(); ++box)
                  std::printf("REPORT %s|%s, main window %s\n", boxes.Requests()[box].caption.c_str(),
                              boxes.Requests()[box].text.c_str(), app.GetMainFrame()->isVisible() ? "up" : "gone");
              dialog->reject();
              CMemoryTable& table = app.GetView()->GetUserFeaturesTable();
              std::string stored;
              for (int row = 0; row < table.GetRowCount(); ++row)
                  stored += table.GetString(row, "Type") + " " + table.GetString(row, "Name") + "|";
              std::printf("LISTED %s\nSTORED %s\n", listed.c_str(), stored.c_str());
              std::fflush(stdout);
          })
    {
    }

private:
    ModalDialogAnswerer<CFullImportDialog> m_answer;
};

} // namespace

// The program, as one instance of it, in a child process; skipped otherwise.
// TARNWICK_CHILD_ARGS: the command line after the program's name, one argument a line;
// TARNWICK_CHILD_MARK: a record this run leaves in its state; TARNWICK_CHILD_REFUSE:
// refuses to close (a GPS transfer runs); TARNWICK_CHILD_PRINT_LEGEND: a legend
// printout left waiting for its PDF file; TARNWICK_CHILD_IMPORT: the command
// line's file imported; TARNWICK_CHILD_HOLD_STORE: its store held until a
// close request comes; TARNWICK_CHILD_ATTEMPTS, _DELAY: the waits.
TEST(ShellChild, Run)
{
    if (Variable("TARNWICK_CHILD_SHELL").empty())
        GTEST_SKIP() << "runs only as an instance of a test below";
    ShellEnvironment::AdoptInChild();
    MessageBoxRecorder boxes;
    QStringList arguments{"tarnwick"};
    if (std::string args = Variable("TARNWICK_CHILD_ARGS"); !args.empty())
        arguments += QString::fromStdString(args).split('\n');
    SingleInstanceTiming timing = QuickTiming();
    if (std::string attempts = Variable("TARNWICK_CHILD_ATTEMPTS"); !attempts.empty())
        timing.attempts = std::stoi(attempts);
    if (std::string delay = Variable("TARNWICK_CHILD_DELAY"); !delay.empty())
        timing.delayMs = std::stoi(delay);

    CQuillonApp app;
    app.SetSingleInstanceTiming(timing);
    std::optional<CommandLineImport> import;
    if (!Variable("TARNWICK_CHILD_IMPORT").empty())
        import.emplace(app, boxes, !Variable("TARNWICK_CHILD_HOLD_STORE").empty());
    bool started = app.InitInstance(arguments);
    std::printf("%s\n", started ? "STARTED" : "NOT STARTED");
    for (const MessageBoxRequest& box : boxes.Requests())
        std::printf("BOX %s%s|%s\n", box.topmost ? "above all " : "", box.caption.c_str(), box.text.c_str());
    if (started) {
        if (CByteStream* mark = app.GetStream("ChildMark"))
            std::printf("FOUND %.*s\n", mark->GetSize(), reinterpret_cast<const char*>(mark->GetData()));
        if (std::string mark = Variable("TARNWICK_CHILD_MARK"); !mark.empty()) {
            CByteStream record;
            record.Write(mark.data(), static_cast<int32_t>(mark.size()));
            app.SetStream("ChildMark", record);
        }
        std::printf("PATH %s\n", app.GetDocument()->GetPathName().c_str());
        if (!Variable("TARNWICK_CHILD_REFUSE").empty())
            app.AllowClose(false);
        std::optional<LegendPrintoutLeftWaiting> printout;
        if (!Variable("TARNWICK_CHILD_PRINT_LEGEND").empty())
            printout.emplace(app);
        std::printf("SERVING\n");
        std::fflush(stdout);
        QApplication::exec();
    }
    app.DestroyMainFrame();
    app.ExitInstance();
    std::printf("ENDED\n");
}

TEST(Instances, SecondStartClosesTheFirstAfterItSavedAndRunsItsCommandLine)
{
    ShellEnvironment world;
    auto first = StartInstance(world, {{"TARNWICK_CHILD_MARK", "alpha"}});
    ASSERT_TRUE(first->WaitForOutput("SERVING", kStartMs)) << first->Output();
    ASSERT_TRUE(IsServing(world));

    std::string file = (world.Root() / "Kaimai track.gpx").string();
    std::ofstream(file) << "<gpx/>";
    auto second = StartInstance(world, {{"TARNWICK_CHILD_ARGS", "/HiddenSeries\n" + world.Root().string() + "/Kaimai\ntrack.gpx"}});
    ASSERT_TRUE(second->WaitForOutput("SERVING", kStartMs)) << second->Output();
    // The first ended normally, and had written its state before the second read it.
    ASSERT_TRUE(first->WaitForExit(kStartMs));
    ChildTestResult ended = first->Result();
    EXPECT_FALSE(ended.crashed);
    EXPECT_EQ(ended.exitCode, 0) << ended.output;
    EXPECT_NE(ended.output.find("ENDED"), std::string::npos);
    std::string output = second->Output();
    EXPECT_NE(output.find("FOUND alpha"), std::string::npos) << output;
    EXPECT_NE(output.find("PATH " + file), std::string::npos) << output;
    EXPECT_EQ(output.find("BOX"), std::string::npos) << output;

    EXPECT_EQ(SingleInstance::SendClose(), InstanceAnswer::Done);
    ASSERT_TRUE(second->WaitForExit(kStartMs));
    EXPECT_EQ(second->Result().exitCode, 0);
    EXPECT_FALSE(IsServing(world));
}

// A printout waiting in its "Print to PDF file" chooser is a question the
// user has yet to answer, as an open options window is: a new start with a
// file closes the running program (the chooser closing as a cancel, nothing
// written, its state saved) and imports the file.
TEST(Instances, APrintoutWaitingForItsPdfFileGivesWayToANewStartThatImportsItsFile)
{
    ViewWorld program(PrintTables(Marks50k()));
    AddPrintMaps(program);
    const ShellEnvironment& world = program.Environment();
    auto first = StartInstance(world, {{"TARNWICK_CHILD_MARK", "alpha"}, {"TARNWICK_CHILD_PRINT_LEGEND", "1"}});
    ASSERT_TRUE(first->WaitForOutput("CHOOSER", kStartMs)) << first->Output();

    const std::string route = (world.Root() / "route.gpx").string();
    std::ofstream(route) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
                            "<rte><name>Kaimai crossing</name><rtept lat=\"-37.75\" lon=\"175.9\"/>"
                            "<rtept lat=\"-37.8\" lon=\"175.95\"/></rte>\n</gpx>\n";
    auto second = StartInstance(world, {{"TARNWICK_CHILD_ARGS", route}, {"TARNWICK_CHILD_IMPORT", "1"}});
    ASSERT_TRUE(second->WaitForOutput("STORED", kStartMs)) << second->Output();
    ASSERT_TRUE(first->WaitForExit(kStartMs));
    ChildTestResult ended = first->Result();
    EXPECT_FALSE(ended.crashed);
    EXPECT_EQ(ended.exitCode, 0) << ended.output;
    EXPECT_NE(ended.output.find("ENDED"), std::string::npos) << ended.output;
    std::string output = second->Output();
    EXPECT_NE(output.find("FOUND alpha"), std::string::npos) << output;
    EXPECT_EQ(output.find("BOX"), std::string::npos) << output;
    // The route is stored with its two nameless places.
    EXPECT_NE(output.find("LISTED Kaimai crossing|\n"), std::string::npos) << output;
    const size_t stored = output.find("STORED ");
    ASSERT_NE(stored, std::string::npos) << output;
    const std::string storedLine = output.substr(stored, output.find('\n', stored) - stored);
    EXPECT_NE(storedLine.find("Navigation route Kaimai crossing|"), std::string::npos) << storedLine;
    EXPECT_EQ(std::count(storedLine.begin(), storedLine.end(), '|'), 3) << storedLine;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(world.Root()))
        EXPECT_NE(entry.path().extension(), ".pdf") << entry.path();

    EXPECT_EQ(SingleInstance::SendClose(), InstanceAnswer::Done);
    ASSERT_TRUE(second->WaitForExit(kStartMs));
}

// The running program stores a press of Import of its command line's file
// when a new start with a file comes: the store keeps it, refusing the new
// start's request, and ends with its report over the main window; the new
// start, asking again meanwhile, then closes the running program (its state
// saved) and imports its own file.
TEST(Instances, ANewStartDuringAnImportsStoreWaitsForItAndImportsItsFile)
{
    ViewWorld program(PrintTables(Marks50k()));
    AddPrintMaps(program);
    const ShellEnvironment& world = program.Environment();
    const std::string huts = (world.Root() / "huts.gpx").string();
    std::ofstream(huts) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
                           "<wpt lat=\"-37.7\" lon=\"175.9\"><name>Te Rereatukahia Hut</name></wpt>\n"
                           "<wpt lat=\"-37.72\" lon=\"175.92\"><name>Waitawheta Hut</name></wpt>\n</gpx>\n";
    auto first = StartInstance(world, {{"TARNWICK_CHILD_MARK", "alpha"},
                                       {"TARNWICK_CHILD_ARGS", huts},
                                       {"TARNWICK_CHILD_IMPORT", "1"},
                                       {"TARNWICK_CHILD_HOLD_STORE", "1"}});
    ASSERT_TRUE(first->WaitForOutput("STORING", kStartMs)) << first->Output();

    const std::string route = (world.Root() / "route.gpx").string();
    std::ofstream(route) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
                            "<rte><name>Kaimai crossing</name><rtept lat=\"-37.75\" lon=\"175.9\"/>"
                            "<rtept lat=\"-37.8\" lon=\"175.95\"/></rte>\n</gpx>\n";
    // Long enough a wait for the store and the running program's end.
    auto second = StartInstance(world, {{"TARNWICK_CHILD_ARGS", route},
                                        {"TARNWICK_CHILD_IMPORT", "1"},
                                        {"TARNWICK_CHILD_ATTEMPTS", "200"}});
    ASSERT_TRUE(second->WaitForOutput("STORED", kStartMs)) << second->Output();
    ASSERT_TRUE(first->WaitForExit(kStartMs));
    ChildTestResult ended = first->Result();
    EXPECT_FALSE(ended.crashed);
    EXPECT_EQ(ended.exitCode, 0) << ended.output;
    EXPECT_NE(ended.output.find("CLOSE REFUSED"), std::string::npos) << ended.output;
    EXPECT_EQ(ended.output.find("CLOSE CARRIED OUT"), std::string::npos) << ended.output;
    EXPECT_NE(ended.output.find("REPORT Information|2 new feature(s) imported, main window up"), std::string::npos)
        << ended.output;
    EXPECT_NE(ended.output.find("STORED Place Te Rereatukahia Hut|Place Waitawheta Hut|"), std::string::npos)
        << ended.output;
    EXPECT_NE(ended.output.find("ENDED"), std::string::npos) << ended.output;

    std::string output = second->Output();
    EXPECT_NE(output.find("FOUND alpha"), std::string::npos) << output;
    EXPECT_EQ(output.find("BOX"), std::string::npos) << output;
    EXPECT_NE(output.find("LISTED Kaimai crossing|\n"), std::string::npos) << output;
    EXPECT_NE(output.find("Navigation route Kaimai crossing|"), std::string::npos) << output;

    EXPECT_EQ(SingleInstance::SendClose(), InstanceAnswer::Done);
    ASSERT_TRUE(second->WaitForExit(kStartMs));
}

TEST(Instances, RefusingInstanceKeepsRunningAndTheNewOneSaysSo)
{
    ShellEnvironment world;
    auto first = StartInstance(world, {{"TARNWICK_CHILD_REFUSE", "1"}});
    ASSERT_TRUE(first->WaitForOutput("SERVING", kStartMs)) << first->Output();

    // Time enough for the first to answer, busy as the machine may be.
    auto second = StartInstance(world, {{"TARNWICK_CHILD_ATTEMPTS", "4"}, {"TARNWICK_CHILD_DELAY", "500"}});
    ASSERT_TRUE(second->WaitForExit(kStartMs));
    std::string output = second->Result().output;
    EXPECT_NE(output.find("NOT STARTED"), std::string::npos) << output;
    EXPECT_NE(output.find("BOX above all Tarnwick|Tarnwick is already running and busy: it is importing, printing, "
                          "copying map images or exchanging data with a GPS.\nIt was left running. Start Tarnwick "
                          "again once that has finished."),
              std::string::npos)
        << output;
    // The first still serves and still refuses.
    EXPECT_TRUE(first->IsRunning());
    EXPECT_EQ(SingleInstance::SendClose(), InstanceAnswer::Refused);
    first->Kill();
}

TEST(Instances, SocketOfAnInstanceThatDiedIsTakenOver)
{
    ShellEnvironment world;
    auto first = StartInstance(world);
    ASSERT_TRUE(first->WaitForOutput("SERVING", kStartMs)) << first->Output();
    first->Kill(); // no chance to free the name
    ASSERT_TRUE(std::filesystem::exists(world.Runtime() + "/Quillon"));
    EXPECT_FALSE(IsServing(world));

    auto second = StartInstance(world, {{"TARNWICK_CHILD_ATTEMPTS", "1"}});
    ASSERT_TRUE(second->WaitForOutput("SERVING", kStartMs)) << second->Output();
    EXPECT_EQ(second->Output().find("BOX"), std::string::npos);
    EXPECT_EQ(SingleInstance::SendClose(), InstanceAnswer::Done);
    ASSERT_TRUE(second->WaitForExit(kStartMs));
}

TEST(Instances, SimultaneousStartsEndWithOneInstance)
{
    ShellEnvironment world;
    auto first = StartInstance(world);
    ASSERT_TRUE(first->WaitForOutput("SERVING", kStartMs)) << first->Output();
    std::vector<std::unique_ptr<ChildTestProcess>> newcomers;
    for (int i = 0; i < 3; ++i)
        newcomers.push_back(StartInstance(world, {{"TARNWICK_CHILD_ATTEMPTS", "100"}}));

    // Each newcomer starts once and is closed by a later one, but the last.
    auto running = [&] {
        int count = first->IsRunning() ? 1 : 0;
        for (auto& child : newcomers)
            count += child->IsRunning() ? 1 : 0;
        return count;
    };
    for (int waited = 0; waited < 60000 && running() > 1; waited += 100)
        QThread::msleep(100);
    ASSERT_EQ(running(), 1);
    ASSERT_TRUE(WaitUntilServing(world));
    // The survivor is the one the name leads to: closing it leaves no instance behind.
    EXPECT_EQ(SingleInstance::SendClose(), InstanceAnswer::Done);
    ASSERT_TRUE(first->WaitForExit(kStartMs));
    for (auto& child : newcomers) {
        ASSERT_TRUE(child->WaitForExit(kStartMs));
        ChildTestResult result = child->Result();
        EXPECT_EQ(result.exitCode, 0) << result.output;
        EXPECT_NE(result.output.find("SERVING"), std::string::npos) << result.output;
        EXPECT_EQ(result.output.find("BOX"), std::string::npos) << result.output;
    }
    EXPECT_FALSE(std::filesystem::exists(world.Runtime() + "/Quillon"));
}

} // namespace instances_test
