// Runs one test of the running test program in a second process, for checks
// that need a real separate process (files read back, fatal faults, several
// instances of the program meeting).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

class QProcess;

struct ChildTestResult {
    bool started = false;
    bool crashed = false;   // ended by a signal
    int exitCode = -1;
    std::string output;     // standard output and error together
};

// Starts this test program with --gtest_filter=<test> and the extra
// environment variables, and waits for it to end.
ChildTestResult RunTestInChild(const std::string& test, const std::map<std::string, std::string>& environment);

// The same child running beside the test until it ends or is killed.
class ChildTestProcess {
public:
    ChildTestProcess(const std::string& test, const std::map<std::string, std::string>& environment);
    // Kills a child still running.
    ~ChildTestProcess();
    ChildTestProcess(const ChildTestProcess&) = delete;
    ChildTestProcess& operator=(const ChildTestProcess&) = delete;

    bool Started() const { return m_started; }
    bool IsRunning();
    // False when it still runs after the time.
    bool WaitForExit(int timeoutMs);
    // Waits until the output holds the text; false when it does not in time.
    bool WaitForOutput(const std::string& text, int timeoutMs);
    // What it wrote so far (everything, once it has ended).
    std::string Output();
    // Ends it at once (SIGKILL) and waits for it.
    void Kill();
    // After the end: exit code, crash and the whole output.
    ChildTestResult Result();

private:
    std::unique_ptr<QProcess> m_process;
    std::string m_output;
    bool m_started = false;
};

// The same, reading the child's output as it comes, and killing it (SIGKILL)
// as soon as the output so far makes killWhen true. The result is crashed
// when the child was killed.
ChildTestResult RunTestInChildUntil(const std::string& test, const std::map<std::string, std::string>& environment,
                                    const std::function<bool(const std::string& output)>& killWhen);
