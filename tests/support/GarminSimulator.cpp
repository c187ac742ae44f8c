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
constexpr uint8_t kCommand = 10;
constexpr uint8_t kTransferComplete = 12;
constexpr uint8_t kStartOfRecords = 27;
constexpr uint8_t kPosition = 51;
constexpr uint8_t kProtocolArray = 253;
constexpr uint8_t kProductRequest = 254;
constexpr uint8_t kProductData = 255;
constexpr int kResendAfterMs = 1000;
constexpr int kMostSendings = 3;

std::string U16(unsigned value)
{
    return std::string{static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

unsigned ReadU16(const std::string& data)
{
    return data.size() < 2 ? 0xFFFFu
                           : static_cast<unsigned>(static_cast<uint8_t>(data[0]) | static_cast<uint8_t>(data[1]) << 8);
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
    : m_profile(std::move(profile)), m_stopEvent(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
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

std::string GarminSimulator::ProtocolArrayData(const std::vector<std::string>& tags)
{
    std::string data;
    for (const std::string& tag : tags) {
        data.push_back(tag.empty() ? '?' : tag[0]);
        data += U16(tag.size() > 1 ? static_cast<unsigned>(std::stoul(tag.substr(1))) : 0);
    }
    return data;
}

void GarminSimulator::SetRecords(uint16_t command, std::vector<GarminSimPacket> records)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& entry : m_records) {
        if (entry.first == command) {
            entry.second = std::move(records);
            return;
        }
    }
    m_records.emplace_back(command, std::move(records));
}

std::vector<GarminSimPacket> GarminSimulator::Records(uint16_t command) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& entry : m_records) {
        if (entry.first == command)
            return entry.second;
    }
    return {};
}

void GarminSimulator::SetPositionRecords(std::vector<std::string> records, int periodMs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_positions = std::move(records);
    m_positionPeriodMs = periodMs;
}

void GarminSimulator::AddFault(GarminSimFaultAt fault)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults.push_back(fault);
}

void GarminSimulator::SetBaudRate(int baud)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_baud = baud;
}

std::vector<GarminSimPacket> GarminSimulator::HostPackets() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_hostPackets;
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

int64_t GarminSimulator::NowMs() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void GarminSimulator::Run()
{
    while (!m_vanished) {
        const int64_t now = NowMs();
        int64_t wake = -1;
        if (m_waiting)
            wake = m_resendAt;
        else if (m_positionsRunning)
            wake = m_nextPositionAt;
        if (m_flooding)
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
            if (!m_silent && !m_flooding)
                HandleBytes(bytes);
        }
        if (m_vanished || m_silent)
            continue;
        if (m_flooding) {
            std::string noise(256, '\0');
            for (size_t i = 0; i < noise.size(); ++i)
                noise[i] = static_cast<char>((i * 37 + static_cast<size_t>(NowMs())) & 0xFF);
            WriteBytes(noise);
            continue;
        }
        if (m_waiting && NowMs() >= m_resendAt) {
            if (m_outstanding.sendings < kMostSendings) {
                SendOutstanding();
            } else {
                m_waiting = false;
                SendNext();
            }
        }
        if (m_positionsRunning && !m_waiting && m_queue.empty() && NowMs() >= m_nextPositionAt) {
            std::string record;
            int period;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (!m_positions.empty())
                    record = m_positions[m_nextPosition++ % m_positions.size()];
                period = m_positionPeriodMs;
            }
            m_nextPositionAt = NowMs() + period;
            if (!record.empty()) {
                Queue(GarminSimPacket{kPosition, record});
                SendNext();
            }
        }
    }
}

void GarminSimulator::PaceIncoming(size_t bytes)
{
    int baud;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        baud = m_baud;
    }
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
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_hostPackets.push_back(packet);
        }
        HandleHostPacket(packet);
        if (m_vanished || m_silent || m_flooding)
            return;
    }
}

