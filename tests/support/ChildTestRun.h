// Runs one test of the running test program in a second process, for checks
// that need a real separate process (files read back, fatal faults).
#pragma once

#include <functional>
#include <map>
#include <string>

struct ChildTestResult {
    bool started = false;
    bool crashed = false;   // ended by a signal
    int exitCode = -1;
    std::string output;     // standard output and error together
};

// Starts this test program with --gtest_filter=<test> and the extra
// environment variables, and waits for it to end.
ChildTestResult RunTestInChild(const std::string& test, const std::map<std::string, std::string>& environment);

// The same, reading the child's output as it comes, and killing it (SIGKILL)
// as soon as the output so far makes killWhen true. The result is crashed
// when the child was killed.
ChildTestResult RunTestInChildUntil(const std::string& test, const std::map<std::string, std::string>& environment,
                                    const std::function<bool(const std::string& output)>& killWhen);
