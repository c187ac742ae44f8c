/*
 * Drives a Garmin unit's USB transport from two sides. Open starts a reader thread that loops on
 * interrupt reads, queues each non-empty chunk under two locks and sets m_hDataReceived. Write and
 * ReadBulk run bulk transfers on the caller's side through Transfer, and ReadInterrupt takes
 * queued chunks, waiting on the data event and the stop handle. Close sets the stop flag and event
 * and joins the reader before it closes the device. A unit found gone, by a transfer or after
 * repeated failed reads, is logged once and wakes any interrupt wait.
 */
#include "gps/usb/GarminUSBComm.h"

#include "foundation/DebugLog.h"
#include "platform/ServedWait.h"

#include <algorithm>

using tarnwick::UsbPipe;
using tarnwick::UsbTransferResult;
using tarnwick::UsbTransferStatus;

namespace {

// An interrupt read that fails this many times running, the unit still
// there, counts as the unit gone: reading on would only spin.
constexpr int kMostFailedReads = 3;

// A wait without a time limit, renewed: the loop wakes on descriptors only.
constexpr int kLongWaitMs = 3600 * 1000;

} // namespace

CGarminUSBComm::CGarminUSBComm() = default;

CGarminUSBComm::~CGarminUSBComm()
{
    Close();
}

bool CGarminUSBComm::Open()
{
    if (m_bOpen)
        return true;
    m_LastError.clear();
    std::shared_ptr<tarnwick::UsbTransport> device = tarnwick::NewGarminUsbTransport();
    if (!device->Open()) {
        m_LastError = device->LastError();
        DebugLog("Could not open the Garmin USB unit: " + m_LastError);
        return false;
    }
    m_DevicePath = device->DeviceName();
    m_PacketSize = device->PacketSize();
    m_hDevice = std::move(device);
    m_bStop = false;
    m_bVanished = false;
    // The stop event is cleared and the queue emptied before the reader starts, so a stop or
    // chunks left from an earlier session neither end nor feed this one.
    m_hStopEvent.Reset();
    Purge();
    m_pReader = std::thread([this] { ReaderLoop(); });
    m_bOpen = true;
    return true;
}

void CGarminUSBComm::Close()
{
    if (!m_bOpen)
        return;
    m_bOpen = false;
    // Flag and event are set before the join: the reader's pending interrupt transfer waits on
    // StopHandle, so the join does not wait for data to arrive.
    m_bStop = true;
    m_hStopEvent.Set();
    if (m_pReader.joinable())
        m_pReader.join();
    // Whatever still waits on the bulk pipes finds its transfer cancelled.
    m_hDevice->Close();
    Purge();
}

void CGarminUSBComm::MarkVanished()
{
    // exchange lets only the first report, from whichever thread makes it, write the log line.
    if (!m_bVanished.exchange(true))
        DebugLog("The Garmin USB unit (" + m_DevicePath + ") has gone");
    // Wakes a wait for an interrupt chunk so that it ends at once.
    m_hDataReceived.Set();
}

void CGarminUSBComm::QueueChunk(std::vector<uint8_t> chunk)
{
    {
        // Both locks are taken outer then inner, the same order as ReadInterrupt and Purge use.
        CSectionLock outer(m_QueueLock);
        CSectionLock inner(m_ChunksLock);
        m_QueuedBytes += chunk.size();
        m_Chunks.push_back(std::move(chunk));
        // Drops the oldest chunks until the total is within kQueueLimit, but never the last one.
        // E.g. 65536 bytes queued plus a new 64-byte chunk is 65600; one 64-byte front chunk goes
        // and the total is 65536 again.
        while (m_QueuedBytes > kQueueLimit && m_Chunks.size() > 1) {
            m_QueuedBytes -= m_Chunks.front().size();
            m_Chunks.pop_front();
        }
    }
    // Set after the locks are released; ReadInterrupt resets the event only while it holds them
    // and sees the queue empty, so this Set is never lost.
    m_hDataReceived.Set();
}

void CGarminUSBComm::ReaderLoop()
{
    // The local copy keeps this transport alive for the whole loop, whatever later happens to
    // m_hDevice.
    const std::shared_ptr<tarnwick::UsbTransport> device = m_hDevice;
    int failures = 0;
    while (!m_bStop) {
        std::vector<uint8_t> chunk;
        const UsbTransferResult result = tarnwick::RunUsbTransfer(*device, UsbPipe::InterruptIn, nullptr,
                                                                  kInterruptReadSize, &chunk, StopHandle(), false);
        // A stop during the transfer ends the loop whatever the transfer's result.
        if (m_bStop)
            break;
        if (result.status == UsbTransferStatus::Completed) {
            failures = 0;
            // An empty completed read still resets the failure count but queues nothing.
            if (!chunk.empty())
                QueueChunk(std::move(chunk));
            continue;
        }
        // One Vanished result, or three other failures in a row, ends the loop, and ReadInterrupt
        // stops waiting.
        if (result.status == UsbTransferStatus::Vanished || ++failures >= kMostFailedReads) {
            MarkVanished();
            break;
        }
    }
}

