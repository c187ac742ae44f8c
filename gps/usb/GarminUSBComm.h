// CGarminUSBComm: a Garmin unit on USB: the bulk pipe out and in, run from
// the UI thread, which serves its events while a transfer is under way, and
// a reader thread that keeps the interrupt pipe drained into a locked queue
// of chunks. Reads have no time limit: they end with data, with Close (the
// user's Cancel, the probe's time-out), or when the unit goes.
#pragma once

#include "foundation/ByteStream.h"
#include "foundation/SectionLock.h"
#include "foundation/StringX.h"
#include "platform/EventFd.h"
#include "platform/devices/UsbTransport.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class CGarminUSBComm {
public:
    // Bytes of one interrupt read, and of one bulk read.
    static constexpr size_t kInterruptReadSize = 64;
    static constexpr size_t kBulkReadSize = 4096;
    // Interrupt chunks are kept up to this many bytes; older ones go first,
    // so that a unit talking to nobody does not fill the memory.
    static constexpr size_t kQueueLimit = 64 * 1024;

    CGarminUSBComm();
    ~CGarminUSBComm();
    CGarminUSBComm(const CGarminUSBComm&) = delete;
    CGarminUSBComm& operator=(const CGarminUSBComm&) = delete;

    // Opens the first Garmin unit and starts the reader; true when open
    // already. A failure is written to the diagnostic log with its reason.
    bool Open();
    // Stops the reader, ends every transfer under way and lets the unit go.
    void Close();
    bool IsOpen() const { return m_bOpen; }

    // Sends the bytes in pieces of at most the packet size; a last piece of
    // exactly that size is followed by a zero-length packet, which ends the
    // transfer for the unit.
    bool Write(const CByteStream& bytes);
    // Appends what the unit sends on the bulk pipe up to its zero-length
    // packet (reads that bring nothing before any byte are waited past).
    bool ReadBulk(CByteStream& into);
    // Appends the next interrupt chunk, waiting for one.
    bool ReadInterrupt(CByteStream& into);
    // Drops the interrupt chunks received and not yet taken.
    void Purge();
    // The bytes of the interrupt chunks received and not yet taken.
    size_t QueuedBytes();

    // The unit has gone (unplugged, reset) since it was opened.
    bool HasVanished() const { return m_bVanished.load(); }
    // Readable once the device is closed or closing: waits end on it.
    int StopHandle() const { return m_hStopEvent.Handle(); }
    uint32_t GetPacketSize() const { return m_PacketSize; }
    const std::string& GetLastError() const { return m_LastError; }

    CStringX m_DevicePath;

private:
    void ReaderLoop();
    void QueueChunk(std::vector<uint8_t> chunk);
    void MarkVanished();
    // Runs one transfer on the UI side; false, the unit marked gone when it
    // went, unless it completed.
    bool Transfer(tarnwick::UsbPipe pipe, const uint8_t* data, size_t size, std::vector<uint8_t>* in,
                  size_t& moved);

    bool m_bOpen = false;
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bVanished{false};
    // Shared with frames still waiting on it when a nested Close ends the link.
    std::shared_ptr<tarnwick::UsbTransport> m_hDevice;
    // The received interrupt chunks, under their own lock.
    std::deque<std::vector<uint8_t>> m_Chunks;
    size_t m_QueuedBytes = 0;
    CriticalSection m_ChunksLock;
    std::thread m_pReader;
    // Taken around adding and taking chunks, outside the queue's own lock.
    CriticalSection m_QueueLock;
    tarnwick::EventFd m_hDataReceived;
    tarnwick::EventFd m_hStopEvent;
    uint32_t m_PacketSize = 4096;
    // A pipe's transfer under way on the UI side: a nested wait (an event
    // served meanwhile) may not start another on it.
    bool m_bBulkOutBusy = false;
    bool m_bBulkInBusy = false;
    std::string m_LastError;
};
