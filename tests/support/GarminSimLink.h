// The link layer of a simulated Garmin receiver on a serial line, apart from
// its clock and its wire, so that the same unit runs on a pseudo-terminal in
// real time (GarminSimulator) and on a simulated line and clock
// (SimulatedGarminLine). Written from Garmin's public description of its
// serial protocol, not from the program's own link code.
//
// Link: frames DLE id size data checksum DLE ETX with every DLE among id,
// size, data and checksum doubled. Every good data packet from the host is
// acknowledged (ACK: the packet's id and a zero byte); a damaged frame gets a
// NAK. Each of the unit's own data packets waits for the host's ACK, which
// the unit does not tell from the ACK of any other of its packets; it is sent
// again after a NAK or once the wait runs out without an answer, at most
// twice, and then given up for the next. A data packet from the host ends
// such a wait and whatever the unit was sending.
#pragma once

#include "support/GarminSimApplication.h"

#include <cstdint>
#include <functional>
#include <string>

class GarminSimLink {
public:
    // The wire: bytes the unit sends, returning when the line has carried
    // them (microseconds), and the line dropping once the unit is gone.
    struct Wire {
        std::function<int64_t(const std::string&)> write;
        std::function<void()> hangup;
    };
    // A unit sends a packet at most this often.
    static constexpr int kMostSendings = 3;

    GarminSimLink(GarminSimApplication& app, Wire wire);

    // How long the unit waits for an ACK, from the end of its packet on the
    // line, before it sends the packet again (a second unless told).
    void SetAckWait(int64_t microseconds) { m_ackWaitUs = microseconds; }
    // Bytes from the host, arrived at that time (microseconds on the
    // caller's clock).
    void Receive(const std::string& bytes, int64_t nowUs);
    // What the unit does of its own at that time: its packet sent again or
    // given up once the wait has run out, its next one sent when it waits
    // for nothing.
    void Tick(int64_t nowUs);
    // When Tick has something to do next; -1 when only the host wakes it.
    int64_t WakeAt() const { return m_waiting ? m_resendAtUs : -1; }
    bool HasHungUp() const { return m_hungUp; }

    // The unit's frame of a packet: DLE-stuffed, checksum of id, size and data.
    static std::string EncodeFrame(const GarminSimPacket& packet, bool corruptChecksum = false);

    // Takes frames out of bytes: the DLE that opens one, then unstuffed
    // bytes up to DLE ETX. A DLE followed by anything else, or a frame whose
    // size or checksum does not hold, is a damaged frame (its id read from
    // its first byte).
    enum class Frame { None, Good, Damaged };
    static Frame TakeFrame(std::string& input, GarminSimPacket& packet, uint8_t& id);

private:
    struct Outgoing {
        GarminSimPacket packet;
        int sentNumber = 0;   // the count of this packet among the unit's own
        int sendings = 0;
        bool ackLost = false; // an ACK of it was lost on the line
        bool ackCrossed = false; // an ACK of it came in just as the wait ran out
        bool ackHeld = false;    // that ACK, taken once the packet has gone again
    };
    void HandleHostPacket(const GarminSimPacket& packet);
    void SendNext();
    void SendOutstanding();
    void SendLinkPacket(uint8_t id, uint8_t about);
    // When the line has carried them; now when the line has dropped.
    int64_t WriteBytes(const std::string& bytes);
    // The line drops when the unit has gone.
    void HangupWhenGone();

    GarminSimApplication& m_app;
    Wire m_wire;
    int64_t m_ackWaitUs = 1000000;
    int64_t m_nowUs = 0;
    bool m_hungUp = false;
    std::string m_input;
    bool m_waiting = false;
    Outgoing m_outstanding;
    int64_t m_resendAtUs = 0;
    bool m_lostAckPending = false;
    GarminSimPacket m_lostAckPacket;
};
