/*
 * Implements the Garmin communicator over USB on top of CGarminUSBComm. Each pipe has its own byte
 * buffer, and ReceiveFrom decodes one packet from it, reading more until the packet is whole and
 * keeping any bytes past it for the next call. SendCommand pauses, starts a session and then
 * writes the command. ReceiveRecords waits for an application packet or a data-available notice on
 * the interrupt pipe, then gathers records from the matching pipe up to transfer-complete.
 * SendRecords writes a count, each record and a transfer-complete packet. A failed read or write
 * checks whether the unit has gone and hands that to OnDeviceVanished.
 */
#include "gps/usb/GarminUSBCommunicatorDialog.h"

#include "foundation/DebugLog.h"
#include "foundation/Utilities.h"
#include "gps/GarminPacketIds.h"
#include "gps/usb/GarminUSBPacket.h"
#include "gps/usb/GarminUSBPacketArray.h"
#include "platform/ServedWait.h"
#include "gps/SerialPort.h"

using namespace tarnwick::garmin;

namespace {

// The status shows every so many records of a list.
constexpr int kStatusEvery = 100;
// Packets other than the answer to a new session before it is asked again.
constexpr int kPacketsBeforeAskingAgain = 50;

} // namespace

CGarminUSBCommunicatorDialog::CGarminUSBCommunicatorDialog(QWidget* parent) : CBaseGarminCommunicatorDialog(parent)
{
}

CGarminUSBCommunicatorDialog::~CGarminUSBCommunicatorDialog()
{
    m_USB.Close();
}

std::unique_ptr<CGarminPacketBase> CGarminUSBCommunicatorDialog::NewPacket()
{
    return std::make_unique<CGarminUSBPacket>();
}

std::unique_ptr<CGarminPacketBaseArray> CGarminUSBCommunicatorDialog::NewPacketArray()
{
    return std::make_unique<CGarminUSBPacketArray>();
}

// ---- The device -------------------------------------------------------------

bool CGarminUSBCommunicatorDialog::OpenPort(int, const char*)
{
    // Leftover bytes of an earlier connection would otherwise be decoded as the start of the first
    // packet.
    m_InterruptIn.Clear();
    m_BulkIn.Clear();
    return m_USB.Open();
}

void CGarminUSBCommunicatorDialog::ClosePort()
{
    if (m_USB.IsOpen())
        m_USB.Close();
}

void CGarminUSBCommunicatorDialog::Halt()
{
    HaltTransfer();
}

void CGarminUSBCommunicatorDialog::CheckVanished()
{
    if (m_USB.HasVanished())
        OnDeviceVanished();
}

// ---- Packets ------------------------------------------------------------------

bool CGarminUSBCommunicatorDialog::WritePacket(const CGarminPacketBase& packet, uint8_t type)
{
    CGarminUSBPacket usb(type);
    usb.CopyFrom(packet);
    // CopyFrom also copies a USB packet's own type, so the type asked for is set again afterwards.
    usb.m_Type = type;
    CByteStream bytes;
    usb.Encode(bytes);
    if (m_USB.Write(bytes))
        return true;
    CheckVanished();
    return false;
}

std::unique_ptr<CGarminUSBPacket> CGarminUSBCommunicatorDialog::ReceiveFrom(CByteStream& buffer, Reader read)
{
    // Reads only when the buffer is empty: bytes left over from an earlier packet are decoded
    // first.
    if (buffer.GetSize() == 0 && !(m_USB.*read)(buffer)) {
        CheckVanished();
        return nullptr;
    }
    if (m_bCancelled || buffer.GetSize() == 0)
        return nullptr;
    auto packet = std::make_unique<CGarminUSBPacket>();
    buffer.SetPosition(0);
    bool complete = packet->Decode(buffer);
    while (!complete && !packet->IsDamaged() && !m_bCancelled) {
        // An incomplete packet that is not damaged has taken every byte in the buffer, so the
        // buffer is emptied before the next read.
        buffer.Clear();
        if (!(m_USB.*read)(buffer)) {
            CheckVanished();
            return nullptr;
        }
        buffer.SetPosition(0);
        complete = packet->DecodeMore(buffer);
    }
    if (packet->IsDamaged()) {
        // A length no packet has: what follows cannot be told apart from it.
        DebugLog("Damaged USB packet from GPS: type " + std::to_string(packet->m_Type) + ", id " +
                 std::to_string(packet->m_Id) + ", beyond " + std::to_string(CGarminUSBPacket::kMaxData) +
                 " bytes or not a header");
        // Both pipes' buffers and the interrupt queue are emptied, so decoding restarts on a fresh
        // read.
        m_InterruptIn.Clear();
        m_BulkIn.Clear();
        m_USB.Purge();
        return nullptr;
    }
    // E.g. a 64-byte read holding a 12-byte header, 20 data bytes and 32 bytes of the next packet
    // leaves those 32 bytes at the front.
    tarnwick::DropFront(buffer, buffer.GetPosition());
    if (m_bCancelled || !complete)
        return nullptr;
    return packet;
}

