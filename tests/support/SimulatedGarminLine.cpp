/*
 * Runs the program's serial line against a simulated unit on an integer nanosecond clock. Program
 * writes queue in m_out with the time their last byte arrives. The unit's writes, made through the
 * link's wire callback, are appended to m_in with one arrival time per byte. Each read, wait or
 * pause goes through WaitFor, which advances the unit with RunUnitUntil until the awaited bytes
 * arrive or the time-out passes, then adds the host delay. Bytes taken are only skipped by
 * m_taken, never erased, so m_in and m_inArrival stay aligned.
 */
#include "support/SimulatedGarminLine.h"

#include <algorithm>
#include <utility>

namespace {

// The simulated clock starts well after the steady clock's epoch, so that no
// time the program keeps is mistaken for one never set.
constexpr int64_t kStartNs = 3600LL * 1000 * 1000 * 1000;
constexpr size_t kBytesReserved = 4096;

} // namespace

// A byte takes 10 bits, so at 9600 baud m_byteNs is 10e9/9600, truncated to 1041666. max(1, baud)
// keeps a zero baud from dividing by zero. The wire callback hands the link microseconds, while
// the line counts nanoseconds.
SimulatedGarminLine::SimulatedGarminLine(GarminSimProfile profile, Timing timing)
    : m_app(std::move(profile)),
      m_link(m_app, GarminSimLink::Wire{[this](const std::string& bytes) { return UnitWrites(bytes) / 1000; }, [] {}}),
      m_timing(timing), m_byteNs(10LL * 1000 * 1000 * 1000 / std::max(1, timing.baud)), m_now(kStartNs),
      m_inFree(kStartNs), m_outFree(kStartNs)
{
    // The link takes the ACK wait in microseconds, as Timing holds it.
    m_link.SetAckWait(timing.ackWaitUs);
    // A download's bytes, so that they are not moved as they come.
    m_in.reserve(kBytesReserved);
    // Reserved like m_in, since each byte's arrival time is pushed alongside it.
    m_inArrival.reserve(kBytesReserved);
}

SimulatedGarminLine::Clock::time_point SimulatedGarminLine::At(int64_t ns) const
{
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(ns)));
}

SimulatedGarminLine::Clock::time_point SimulatedGarminLine::Now() const
{
    return At(m_now);
}

// Sending starts at now or when the unit's last bytes have cleared, whichever is later. Each byte
// then arrives one byte time after the one before. Three bytes sent at 9600 baud onto a free line
// arrive 1041666, 2083332 and 3124998 ns after now. The return is the last byte's arrival, or the
// start time when there are no bytes.
int64_t SimulatedGarminLine::UnitWrites(const std::string& bytes)
{
    int64_t at = std::max(m_now, m_inFree);
    if (m_keepSendings)
        m_sendings.push_back(Sending{true, (at - kStartNs) / 1000,
                                     (at + m_byteNs * static_cast<int64_t>(bytes.size()) - kStartNs) / 1000, bytes});
    for (char byte : bytes) {
        at += m_byteNs;
        m_in.push_back(static_cast<uint8_t>(byte));
        m_inArrival.push_back(at);
    }
    m_inFree = at;
    return at;
}

// Sending starts at now or when earlier program bytes have cleared. The unit receives the whole
// write at once, when its last byte arrives. HandOver records the write's span of the running byte
// count and the time its first byte left.
void SimulatedGarminLine::Write(const CByteStream& bytes)
{
    const int32_t size = bytes.GetSize();
    // An empty write leaves no hand-over and no outgoing entry.
    if (size == 0)
        return;
    const int64_t left = std::max(m_now, m_outFree);
    m_handOvers.push_back(HandOver{m_queued, m_queued + size, left});
    m_queued += size;
    m_outFree = left + m_byteNs * size;
    m_out.push_back(Outgoing{std::string(reinterpret_cast<const char*>(bytes.GetData()), static_cast<size_t>(size)),
                             m_outFree});
    if (m_keepSendings)
        m_sendings.push_back(Sending{false, (left - kStartNs) / 1000, (m_outFree - kStartNs) / 1000, m_out.back().bytes});
}

// m_out is in arrival order, because m_outFree only grows, so its front is the earliest delivery.
// A negative wake means the link has no timer; kNever means nothing is pending.
int64_t SimulatedGarminLine::NextUnitEvent() const
{
    int64_t next = kNever;
    if (!m_out.empty())
        next = m_out.front().arrival;
    const int64_t wake = m_link.WakeAt();
    if (wake >= 0)
        next = std::min(next, wake * 1000);
    return next;
}

