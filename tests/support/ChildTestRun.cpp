/*
 * Runs a single test of this same executable in a child process, chosen by a GoogleTest filter,
 * with extra environment variables laid over the parent's. RunTestInChildUntil takes the child
 * from start to end in one call, gathering its merged output and killing it when the caller's
 * predicate matches the output so far. ChildTestProcess keeps a running child for the test to
 * poll, with Output gathering everything read so far. StartChild and Finish serve both paths.
 */
#include "support/ChildTestRun.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>

namespace {

void StartChild(QProcess& child, const std::string& test, const std::map<std::string, std::string>& environment)
{
    // Given variables replace same-named ones from the parent, so the child sees everything else
    // unchanged.
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : environment)
        variables.insert(QString::fromStdString(name), QString::fromStdString(value));
    child.setProcessEnvironment(variables);
    // stderr is folded into stdout, so one readAll collects both in the order written.
    child.setProcessChannelMode(QProcess::MergedChannels);
    std::error_code error;
    // The child is this executable again, found through the Linux /proc link, and the filter makes
    // it run only the named test.
    std::string program = std::filesystem::read_symlink("/proc/self/exe", error).string();
    child.start(QString::fromStdString(program), {QString::fromStdString("--gtest_filter=" + test)});
}

void Finish(QProcess& child, ChildTestResult& result)
{
    result.crashed = child.exitStatus() == QProcess::CrashExit;
    result.exitCode = child.exitCode();
    // Appends whatever arrived after the last read, so no output is lost.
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
    // A child that fails to start within 30 s yields a result with started false and no output.
    result.started = child.waitForStarted(30000);
    if (!result.started)
        return result;
    QElapsedTimer clock;
    clock.start();
    // Polls every 20 ms for at most 120 s, testing killWhen against all output gathered so far,
    // not just the newest chunk.
    while (child.state() != QProcess::NotRunning && clock.elapsed() < 120000) {
        child.waitForReadyRead(20);
        result.output += child.readAll().toStdString();
        if (killWhen(result.output)) {
            child.kill(); // SIGKILL: the child gets no chance to tidy up
            break;
        }
    }
    // Allows 30 s more to end after the loop, then forces a kill so Finish reads a finished
    // process.
    if (!child.waitForFinished(30000)) {
        child.kill();
        child.waitForFinished();
    }
    Finish(child, result);
    return result;
}

ChildTestProcess::ChildTestProcess(const std::string& test, const std::map<std::string, std::string>& environment)
    : m_process(std::make_unique<QProcess>())
{
    StartChild(*m_process, test, environment);
    m_started = m_process->waitForStarted(30000);
}

ChildTestProcess::~ChildTestProcess()
{
    if (IsRunning())
        Kill();
}

// The waitForFinished(0) call lets Qt process the exit without blocking, so a child that has
// already ended is reported as stopped.
bool ChildTestProcess::IsRunning()
{
    // The process's end is noticed only while its events are handled.
    if (m_process->state() != QProcess::NotRunning)
        m_process->waitForFinished(0);
    return m_process->state() != QProcess::NotRunning;
}

bool ChildTestProcess::WaitForExit(int timeoutMs)
{
    if (!IsRunning())
        return true;
    return m_process->waitForFinished(timeoutMs);
}

bool ChildTestProcess::WaitForOutput(const std::string& text, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (Output().find(text) == std::string::npos) {
        qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0 || !IsRunning())
            return Output().find(text) != std::string::npos;
        // Waits in slices of at most 100 ms so a child that exits is noticed promptly.
        m_process->waitForReadyRead(static_cast<int>(std::min<qint64>(left, 100)));
    }
    return true;
}

std::string ChildTestProcess::Output()
{
    // readAll drains Qt's buffer, so output is kept in m_output and grows across calls.
    m_output += m_process->readAll().toStdString();
    return m_output;
}

void ChildTestProcess::Kill()
{
    m_process->kill();
    m_process->waitForFinished(30000);
}

ChildTestResult ChildTestProcess::Result()
{
    ChildTestResult result;
    result.started = m_started;
    result.output = m_output;
    Finish(*m_process, result);
    // Keeps the tail that Finish read, so a later Output still returns it.
    m_output = result.output;
    return result;
}
