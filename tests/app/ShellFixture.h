// The world a shell test runs the program in: its own settings file, home
// and documents folder, data folder and runtime folder, and the application
// object started and stopped as the program does.
#pragma once

#include "app/shell/QuillonApp.h"
#include "support/TempFolder.h"

#include <QProcess>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <string>

class ShellEnvironment {
public:
    // With no data folder given, the program's data folder is an empty temporary one.
    explicit ShellEnvironment(std::optional<std::string> dataFolder = std::nullopt);
    ~ShellEnvironment();
    ShellEnvironment(const ShellEnvironment&) = delete;
    ShellEnvironment& operator=(const ShellEnvironment&) = delete;

    const std::filesystem::path& Root() const { return m_root.Path(); }
    std::string SettingsFolder() const { return m_root.File("config"); }
    std::string SettingsFile() const;
    std::string Home() const { return m_root.File("home"); }
    std::string Documents() const { return Home() + "/Documents"; }
    std::string Runtime() const { return m_root.File("runtime"); }
    std::string DataFolder() const { return m_dataFolder; }
    // The variables a second process needs to share this world.
    std::map<std::string, std::string> ChildVariables() const;
    // Makes a process (the one a child test runs in) use the world named by its variables.
    static void AdoptInChild();

private:
    TempFolder m_root;
    std::string m_dataFolder;
    std::map<std::string, std::optional<std::string>> m_saved;
    void Set(const std::string& name, const std::string& value);
};

// The sqlite3 tool in a process of its own holding a database file with an
// exclusive lock until it is destroyed, as another program would.
class SqliteLockHolder {
public:
    explicit SqliteLockHolder(const std::string& databasePath);
    ~SqliteLockHolder();
    SqliteLockHolder(const SqliteLockHolder&) = delete;
    SqliteLockHolder& operator=(const SqliteLockHolder&) = delete;
    bool IsHolding() const { return m_holding; }

private:
    std::unique_ptr<QProcess> m_process;
    bool m_holding = false;
};

// Quick single-instance waits for tests.
tarnwick::SingleInstanceTiming QuickTiming();

// Starts the application object as main() does, without the event loop.
std::unique_ptr<CQuillonApp> StartShell(const QStringList& arguments = {"tarnwick"}, bool* started = nullptr);
// Closes the main window as the user does and ends the run as Run does; false
// when the window refused to close.
bool StopShell(CQuillonApp& app);
