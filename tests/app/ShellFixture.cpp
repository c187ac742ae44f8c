/*
 * ShellEnvironment saves HOME, XDG_RUNTIME_DIR and TARNWICK_DATA_DIR, creates folders under a
 * temporary root, points those variables and the settings folder there, and restores the saved
 * values when destroyed. ChildVariables and AdoptInChild carry that world into a child process.
 * SqliteLockHolder keeps a sqlite3 process inside an exclusive transaction, and StartShell and
 * StopShell run the application object's start and end without an event loop.
 */
#include "ShellFixture.h"

#include "app/shell/MainFrame.h"
#include "platform/SettingsStore.h"

#include <QCoreApplication>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {
constexpr const char* kVariables[] = {"HOME", "XDG_RUNTIME_DIR", "TARNWICK_DATA_DIR"};
constexpr const char* kSettingsVariable = "TARNWICK_TEST_SETTINGS";
constexpr const char* kRuntimeVariable = "TARNWICK_TEST_RUNTIME";
} // namespace

ShellEnvironment::ShellEnvironment(std::optional<std::string> dataFolder)
{
    for (const char* name : kVariables) {
        const char* value = std::getenv(name);
        // A variable that was unset is remembered as nullopt, so the destructor unsets it rather
        // than setting it empty.
        m_saved[name] = value ? std::optional<std::string>(value) : std::nullopt;
    }
    fs::create_directories(SettingsFolder());
    fs::create_directories(Home());
    fs::create_directories(Runtime());
    // The runtime folder is made owner-only (0700), as the XDG base directory rules expect of
    // XDG_RUNTIME_DIR.
    fs::permissions(Runtime(), fs::perms::owner_all);
    m_dataFolder = dataFolder ? *dataFolder : m_root.File("data");
    fs::create_directories(m_dataFolder);
    Set("HOME", Home());
    Set("XDG_RUNTIME_DIR", Runtime());
    Set("TARNWICK_DATA_DIR", m_dataFolder);
    tarnwick::RedirectSettingsFolder(SettingsFolder());
}

ShellEnvironment::~ShellEnvironment()
{
    for (const auto& [name, value] : m_saved) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
}

void ShellEnvironment::Set(const std::string& name, const std::string& value)
{
    setenv(name.c_str(), value.c_str(), 1);
}

std::string ShellEnvironment::SettingsFile() const
{
    return SettingsFolder() + "/DelvarnSoftware/Tarnwick.conf";
}

std::map<std::string, std::string> ShellEnvironment::ChildVariables() const
{
    // The runtime folder is passed twice, so AdoptInChild can restore XDG_RUNTIME_DIR after the
    // child's test main has moved it.
    return {{"HOME", Home()},
            {"XDG_RUNTIME_DIR", Runtime()},
            {"TARNWICK_DATA_DIR", m_dataFolder},
            {kSettingsVariable, SettingsFolder()},
            {kRuntimeVariable, Runtime()}};
}

void ShellEnvironment::AdoptInChild()
{
    // The test main moved these into a folder of the child's own; the parent's world wins.
    if (const char* settings = std::getenv(kSettingsVariable))
        tarnwick::RedirectSettingsFolder(settings);
    if (const char* runtime = std::getenv(kRuntimeVariable))
        setenv("XDG_RUNTIME_DIR", runtime, 1);
}

SqliteLockHolder::SqliteLockHolder(const std::string& databasePath) : m_process(std::make_unique<QProcess>())
{
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->start("sqlite3", {QString::fromStdString(databasePath)});
    if (!m_process->waitForStarted(10000))
        return;
    // The 'holding' line is printed only after BEGIN EXCLUSIVE has taken the lock, so seeing it
    // shows the lock is held.
    m_process->write("BEGIN EXCLUSIVE;\nSELECT 'holding';\n");
    QByteArray output;
    // Reading stops at the marker or after 10 s without output; in the second case m_holding stays
    // false.
    while (!output.contains("holding") && m_process->waitForReadyRead(10000))
        output += m_process->readAll();
    m_holding = output.contains("holding");
}

SqliteLockHolder::~SqliteLockHolder()
{
    // Nothing is left to release when sqlite3 never started or has already exited.
    if (m_process->state() == QProcess::NotRunning)
        return;
    // ROLLBACK frees the lock, and closing the write channel gives sqlite3 end of input in case
    // .quit is not reached.
    m_process->write("ROLLBACK;\n.quit\n");
    m_process->closeWriteChannel();
    if (!m_process->waitForFinished(10000))
        m_process->kill();
}

tarnwick::SingleInstanceTiming QuickTiming()
{
    return tarnwick::SingleInstanceTiming{/*attempts*/ 8, /*delayMs*/ 100, /*graceMs*/ 200};
}

std::unique_ptr<CQuillonApp> StartShell(const QStringList& arguments, bool* started)
{
    auto app = std::make_unique<CQuillonApp>();
    app->SetSingleInstanceTiming(QuickTiming());
    bool ok = app->InitInstance(arguments);
    if (started)
        *started = ok;
    // Processing events delivers what InitInstance queued, as the event loop would have done.
    QCoreApplication::processEvents();
    return app;
}

bool StopShell(CQuillonApp& app)
{
    // When the window refuses to close, nothing is torn down and the function returns false.
    if (CMainFrame* frame = app.GetMainFrame())
        if (!frame->close())
            return false;
    app.DestroyMainFrame();
    app.ExitInstance();
    return true;
}
