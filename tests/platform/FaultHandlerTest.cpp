// The fatal fault handler: fault names, the message form, and real faults in
// a second process that must end with the message on standard error and in
// the diagnostic log.
#include "platform/FaultHandler.h"
#include "support/ChildTestRun.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <sys/resource.h>

namespace fault_handler_test {

using namespace tarnwick;

namespace {

// The fault itself is what is tested, so the sanitizers must not step in first.
__attribute__((noinline, no_sanitize("undefined"))) int DivideByZero(volatile int* divisor)
{
    // The volatile read keeps the division from being folded at compile time, and noinline keeps
    // its instructions inside this function for the address check in the parent.
    return 1000 / *divisor;
}

__attribute__((noinline, no_sanitize("undefined", "address"))) void WriteThroughNull(int* volatile* pointer)
{
    **pointer = 1;
}

// The hexadecimal number that follows the prefix in the text; nullopt when the prefix is missing.
std::optional<uintptr_t> HexAfter(const std::string& text, const std::string& prefix)
{
    size_t found = text.find(prefix);
    if (found == std::string::npos)
        return std::nullopt;
    // std::stoull with base 16 reads the hex digits and stops at the first other character, so "at
    // address 0x401a2b\n" yields 0x401a2b; it throws if no hex digit follows the prefix.
    return std::stoull(text.substr(found + prefix.size()), nullptr, 16);
}

// "dd/dd/dd dd:dd:dd   ": the log's time stamp.
bool StartsWithStamp(const std::string& entry)
{
    // '9' stands for any digit and every other character must match exactly; the shape is 20
    // characters long, which is why the message is expected at offset 20 below.
    const std::string shape = "99/99/99 99:99:99   ";
    if (entry.size() < shape.size())
        return false;
    for (size_t i = 0; i < shape.size(); ++i)
        if (shape[i] == '9' ? !std::isdigit(static_cast<unsigned char>(entry[i])) : entry[i] != shape[i])
            return false;
    return true;
}

std::string ReadFile(const std::string& path)
{
    // Binary mode keeps the "\n\r" ending exactly as written for the check below.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST(FaultHandler, NamesFaultsAsTheProgramReportsThem)
{
    struct Case {
        int signal;
        int code;
        const char* name;
    };
    const Case cases[] = {
        {SIGSEGV, SEGV_MAPERR, "EXCEPTION_ACCESS_VIOLATION"},
        {SIGSEGV, SEGV_ACCERR, "EXCEPTION_ACCESS_VIOLATION"},
        {SIGBUS, BUS_ADRALN, "EXCEPTION_DATATYPE_MISALIGNMENT"},
        {SIGBUS, BUS_ADRERR, "EXCEPTION_IN_PAGE_ERROR"},
        {SIGFPE, FPE_INTDIV, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
        {SIGFPE, FPE_INTOVF, "EXCEPTION_INT_OVERFLOW"},
        {SIGFPE, FPE_FLTDIV, "EXCEPTION_FLT_DIVIDE_BY_ZERO"},
        {SIGFPE, FPE_FLTOVF, "EXCEPTION_FLT_OVERFLOW"},
        {SIGFPE, FPE_FLTUND, "EXCEPTION_FLT_UNDERFLOW"},
        {SIGFPE, FPE_FLTRES, "EXCEPTION_FLT_INEXACT_RESULT"},
        {SIGFPE, FPE_FLTINV, "EXCEPTION_FLT_INVALID_OPERATION"},
        {SIGFPE, FPE_FLTSUB, "EXCEPTION_ARRAY_BOUNDS_EXCEEDED"},
        {SIGILL, ILL_ILLOPC, "EXCEPTION_ILLEGAL_INSTRUCTION"},
        {SIGILL, ILL_PRVOPC, "EXCEPTION_PRIV_INSTRUCTION"},
        {SIGTRAP, TRAP_BRKPT, "EXCEPTION_BREAKPOINT"},
        {SIGTRAP, TRAP_TRACE, "EXCEPTION_SINGLE_STEP"},
        {SIGFPE, 999, "Unknown error : 0x8"},
        {SIGUSR1, 0, "Unknown error : 0xa"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FaultName(c.signal, c.code), c.name);
    }
    // The address is printed in hexadecimal after "0x", with no padding.
    EXPECT_EQ(FaultMessage(SIGSEGV, SEGV_MAPERR, 0x401a2b),
              "Win32 error : EXCEPTION_ACCESS_VIOLATION at address 0x401a2b");
    EXPECT_EQ(FaultMessage(SIGFPE, 999, 0x7ffff7a0b00c), "Win32 error : Unknown error : 0x8 at address 0x7ffff7a0b00c");
}

// Runs in a second process started by the test below; skipped otherwise.
TEST(FaultHandlerChild, Faults)
{
    // Both variables are set only by the parent test below; in an ordinary run this test skips.
    const char* fault = std::getenv("TARNWICK_FAULT");
    const char* log = std::getenv("TARNWICK_FAULT_LOG");
    if (!fault || !log)
        GTEST_SKIP() << "runs only as the second process";
    struct rlimit noCore {0, 0}; // the fault is expected: leave no core file behind
    // A core limit of 0 stops the expected fault from leaving a core file.
    setrlimit(RLIMIT_CORE, &noCore);
    // The handler writes to the log path the parent reads afterwards.
    FaultHandlerGuard guard(log);
    if (std::strcmp(fault, "divide") == 0) {
        // The function's address is printed and flushed before the fault, so it reaches the parent
        // even though the process dies.
        std::printf("function at 0x%zx\n", reinterpret_cast<size_t>(&DivideByZero));
        std::fflush(stdout);
        volatile int zero = 0;
        // Printing the quotient keeps the division from being dropped as unused.
        std::printf("%d\n", DivideByZero(&zero));
    } else {
        std::printf("function at 0x%zx\n", reinterpret_cast<size_t>(&WriteThroughNull));
        std::fflush(stdout);
        int* volatile null = nullptr;
        WriteThroughNull(&null);
    }
    // Reached only if the fault did not end the process.
    ADD_FAILURE() << "the fault did not end the process";
}

TEST(FaultHandler, FaultEndsTheProcessWithItsMessageLogged)
{
    struct Case {
        const char* fault;
        const char* name;
    };
    const Case cases[] = {{"divide", "EXCEPTION_INT_DIVIDE_BY_ZERO"}, {"null", "EXCEPTION_ACCESS_VIOLATION"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        TempFolder temp;
        std::string log = temp.File("logs/Debug.txt");
        // The child runs only FaultHandlerChild.Faults, with the fault kind and log path in its
        // environment.
        ChildTestResult child = RunTestInChild("FaultHandlerChild.Faults", {{"TARNWICK_FAULT", c.fault},
                                                                           {"TARNWICK_FAULT_LOG", log}});
        ASSERT_TRUE(child.started);
        EXPECT_TRUE(child.crashed) << child.output;

        std::optional<uintptr_t> function = HexAfter(child.output, "function at 0x");
        ASSERT_TRUE(function) << child.output;
        std::string message = std::string("Win32 error : ") + c.name + " at address 0x";
        std::optional<uintptr_t> address = HexAfter(child.output, message);
        ASSERT_TRUE(address) << child.output;
        // The address is the faulting instruction's, inside the function (not the data address 0).
        EXPECT_GE(*address, *function);
        EXPECT_LT(*address, *function + 256);

        std::string entry = ReadFile(log);
        EXPECT_TRUE(StartsWithStamp(entry)) << entry;
        // The message starts right after the 20-character time stamp.
        EXPECT_EQ(entry.find(message), 20u) << entry;
        EXPECT_TRUE(entry.ends_with("\n\r")) << entry;
        // One '\n' and a "\n\r" ending mean the log holds exactly one entry.
        EXPECT_EQ(std::count(entry.begin(), entry.end(), '\n'), 1) << entry;
    }
}

} // namespace fault_handler_test
