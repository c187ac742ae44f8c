#include "support/GarminSimulator.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

constexpr uint8_t kDle = 0x10;
constexpr uint8_t kEtx = 0x03;
constexpr uint8_t kAck = 6;
constexpr uint8_t kNak = 21;
constexpr int kResendAfterMs = 1000;
constexpr int kMostSendings = 3;

int64_t NowMs()
{
    return GarminSimApplication::NowMs();
}

} // namespace

// Takes frames out of the bytes from the host: the DLE that opens one, then
// unstuffed bytes up to DLE ETX. A DLE followed by anything else, or a frame
// whose size or checksum does not hold, is a damaged frame.
class GarminSimulator::FrameReader {
public:
    enum class Result { None, Good, Bad };

    static Result Take(std::string& input, GarminSimPacket& packet, uint8_t& id)
    {
        const size_t start = input.find(static_cast<char>(kDle));
        if (start == std::string::npos) {
            input.clear();
            return Result::None;
        }
        input.erase(0, start);
        std::string body;
        for (size_t i = 1; i < input.size(); ++i) {
            const uint8_t byte = static_cast<uint8_t>(input[i]);
            if (byte != kDle) {
                body.push_back(static_cast<char>(byte));
                continue;
            }
            if (i + 1 >= input.size())
                return Result::None;
            const uint8_t next = static_cast<uint8_t>(input[i + 1]);
            if (next == kDle) {
                body.push_back(static_cast<char>(kDle));
                ++i;
                continue;
            }
            input.erase(0, next == kEtx ? i + 2 : i + 1);
            id = body.empty() ? 0 : static_cast<uint8_t>(body[0]);
            if (next != kEtx || !Check(body))
                return Result::Bad;
            packet.id = id;
            packet.data = body.substr(2, body.size() - 3);
            return Result::Good;
        }
        return Result::None;
    }

private:
    static bool Check(const std::string& body)
    {
        if (body.size() < 3 || static_cast<uint8_t>(body[1]) != body.size() - 3)
            return false;
        unsigned sum = 0;
        for (char byte : body)
            sum += static_cast<uint8_t>(byte);
        return (sum & 0xFF) == 0;
    }
};

GarminSimulator::GarminSimulator(GarminSimProfile profile)
    : m_app(std::move(profile)), m_stopEvent(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

GarminSimulator::~GarminSimulator()
{
    Stop();
    close(m_stopEvent);
}

std::string GarminSimulator::EncodeFrame(const GarminSimPacket& packet, bool corruptChecksum)
{
    std::string body;
    body.push_back(static_cast<char>(packet.id));
    body.push_back(static_cast<char>(packet.data.size()));
    body += packet.data;
    unsigned sum = 0;
    for (char byte : body)
        sum += static_cast<uint8_t>(byte);
    body.push_back(static_cast<char>((256 - (sum & 0xFF) + (corruptChecksum ? 1 : 0)) & 0xFF));
    std::string frame(1, static_cast<char>(kDle));
    for (char byte : body) {
        frame.push_back(byte);
        if (static_cast<uint8_t>(byte) == kDle)
            frame.push_back(byte);
    }
    frame.push_back(static_cast<char>(kDle));
    frame.push_back(static_cast<char>(kEtx));
    return frame;
}

void GarminSimulator::Start()
{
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
        if (m_waiting)
            wake = m_resendAt;
        else if (m_app.NextPositionAt() >= 0)
            wake = m_app.NextPositionAt();
        if (m_app.IsFlooding())
            wake = now + 5;
        const int timeout = wake < 0 ? -1 : static_cast<int>(std::max<int64_t>(0, wake - now));
        pollfd entries[2] = {{m_stopEvent, POLLIN, 0}, {m_pty.MasterHandle(), POLLIN, 0}};
        if (poll(entries, 2, timeout) < 0 && errno != EINTR)
            break;
        if (entries[0].revents != 0)
            break;
        if ((entries[1].revents & POLLIN) != 0) {
            const std::string bytes = m_pty.Receive(std::chrono::milliseconds(0));
            m_bytesIn += static_cast<int64_t>(bytes.size());
            PaceIncoming(bytes.size());
            if (!m_app.IsSilent() && !m_app.IsFlooding())
                HandleBytes(bytes);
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
        if (m_waiting && NowMs() >= m_resendAt) {
            if (m_outstanding.sendings < kMostSendings) {
                SendOutstanding();
                if (m_outstanding.ackHeld) {
                    m_waiting = false;
                    SendNext();
                }
            } else {
                m_waiting = false;
                SendNext();
            }
        }
        if (!m_waiting && !m_app.HasOutgoing()) {
            m_app.QueueDuePosition(NowMs());
            SendNext();
        }
    }
}

void GarminSimulator::PaceIncoming(size_t bytes)
{
    const int baud = m_baud;
    if (baud <= 0 || bytes == 0)
        return;
    // The bytes have arrived once the line has carried them, 10 bits each.
    m_inClockMs = std::max(m_inClockMs, static_cast<double>(NowMs())) + bytes * 10000.0 / baud;
    std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
        std::chrono::microseconds(static_cast<int64_t>(m_inClockMs * 1000))));
}

