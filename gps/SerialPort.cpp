/*
 * Runs a serial port with two threads. The reader waits on the device, appends what arrives to
 * m_Received and notes the running count and time of each read. The writer waits for queued bytes,
 * moves them out of m_ToSend in chunks and writes each within a time-out. Callers queue bytes with
 * Write and take frames with ReadFrame, which waits on the data-received event while serving
 * events. Each hand-over to the device records how many bytes had arrived by then, so
 * LastFrameArrivedBefore can tell whether a frame began before certain queued bytes went out. Open
 * must come first; Close stops and joins both threads before the device closes.
 */
#include "gps/SerialPort.h"

#include "foundation/DebugLog.h"
#include "foundation/StringXVector.h"
#include "platform/ServedWait.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace tarnwick {

// A count at or past the size empties the stream, and zero or less leaves it alone. With size 10
// and count 4, bytes 4 to 9 move to the start and the size becomes 6. The position goes to the
// end, so the next Write appends.
void DropFront(CByteStream& stream, int32_t count)
{
    const int32_t size = stream.GetSize();
    if (count >= size) {
        stream.Clear();
        return;
    }
    if (count <= 0)
        return;
    std::memmove(stream.GetData(), stream.GetData() + count, static_cast<size_t>(size - count));
    stream.SetSize(size - count);
    stream.SetPosition(stream.GetSize());
}

} // namespace tarnwick

namespace {

using Clock = std::chrono::steady_clock;

int MillisecondsLeft(Clock::time_point deadline)
{
    // Rounds up, so a deadline 0.3 ms away still gives 1 ms rather than a zero that would end the
    // wait early. A passed deadline gives 0, and the result is capped at 2^30 to fit an int.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(std::min<long long>(left, 1 << 30)) : 0;
}

} // namespace

CSerialPort::CSerialPort() = default;

CSerialPort::~CSerialPort()
{
    Close();
}

unsigned CSerialPort::WriteMultiplier() const
{
    // At 9600 baud this gives 27000 / 9600 = 2 ms per byte. At 57600 it gives 0, which is raised
    // to 1. A baud rate of 0 gives 1 instead of dividing by zero.
    return std::max(1u, m_BaudRate == 0 ? 1u : 27000u / m_BaudRate);
}

void CSerialPort::SetSettings(const char* text)
{
    // Null is taken as empty. The byte size, parity and stop bits keep their values.
    m_Settings = text != nullptr ? text : "";
    CStringXVector fields;
    fields.SplitCsv(m_Settings);
    if (!fields.empty())
        m_BaudRate = fields[0].ToUInt();
}

bool CSerialPort::Open()
{
    // Closing first means a second Open joins the old threads before it starts new ones.
    Close();
    m_LastError.clear();
    const std::string path = tarnwick::SerialPortDevicePath(m_nPort);
    if (!m_hPort.Open(path)) {
        m_LastError = m_hPort.LastError();
        DebugLog("Could not open COM" + std::to_string(m_nPort) + " (" + (path.empty() ? "no device" : path) +
                 "): " + m_LastError);
        return false;
    }
    if (!Configure())
        return false;
    // The flags, events, counts, arrivals and hand-overs are reset before the threads start.
    // Otherwise the new threads could see the last session's stop, and the new counts would not
    // line up with the new device.
    m_bStop = false;
    m_bVanished = false;
    m_hStopEvent.Reset();
    m_hDataReceived.Reset();
    m_hDataToSend.Reset();
    {
        CSectionLock lock(m_ReceiveLock);
        m_Received.Clear();
        m_ReceivedCount = 0;
        m_Arrivals.clear();
    }
    {
        CSectionLock lock(m_SendLock);
        m_QueuedCount = 0;
        m_HandOvers.clear();
    }
    m_LastFrameStart = 0;
    // Both threads capture this, so Close, which the destructor also runs, must join them before
    // the members go.
    m_pWriter = std::thread([this] { WriterLoop(); });
    m_pReader = std::thread([this] { ReaderLoop(); });
    return true;
}

