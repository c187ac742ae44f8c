/*
 * Installs a process-wide handler for five fault signals that names the fault, writes one line to
 * standard error and one time-stamped entry to a log file, and then aborts. Because the handler
 * may only use async-signal-safe calls, the log path and the UTC offset are copied into globals
 * when the guard is built, and all text is put together in fixed Text buffers. FaultName and
 * FaultMessage reuse the same naming outside a fault. The destructor restores the previous actions
 * and stack and clears the path.
 */
#include "platform/FaultHandler.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <iterator>
#include <sys/ucontext.h>
#include <unistd.h>

namespace tarnwick {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP};
// The check ties this list to the five actions that FaultHandlerGuard saves in m_previous, so
// adding a signal means changing kSignalCount too.
static_assert(std::size(kSignals) == 5, "the guard keeps one previous action per signal");

// Everything the handler needs is prepared before a fault: it may only use
// async-signal-safe calls.
char g_logPath[4096];
long g_utcOffset = 0; // seconds east of UTC when the handler was installed
// The handler runs here through SA_ONSTACK, so a fault caused by an exhausted stack can still be
// reported.
alignas(16) char g_alternateStack[64 * 1024];

// nearStack matters only for SIGSEGV and is false when called from FaultName and FaultMessage.
// Returns null for a signal or code without a name; callers then print the signal number instead.
const char* KnownFaultName(int signal, int code, bool nearStack)
{
    switch (signal) {
    case SIGSEGV:
        return nearStack ? "EXCEPTION_STACK_OVERFLOW" : "EXCEPTION_ACCESS_VIOLATION";
    case SIGBUS:
        // A mapped file whose page cannot be read raises a bus error too.
        return code == BUS_ADRALN ? "EXCEPTION_DATATYPE_MISALIGNMENT" : "EXCEPTION_IN_PAGE_ERROR";
    case SIGFPE:
        switch (code) {
        case FPE_INTDIV: return "EXCEPTION_INT_DIVIDE_BY_ZERO";
        case FPE_INTOVF: return "EXCEPTION_INT_OVERFLOW";
        case FPE_FLTDIV: return "EXCEPTION_FLT_DIVIDE_BY_ZERO";
        case FPE_FLTOVF: return "EXCEPTION_FLT_OVERFLOW";
        case FPE_FLTUND: return "EXCEPTION_FLT_UNDERFLOW";
        case FPE_FLTRES: return "EXCEPTION_FLT_INEXACT_RESULT";
        case FPE_FLTINV: return "EXCEPTION_FLT_INVALID_OPERATION";
        case FPE_FLTSUB: return "EXCEPTION_ARRAY_BOUNDS_EXCEEDED";
        default: return nullptr;
        }
    case SIGILL:
        return (code == ILL_PRVOPC || code == ILL_PRVREG) ? "EXCEPTION_PRIV_INSTRUCTION"
                                                          : "EXCEPTION_ILLEGAL_INSTRUCTION";
    case SIGTRAP:
        return code == TRAP_TRACE ? "EXCEPTION_SINGLE_STEP" : "EXCEPTION_BREAKPOINT";
    default:
        return nullptr;
    }
}

// A text built in a fixed buffer without allocating.
struct Text {
    char data[512];
    size_t length = 0;

    void Append(const char* text)
    {
        while (*text && length < sizeof data - 1)
            data[length++] = *text++;
        data[length] = 0;
    }
    // Digits are produced lowest first and copied back in reverse; the do-while makes zero print
    // as "0", and 255 gives "ff".
    void AppendHex(uintptr_t value)
    {
        char digits[2 * sizeof value];
        int count = 0;
        do {
            digits[count++] = "0123456789abcdef"[value & 0xF];
            value >>= 4;
        } while (value != 0);
        while (count > 0 && length < sizeof data - 1)
            data[length++] = digits[--count];
        data[length] = 0;
    }
    // Always two characters: 7 gives "07", and a larger value keeps its last two digits, so 123
    // gives "23".
    void AppendTwoDigits(long value)
    {
        char digits[3] = {static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10), 0};
        Append(digits);
    }
};

void AppendMessage(Text& text, int signal, int code, uintptr_t address, bool nearStack)
{
    text.Append("Win32 error : ");
    if (const char* name = KnownFaultName(signal, code, nearStack)) {
        text.Append(name);
    } else {
        text.Append("Unknown error : 0x");
        text.AppendHex(static_cast<uintptr_t>(signal));
    }
    text.Append(" at address 0x");
    text.AppendHex(address);
}

