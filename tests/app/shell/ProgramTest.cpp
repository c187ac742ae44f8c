// The real program: it starts and stops on request (exit 0, its state
// written) offscreen and on a real X display, from the build tree and from
// an installed prefix, whose desktop entry passes desktop-file-validate.
#include "ShellFixture.h"

#include "platform/SingleInstance.h"

#include <QImage>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace program_test {

using namespace tarnwick;
namespace fs = std::filesystem;

namespace {

constexpr int kStartMs = 30000;

struct ProgramRun {
    bool served = false;
    std::optional<InstanceAnswer> answer;
    bool finished = false;
    int exitCode = -1;
    std::string output;
};

// Starts the program (under a wrapper when given) in the world, waits until
// it serves the single-instance socket, asks it to close and waits for its end.
ProgramRun RunProgram(const ShellEnvironment& world, const std::string& program, const QStringList& wrapper = {},
                      const QString& platform = "offscreen")
{
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    variables.insert("HOME", QString::fromStdString(world.Home()));
    variables.insert("XDG_RUNTIME_DIR", QString::fromStdString(world.Runtime()));
    variables.insert("XDG_CONFIG_HOME", QString::fromStdString(world.SettingsFolder()));
    variables.insert("XDG_DATA_HOME", QString::fromStdString((world.Root() / "data-home").string()));
    variables.insert("QT_QPA_PLATFORM", platform);
    // On an X display the main window composes through OpenGL, and Mesa's
    // software driver, unloaded before the leak checker reports, keeps memory
    // whose frames it cannot name (as the X display tests in CTest do).
    if (platform == "xcb" && variables.contains("ASAN_OPTIONS"))
        variables.insert("ASAN_OPTIONS", variables.value("ASAN_OPTIONS") + ":detect_leaks=0");
    // The program finds its data folder beside itself.
    variables.remove("TARNWICK_DATA_DIR");
    QProcess process;
    process.setProcessEnvironment(variables);
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (wrapper.isEmpty())
        process.start(QString::fromStdString(program), {});
    else
        process.start(wrapper.front(), wrapper.mid(1) + QStringList{QString::fromStdString(program)});

    ProgramRun run;
    if (!process.waitForStarted(kStartMs))
        return run;
    QLocalSocket probe;
    for (int waited = 0; waited < kStartMs && process.state() == QProcess::Running; waited += 100) {
        probe.connectToServer(QString::fromStdString(world.Runtime() + "/Quillon"));
        if (probe.waitForConnected(100)) {
            probe.disconnectFromServer();
            run.served = true;
            break;
        }
        process.waitForFinished(100);
    }
    // It serves the name from the start but answers only once its window is
    // up and its first update done, which under load takes as long as a start.
    if (run.served)
        run.answer = SingleInstance::SendClose(kStartMs);
    run.finished = process.waitForFinished(kStartMs);
    if (!run.finished) {
        process.kill();
        process.waitForFinished();
    }
    run.exitCode = process.exitCode();
    run.output = process.readAll().toStdString();
    return run;
}

std::string FileText(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void ExpectCleanRun(const ShellEnvironment& world, const ProgramRun& run)
{
    EXPECT_TRUE(run.served) << run.output;
    EXPECT_EQ(run.answer, InstanceAnswer::Done);
    EXPECT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(FileText(world.SettingsFile()).find("TarnwickData="), std::string::npos);
    EXPECT_FALSE(fs::exists(world.Runtime() + "/Quillon"));
}

} // namespace

TEST(Program, StartsAndStopsOffscreen)
{
    ShellEnvironment world;
    ExpectCleanRun(world, RunProgram(world, TARNWICK_PROGRAM));
    // The first update made the default user-feature folder.
    EXPECT_TRUE(fs::is_directory(world.Documents() + "/Tarnwick"));
}

TEST(Program, StartsAndStopsOnAnXDisplay)
{
    if (QStandardPaths::findExecutable("xvfb-run").isEmpty())
        GTEST_SKIP() << "xvfb-run is not installed";
    ShellEnvironment world;
    ExpectCleanRun(world, RunProgram(world, TARNWICK_PROGRAM, {"xvfb-run", "-a"}, "xcb"));
}

TEST(Program, InstalledPrefixHoldsEverythingAndRuns)
{
    ShellEnvironment world;
    fs::path prefix = world.Root() / "prefix";
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start("cmake", {"--install", TARNWICK_BINARY_DIR, "--prefix", QString::fromStdString(prefix.string())});
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();

    for (const char* file : {"bin/tarnwick", "share/tarnwick/Tarnwick.html", "share/applications/tarnwick.desktop",
                             "share/icons/hicolor/48x48/apps/tarnwick.png",
                             "share/icons/hicolor/256x256/apps/tarnwick.png"})
        EXPECT_TRUE(fs::is_regular_file(prefix / file)) << file;
    QImage icon(QString::fromStdString((prefix / "share/icons/hicolor/48x48/apps/tarnwick.png").string()));
    EXPECT_EQ(icon.size(), QSize(48, 48));
    std::string entry = FileText((prefix / "share/applications/tarnwick.desktop").string());
    EXPECT_NE(entry.find("\nExec=tarnwick %f\n"), std::string::npos);
    EXPECT_NE(entry.find("\nIcon=tarnwick\n"), std::string::npos);

    if (!QStandardPaths::findExecutable("desktop-file-validate").isEmpty()) {
        QProcess validate;
        validate.setProcessChannelMode(QProcess::MergedChannels);
        validate.start("desktop-file-validate", {QString::fromStdString((prefix / "share/applications/tarnwick.desktop").string())});
        ASSERT_TRUE(validate.waitForFinished(30000));
        EXPECT_EQ(validate.exitCode(), 0) << validate.readAll().toStdString();
    } else {
        ADD_FAILURE() << "desktop-file-validate is not installed (scripts/install-deps.sh installs it)";
    }

    ExpectCleanRun(world, RunProgram(world, (prefix / "bin/tarnwick").string()));
}

} // namespace program_test
