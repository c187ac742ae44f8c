#include "support/ChildTestRun.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>

namespace {

void StartChild(QProcess& child, const std::string& test, const std::map<std::string, std::string>& environment)
{
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : environment)
        variables.insert(QString::fromStdString(name), QString::fromStdString(value));
    child.setProcessEnvironment(variables);
    child.setProcessChannelMode(QProcess::MergedChannels);
    std::error_code error;
    std::string program = std::filesystem::read_symlink("/proc/self/exe", error).string();
    child.start(QString::fromStdString(program), {QString::fromStdString("--gtest_filter=" + test)});
}

void Finish(QProcess& child, ChildTestResult& result)
{
    result.crashed = child.exitStatus() == QProcess::CrashExit;
    result.exitCode = child.exitCode();
    result.output += child.readAll().toStdString();
}

} // namespace

ChildTestResult RunTestInChild(const std::string& test, const std::map<std::string, std::string>& environment)
{
    return RunTestInChildUntil(test, environment, [](const std::string&) { return false; });
}

ChildTestResult RunTestInChildUntil(const std::string& test, const std::map<std::string, std::string>& environment,
                                    const std::function<bool(const std::string& output)>& killWhen)
{
    QProcess child;
    StartChild(child, test, environment);
    ChildTestResult result;
    result.started = child.waitForStarted(30000);
    if (!result.started)
        return result;
    QElapsedTimer clock;
    clock.start();
    while (child.state() != QProcess::NotRunning && clock.elapsed() < 120000) {
        child.waitForReadyRead(20);
        result.output += child.readAll().toStdString();
        if (killWhen(result.output)) {
            child.kill(); // SIGKILL: the child gets no chance to tidy up
            break;
        }
    }
    if (!child.waitForFinished(30000)) {
        child.kill();
        child.waitForFinished();
    }
    Finish(child, result);
    return result;
}