bool CSerialPort::Configure()
{
    if (!m_hPort.IsOpen())
        return false;
    tarnwick::SerialSettings settings;
    settings.baudRate = m_BaudRate;
    settings.byteSize = m_ByteSize;
    settings.parity = m_Parity;
    settings.stopBits = m_StopBits;
    if (m_hPort.Configure(settings))
        return true;
    m_LastError = m_hPort.LastError();
    DebugLog("Could not configure COM" + std::to_string(m_nPort) + " (" + m_hPort.Path() + "): " + m_LastError);
    m_hPort.Close();
    return false;
}

void CSerialPort::Write(const CByteStream& bytes)
{
    if (!m_hPort.IsOpen() || bytes.GetSize() == 0)
        return;
    {
        CSectionLock lock(m_SendLock);
        // Writes at the end, so bytes still queued are never overwritten.
        m_ToSend.SetPosition(m_ToSend.GetSize());
        m_ToSend.Write(bytes.GetData(), bytes.GetSize());
        // The count grows under the same lock as the buffer. This keeps the writer's m_QueuedCount
        // minus what is left equal to the count of the first unsent byte.
        m_QueuedCount += bytes.GetSize();
    }
    m_hDataToSend.Set();
}

int64_t CSerialPort::QueuedCount() const
{
    CSectionLock lock(m_SendLock);
    return m_QueuedCount;
}

bool CSerialPort::LastFrameArrivedBefore(int64_t queued) const
{
    CSectionLock lock(m_SendLock);
    // Bytes past the newest hand-over's end have not reached the device yet, so the frame came
    // first. Example: a hand-over from 100 to 120 with 500 received gives true for queued 110 when
    // the frame starts at 480, and false when it starts at 500.
    if (m_HandOvers.empty() || queued > m_HandOvers.back().to)
        return true;
    // The newest hand-over reaching that byte: an earlier one may have
    // written only part of its bytes.
    for (auto it = m_HandOvers.rbegin(); it != m_HandOvers.rend(); ++it) {
        if (queued > it->from && queued <= it->to)
            return m_LastFrameStart < it->received;
    }
    // No kept hand-over reaches that count, so it is too old to tell.
    return false;
}

bool CSerialPort::TakeFrame(CByteStream& out, char escape, char end)
{
    const uint8_t* data = m_Received.GetData();
    const int32_t size = m_Received.GetSize();
    bool escaped = false;
    // The scan starts at index 1, so the first byte, which opens the frame, is never taken as its
    // end. The flag flips on each escape byte and clears on any other byte. With escape E and end
    // X, "E X" ends the frame, but "E E X" does not.
    for (int32_t i = 1; i < size; ++i) {
        const char byte = static_cast<char>(data[i]);
        if (byte == escape) {
            escaped = !escaped;
        } else if (byte == end && escaped) {
            // m_ReceivedCount counts every byte ever received, and m_Received holds the last size
            // of them. With 1000 received and 30 kept, the frame starts at 970.
            m_LastFrameStart = m_ReceivedCount - size;
            // The read that brought its first byte: the first whose count passed it.
            const auto arrival = std::find_if(m_Arrivals.begin(), m_Arrivals.end(),
                                              [&](const Arrival& a) { return a.received > m_LastFrameStart; });
            // When the arrival that brought the first byte has already been dropped from the kept
            // list, the current time is used.
            m_LastFrameStartTime = arrival != m_Arrivals.end() ? arrival->at : Clock::now();
            out.Clear();
            out.Write(data, i + 1);
            // Position 0 lets the caller read the frame from its start.
            out.SetPosition(0);
            tarnwick::DropFront(m_Received, i + 1);
            return true;
        } else {
            escaped = false;
        }
    }
    return false;
}

bool CSerialPort::WaitForReceived(unsigned timeoutMs, const std::function<bool()>& found)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Reset before the scan: bytes appended after it set the event again.
        m_hDataReceived.Reset();
        {
            CSectionLock lock(m_ReceiveLock);
            if (found())
                return true;
        }
        // Checked after the scan, so a frame already received is still returned after the device
        // went or the port closed.
        if (m_bStop || m_bVanished || !m_hPort.IsOpen())
            return false;
        const int left = MillisecondsLeft(deadline);
        if (left <= 0)
            return false;
        // Wakes on new data or on close. Any return just loops, scans again and recomputes the
        // time left.
        tarnwick::WaitServingEvents({m_hDataReceived.Handle(), m_hStopEvent.Handle()}, left);
    }
}

