// Garmin's link protocol on a serial line: framed packets with ACKs, NAKs and
// resends, and the records of a download, each taken once although the unit
// numbers none of them (GarminSendingJudge). The communicator's link
// operations run through it, behind its window.
#pragma once

#include "foundation/ByteStream.h"
#include "gps/GarminPacket.h"
#include "gps/GarminPacketBaseArray.h"
#include "gps/GarminSendingJudge.h"

#include <cstdint>
#include <memory>

namespace tarnwick {

class GarminLinkWindow;
class SerialLine;

class GarminSerialLink {
public:
    GarminSerialLink(SerialLine& line, GarminLinkWindow& window);

    // The line opened: nothing the unit sent before counts.
    void Reset() { m_Judge.Reset(); }

    // The next packet from the unit, within the time: a good data packet
    // and not a copy of the one before, acknowledged once the unit has
    // stopped sending, unless an ACK on its way answers it; an ACK or NAK
    // only when asked for. A damaged frame is answered with a NAK once the
    // unit has stopped sending, unless another frame followed it at once.
    // Null when the time passed.
    std::unique_ptr<CGarminPacketBase> ReceivePacket(int timeoutMs, bool ackOnly);
    // The records of a download from its start to its end: null when nothing
    // came, the unit sent no list, or the transfer was cancelled.
    std::unique_ptr<CGarminPacketBaseArray> ReceiveRecords();
    // Sends the packet and waits for its ACK, sending it once more when none
    // came; false when that failed too or the transfer was cancelled.
    bool SendPacketWithAck(CGarminPacket& packet);
    // A command (or the product request), after a pause in which the unit
    // finishes what it was saying.
    bool SendCommand(int command);
    void SendAck(int id);
    void SendNak(int id);

private:
    // An ACK or a NAK (pid) of the packet id.
    void SendAnswer(uint32_t pid, int id);
    enum class Answer { Ack, Nak, None };
    // Waits for the unit's answer to the packet of that id: its ACK or NAK.
    // Its own data packets meanwhile are acknowledged and passed over, and so
    // are answers to other packets.
    Answer AwaitAnswer(uint8_t id, int timeoutMs);
    // Sends the ACK or NAK the judge finds owed: at once, or once the line
    // has been quiet a while, and not when the unit sends more meanwhile.
    void SendOwedAnswer(bool onceQuiet);
    // Asks a unit that has said nothing a while to send again what it sent
    // last, unless it has just begun to.
    void NakSilence();
    // Writes the packet's frame; false when it cannot be framed.
    bool WritePacket(const CGarminPacket& packet);
    // Takes a good data packet of the unit's as its judge finds it: a copy
    // of the last is passed over, a packet that an ACK on its way answers is
    // taken without one; one that may be a copy is acknowledged once the
    // unit has shown that it waits for that ACK. False when it was passed over.
    bool TakeDataPacket(const CGarminPacketBase& packet);

    SerialLine& m_Line;
    GarminLinkWindow& m_Window;
    CByteStream m_Frame;
    GarminSendingJudge m_Judge;
    // The packet ReceivePacket returned last may be a copy of the one
    // before it, or the unit's next packet alike to it.
    bool m_bReturnedMaybeCopy = false;
    // ReceivePacket took a frame, damaged or good, since this was cleared.
    bool m_bUnitHeard = false;
};

} // namespace tarnwick
