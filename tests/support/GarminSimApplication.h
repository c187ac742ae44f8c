// The application layer of a simulated Garmin receiver, shared by its serial
// front end (GarminSimulator) and its USB front end (GarminUsbSimulator),
// written from Garmin's public description of its protocols: a product
// request (254) is answered with product data (255) and the capability array
// (253, A001); commands 3, 4, 6 and 7 send the held records between a
// start-of-records (27) and a transfer-complete (12) packet; command 49
// starts position data (51, D800, one record every period) and 50 stops it;
// other commands are ignored. An upload (27, records, 12 with its command) is
// kept when complete and appended to what the unit holds for that command; a
// new start-of-records drops an incomplete one. A data packet from the host
// ends whatever the unit was sending. Faults take effect when the packet
// their count names is reached.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

struct GarminSimPacket {
    uint8_t id = 0;
    std::string data;
    bool operator==(const GarminSimPacket& other) const { return id == other.id && data == other.data; }
};

struct GarminSimProfile {
    uint16_t productId = 0;
    int16_t softwareVersion = 0;
    std::string description;
    // The capability array: tags like "P000", "L001", "A100", "D108".
    std::vector<std::string> protocols;
};

// A fault the unit shows once the packet named by its count is reached.
enum class GarminSimFault {
    BadChecksum, // serial: the unit's packet is first sent with a wrong checksum
    Garbage,     // serial: bytes that are no frame come before the unit's packet
    Resend,      // serial: the unit's packet goes out as often as it may at once, as when the host's ACKs came after each time-out
    AckLost,     // serial: the host's first ACK of the unit's packet is lost on the line; the packet goes again after the time-out
    SendingLost, // serial: the unit's packet is lost on the line the first time; it goes again after the time-out
    AckCrossed,  // serial: the host's first ACK of the unit's packet reaches it only as its wait runs out: the packet goes again, then the next
    CopyDamaged, // serial: the unit's packet, when it goes again the first time, goes with a wrong checksum
    Nak,         // serial: the host's packet is refused with a NAK
    LoseAcks,    // serial: the ACKs of `count` host packets from this one never leave the unit
    Flood,       // serial: from here on the unit sends only garbage, without end
    Silence,     // from here on the unit says nothing
    Vanish,      // here the unit is gone: the cable is pulled
    Oversize,    // USB: the unit's packet declares more data than any packet has
};

struct GarminSimFaultAt {
    GarminSimFault fault;
    // Counts the host's data packets (received) or the unit's own data
    // packets (sent, first sendings only), both from 1.
    bool onReceived;
    int packet;
    int count = 1;
};

class GarminSimApplication {
public:
    explicit GarminSimApplication(GarminSimProfile profile);

    // ---- The test's side, from any thread ----
    // The records a transfer command (3, 4, 6, 7) sends: the packets between
    // start-of-records and transfer-complete.
    void SetRecords(uint16_t command, std::vector<GarminSimPacket> records);
    std::vector<GarminSimPacket> Records(uint16_t command) const;
    // The D800 records sent in turn while position data runs, one every period.
    void SetPositionRecords(std::vector<std::string> records, int periodMs);
    void AddFault(GarminSimFaultAt fault);
    // A start-of-records announces that many records more than follow it
    // (fewer when negative), as a unit that miscounts its list.
    void SetMiscount(int difference);
    // What the host sent, as its front end records it.
    std::vector<GarminSimPacket> HostPackets() const;
    bool HasVanished() const { return m_vanished.load(); }

    // ---- The front end's side, one thread at a time ----
    void RecordHostPacket(const GarminSimPacket& packet);
    // Numbers the host's next data packet and applies the state faults (vanish,
    // flood, silence) that it reaches; its number.
    int CountReceived();
    // The host's data packet: what the unit was sending is dropped, and its answers queued.
    void Handle(const GarminSimPacket& packet);
    bool HasOutgoing() const { return !m_queue.empty(); }
    // Takes the unit's next packet, numbering it and applying the state
    // faults it reaches; false when none waits or the unit no longer talks.
    bool NextOutgoing(GarminSimPacket& packet, int& number);
    // The time (ms of the steady clock) the next position record is due; -1 when position data does not run.
    int64_t NextPositionAt() const { return m_positionsRunning ? m_nextPositionAt : -1; }
    // Queues the next position record when it is due and nothing else waits.
    void QueueDuePosition(int64_t nowMs);
    bool FaultAt(GarminSimFault fault, bool onReceived, int packet) const;
    bool IsSilent() const { return m_silent; }
    bool IsFlooding() const { return m_flooding; }
    // Whether the unit still talks: not gone, silent or flooding.
    bool IsTalking() const { return !m_vanished && !m_silent && !m_flooding; }

    static int64_t NowMs();
    // The capability array's data: a tag letter and a little-endian number per tag.
    static std::string ProtocolArrayData(const std::vector<std::string>& tags);

private:
    void CheckStateFaults(bool onReceived, int packet);
    void Queue(GarminSimPacket packet) { m_queue.push_back(std::move(packet)); }

    GarminSimProfile m_profile;
    std::atomic<bool> m_vanished{false};

    // Shared with the test, under m_mutex.
    mutable std::mutex m_mutex;
    std::vector<std::pair<uint16_t, std::vector<GarminSimPacket>>> m_records;
    std::vector<std::string> m_positions;
    int m_positionPeriodMs = 1000;
    std::vector<GarminSimFaultAt> m_faults;
    std::vector<GarminSimPacket> m_hostPackets;
    int m_miscount = 0;

    // The unit's own state, on its front end's thread only.
    std::deque<GarminSimPacket> m_queue;
    int m_sentCount = 0;
    int m_receivedCount = 0;
    bool m_uploadOpen = false;
    std::vector<GarminSimPacket> m_upload;
    bool m_positionsRunning = false;
    size_t m_nextPosition = 0;
    int64_t m_nextPositionAt = 0;
    bool m_flooding = false;
    bool m_silent = false;
};