std::unique_ptr<CGarminUSBPacket> CGarminUSBCommunicatorDialog::ReceiveInterruptPacket()
{
    return ReceiveFrom(m_InterruptIn, &CGarminUSBComm::ReadInterrupt);
}

std::unique_ptr<CGarminUSBPacket> CGarminUSBCommunicatorDialog::ReceiveBulkPacket()
{
    return ReceiveFrom(m_BulkIn, &CGarminUSBComm::ReadBulk);
}

void CGarminUSBCommunicatorDialog::CountReceived(bool showStatus)
{
    ++m_PacketsReceived;
    if (showStatus)
        UpdateStatus();
}

std::unique_ptr<CGarminPacketBase> CGarminUSBCommunicatorDialog::ReceivePacket(int, bool)
{
    // Buffered bulk bytes are decoded before the interrupt pipe is read again, and that packet is
    // not counted.
    if (m_BulkIn.GetSize() > 0)
        return ReceiveBulkPacket();
    std::unique_ptr<CGarminUSBPacket> packet = ReceiveInterruptPacket();
    if (!packet)
        return nullptr;
    CountReceived(true);
    if (packet->m_Type == CGarminUSBPacket::kApplicationLayer)
        return packet;
    // A notice (data available): the packet itself waits on the bulk pipe.
    return ReceiveBulkPacket();
}

bool CGarminUSBCommunicatorDialog::StartSession()
{
    CGarminUSBPacket start(CGarminUSBPacket::kProtocolLayer);
    start.m_Id = kPidStartSession;
    // Each round purges, clears the interrupt buffer and writes the start packet again, until the
    // answer comes, Cancel is pressed or the device closes.
    while (!m_bCancelled && m_USB.IsOpen()) {
        m_InterruptIn.Clear();
        m_USB.Purge();
        if (!WritePacket(start, CGarminUSBPacket::kProtocolLayer))
            return false;
        // A unit streaming positions drops what it had not sent of a packet
        // when a session starts; a piece of that packet that came in after the
        // purge swallows the answer. Many other packets and no answer: ask again.
        for (int others = 0; others < kPacketsBeforeAskingAgain && !m_bCancelled && m_USB.IsOpen(); ++others) {
            // A damaged packet (the tail of one whose start was purged) is passed over.
            std::unique_ptr<CGarminUSBPacket> packet = ReceiveInterruptPacket();
            // Every other packet, and every null result, uses one of the tries.
            if (packet && packet->m_Type == CGarminUSBPacket::kProtocolLayer && packet->m_Id == kPidSessionStarted)
                return true;
        }
    }
    return false;
}

bool CGarminUSBCommunicatorDialog::SendCommand(int command)
{
    // Serves the window meanwhile; closing the device (Cancel) ends the pause at once.
    tarnwick::ServeEventsFor(kCommandPauseMs, m_USB.StopHandle());
    if (!StartSession())
        return false;
    CGarminUSBPacket packet;
    // The product request goes as its own id with no data; any other command goes as a command
    // packet carrying the command number in 16 bits.
    if (command == static_cast<int>(kPidProductRequest)) {
        packet.m_Id = kPidProductRequest;
    } else {
        packet.m_Id = kPidCommand;
        packet.WriteUInt16(static_cast<uint16_t>(command));
    }
    ++m_PacketsSent;
    UpdateStatus();
    // Interrupt chunks queued since the session answer are dropped before the command goes out.
    m_USB.Purge();
    return WritePacket(packet, CGarminUSBPacket::kApplicationLayer);
}

// ---- Records --------------------------------------------------------------------

