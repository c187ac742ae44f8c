// A serial device (a COM port of the program: /dev/ttyS0, /dev/ttyUSB0, a
// pseudo-terminal in tests) opened for exclusive use, raw, without flow
// control, non-blocking; and where COM port n is found on this computer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

namespace tarnwick {

// The values of a port's line: data bits 5..8, parity 0 none / 1 odd /
// 2 even, stop bits 0 one / 2 two.
struct SerialSettings {
    uint32_t baudRate = 9600;
    int byteSize = 8;
    int parity = 0;
    int stopBits = 0;
};

class SerialDevice {
public:
    enum class Wait { Ready, Stopped, TimedOut, Vanished };

    SerialDevice() = default;
    ~SerialDevice();
    SerialDevice(const SerialDevice&) = delete;
    SerialDevice& operator=(const SerialDevice&) = delete;

    // Opens an existing terminal device for reading and writing and claims
    // it (no other program may open it while it is held); false with
    // LastError() set when that fails.
    bool Open(const std::string& path);
    // Raw mode with the line's values; no hardware or software flow control,
    // reads never block. A baud rate the system does not offer fails.
    bool Configure(const SerialSettings& settings);
    // Releases the claim and closes the device.
    void Close();

    bool IsOpen() const { return m_fd >= 0; }
    int Handle() const { return m_fd; }
    const std::string& Path() const { return m_path; }
    // What the last failed call of Open or Configure ran into.
    const std::string& LastError() const { return m_lastError; }

    // Takes at most size bytes that have arrived: the count (0 when nothing
    // is waiting), or -1 when the device has gone (hung up, unplugged) or
    // failed; a hung-up device never reads as merely empty.
    ssize_t Read(void* buffer, size_t size);
    // Writes as many bytes as fit now: the count (0 when none fit), or -1
    // when the device has gone or failed.
    ssize_t Write(const void* data, size_t size);
    // Waits until bytes can be read (or written), the stop descriptor becomes
    // readable, the time passes, or the device goes.
    Wait WaitReadable(int stopDescriptor, int timeoutMs) const;
    Wait WaitWritable(int stopDescriptor, int timeoutMs) const;

    // The count of bytes received and not yet read (0 when it cannot be told).
    int BytesWaiting() const;
    // Drops the bytes received and not yet read, or queued and not yet sent.
    void DiscardInput();
    void DiscardOutput();
    // A terminal has no error state to clear here; true while the device is
    // open and still there.
    bool ClearErrors();

private:
    Wait WaitFor(short events, int stopDescriptor, int timeoutMs) const;

    int m_fd = -1;
    std::string m_path;
    std::string m_lastError;
};

// True when the system can set the rate on a terminal.
bool IsSupportedBaudRate(uint32_t baudRate);

// The order ports are numbered in: USB and ACM adapters first, then by the
// name's text before its trailing number, then by that number ("ttyUSB2"
// before "ttyUSB10").
bool SerialPortNameLess(const std::string& a, const std::string& b);

// The device of COM port n (from 1): the per-machine settings value
// "Machine/COM<n>" when it is set, otherwise the n-th serial port of the
// system with USB and ACM adapters first; empty when there is none.
std::string SerialPortDevicePath(int port);

} // namespace tarnwick
