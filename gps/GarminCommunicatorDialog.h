// CGarminCommunicatorDialog: the Garmin communicator over a serial (RS-232)
// port: Garmin's framed packets with acknowledgements and resends, and the
// NMEA reader for receivers that talk NMEA 0183 instead.
#pragma once

#include "foundation/ByteStream.h"
#include "gps/BaseGarminCommunicatorDialog.h"
#include "gps/GarminPacket.h"
#include "gps/NmeaSentenceReader.h"
#include "gps/SerialPort.h"

#include <chrono>
#include <cstdint>
#include <optional>

class CGarminCommunicatorDialog : public CBaseGarminCommunicatorDialog {
    Q_OBJECT
public:
    // A failed packet restarts its list at most this many times more.
    static constexpr int kListRestarts = 2;

    explicit CGarminCommunicatorDialog(QWidget* parent = nullptr);
    ~CGarminCommunicatorDialog() override;

    bool ReadProductData(CGPS& gps) override;
    void Halt() override;
    std::unique_ptr<CGarminPacketBase> ReceivePacket(int timeoutMs, bool ackOnly) override;
    using CBaseGarminCommunicatorDialog::ReceivePacket;
    void StopPvtData() override;
    bool SendCommand(int command) override;
    std::unique_ptr<CGarminPacketBaseArray> ReceiveRecords() override;
    bool SendRecords(int command, CGarminPacketBaseArray* packets) override;
    std::unique_ptr<CGarminPacketBase> NewPacket() override;
    std::unique_ptr<CGarminPacketBaseArray> NewPacketArray() override;
    bool OpenPort(int port, const char* settings) override;
    void OnTimerTick(int id) override;
    void ClosePort() override;
    void ReceiveNmeaPositions(void* context, LivePositionCallback callback) override;

    bool SendPacketWithAck(CGarminPacket& packet);
    void SendAck(int id);
    void SendNak(int id);
    static bool IsValidNmeaSentence(CByteStream& line);

    bool m_bNmeaMode = false;
    // The NMEA reader's altitude, smoothed speed and the tick of its last speed.
    tarnwick::NmeaSentenceReader m_Nmea;
    CSerialPort m_SerialPort;
    CByteStream m_Frame;

protected:
    bool IsPortOpen() const override { return m_SerialPort.IsOpen(); }

private:
    enum class Answer { Ack, Nak, None };
    // Waits for the unit's answer to the packet of that id: its ACK or NAK.
    // Its own data packets meanwhile are acknowledged and passed over, and so
    // are answers to other packets.
    Answer AwaitAnswer(uint8_t id, int timeoutMs);
    // Writes the packet's frame; false when it cannot be framed.
    bool WritePacket(const CGarminPacket& packet);
    // How a good data packet of the unit just read stands to the one taken
    // before it. A packet carries no number: the unit sends a packet again
    // only while its ACK has not come, and its next packet only after, so an
    // alike packet begun before that ACK went out is a copy the ACK on its
    // way answers too; one begun after is either the next packet, alike to
    // the last, or a copy sent because the ACK was lost on the line.
    enum class Sending { New, LateCopy, MaybeCopy };
    Sending JudgeSending(const CGarminPacketBase& packet) const;
    // Sends the whole list once: start-of-records, the records, transfer-complete.
    enum class ListResult { Sent, Failed, CompleteFailed, Cancelled };
    ListResult SendList(int command, CGarminPacketBaseArray& packets);

    // The unit's last data packet taken, the port's count of bytes queued up
    // to its ACK (-1: none since the port opened) and when that ACK was queued.
    CGarminPacket m_LastTaken;
    int64_t m_LastTakenAck = -1;
    std::chrono::steady_clock::time_point m_LastTakenAckTime;
    // When the packet ReceivePacket returned last may be such a copy: how
    // long after the ACK of the one before it was read.
    std::optional<std::chrono::steady_clock::duration> m_ReturnedCopyWait;
};