bool CSerialPort::ReadFrame(CByteStream& out, char escape, char end, unsigned timeoutMs)
{
    return WaitForReceived(timeoutMs, [&] { return TakeFrame(out, escape, end); });
}

bool CSerialPort::WaitForBytes(unsigned timeoutMs)
{
    if (WaitForReceived(timeoutMs, [this] { return m_Received.GetSize() > 0; }))
        return true;
    // Bytes that the reader thread, kept off the processor on a busy
    // machine, has not taken from the device yet arrived too: the line was
    // not quiet.
    return m_hPort.BytesWaiting() > 0;
}

void CSerialPort::Pause(unsigned timeoutMs)
{
    tarnwick::ServeEventsFor(static_cast<int>(timeoutMs), StopHandle());
}

void CSerialPort::Purge()
{
    CSectionLock lock(m_ReceiveLock);
    // Dropped bytes are counted too, as a hand-over noted before counted them.
    m_ReceivedCount += m_hPort.BytesWaiting();
    // The device is drained under m_ReceiveLock, so the reader cannot slip a byte in between the
    // count and the discard.
    m_hPort.DiscardInput();
    m_Received.Clear();
    m_hPort.ClearErrors();
}

bool CSerialPort::ClearErrors()
{
    return m_hPort.ClearErrors();
}

void CSerialPort::Close()
{
    if (!m_hPort.IsOpen())
        return;
    // The stop flag and event come before the joins. The reader's wait, the writer's wait and
    // WriteChunk all watch the stop handle.
    m_bStop = true;
    {
        CSectionLock lock(m_SendLock);
        // Emptied first, so the writer takes no further chunk once its current one ends.
        m_ToSend.Clear();
    }
    m_hStopEvent.Set();
    m_hPort.DiscardInput();
    m_hPort.DiscardOutput();
    if (m_pReader.joinable())
        m_pReader.join();
    if (m_pWriter.joinable())
        m_pWriter.join();
    // The device is closed only once neither thread can still use it.
    m_hPort.Close();
    CSectionLock lock(m_ReceiveLock);
    m_Received.Clear();
}

void CSerialPort::MarkVanished()
{
    // The exchange logs the loss once, though both threads may report it.
    if (!m_bVanished.exchange(true))
        DebugLog("COM" + std::to_string(m_nPort) + " (" + m_hPort.Path() + ") has gone");
    // Wakes a frame search so that it ends at once.
    m_hDataReceived.Set();
}

ssize_t CSerialPort::ReadReceived(uint8_t* buffer, int32_t size)
{
    ssize_t got;
    {
        // Read and kept under one lock: a hand-over's count of what has
        // arrived finds each byte either waiting in the device or kept.
        CSectionLock lock(m_ReceiveLock);
        got = m_hPort.Read(buffer, static_cast<size_t>(size));
        if (got <= 0)
            return got;
        m_ReceivedCount += got;
        // Each arrival holds the total after its read, so TakeFrame picks the first one whose
        // total passes the frame's start.
        m_Arrivals.push_back(Arrival{m_ReceivedCount, Clock::now()});
        if (m_Arrivals.size() > kArrivalsKept)
            m_Arrivals.pop_front();
        m_Received.SetPosition(m_Received.GetSize());
        m_Received.Write(buffer, static_cast<int32_t>(got));
        // Only the newest kReceivedLimit bytes are kept. With 64 KiB kept and 4096 new, the oldest
        // 4096 go. The dropped bytes stay in m_ReceivedCount, so frame starts stay correct.
        if (m_Received.GetSize() > kReceivedLimit)
            tarnwick::DropFront(m_Received, m_Received.GetSize() - kReceivedLimit);
    }
    m_hDataReceived.Set();
    return got;
}

