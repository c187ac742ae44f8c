/*
 * Holds what the simulated unit knows and does, behind a front end that drives it. For each host
 * data packet the front end calls CountReceived and then Handle, which clears the outgoing queue
 * and queues the answers. The front end then drains the queue one packet at a time through
 * NextOutgoing. The test's settings live under m_mutex, while the queue, counters and upload state
 * are used without a lock on the front end's thread. The vanish, flood and silence flags are never
 * cleared once set, and any of them makes NextOutgoing give nothing more.
 */
#include "support/GarminSimApplication.h"

#include <algorithm>
#include <chrono>

namespace {

constexpr uint8_t kCommand = 10;
constexpr uint8_t kTransferComplete = 12;
constexpr uint8_t kStartOfRecords = 27;
constexpr uint8_t kPosition = 51;
constexpr uint8_t kProtocolArray = 253;
constexpr uint8_t kProductRequest = 254;
constexpr uint8_t kProductData = 255;

std::string U16(unsigned value)
{
    return std::string{static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

// A command packet shorter than two bytes reads as 0xFFFF and matches no command here, so it is
// ignored.
unsigned ReadU16(const std::string& data)
{
    return data.size() < 2 ? 0xFFFFu
                           : static_cast<unsigned>(static_cast<uint8_t>(data[0]) | static_cast<uint8_t>(data[1]) << 8);
}

} // namespace

GarminSimApplication::GarminSimApplication(GarminSimProfile profile) : m_profile(std::move(profile)) {}

int64_t GarminSimApplication::NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// For example, "A100" gives 'A', 0x64, 0x00; a lone letter gives number 0 and an empty tag gives
// '?'; a rest that is not numeric makes stoul throw.
std::string GarminSimApplication::ProtocolArrayData(const std::vector<std::string>& tags)
{
    std::string data;
    for (const std::string& tag : tags) {
        data.push_back(tag.empty() ? '?' : tag[0]);
        data += U16(tag.size() > 1 ? static_cast<unsigned>(std::stoul(tag.substr(1))) : 0);
    }
    return data;
}

// Each command keeps one entry, and setting it again replaces its records in place.
void GarminSimApplication::SetRecords(uint16_t command, std::vector<GarminSimPacket> records)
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

// Returns a copy, so the caller reads it without holding the lock; a command never set gives no
// records.
std::vector<GarminSimPacket> GarminSimApplication::Records(uint16_t command) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& entry : m_records) {
        if (entry.first == command)
            return entry.second;
    }
    return {};
}

void GarminSimApplication::SetPositionRecords(std::vector<std::string> records, int periodMs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_positions = std::move(records);
    m_positionPeriodMs = periodMs;
}

void GarminSimApplication::AddFault(GarminSimFaultAt fault)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults.push_back(fault);
}

void GarminSimApplication::SetMiscount(int difference)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_miscount = difference;
}

std::vector<GarminSimPacket> GarminSimApplication::HostPackets() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_hostPackets;
}

void GarminSimApplication::RecordHostPacket(const GarminSimPacket& packet)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_hostPackets.push_back(packet);
}

bool GarminSimApplication::FaultAt(GarminSimFault fault, bool onReceived, int packet) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A count below 1 counts as 1, so packet 3 with count 2 matches packets 3 and 4 only.
    return std::any_of(m_faults.begin(), m_faults.end(), [&](const GarminSimFaultAt& at) {
        return at.fault == fault && at.onReceived == onReceived && packet >= at.packet &&
               packet < at.packet + std::max(1, at.count);
    });
}

void GarminSimApplication::CheckStateFaults(bool onReceived, int packet)
{
    // Only one state fault per packet takes effect: vanish first, then flood, then silence.
    if (FaultAt(GarminSimFault::Vanish, onReceived, packet))
        m_vanished = true;
    else if (FaultAt(GarminSimFault::Flood, onReceived, packet))
        m_flooding = true;
    else if (FaultAt(GarminSimFault::Silence, onReceived, packet))
        m_silent = true;
}

int GarminSimApplication::CountReceived()
{
    const int number = ++m_receivedCount;
    CheckStateFaults(true, number);
    return number;
}

bool GarminSimApplication::NextOutgoing(GarminSimPacket& packet, int& number)
{
    if (m_queue.empty() || !IsTalking())
        return false;
    // The packet leaves the queue even when the faults it reaches end the unit's talking; then
    // false is returned and the packet is never sent.
    packet = std::move(m_queue.front());
    m_queue.pop_front();
    number = ++m_sentCount;
    CheckStateFaults(false, number);
    return IsTalking();
}

void GarminSimApplication::QueueDuePosition(int64_t nowMs)
{
    // A position waits for the queue to empty, and the next one is scheduled from when this one is
    // queued, not from when it was due.
    if (!m_positionsRunning || !m_queue.empty() || nowMs < m_nextPositionAt)
        return;
    std::string record;
    int period;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_positions.empty())
            record = m_positions[m_nextPosition++ % m_positions.size()];
        period = m_positionPeriodMs;
    }
    // The due time moves on even without records, so an empty list just keeps the schedule
    // running.
    m_nextPositionAt = nowMs + period;
    if (!record.empty())
        Queue(GarminSimPacket{kPosition, record});
}

void GarminSimApplication::Handle(const GarminSimPacket& packet)
{
    // The host speaking ends whatever the unit was sending.
    m_queue.clear();
    switch (packet.id) {
    case kProductRequest: {
        // Product data holds the product id and the software version little-endian, a negative
        // version as its 16-bit two's complement, then the description and a NUL.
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
            int miscount;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                miscount = m_miscount;
            }
            // For example, 5 records with a miscount of -1 announce 4; only the low 16 bits of the
            // sum are kept.
            Queue(GarminSimPacket{kStartOfRecords, U16(static_cast<unsigned>(static_cast<int>(records.size()) + miscount))});
            for (const GarminSimPacket& record : records)
                Queue(record);
            Queue(GarminSimPacket{kTransferComplete, U16(command)});
        } else if (command == 49) {
            m_positionsRunning = true;
            // Due at once, so the first position goes out as soon as the queue is empty.
            m_nextPositionAt = NowMs();
        } else if (command == 50) {
            m_positionsRunning = false;
        }
        return;
    }
    case kStartOfRecords:
        // Any upload in progress is discarded here, so an unfinished one is dropped.
        m_uploadOpen = true;
        m_upload.clear();
        return;
    case kTransferComplete:
        if (m_uploadOpen) {
            // The command is taken from the transfer-complete packet, not from the
            // start-of-records.
            const uint16_t command = static_cast<uint16_t>(ReadU16(packet.data));
            std::vector<GarminSimPacket> held = Records(command);
            // Uploaded records follow those already held, in the order they were received.
            held.insert(held.end(), m_upload.begin(), m_upload.end());
            SetRecords(command, std::move(held));
            m_uploadOpen = false;
            m_upload.clear();
        }
        return;
    default:
        // Outside an upload other packets change nothing, though the queue was already cleared
        // above.
        if (m_uploadOpen)
            m_upload.push_back(packet);
        return;
    }
}
