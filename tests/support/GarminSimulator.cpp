/*
 * Drives the pseudo-terminal unit on a thread of its own. Run polls the stop eventfd and the
 * terminal's master side, with a timeout taken from the link's next resend or the application's
 * next position record. It passes arriving bytes to GarminSimLink and lets the link act on its own
 * through Tick. WriteBytes and PaceIncoming hold both directions to the baud rate by keeping a
 * clock of when the line is next free, and Stop ends the loop by writing to the eventfd.
 */
#include "support/GarminSimulator.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

int64_t NowMs()
{
    return GarminSimApplication::NowMs();
}

int64_t NowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// m_link is declared after m_app, so the application exists before the link takes it by reference;
// the link's wire calls back into this object on the unit's thread.
GarminSimulator::GarminSimulator(GarminSimProfile profile)
    : m_app(std::move(profile)), m_stopEvent(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      m_link(m_app, GarminSimLink::Wire{[this](const std::string& bytes) { return WriteBytes(bytes); },
                                         [this] { Hangup(); }})
{
}

GarminSimulator::~GarminSimulator()
{
    // Stop comes first because the thread polls the eventfd that is closed next.
    Stop();
    close(m_stopEvent);
}

void GarminSimulator::Start()
{
    // Only one thread runs: a second Start while it runs does nothing.
    if (!m_thread.joinable())
        m_thread = std::thread([this] { Run(); });
}

void GarminSimulator::Stop()
{
    if (!m_thread.joinable())
        return;
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t written = write(m_stopEvent, &one, sizeof one);
    m_thread.join();
}

void GarminSimulator::Run()
{
    while (!m_hungUp) {
        const int64_t now = NowMs();
        int64_t wake = -1;
        // The link's wake time in microseconds is rounded up to milliseconds, so 1234001 becomes
        // 1235 and the poll does not return before the resend is due. A pending resend takes
        // precedence over the next position record.
        if (m_link.WakeAt() >= 0)
            wake = (m_link.WakeAt() + 999) / 1000;
        else if (m_app.NextPositionAt() >= 0)
            wake = m_app.NextPositionAt();
        // While flooding, the loop wakes every 5 ms whatever else is due.
        if (m_app.IsFlooding())
            wake = now + 5;
        // A wake time already past gives a zero timeout, because poll would read a negative one as
        // waiting forever.
        const int timeout = wake < 0 ? -1 : static_cast<int>(std::max<int64_t>(0, wake - now));
        pollfd entries[2] = {{m_stopEvent, POLLIN, 0}, {m_pty.MasterHandle(), POLLIN, 0}};
        if (poll(entries, 2, timeout) < 0 && errno != EINTR)
            break;
        if (entries[0].revents != 0)
            break;
        // Incoming bytes are counted and paced even while the unit is silent or flooding, but the
        // link sees them only when it is neither.
        if ((entries[1].revents & POLLIN) != 0) {
            const std::string bytes = m_pty.Receive(std::chrono::milliseconds(0));
            m_bytesIn += static_cast<int64_t>(bytes.size());
            PaceIncoming(bytes.size());
            if (!m_app.IsSilent() && !m_app.IsFlooding())
                m_link.Receive(bytes, NowUs());
        }
        if (m_hungUp || m_app.IsSilent())
            continue;
        if (m_app.IsFlooding()) {
            std::string noise(256, '\0');
            for (size_t i = 0; i < noise.size(); ++i)
                noise[i] = static_cast<char>((i * 37 + static_cast<size_t>(NowMs())) & 0xFF);
            WriteBytes(noise);
            continue;
        }
        m_link.Tick(NowUs());
    }
}

void GarminSimulator::PaceIncoming(size_t bytes)
{
    const int baud = m_baud;
    if (baud <= 0 || bytes == 0)
        return;
    // The bytes have arrived once the line has carried them, 10 bits each.
    m_inClockMs = std::max(m_inClockMs, static_cast<double>(NowMs())) + bytes * 10000.0 / baud;
    // The thread sleeps until the line could have delivered the bytes: at 9600 baud, 12 bytes take
    // 12.5 ms. Bursts read close together queue up behind one another.
    std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
        std::chrono::microseconds(static_cast<int64_t>(m_inClockMs * 1000))));
}

int64_t GarminSimulator::WriteBytes(const std::string& bytes)
{
    // After hangup nothing is written and the bytes are not counted.
    if (m_hungUp)
        return NowUs();
    const int baud = m_baud;
    if (baud <= 0) {
        m_pty.Send(bytes);
    } else {
        // The bytes reach the host as the line carries them, 10 bits each:
        // a millisecond's worth at a time, so that what the unit sends back
        // to back comes without a pause.
        const double byteMs = 10000.0 / baud;
        // At 9600 baud a byte takes about 1.04 ms, so a chunk is 1 byte; at 115200 a byte takes
        // about 0.087 ms and a chunk is 11 bytes.
        const size_t chunk = std::max<size_t>(1, static_cast<size_t>(1.0 / byteMs));
        m_outClockMs = std::max(m_outClockMs, static_cast<double>(NowMs()));
        for (size_t done = 0; done < bytes.size(); done += chunk) {
            const size_t size = std::min(chunk, bytes.size() - done);
            m_outClockMs += static_cast<double>(size) * byteMs;
            std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
                std::chrono::microseconds(static_cast<int64_t>(m_outClockMs * 1000))));
            m_pty.Send(bytes.substr(done, size));
        }
    }
    m_bytesOut += static_cast<int64_t>(bytes.size());
    // The time is read after the last chunk, so the link measures its ACK wait from the end of the
    // packet on the line.
    return NowUs();
}

void GarminSimulator::Hangup()
{
    // Flag first: whoever sees the line drop may ask straight away.
    m_hungUp = true;
    m_pty.Hangup();
}
