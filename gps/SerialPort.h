// CSerialPort: a COM port with a reader thread and a writer thread that fill
// and drain two locked byte buffers, and the frame search over what arrived.
#pragma once

#include "foundation/ByteStream.h"
#include "foundation/SectionLock.h"
#include "foundation/StringX.h"
#include "platform/EventFd.h"
#include "platform/SerialDevice.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

class CSerialPort {
public:
    // What arrived and was not taken is kept up to this size; older bytes go
    // first, so a flood of garbage neither stalls the frame search nor grows.
    static constexpr int32_t kReceivedLimit = 64 * 1024;
    // Bytes the threads move per read or write.
    static constexpr int32_t kChunkSize = 4096;

    CSerialPort();
    ~CSerialPort();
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
    void Write(const CByteStream& bytes);
    // Takes the first frame that has arrived: everything up to an end byte
    // preceded by an odd run of escape bytes. Waits, serving the UI thread's
    // events, until one is complete; false when the time passed (it bounds the
    // whole call), the port closed or the device went.
    bool ReadFrame(CByteStream& out, char escape, char end, unsigned timeoutMs);
    // Drops every byte received and not yet taken.
    void Purge();
    bool ClearErrors();
    // Stops and joins both threads, drops the queued bytes, closes the port.
    void Close();

    bool IsOpen() const { return m_hPort.IsOpen(); }
    // The device hung up, was unplugged or failed since the port opened.
    bool HasVanished() const { return m_bVanished.load(); }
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
    CriticalSection m_SendLock;
    CByteStream m_ToSend;
    CByteStream m_Received;
    tarnwick::EventFd m_hDataReceived;
    tarnwick::EventFd m_hDataToSend;
    tarnwick::EventFd m_hStopEvent;

private:
    void ReaderLoop();
    void WriterLoop();
    // Writes one chunk within the time-out; false when the thread must end.
    bool WriteChunk(const uint8_t* data, int32_t size);
    void AppendReceived(const uint8_t* data, int32_t size);
    void MarkVanished();
    // Under m_ReceiveLock: moves a complete frame into out.
    bool TakeFrame(CByteStream& out, char escape, char end);

    std::atomic<bool> m_bVanished{false};
    std::string m_LastError;
};

namespace tarnwick {
// Drops the first count bytes of a stream, keeping the rest at its start.
void DropFront(CByteStream& stream, int32_t count);
} // namespace tarnwick
