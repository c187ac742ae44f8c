// A simulated Garmin receiver on the far end of a pseudo-terminal, written from
// Garmin's public description of its serial protocols (not from the program's
// own link code), so that the program's link can be tried against it.
//
// Link: frames DLE id size data checksum DLE ETX with every DLE among id,
// size, data and checksum doubled. Every good data packet from the host is
// acknowledged (ACK: the packet's id and a zero byte); a damaged frame gets a
// NAK. Each of the unit's own data packets waits for the host's ACK (one or
// two bytes); it is sent again after a NAK or after 1 s without an answer, at
// most twice, and then dropped. A data packet from the host ends such a wait
// and whatever the unit was sending.
//
// Application: a product request (254) is answered with product data (255)
// and the capability array (253, A001); commands 3, 4, 6 and 7 send the held
// records between a start-of-records (27) and a transfer-complete (12)
// packet; command 49 starts position data (51, D800, repeated while it runs)
// and 50 stops it; other commands are acknowledged and ignored. An upload
// (27, records, 12 with its command) is kept when complete and appended to
// what the unit holds for that command; a new start-of-records drops an
// incomplete one.
#pragma once

#include "support/PseudoTerminal.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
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
    BadChecksum, // the unit's packet is first sent with a wrong checksum
    Garbage,     // bytes that are no frame come before the unit's packet
    Nak,         // the host's packet is refused with a NAK
    LoseAcks,    // the ACKs of `count` host packets from this one never leave the unit
    Flood,       // from here on the unit sends only garbage, without end
    Silence,     // from here on the unit says nothing
    Vanish,      // here the unit hangs up: the cable is pulled
};

struct GarminSimFaultAt {
    GarminSimFault fault;
    // Counts the host's data packets (received) or the unit's own data
    // packets (sent, first sendings only), both from 1.
    bool onReceived;
    int packet;
    int count = 1;
};

class GarminSimulator {
public:
    explicit GarminSimulator(GarminSimProfile profile);
    ~GarminSimulator();
    GarminSimulator(const GarminSimulator&) = delete;
    GarminSimulator& operator=(const GarminSimulator&) = delete;

    // The device the program opens.
    const std::string& DevicePath() const { return m_pty.SlavePath(); }

    // The records a transfer command (3, 4, 6, 7) sends: the packets between
    // start-of-records and transfer-complete.
    void SetRecords(uint16_t command, std::vector<GarminSimPacket> records);
    std::vector<GarminSimPacket> Records(uint16_t command) const;
    // The D800 records sent in turn while position data runs, one every period.
    void SetPositionRecords(std::vector<std::string> records, int periodMs);
    void AddFault(GarminSimFaultAt fault);
    // Sends and takes bytes at the pace of a line of that many bits per
    // second (10 bits a byte); 0 is as fast as the terminal goes.
    void SetBaudRate(int baud);

    void Start();
    void Stop();

    // What the host sent: every good frame, ACKs and NAKs included.
    std::vector<GarminSimPacket> HostPackets() const;
    // Bytes each way, frames and their stuffing included.
    int64_t BytesReceived() const { return m_bytesIn.load(); }
    int64_t BytesSent() const { return m_bytesOut.load(); }
    bool HasVanished() const { return m_vanished.load(); }

    // The unit's frame of a packet: DLE-stuffed, checksum of id, size and data.
    static std::string EncodeFrame(const GarminSimPacket& packet, bool corruptChecksum = false);
    // The capability array's data: a tag letter and a little-endian number per tag.
    static std::string ProtocolArrayData(const std::vector<std::string>& tags);

private:
    struct Outgoing {
        GarminSimPacket packet;
        int sentNumber = 0;   // the count of this packet among the unit's own
        int sendings = 0;
    };
    class FrameReader;

    void Run();
    void HandleBytes(const std::string& bytes);
    void HandleFrame(const std::string& frame);
    void HandleHostPacket(const GarminSimPacket& packet);
    void HandleApplication(const GarminSimPacket& packet);
    void Queue(GarminSimPacket packet);
    void SendNext();
    void SendOutstanding();
    void SendLinkPacket(uint8_t id, uint8_t about);
    void WriteBytes(const std::string& bytes);
    bool FaultAt(GarminSimFault fault, bool onReceived, int packet) const;
    void CheckStateFaults(bool onReceived, int packet);
    void PaceIncoming(size_t bytes);
    void Hangup();
    int64_t NowMs() const;

    PseudoTerminal m_pty;
    GarminSimProfile m_profile;
    std::thread m_thread;
    int m_stopEvent = -1;
    std::atomic<int64_t> m_bytesIn{0}, m_bytesOut{0};
    std::atomic<bool> m_vanished{false};

    // Shared with the test, under m_mutex.
    mutable std::mutex m_mutex;
    std::vector<std::pair<uint16_t, std::vector<GarminSimPacket>>> m_records;
    std::vector<std::string> m_positions;
    int m_positionPeriodMs = 1000;
    std::vector<GarminSimFaultAt> m_faults;
    std::vector<GarminSimPacket> m_hostPackets;
    int m_baud = 0;

    // The unit's own state, on its thread only.
    std::string m_input;
    std::vector<Outgoing> m_queue;
    bool m_waiting = false;
    Outgoing m_outstanding;
    int64_t m_resendAt = 0;
    int m_sentCount = 0;
    int m_receivedCount = 0;
    bool m_uploadOpen = false;
    std::vector<GarminSimPacket> m_upload;
    bool m_lostAckPending = false;
    GarminSimPacket m_lostAckPacket;
    bool m_positionsRunning = false;
    size_t m_nextPosition = 0;
    int64_t m_nextPositionAt = 0;
    bool m_flooding = false;
    bool m_silent = false;
    double m_inClockMs = 0, m_outClockMs = 0;
};
