#include "support/ChildTestRun.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>

ChildTestResult RunTestInChild(const std::string& test, const std::map<std::string, std::string>& environment)
{
    QProcess child;
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : environment)
        variables.insert(QString::fromStdString(name), QString::fromStdString(value));
    child.setProcessEnvironment(variables);
    child.setProcessChannelMode(QProcess::MergedChannels);
    std::error_code error;
    std::string program = std::filesystem::read_symlink("/proc/self/exe", error).string();
    child.start(QString::fromStdString(program), {QString::fromStdString("--gtest_filter=" + test)});

    ChildTestResult result;
    result.started = child.waitForStarted(30000);
    if (!result.started)
        return result;
    if (!child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished();
    }
    result.crashed = child.exitStatus() == QProcess::CrashExit;
    result.exitCode = child.exitCode();
    result.output = child.readAll().toStdString();
    return result;
}
