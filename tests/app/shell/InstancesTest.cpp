// Instances in processes of their own meeting over the single-instance
// socket: the newest wins after the running one has saved its settings, a
// refusing one keeps running, one killed leaves a socket the next takes over,
// and starts at the same moment end with one instance, none orphaned.
#include "ShellFixture.h"

#include "app/shell/QuillonDoc.h"
#include "foundation/ByteStream.h"
#include "support/ChildTestRun.h"
#include "support/MessageBoxRecorder.h"

#include <QApplication>
#include <QLocalSocket>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>

namespace instances_test {

using namespace tarnwick;

namespace {

constexpr const char* kChildTest = "ShellChild.Run";
constexpr int kStartMs = 30000;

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

} // namespace

// The program, as one instance of it, in a child process; skipped otherwise.
// TARNWICK_CHILD_ARGS: the command line after the program's name, one argument a line;
// TARNWICK_CHILD_MARK: a record this run leaves in its state; TARNWICK_CHILD_REFUSE:
// refuses to close (a GPS transfer runs); TARNWICK_CHILD_ATTEMPTS, _DELAY: the waits.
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

TEST(Instances, RefusingInstanceKeepsRunningAndTheNewOneSaysSo)
{
    ShellEnvironment world;
    auto first = StartInstance(world, {{"TARNWICK_CHILD_REFUSE", "1"}});
    ASSERT_TRUE(first->WaitForOutput("SERVING", kStartMs)) << first->Output();

    auto second = StartInstance(world, {{"TARNWICK_CHILD_ATTEMPTS", "4"}});
    ASSERT_TRUE(second->WaitForExit(kStartMs));
    std::string output = second->Result().output;
    EXPECT_NE(output.find("NOT STARTED"), std::string::npos) << output;
    EXPECT_NE(output.find("BOX above all Error|Tarnwick already running and stop attempt failed.\nUse task manager "
                          "to stop other instance or reboot"),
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