// The log's time stamp "%d/%m/%y %H:%M:%S   " from the clock alone.
void AppendStamp(Text& text)
{
    // The offset was fixed at install time, because local-time conversion is not
    // async-signal-safe; a later daylight-saving change is not reflected.
    long long seconds = static_cast<long long>(time(nullptr)) + g_utcOffset;
    long long days = seconds / 86400;
    long long timeOfDay = seconds % 86400;
    if (timeOfDay < 0) {
        timeOfDay += 86400;
        --days;
    }
    // Civil date from days since 1970-01-01.
    long long z = days + 719468;
    // Years are counted in 400-year eras that start in March, so leap days fall at year ends. For
    // days 0: z is 719468, era 4, dayOfEra 135080, yearOfEra 369, dayOfYear 306 and mp 10, giving
    // day 1, month 1 and year 1970.
    long long era = (z >= 0 ? z : z - 146096) / 146097;
    long long dayOfEra = z - era * 146097;
    long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    long long mp = (5 * dayOfYear + 2) / 153;
    long long day = dayOfYear - (153 * mp + 2) / 5 + 1;
    long long month = mp < 10 ? mp + 3 : mp - 9;
    long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    text.AppendTwoDigits(static_cast<long>(day));
    text.Append("/");
    text.AppendTwoDigits(static_cast<long>(month));
    text.Append("/");
    text.AppendTwoDigits(static_cast<long>(year % 100));
    text.Append(" ");
    text.AppendTwoDigits(static_cast<long>(timeOfDay / 3600));
    text.Append(":");
    text.AppendTwoDigits(static_cast<long>(timeOfDay / 60 % 60));
    text.Append(":");
    text.AppendTwoDigits(static_cast<long>(timeOfDay % 60));
    text.Append("   ");
}

// Any error other than EINTR, and a zero-byte write, end the loop silently, since a fault handler
// has nowhere to report them.
void WriteAll(int file, const char* data, size_t length)
{
    while (length > 0) {
        ssize_t written = ::write(file, data, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        data += written;
        length -= static_cast<size_t>(written);
    }
}

void OnFault(int signal, siginfo_t* info, void* context)
{
    uintptr_t address = reinterpret_cast<uintptr_t>(info->si_addr);
    uintptr_t stackPointer = 0;
    auto* machine = static_cast<ucontext_t*>(context);
#if defined(__x86_64__)
    // Here the reported address is the faulting instruction's, taken from the saved registers. On
    // other machines it stays the accessed si_addr, and with no stack pointer nearStack is false.
    address = static_cast<uintptr_t>(machine->uc_mcontext.gregs[REG_RIP]);
    stackPointer = static_cast<uintptr_t>(machine->uc_mcontext.gregs[REG_RSP]);
#elif defined(__aarch64__)
    address = static_cast<uintptr_t>(machine->uc_mcontext.pc);
    stackPointer = static_cast<uintptr_t>(machine->uc_mcontext.sp);
#else
    (void)machine;
#endif
    // A bad access just beside the stack pointer is the stack running out.
    uintptr_t target = reinterpret_cast<uintptr_t>(info->si_addr);
    // For example, an access at the stack pointer minus 0x100 counts as the stack running out.
    bool nearStack = signal == SIGSEGV && stackPointer != 0 &&
                     (target > stackPointer ? target - stackPointer : stackPointer - target) < 64 * 1024;

    Text message;
    AppendMessage(message, signal, info->si_code, address, nearStack);

    Text line;
    line.Append(message.data);
    line.Append("\n");
    WriteAll(STDERR_FILENO, line.data, line.length);

    if (g_logPath[0]) {
        Text entry;
        AppendStamp(entry);
        entry.Append(message.data);
        entry.Append("\n\r");
        int file = ::open(g_logPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (file >= 0) {
            WriteAll(file, entry.data, entry.length);
            ::close(file);
        }
    }
    std::abort();
}

} // namespace

std::string FaultName(int signal, int code)
{
    const char* name = KnownFaultName(signal, code, false);
    if (name)
        return name;
    Text text;
    text.Append("Unknown error : 0x");
    text.AppendHex(static_cast<uintptr_t>(signal));
    return text.data;
}

std::string FaultMessage(int signal, int code, uintptr_t address)
{
    Text text;
    AppendMessage(text, signal, code, address, false);
    return text.data;
}

FaultHandlerGuard::FaultHandlerGuard(const std::string& logPath)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(logPath).parent_path(), error);
    // A path that does not fit together with its terminator leaves g_logPath empty, and faults
    // then go only to standard error.
    if (logPath.size() < sizeof g_logPath)
        std::memcpy(g_logPath, logPath.c_str(), logPath.size() + 1);
    else
        g_logPath[0] = 0;
    time_t now = time(nullptr);
    struct tm local {};
    if (localtime_r(&now, &local))
        g_utcOffset = local.tm_gmtoff;

    stack_t stack {};
    stack.ss_sp = g_alternateStack;
    stack.ss_size = sizeof g_alternateStack;
    // sigaltstack affects only the calling thread; the destructor restores the saved stack only if
    // this call succeeded.
    m_stackInstalled = sigaltstack(&stack, &m_previousStack) == 0;

    struct sigaction action {};
    action.sa_sigaction = OnFault;
    // SA_RESETHAND restores the default action on entry, so a second fault inside the handler ends
    // the process instead of recursing.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kSignalCount; ++i)
        sigaction(kSignals[i], &action, &m_previous[i]);
}

FaultHandlerGuard::~FaultHandlerGuard()
{
    for (int i = 0; i < kSignalCount; ++i)
        sigaction(kSignals[i], &m_previous[i], nullptr);
    if (m_stackInstalled)
        sigaltstack(&m_previousStack, nullptr);
    g_logPath[0] = 0;
}

} // namespace tarnwick