// Handles every event up to and including ns. Bytes that have arrived are delivered before the
// link ticks, so the tick sees them. m_now never moves back.
void SimulatedGarminLine::RunUnitUntil(int64_t ns)
{
    for (;;) {
        const int64_t next = NextUnitEvent();
        if (next > ns)
            break;
        m_now = std::max(m_now, next);
        while (!m_out.empty() && m_out.front().arrival <= m_now) {
            const std::string bytes = std::move(m_out.front().bytes);
            m_out.pop_front();
            m_link.Receive(bytes, m_now / 1000);
        }
        m_link.Tick(m_now / 1000);
    }
    m_now = std::max(m_now, ns);
}

// The arrival is recomputed after each of the unit's steps, because a reply may finish a frame
// before the old target. The final run covers the host delay, so with a delay of 500 µs the
// program resumes 500 µs after the frame's end while the unit keeps acting.
template <typename Arrival>
void SimulatedGarminLine::WaitFor(int64_t timeoutNs, Arrival arrival)
{
    const int64_t deadline = m_now + timeoutNs;
    int64_t until = std::min(arrival(), deadline);
    while (NextUnitEvent() <= until) {
        RunUnitUntil(NextUnitEvent());
        until = std::min(arrival(), deadline);
    }
    RunUnitUntil(until + m_timing.hostDelayUs * 1000);
}

bool SimulatedGarminLine::HasArrivedBytes() const
{
    return m_taken < m_in.size() && m_inArrival[m_taken] <= m_now;
}

// The scan starts one byte past m_taken, so the frame's first byte never ends it. Escapes toggle
// the escaped state, so with escape E and end X, "E X" ends a frame, "E E X" does not.
int64_t SimulatedGarminLine::FrameEndArrival(char escape, char end, size_t* endIndex) const
{
    bool escaped = false;
    for (size_t i = m_taken + 1; i < m_in.size(); ++i) {
        const char byte = static_cast<char>(m_in[i]);
        if (byte == escape) {
            escaped = !escaped;
        } else if (byte == end && escaped) {
            if (endIndex)
                *endIndex = i;
            return m_inArrival[i];
        } else {
            escaped = false;
        }
    }
    return kNever;
}

// If the end byte is still missing after the wait, nothing is taken. On success the frame runs
// from m_taken through the end byte, and its first byte's arrival becomes the last frame's start
// time.
bool SimulatedGarminLine::ReadFrame(CByteStream& out, char escape, char end, unsigned timeoutMs)
{
    if (FrameEndArrival(escape, end, nullptr) > m_now)
        WaitFor(int64_t{timeoutMs} * 1000 * 1000, [&] { return FrameEndArrival(escape, end, nullptr); });
    size_t last = 0;
    if (FrameEndArrival(escape, end, &last) > m_now)
        return false;
    m_lastFrameStartTime = m_inArrival[m_taken];
    out.Clear();
    out.Write(m_in.data() + m_taken, static_cast<int32_t>(last + 1 - m_taken));
    out.SetPosition(0);
    m_taken = last + 1;
    return true;
}

// With no untaken byte on the line, the arrival is kNever. The wait then lasts the full time-out
// while the unit runs, which may still send.
bool SimulatedGarminLine::WaitForBytes(unsigned timeoutMs)
{
    if (!HasArrivedBytes())
        WaitFor(int64_t{timeoutMs} * 1000 * 1000,
                [&] { return m_taken < m_in.size() ? m_inArrival[m_taken] : kNever; });
    return HasArrivedBytes();
}

// Nothing ends the pause early, so the unit runs for the whole time-out plus the host delay.
void SimulatedGarminLine::Pause(unsigned timeoutMs)
{
    WaitFor(int64_t{timeoutMs} * 1000 * 1000, [] { return kNever; });
}

// Drops only bytes that have arrived by now; bytes still on the wire stay to be read later.
void SimulatedGarminLine::Purge()
{
    while (HasArrivedBytes())
        ++m_taken;
}

// queued is a count of the program's bytes. Writes of 8 and 6 bytes give spans (0,8] and (8,14],
// so queued 10 falls in the second. The result is true when the last frame started arriving no
// later than that write began leaving. With no hand-overs, or a count past the last span, it is
// true; a count in no span, such as 0, gives false.
bool SimulatedGarminLine::LastFrameArrivedBefore(int64_t queued) const
{
    if (m_handOvers.empty() || queued > m_handOvers.back().to)
        return true;
    for (auto it = m_handOvers.rbegin(); it != m_handOvers.rend(); ++it) {
        if (queued > it->from && queued <= it->to)
            return m_lastFrameStartTime <= it->left;
    }
    return false;
}
