// A simulated Garmin receiver on the far end of a pseudo-terminal, so that
// the program's link can be tried against it in real time: the unit's link
// (GarminSimLink) and application layer (GarminSimApplication) on a thread of
// their own, sending and taking bytes at the pace of a line of a baud rate.
#pragma once

#include "support/GarminSimApplication.h"
#include "support/GarminSimLink.h"
#include "support/PseudoTerminal.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class GarminSimulator {
public:
    explicit GarminSimulator(GarminSimProfile profile);
    ~GarminSimulator();
    GarminSimulator(const GarminSimulator&) = delete;
    GarminSimulator& operator=(const GarminSimulator&) = delete;

    // The device the program opens.
    const std::string& DevicePath() const { return m_pty.SlavePath(); }
    // The unit's application layer.
    GarminSimApplication& App() { return m_app; }

    // The records a transfer command (3, 4, 6, 7) sends: the packets between
    // start-of-records and transfer-complete.
    void SetRecords(uint16_t command, std::vector<GarminSimPacket> records) { m_app.SetRecords(command, std::move(records)); }
    std::vector<GarminSimPacket> Records(uint16_t command) const { return m_app.Records(command); }
    // The D800 records sent in turn while position data runs, one every period.
    void SetPositionRecords(std::vector<std::string> records, int periodMs)
    {
        m_app.SetPositionRecords(std::move(records), periodMs);
    }
    void AddFault(GarminSimFaultAt fault) { m_app.AddFault(fault); }
    // Each start-of-records announces that many records more than follow.
    void SetMiscount(int difference) { m_app.SetMiscount(difference); }
    // Sends and takes bytes at the pace of a line of that many bits per
    // second (10 bits a byte); 0 is as fast as the terminal goes.
    void SetBaudRate(int baud) { m_baud = baud; }

    void Start();
    void Stop();

    // What the host sent: every good frame, ACKs and NAKs included.
    std::vector<GarminSimPacket> HostPackets() const { return m_app.HostPackets(); }
    // Bytes each way, frames and their stuffing included.
    int64_t BytesReceived() const { return m_bytesIn.load(); }
    int64_t BytesSent() const { return m_bytesOut.load(); }
    bool HasVanished() const { return m_hungUp.load(); }

    // The unit's frame of a packet: DLE-stuffed, checksum of id, size and data.
    static std::string EncodeFrame(const GarminSimPacket& packet, bool corruptChecksum = false)
    {
        return GarminSimLink::EncodeFrame(packet, corruptChecksum);
    }
    // The capability array's data: a tag letter and a little-endian number per tag.
    static std::string ProtocolArrayData(const std::vector<std::string>& tags)
    {
        return GarminSimApplication::ProtocolArrayData(tags);
    }

private:
    void Run();
    // When the line has carried them, in microseconds of the steady clock.
    int64_t WriteBytes(const std::string& bytes);
    void Hangup();
    void PaceIncoming(size_t bytes);

    PseudoTerminal m_pty;
    GarminSimApplication m_app;
    std::thread m_thread;
    int m_stopEvent = -1;
    std::atomic<int64_t> m_bytesIn{0}, m_bytesOut{0};
    std::atomic<bool> m_hungUp{false};
    std::atomic<int> m_baud{0};

    // The unit's link, on its thread only.
    GarminSimLink m_link;
    double m_inClockMs = 0, m_outClockMs = 0;
};
