// The fatal handler of hardware faults (bad memory access, bus errors,
// arithmetic faults, illegal instructions, traps). Such a fault cannot be
// turned into an exception safely here, so the handler writes
// "Win32 error : NAME at address 0x..." to standard error and to the
// diagnostic log, then aborts.
#pragma once

#include <cstdint>
#include <signal.h>
#include <string>

namespace tarnwick {

// The fault's name ("EXCEPTION_ACCESS_VIOLATION", "EXCEPTION_INT_DIVIDE_BY_ZERO", ...)
// for a signal and its code; "Unknown error : 0x" and the signal number in
// lowercase hexadecimal for a fault without one.
std::string FaultName(int signal, int code);
// "Win32 error : " + name + " at address 0x" + the address in lowercase hexadecimal.
std::string FaultMessage(int signal, int code, uintptr_t address);

// Installs the handler for the whole process while it lives, with an
// alternate stack for the installing thread so that a stack overflow there is
// reported too; puts the previous handlers back when destroyed.
class FaultHandlerGuard {
public:
    // Entries go to the diagnostic log file at logPath (its folder is created now).
    explicit FaultHandlerGuard(const std::string& logPath);
    ~FaultHandlerGuard();
    FaultHandlerGuard(const FaultHandlerGuard&) = delete;
    FaultHandlerGuard& operator=(const FaultHandlerGuard&) = delete;

private:
    static constexpr int kSignalCount = 5;
    struct sigaction m_previous[kSignalCount];
    stack_t m_previousStack {};
    bool m_stackInstalled = false;
};

} // namespace tarnwick
