// CGarminUSBCommunicatorDialog: the Garmin communicator over USB. Every
// command goes after a session start; there are no acknowledgements. The
// unit answers on the interrupt pipe with short packets and with a notice
// that data waits on the bulk pipe; records come from either pipe.
#pragma once

#include "foundation/ByteStream.h"
#include "gps/BaseGarminCommunicatorDialog.h"
#include "gps/usb/GarminUSBComm.h"

class CGarminUSBPacket;

class CGarminUSBCommunicatorDialog : public CBaseGarminCommunicatorDialog {
    Q_OBJECT
public:
    // Protocol-layer packet ids.
    static constexpr uint32_t kPidDataAvailable = 2;
    static constexpr uint32_t kPidStartSession = 5;
    static constexpr uint32_t kPidSessionStarted = 6;
    // The pause before a command, in which a unit finishes what it was saying.
    static constexpr int kCommandPauseMs = 200;

    explicit CGarminUSBCommunicatorDialog(QWidget* parent = nullptr);
    ~CGarminUSBCommunicatorDialog() override;

    bool ReadProductData(CGPS& gps) override;
    void Halt() override;
    // Both arguments are not used: USB reads have no time limit.
    std::unique_ptr<CGarminPacketBase> ReceivePacket(int timeoutMs, bool ackOnly) override;
    using CBaseGarminCommunicatorDialog::ReceivePacket;
    bool SendCommand(int command) override;
    std::unique_ptr<CGarminPacketBaseArray> ReceiveRecords() override;
    bool SendRecords(int command, CGarminPacketBaseArray* packets) override;
    std::unique_ptr<CGarminPacketBase> NewPacket() override;
    std::unique_ptr<CGarminPacketBaseArray> NewPacketArray() override;
    // Opens the USB unit; the port and its settings are not used.
    bool OpenPort(int port, const char* settings) override;
    void ClosePort() override;

    bool StartSession();
    // The next packet of the pipe; null when nothing came (cancelled, the
    // unit gone) or the packet was damaged.
    std::unique_ptr<CGarminUSBPacket> ReceiveInterruptPacket();
    std::unique_ptr<CGarminUSBPacket> ReceiveBulkPacket();

    CGarminUSBComm m_USB;
    // Bytes received and not yet decoded, one per pipe.
    CByteStream m_InterruptIn;
    CByteStream m_BulkIn;

protected:
    bool IsPortOpen() const override { return m_USB.IsOpen(); }

private:
    using Reader = bool (CGarminUSBComm::*)(CByteStream&);
    std::unique_ptr<CGarminUSBPacket> ReceiveFrom(CByteStream& buffer, Reader read);
    // Writes the packet's bytes; a unit gone meanwhile ends the transfer.
    bool WritePacket(const CGarminPacketBase& packet, uint8_t type);
    // A read or write failed: when the unit has gone the transfer ends as it does on a serial port.
    void CheckVanished();
    void CountReceived(bool showStatus);
    // The records up to transfer-complete from one pipe; null when cancelled or nothing came.
    std::unique_ptr<CGarminPacketBaseArray> CollectRecords(bool fromBulk);
};