void GarminSimulator::HandleHostPacket(const GarminSimPacket& packet)
{
    if (packet.id == kAck) {
        if (m_waiting && !packet.data.empty() && packet.data.size() <= 2) {
            m_waiting = false;
            SendNext();
        }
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
    const int number = ++m_receivedCount;
    CheckStateFaults(true, number);
    if (m_vanished || m_silent || m_flooding)
        return;
    if (FaultAt(GarminSimFault::Nak, true, number)) {
        SendLinkPacket(kNak, packet.id);
        return;
    }
    // A resend of a packet whose ACK was lost has been taken already.
    const bool resent = m_lostAckPending && packet == m_lostAckPacket;
    if (FaultAt(GarminSimFault::LoseAcks, true, number)) {
        m_lostAckPending = true;
        m_lostAckPacket = packet;
    } else {
        m_lostAckPending = false;
        SendLinkPacket(kAck, packet.id);
    }
    if (resent)
        return;
    // The host speaking ends the unit's wait and whatever it was sending.
    m_waiting = false;
    m_queue.clear();
    HandleApplication(packet);
    SendNext();
}

void GarminSimulator::HandleApplication(const GarminSimPacket& packet)
{
    switch (packet.id) {
    case kProductRequest: {
        std::string data = U16(m_profile.productId) + U16(static_cast<uint16_t>(m_profile.softwareVersion)) +
                           m_profile.description + std::string(1, '\0');
        Queue(GarminSimPacket{kProductData, data});
        Queue(GarminSimPacket{kProtocolArray, ProtocolArrayData(m_profile.protocols)});
        return;
    }
    case kCommand: {
        const unsigned command = ReadU16(packet.data);
        if (command == 3 || command == 4 || command == 6 || command == 7) {
            const std::vector<GarminSimPacket> records = Records(static_cast<uint16_t>(command));
            Queue(GarminSimPacket{kStartOfRecords, U16(static_cast<unsigned>(records.size()))});
            for (const GarminSimPacket& record : records)
                Queue(record);
            Queue(GarminSimPacket{kTransferComplete, U16(command)});
        } else if (command == 49) {
            m_positionsRunning = true;
            m_nextPositionAt = NowMs();
        } else if (command == 50) {
            m_positionsRunning = false;
        }
        return;
    }
    case kStartOfRecords:
        m_uploadOpen = true;
        m_upload.clear();
        return;
    case kTransferComplete:
        if (m_uploadOpen) {
            const uint16_t command = static_cast<uint16_t>(ReadU16(packet.data));
            std::vector<GarminSimPacket> held = Records(command);
            held.insert(held.end(), m_upload.begin(), m_upload.end());
            SetRecords(command, std::move(held));
            m_uploadOpen = false;
            m_upload.clear();
        }
        return;
    default:
        if (m_uploadOpen)
            m_upload.push_back(packet);
        return;
    }
}

void GarminSimulator::Queue(GarminSimPacket packet)
{
    Outgoing outgoing;
    outgoing.packet = std::move(packet);
    m_queue.push_back(std::move(outgoing));
}

void GarminSimulator::SendNext()
{
    if (m_waiting || m_queue.empty() || m_vanished || m_silent || m_flooding)
        return;
    m_outstanding = std::move(m_queue.front());
    m_queue.erase(m_queue.begin());
    m_outstanding.sentNumber = ++m_sentCount;
    CheckStateFaults(false, m_outstanding.sentNumber);
    if (m_vanished || m_silent || m_flooding)
        return;
    SendOutstanding();
}

void GarminSimulator::SendOutstanding()
{
    const bool first = m_outstanding.sendings == 0;
    if (first && FaultAt(GarminSimFault::Garbage, false, m_outstanding.sentNumber))
        WriteBytes("line noise!");
    const bool corrupt = first && FaultAt(GarminSimFault::BadChecksum, false, m_outstanding.sentNumber);
    WriteBytes(EncodeFrame(m_outstanding.packet, corrupt));
    ++m_outstanding.sendings;
    m_waiting = true;
    m_resendAt = NowMs() + kResendAfterMs;
}

void GarminSimulator::SendLinkPacket(uint8_t id, uint8_t about)
{
    WriteBytes(EncodeFrame(GarminSimPacket{id, std::string{static_cast<char>(about), '\0'}}));
}

void GarminSimulator::WriteBytes(const std::string& bytes)
{
    if (m_vanished)
        return;
    int baud;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        baud = m_baud;
    }
    // The bytes reach the host once the line has carried them, 10 bits each.
    if (baud > 0) {
        m_outClockMs = std::max(m_outClockMs, static_cast<double>(NowMs())) + bytes.size() * 10000.0 / baud;
        std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
            std::chrono::microseconds(static_cast<int64_t>(m_outClockMs * 1000))));
    }
    m_pty.Send(bytes);
    m_bytesOut += static_cast<int64_t>(bytes.size());
}

bool GarminSimulator::FaultAt(GarminSimFault fault, bool onReceived, int packet) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::any_of(m_faults.begin(), m_faults.end(), [&](const GarminSimFaultAt& at) {
        return at.fault == fault && at.onReceived == onReceived && packet >= at.packet &&
               packet < at.packet + std::max(1, at.count);
    });
}

void GarminSimulator::CheckStateFaults(bool onReceived, int packet)
{
    if (FaultAt(GarminSimFault::Vanish, onReceived, packet))
        Hangup();
    else if (FaultAt(GarminSimFault::Flood, onReceived, packet))
        m_flooding = true;
    else if (FaultAt(GarminSimFault::Silence, onReceived, packet))
        m_silent = true;
}

void GarminSimulator::Hangup()
{
    // Flag first: whoever sees the line drop may ask straight away.
    m_vanished = true;
    m_pty.Hangup();
}