std::unique_ptr<CGarminPacketBaseArray> CGarminUSBCommunicatorDialog::CollectRecords(bool fromBulk)
{
    std::unique_ptr<CGarminPacketBaseArray> records = NewPacketArray();
    for (;;) {
        // A bulk read serves events while it waits; the interrupt queue may hold many packets at once.
        if (!fromBulk)
            PumpMessages();
        if (m_bCancelled)
            return nullptr;
        std::unique_ptr<CGarminUSBPacket> packet = fromBulk ? ReceiveBulkPacket() : ReceiveInterruptPacket();
        if (!packet || m_bCancelled)
            return nullptr;
        // Status shows on every 100th packet: with m_PacketsReceived at 99 before the count, it
        // becomes 100 and the status updates.
        CountReceived(m_PacketsReceived % kStatusEvery == kStatusEvery - 1);
        if (packet->m_Id == kPidTransferComplete) {
            // Bulk bytes after transfer-complete are dropped.
            if (fromBulk)
                m_BulkIn.Clear();
            return records;
        }
        records->Add(std::move(packet));
    }
}

std::unique_ptr<CGarminPacketBaseArray> CGarminUSBCommunicatorDialog::ReceiveRecords()
{
    std::unique_ptr<CGarminUSBPacket> packet = ReceiveInterruptPacket();
    if (!packet)
        return nullptr;
    CountReceived(true);
    // Skips packets until one is of the application layer or carries the data-available id.
    while (packet->m_Type != CGarminUSBPacket::kApplicationLayer && packet->m_Id != kPidDataAvailable) {
        packet = ReceiveInterruptPacket();
        if (!packet)
            return nullptr;
        CountReceived(true);
    }
    if (packet->m_Type != CGarminUSBPacket::kApplicationLayer) {
        // Data available: the records come on the bulk pipe.
        m_BulkIn.Clear();
        std::unique_ptr<CGarminUSBPacket> first = ReceiveBulkPacket();
        if (!first)
            return nullptr;
        // Transfer-complete as the first packet means an empty list, not a failure.
        if (first->m_Id == kPidTransferComplete)
            return NewPacketArray();
        // Any first packet other than records halts the transfer.
        if (first->m_Id != kPidRecords) {
            Halt();
            return nullptr;
        }
        // The announced count is not relied on: the transfer-complete packet ends the records.
        return CollectRecords(true);
    }
    // On the interrupt pipe the first application packet must itself be the records packet.
    if (packet->m_Id != kPidRecords)
        return nullptr;
    return CollectRecords(false);
}

bool CGarminUSBCommunicatorDialog::SendRecords(int command, CGarminPacketBaseArray* packets)
{
    if (!packets || !StartSession())
        return false;
    CGarminUSBPacket start;
    start.m_Id = kPidRecords;
    // The count goes as 16 bits.
    start.WriteUInt16(static_cast<uint16_t>(packets->GetSize()));
    if (!WritePacket(start, CGarminUSBPacket::kApplicationLayer))
        return false;
    for (int i = 0; i < packets->GetSize(); ++i) {
        if (m_bCancelled || !WritePacket(packets->GetAt(i), CGarminUSBPacket::kApplicationLayer))
            return false;
        // In this loop only the records are counted, not the start and complete packets.
        ++m_PacketsSent;
        if (m_PacketsSent % kStatusEvery == 0)
            UpdateStatus();
    }
    CGarminUSBPacket complete;
    complete.m_Id = kPidTransferComplete;
    // Transfer-complete carries the command passed in.
    complete.WriteUInt16(static_cast<uint16_t>(command));
    return WritePacket(complete, CGarminUSBPacket::kApplicationLayer);
}

// ---- The unit's description ----------------------------------------------------------

bool CGarminUSBCommunicatorDialog::ReadProductData(CGPS& gps)
{
    // Asks again until a product-data reply comes or Cancel is pressed; a failed command or any
    // other reply serves events before the next try.
    while (!m_bCancelled) {
        std::unique_ptr<CGarminPacketBase> reply;
        if (SendCommand(kPidProductRequest))
            reply = ReceivePacket();
        if (reply && reply->m_Id == kPidProductData && !m_bCancelled) {
            // The raw reply goes to the debug log, then its fields are read from the start: the
            // product id, then the version, then the description.
            DebugHexDump(reply->m_Data);
            reply->Rewind();
            gps.ProductId = static_cast<int16_t>(reply->ReadUInt16());
            reply->ReadUInt16(); // the software version
            gps.Description = reply->ReadString();
            gps.LookupProtocols();
            return true;
        }
        PumpMessages();
    }
    return false;
}
