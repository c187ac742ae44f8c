// CGarminCommunicatorDialog: the Garmin communicator over a serial (RS-232)
// port: Garmin's framed packets with acknowledgements and resends (through
// GarminSerialLink), and the NMEA reader for receivers that talk NMEA 0183
// instead.
#pragma once

#include "foundation/ByteStream.h"
#include "gps/BaseGarminCommunicatorDialog.h"
#include "gps/GarminPacket.h"
#include "gps/GarminLinkWindow.h"
#include "gps/GarminSerialLink.h"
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
    // The link's window: this one, its counters, mark and status.
    class LinkWindow : public tarnwick::GarminLinkWindow {
    public:
        explicit LinkWindow(CGarminCommunicatorDialog& dialog) : m_Dialog(dialog) {}
        bool IsCancelled() const override;
        void CountSent() override;
        void CountReceived() override;
        void SetResponding(bool responding) override;
        void ShowStatus() override;
        void Serve() override;
        void DeviceVanished() override;
        void Halt() override;

    private:
        CGarminCommunicatorDialog& m_Dialog;
    };

    // Sends the whole list once: start-of-records, the records, transfer-complete.
    enum class ListResult { Sent, Failed, CompleteFailed, Cancelled };
    ListResult SendList(int command, CGarminPacketBaseArray& packets);

    LinkWindow m_LinkWindow{*this};
    tarnwick::GarminSerialLink m_Link{m_SerialPort, m_LinkWindow};
};