void CSerialPort::ReaderLoop()
{
    uint8_t buffer[kChunkSize];
    while (!m_bStop) {
        // Waits with no time-out; only the stop event or a device failure ends the loop.
        const tarnwick::SerialDevice::Wait wait = m_hPort.WaitReadable(m_hStopEvent.Handle(), -1);
        if (wait == tarnwick::SerialDevice::Wait::Stopped)
            break;
        if (wait == tarnwick::SerialDevice::Wait::TimedOut)
            continue;
        // A wait result other than Ready, Stopped or TimedOut, or a failed read, is taken as the
        // device gone unless the port is closing. A read of 0 just waits again.
        const ssize_t got = wait == tarnwick::SerialDevice::Wait::Ready ? ReadReceived(buffer, kChunkSize) : -1;
        if (got < 0) {
            if (!m_bStop)
                MarkVanished();
            break;
        }
    }
}

void CSerialPort::NoteHandOver(int64_t from, int64_t to)
{
    int64_t received;
    {
        CSectionLock lock(m_ReceiveLock);
        // Bytes still waiting in the device count as arrived. They are read under m_ReceiveLock,
        // so no byte is counted both waiting and kept. The lock is released before m_SendLock is
        // taken, so the two are never held together.
        received = m_ReceivedCount + m_hPort.BytesWaiting();
    }
    CSectionLock lock(m_SendLock);
    m_HandOvers.push_back(HandOver{from, to, received});
    if (m_HandOvers.size() > kHandOversKept)
        m_HandOvers.pop_front();
}

bool CSerialPort::WriteChunk(const uint8_t* data, int32_t size, int64_t queuedFrom)
{
    // The whole chunk has the port's write time-out: a constant second plus
    // the multiplier for every byte; what is left after it is given up.
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(1000 + static_cast<int64_t>(WriteMultiplier()) * size);
    int32_t done = 0;
    while (done < size) {
        const int left = MillisecondsLeft(deadline);
        if (left <= 0) {
            DebugLog("COM" + std::to_string(m_nPort) + ": write timed out, " + std::to_string(size - done) +
                     " bytes not sent");
            // Returns true so the writer goes on with the next chunk; only the rest of this chunk
            // is lost.
            return true;
        }
        switch (m_hPort.WaitWritable(m_hStopEvent.Handle(), left)) {
        case tarnwick::SerialDevice::Wait::Stopped:
            return false;
        case tarnwick::SerialDevice::Wait::Vanished:
            MarkVanished();
            return false;
        case tarnwick::SerialDevice::Wait::TimedOut:
            continue;
        case tarnwick::SerialDevice::Wait::Ready:
            break;
        }
        // Noted before every write, partial ones included, so each pass has its own hand-over
        // starting at its first unsent byte.
        NoteHandOver(queuedFrom + done, queuedFrom + size);
        const ssize_t put = m_hPort.Write(data + done, static_cast<size_t>(size - done));
        if (put < 0) {
            MarkVanished();
            return false;
        }
        done += static_cast<int32_t>(put);
    }
    return true;
}

void CSerialPort::WriterLoop()
{
    uint8_t chunk[kChunkSize];
    while (!m_bStop) {
        // Index 0 is the stop handle.
        const int which = tarnwick::WaitForDescriptors({m_hStopEvent.Handle(), m_hDataToSend.Handle()}, -1);
        if (which == 0 || m_bStop)
            break;
        // Reset before draining, so a Write made during the drain sets the event again and the
        // next wait returns at once.
        m_hDataToSend.Reset();
        for (;;) {
            int32_t size;
            int64_t queuedFrom;
            {
                CSectionLock lock(m_SendLock);
                size = std::min(m_ToSend.GetSize(), kChunkSize);
                // The count before the first byte still queued: with 500 queued and 200 left, this
                // chunk starts at 300.
                queuedFrom = m_QueuedCount - m_ToSend.GetSize();
                if (size > 0) {
                    std::memcpy(chunk, m_ToSend.GetData(), static_cast<size_t>(size));
                    tarnwick::DropFront(m_ToSend, size);
                }
            }
            if (size == 0)
                break;
            if (!WriteChunk(chunk, size, queuedFrom))
                return;
        }
    }
}
