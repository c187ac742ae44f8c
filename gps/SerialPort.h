// CSerialPort: a COM port with a reader thread and a writer thread that fill
// and drain two locked byte buffers, and the frame search over what arrived.
#pragma once

#include "foundation/ByteStream.h"
#include "foundation/SectionLock.h"
#include "foundation/StringX.h"
#include "gps/SerialLine.h"
#include "platform/EventFd.h"
#include "platform/SerialDevice.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <thread>

class CSerialPort : public tarnwick::SerialLine {
public:
    // What arrived and was not taken is kept up to this size; older bytes go
    // first, so a flood of garbage neither stalls the frame search nor grows.
    static constexpr int32_t kReceivedLimit = 64 * 1024;
    // Bytes the threads move per read or write.
    static constexpr int32_t kChunkSize = 4096;

    CSerialPort();
    ~CSerialPort() override;
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // Opens COM port m_nPort for exclusive use, configures it and starts both
    // threads. A failure is written to the diagnostic log with the device's
    // path and the reason.
    bool Open();
    // Raw, m_BaudRate with m_ByteSize, m_Parity and m_StopBits, no flow
    // control; any failure closes the port.
    bool Configure();
    // Takes the baud rate from the first comma-separated field; nothing else.
    void SetSettings(const char* text);
    // Queues the bytes for the writer thread (nothing while closed).
    void Write(const CByteStream& bytes) override;
    // The count of bytes queued since the port opened.
    int64_t QueuedCount() const override;
    // Takes the first frame that has arrived: everything up to an end byte
    // preceded by an odd run of escape bytes. Waits, serving the UI thread's
    // events, until one is complete; false when the time passed (it bounds the
    // whole call), the port closed or the device went.
    bool ReadFrame(CByteStream& out, char escape, char end, unsigned timeoutMs) override;
    // Where the frame ReadFrame took last began: the count of bytes received
    // before its first byte since the port opened.
    int64_t LastFrameStart() const { return m_LastFrameStart; }
    // When that first byte was read from the device.
    Clock::time_point LastFrameStartTime() const override { return m_LastFrameStartTime; }
    // Waits, serving the UI thread's events, until bytes that no frame has
    // taken have arrived: true at once when some are there; false when the
    // time passed, the port closed or the device went.
    bool WaitForBytes(unsigned timeoutMs) override;
    // Whether the first byte of the frame ReadFrame took last had arrived
    // (read, or waiting in the device) when the queued bytes up to that count
    // were handed to the device: true while they have not been; false when
    // it can no longer be told (that hand-over is older than the last few).
    bool LastFrameArrivedBefore(int64_t queued) const override;
    Clock::time_point Now() const override { return Clock::now(); }
    // Serves the UI thread's events for the time, or until the port closes.
    void Pause(unsigned timeoutMs) override;
    // Drops every byte received and not yet taken.
    void Purge() override;
    bool ClearErrors() override;
    // Stops and joins both threads, drops the queued bytes, closes the port.
    void Close();

    bool IsOpen() const { return m_hPort.IsOpen(); }
    // The device hung up, was unplugged or failed since the port opened.
    bool HasVanished() const override { return m_bVanished.load(); }
    // Readable once the port has been closed (or is closing): waits end on it.
    int StopHandle() const { return m_hStopEvent.Handle(); }
    // The device path the last Open used, and why it failed.
    const std::string& GetDevicePath() const { return m_hPort.Path(); }
    const std::string& GetLastError() const { return m_LastError; }
    // Milliseconds the writer may spend on one byte: 27000 / baud, at least 1.
    unsigned WriteMultiplier() const;

    tarnwick::SerialDevice m_hPort;
    int m_nPort = 1;
    CStringX m_Settings;
    uint32_t m_BaudRate = 9600;
    uint8_t m_ByteSize = 8;
    uint8_t m_Parity = 0;
    uint8_t m_StopBits = 0;
    std::atomic<bool> m_bStop{false};
    std::thread m_pReader;
    std::thread m_pWriter;
    CriticalSection m_ReceiveLock;
    mutable CriticalSection m_SendLock;
    CByteStream m_ToSend;
    CByteStream m_Received;
    tarnwick::EventFd m_hDataReceived;
    tarnwick::EventFd m_hDataToSend;
    tarnwick::EventFd m_hStopEvent;

private:
    // A hand-over of queued bytes to the device, noted just before it: the
    // counts of bytes queued it reaches from and to, and of bytes received by
    // then. The last few are kept: the one of the ACK of the unit's last
    // packet is among them while the unit's packets come.
    static constexpr size_t kHandOversKept = 8;
    struct HandOver {
        int64_t from = 0;
        int64_t to = 0;
        int64_t received = 0;
    };
    // A read of the reader thread: the count of bytes received once it was
    // kept, and when. The last several are kept: the one that brought the
    // first byte of a frame being taken is among them.
    static constexpr size_t kArrivalsKept = 64;
    struct Arrival {
        int64_t received = 0;
        std::chrono::steady_clock::time_point at;
    };

    void ReaderLoop();
    void WriterLoop();
    // Writes one chunk, the queued bytes from that count on, within the
    // time-out; false when the thread must end.
    bool WriteChunk(const uint8_t* data, int32_t size, int64_t queuedFrom);
    void NoteHandOver(int64_t from, int64_t to);
    // Reads what has arrived into m_Received: the count, or -1 when the device has gone.
    ssize_t ReadReceived(uint8_t* buffer, int32_t size);
    void MarkVanished();
    // Under m_ReceiveLock: moves a complete frame into out.
    bool TakeFrame(CByteStream& out, char escape, char end);
    // Waits, serving events, until found (called under m_ReceiveLock) holds;
    // false when the time passed, the port closed or the device went.
    bool WaitForReceived(unsigned timeoutMs, const std::function<bool()>& found);

    std::atomic<bool> m_bVanished{false};
    std::string m_LastError;
    // Counts since the port opened: bytes received (kept, dropped or purged)
    // under m_ReceiveLock, and bytes queued under m_SendLock.
    int64_t m_ReceivedCount = 0;
    int64_t m_QueuedCount = 0;
    std::deque<HandOver> m_HandOvers; // under m_SendLock, the newest last
    std::deque<Arrival> m_Arrivals;   // under m_ReceiveLock, the newest last
    int64_t m_LastFrameStart = 0;
    std::chrono::steady_clock::time_point m_LastFrameStartTime;
};

namespace tarnwick {
// Drops the first count bytes of a stream, keeping the rest at its start.
void DropFront(CByteStream& stream, int32_t count);
} // namespace tarnwick
