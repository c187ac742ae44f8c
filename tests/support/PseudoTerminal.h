// A pseudo-terminal pair standing in for a serial cable: the program opens the
// slave device by its path as it opens a COM port; the test reads and writes
// the master side. Raw from the start, and the slave is kept open here too, so
// that the program may close and reopen its side without a hang-up.
#pragma once

#include <chrono>
#include <string>

class PseudoTerminal {
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool IsOpen() const { return m_master >= 0; }
    // "/dev/pts/N".
    const std::string& SlavePath() const { return m_slavePath; }
    int MasterHandle() const { return m_master; }

    // Writes every byte to the program's side (false when the master is closed).
    bool Send(const std::string& bytes);
    // Reads what the program wrote, waiting up to the time for the first byte
    // and taking what follows at once.
    std::string Receive(std::chrono::milliseconds wait);
    // Reads until the text holds at least count bytes or the time passes.
    std::string ReceiveAtLeast(size_t count, std::chrono::milliseconds wait);
    // Closes both sides: the program's side sees a hang-up.
    void Hangup();

private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_slavePath;
};