void GarminSimulator::HandleBytes(const std::string& bytes)
{
    m_input += bytes;
    for (;;) {
        GarminSimPacket packet;
        uint8_t id = 0;
        const FrameReader::Result result = FrameReader::Take(m_input, packet, id);
        if (result == FrameReader::Result::None)
            return;
        if (result == FrameReader::Result::Bad) {
            SendLinkPacket(kNak, id);
            continue;
        }
        m_app.RecordHostPacket(packet);
        HandleHostPacket(packet);
        if (!m_app.IsTalking())
            return;
    }
}

void GarminSimulator::HandleHostPacket(const GarminSimPacket& packet)
{
    if (packet.id == kAck) {
        if (!m_waiting || packet.data.empty() || packet.data.size() > 2)
            return;
        if (!m_outstanding.ackLost && m_app.FaultAt(GarminSimFault::AckLost, false, m_outstanding.sentNumber)) {
            m_outstanding.ackLost = true;
            return;
        }
        if (!m_outstanding.ackCrossed && m_app.FaultAt(GarminSimFault::AckCrossed, false, m_outstanding.sentNumber)) {
            // It reaches the unit only as its wait runs out: the packet goes
            // again before the unit takes the ACK and goes on.
            m_outstanding.ackCrossed = true;
            m_outstanding.ackHeld = true;
            return;
        }
        m_waiting = false;
        SendNext();
        return;
    }
    if (packet.id == kNak) {
        if (m_waiting) {
            if (m_outstanding.sendings < kMostSendings) {
                SendOutstanding();
            } else {
                m_waiting = false;
                SendNext();
            }
        }
        return;
    }
    const int number = m_app.CountReceived();
    HangupWhenGone();
    if (!m_app.IsTalking())
        return;
    if (m_app.FaultAt(GarminSimFault::Nak, true, number)) {
        SendLinkPacket(kNak, packet.id);
        return;
    }
    // A resend of a packet whose ACK was lost has been taken already.
    const bool resent = m_lostAckPending && packet == m_lostAckPacket;
    if (!resent) {
        // The host speaking ends the unit's wait and whatever it was sending.
        // The unit takes the packet in before it acknowledges it: once the
        // host has the ACK of a transfer's end, the unit holds the records.
        m_waiting = false;
        m_app.Handle(packet);
    }
    if (m_app.FaultAt(GarminSimFault::LoseAcks, true, number)) {
        m_lostAckPending = true;
        m_lostAckPacket = packet;
    } else {
        m_lostAckPending = false;
        SendLinkPacket(kAck, packet.id);
    }
    if (resent)
        return;
    SendNext();
}

void GarminSimulator::SendNext()
{
    if (m_waiting || m_hungUp)
        return;
    Outgoing next;
    const bool talking = m_app.NextOutgoing(next.packet, next.sentNumber);
    HangupWhenGone();
    if (!talking)
        return;
    m_outstanding = std::move(next);
    SendOutstanding();
}

void GarminSimulator::SendOutstanding()
{
    const bool first = m_outstanding.sendings == 0;
    if (first && m_app.FaultAt(GarminSimFault::Garbage, false, m_outstanding.sentNumber))
        WriteBytes("line noise!");
    const bool corrupt = (first && m_app.FaultAt(GarminSimFault::BadChecksum, false, m_outstanding.sentNumber)) ||
                         (m_outstanding.sendings == 1 &&
                          m_app.FaultAt(GarminSimFault::CopyDamaged, false, m_outstanding.sentNumber));
    const bool lost = first && m_app.FaultAt(GarminSimFault::SendingLost, false, m_outstanding.sentNumber);
    std::string frames = EncodeFrame(m_outstanding.packet, corrupt);
    ++m_outstanding.sendings;
    // Sent again before the host's ACK can have come, each time: its time-out
    // ran out first, without a wait that a slow machine could lengthen.
    if (first && m_app.FaultAt(GarminSimFault::Resend, false, m_outstanding.sentNumber)) {
        for (; m_outstanding.sendings < kMostSendings; ++m_outstanding.sendings)
            frames += EncodeFrame(m_outstanding.packet);
    }
    if (!lost)
        WriteBytes(frames);
    m_waiting = true;
    m_resendAt = NowMs() + kResendAfterMs;
}

void GarminSimulator::SendLinkPacket(uint8_t id, uint8_t about)
{
    WriteBytes(EncodeFrame(GarminSimPacket{id, std::string{static_cast<char>(about), '\0'}}));
}

void GarminSimulator::WriteBytes(const std::string& bytes)
{
    if (m_hungUp)
        return;
    const int baud = m_baud;
    // The bytes reach the host once the line has carried them, 10 bits each.
    if (baud > 0) {
        m_outClockMs = std::max(m_outClockMs, static_cast<double>(NowMs())) + bytes.size() * 10000.0 / baud;
        std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
            std::chrono::microseconds(static_cast<int64_t>(m_outClockMs * 1000))));
    }
    m_pty.Send(bytes);
    m_bytesOut += static_cast<int64_t>(bytes.size());
}

void GarminSimulator::HangupWhenGone()
{
    if (!m_app.HasVanished() || m_hungUp)
        return;
    // Flag first: whoever sees the line drop may ask straight away.
    m_hungUp = true;
    m_pty.Hangup();
}
