// CGarminCommunicatorDialog: the Garmin communicator over a serial (RS-232)
// port: Garmin's framed packets with acknowledgements and resends, and the
// NMEA reader for receivers that talk NMEA 0183 instead.
#pragma once

#include "foundation/ByteStream.h"
#include "gps/BaseGarminCommunicatorDialog.h"
#include "gps/GarminPacket.h"
#include "gps/GarminSendingJudge.h"
#include "gps/NmeaSentenceReader.h"
#include "gps/SerialPort.h"

#include <cstdint>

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
    // Takes a good data packet of the unit's as its judge finds it: a copy
    // of the last is passed over, a packet that an ACK on its way answers is
    // taken without one; one that may be a copy is acknowledged once the
    // unit has shown that it waits for that ACK. False when it was passed over.
    bool TakeDataPacket(const CGarminPacketBase& packet);
    // Sends the whole list once: start-of-records, the records, transfer-complete.
    enum class ListResult { Sent, Failed, CompleteFailed, Cancelled };
    ListResult SendList(int command, CGarminPacketBaseArray& packets);

    tarnwick::GarminSendingJudge m_Judge;
    // The packet ReceivePacket returned last may be a copy of the one
    // before it, or the unit's next packet alike to it.
    bool m_bReturnedMaybeCopy = false;
};