bool CGarminUSBComm::Transfer(UsbPipe pipe, const uint8_t* data, size_t size, std::vector<uint8_t>* in,
                              size_t& moved)
{
    moved = 0;
    if (!m_bOpen || m_bStop || m_bVanished)
        return false;
    // Any pipe other than BulkOut uses the bulk-in flag.
    bool& busy = pipe == UsbPipe::BulkOut ? m_bBulkOutBusy : m_bBulkInBusy;
    if (busy)
        return false;
    // The flag stays set across RunUsbTransfer, which serves events; a nested call on the same
    // pipe from one of them returns false instead of starting a second transfer.
    busy = true;
    const std::shared_ptr<tarnwick::UsbTransport> device = m_hDevice;
    const UsbTransferResult result = tarnwick::RunUsbTransfer(*device, pipe, data, size, in, StopHandle(), true);
    busy = false;
    if (result.status == UsbTransferStatus::Vanished)
        MarkVanished();
    // A stop while waiting makes even a completed transfer fail, with moved left at 0.
    if (result.status != UsbTransferStatus::Completed || m_bStop)
        return false;
    moved = result.length;
    return true;
}

bool CGarminUSBComm::Write(const CByteStream& bytes)
{
    const uint8_t* data = bytes.GetData();
    const size_t size = static_cast<size_t>(bytes.GetSize());
    size_t done = 0;
    size_t last = 0;
    while (done < size) {
        // E.g. 10000 bytes with 4096-byte packets go as 4096, 4096 and 1808; last ends at 1808, so
        // no empty packet follows.
        const size_t piece = std::min<size_t>(m_PacketSize, size - done);
        size_t moved = 0;
        if (!Transfer(UsbPipe::BulkOut, data + done, piece, nullptr, moved) || moved == 0)
            return false;
        // moved is capped at the piece, so done never passes size.
        done += std::min(moved, piece);
        last = moved;
    }
    // A transfer whose last packet is full does not end for the unit without one more, empty packet.
    if (last == m_PacketSize) {
        size_t moved = 0;
        if (!Transfer(UsbPipe::BulkOut, nullptr, 0, nullptr, moved))
            return false;
    }
    return true;
}

bool CGarminUSBComm::ReadBulk(CByteStream& into)
{
    for (;;) {
        std::vector<uint8_t> bytes;
        size_t moved = 0;
        if (!Transfer(UsbPipe::BulkIn, nullptr, kBulkReadSize, &bytes, moved))
            return false;
        // Empty reads before into holds any byte are read again. The first empty read after data
        // ends the call, and bytes already in into count as data here.
        if (!bytes.empty()) {
            into.SetPosition(into.GetSize());
            into.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
        } else if (into.GetSize() > 0) {
            return true;
        }
    }
}

bool CGarminUSBComm::ReadInterrupt(CByteStream& into)
{
    for (;;) {
        {
            CSectionLock outer(m_QueueLock);
            CSectionLock inner(m_ChunksLock);
            if (!m_Chunks.empty()) {
                const std::vector<uint8_t> chunk = std::move(m_Chunks.front());
                m_Chunks.pop_front();
                m_QueuedBytes -= chunk.size();
                into.SetPosition(into.GetSize());
                into.Write(chunk.data(), static_cast<int32_t>(chunk.size()));
                // One chunk per call: the event is reset only when this took the last chunk, and
                // stays set while more remain.
                if (m_Chunks.empty())
                    m_hDataReceived.Reset();
                return true;
            }
            // Reset while the queue is seen empty: a chunk queued after this sets it again.
            m_hDataReceived.Reset();
        }
        // Checked after the reset, so a vanish whose Set came while the queue was empty ends the
        // call here rather than in a long wait.
        if (!m_bOpen || m_bStop || m_bVanished)
            return false;
        // The wait's result is not looked at: data, stop or the time running out each lead back to
        // the queue and the flags.
        tarnwick::WaitServingEvents({m_hDataReceived.Handle(), StopHandle()}, kLongWaitMs);
    }
}

void CGarminUSBComm::Purge()
{
    CSectionLock outer(m_QueueLock);
    CSectionLock inner(m_ChunksLock);
    m_Chunks.clear();
    m_QueuedBytes = 0;
    m_hDataReceived.Reset();
}

size_t CGarminUSBComm::QueuedBytes()
{
    // Only the inner lock is taken, and every writer of m_QueuedBytes also holds it.
    CSectionLock lock(m_ChunksLock);
    return m_QueuedBytes;
}
