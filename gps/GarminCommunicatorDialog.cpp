/*
 * Implements the Garmin communicator over a serial port. Framed packets are handed to m_Link, a
 * GarminSerialLink, which reports back through the LinkWindow into this dialog's counters, its
 * cancel flag and its status. OpenPort must come first: it sets the port, starts the status timer
 * and resets the link. The status timer marks the unit as not responding when no packet has moved
 * in either direction since the previous tick. Lists go out through SendList, which SendRecords
 * retries, and NMEA mode reads lines instead of packets.
 */
#include "gps/GarminCommunicatorDialog.h"

#include "foundation/DebugLog.h"
#include "foundation/Utilities.h"
#include "gps/GarminPacket.h"
#include "gps/GarminPacketArray.h"
#include "gps/GarminPacketIds.h"

using namespace tarnwick::garmin;

namespace {

// How long each product request waits for its reply.
constexpr int kRecordWaitMs = 500;
// How long each NMEA line read waits before checking whether the device has vanished.
constexpr unsigned kNmeaLineWaitMs = 1000;

} // namespace

CGarminCommunicatorDialog::CGarminCommunicatorDialog(QWidget* parent) : CBaseGarminCommunicatorDialog(parent) {}

CGarminCommunicatorDialog::~CGarminCommunicatorDialog()
{
    m_SerialPort.Close();
}

std::unique_ptr<CGarminPacketBase> CGarminCommunicatorDialog::NewPacket()
{
    return std::make_unique<CGarminPacket>();
}

std::unique_ptr<CGarminPacketBaseArray> CGarminCommunicatorDialog::NewPacketArray()
{
    return std::make_unique<CGarminPacketArray>();
}

bool CGarminCommunicatorDialog::IsValidNmeaSentence(CByteStream& line)
{
    return tarnwick::IsValidNmeaSentence(line);
}

// ---- The port -------------------------------------------------------------

bool CGarminCommunicatorDialog::OpenPort(int port, const char* settings)
{
    // The status timer starts and the link is reset before Open is tried, so both happen even when
    // the open fails.
    m_SerialPort.SetSettings(settings);
    m_SerialPort.m_nPort = port;
    StartTimer(kStatusTimer, m_StatusPeriod);
    m_Link.Reset();
    return m_SerialPort.Open();
}

void CGarminCommunicatorDialog::ClosePort()
{
    if (m_SerialPort.IsOpen())
        m_SerialPort.Close();
}

void CGarminCommunicatorDialog::Halt()
{
    HaltTransfer();
}

void CGarminCommunicatorDialog::OnTimerTick(int id)
{
    CBaseGarminCommunicatorDialog::OnTimerTick(id);
    if (id != kStatusTimer)
        return;
    // For example, if the counters stand at 10 sent and 8 received at two ticks in a row, the unit
    // is marked as not responding. Any traffic in between clears the mark.
    m_bNotResponding = m_PacketsSent == m_LastSent && m_PacketsReceived == m_LastReceived;
    m_LastSent = m_PacketsSent;
    m_LastReceived = m_PacketsReceived;
    if (!m_bCancelled)
        UpdateStatus();
}

void CGarminCommunicatorDialog::StopPvtData()
{
    // In NMEA mode no PVT stop goes to the base.
    if (!m_bNmeaMode)
        CBaseGarminCommunicatorDialog::StopPvtData();
}

// ---- The link's window -----------------------------------------------------------

bool CGarminCommunicatorDialog::LinkWindow::IsCancelled() const
{
    // The link reads the cancel flag and reports its counts, its responsiveness and status
    // refreshes through these methods, all of which act on the dialog's own fields.
    return m_Dialog.m_bCancelled;
}

void CGarminCommunicatorDialog::LinkWindow::CountSent()
{
    ++m_Dialog.m_PacketsSent;
}

void CGarminCommunicatorDialog::LinkWindow::CountReceived()
{
    ++m_Dialog.m_PacketsReceived;
}

void CGarminCommunicatorDialog::LinkWindow::SetResponding(bool responding)
{
    m_Dialog.m_bNotResponding = !responding;
}

void CGarminCommunicatorDialog::LinkWindow::ShowStatus()
{
    m_Dialog.UpdateStatus();
}

void CGarminCommunicatorDialog::LinkWindow::Serve()
{
    // The dialog's events are processed while the link waits.
    PumpMessages();
}

void CGarminCommunicatorDialog::LinkWindow::DeviceVanished()
{
    m_Dialog.OnDeviceVanished();
}

void CGarminCommunicatorDialog::LinkWindow::Halt()
{
    m_Dialog.Halt();
}

// ---- Packets ----------------------------------------------------------------

std::unique_ptr<CGarminPacketBase> CGarminCommunicatorDialog::ReceivePacket(int timeoutMs, bool ackOnly)
{
    return m_Link.ReceivePacket(timeoutMs, ackOnly);
}

bool CGarminCommunicatorDialog::SendPacketWithAck(CGarminPacket& packet)
{
    return m_Link.SendPacketWithAck(packet);
}

void CGarminCommunicatorDialog::SendAck(int id)
{
    m_Link.SendAck(id);
}

void CGarminCommunicatorDialog::SendNak(int id)
{
    m_Link.SendNak(id);
}

bool CGarminCommunicatorDialog::SendCommand(int command)
{
    return m_Link.SendCommand(command);
}

std::unique_ptr<CGarminPacketBaseArray> CGarminCommunicatorDialog::ReceiveRecords()
{
    return m_Link.ReceiveRecords();
}

CGarminCommunicatorDialog::ListResult CGarminCommunicatorDialog::SendList(int command, CGarminPacketBaseArray& packets)
{
    // The order follows the transfer: a start packet carrying the record count, each record copied
    // into a CGarminPacket, and then transfer-complete carrying the command. Cancellation is
    // checked only after a send fails.
    CGarminPacket start;
    start.m_Id = kPidRecords;
    start.WriteUInt16(static_cast<uint16_t>(packets.GetSize()));
    if (!SendPacketWithAck(start))
        return m_bCancelled ? ListResult::Cancelled : ListResult::Failed;
    for (int i = 0; i < packets.GetSize(); ++i) {
        CGarminPacket record;
        record.CopyFrom(packets.GetAt(i));
        if (!SendPacketWithAck(record))
            return m_bCancelled ? ListResult::Cancelled : ListResult::Failed;
    }
    CGarminPacket complete;
    complete.m_Id = kPidTransferComplete;
    complete.WriteUInt16(static_cast<uint16_t>(command));
    if (!SendPacketWithAck(complete))
        return m_bCancelled ? ListResult::Cancelled : ListResult::CompleteFailed;
    return ListResult::Sent;
}

bool CGarminCommunicatorDialog::SendRecords(int command, CGarminPacketBaseArray* packets)
{
    if (!packets)
        return false;
    // A packet refused or unanswered after its resend starts the list again,
    // twice at most; then, or when the closing packet goes unanswered, the
    // transfer halts, so the user hears of it and no later list is sent.
    for (int attempt = 0; attempt <= kListRestarts; ++attempt) {
        if (m_bCancelled) {
            m_bNotResponding = true;
            return false;
        }
        switch (SendList(command, *packets)) {
        case ListResult::Sent:
            return true;
        case ListResult::Cancelled:
            m_bNotResponding = true;
            return false;
        case ListResult::CompleteFailed:
            Halt();
            return false;
        case ListResult::Failed:
            PumpMessages();
            break;
        }
    }
    DebugLog("GPS refused a list of " + std::to_string(packets->GetSize()) + " records for command " +
             std::to_string(command));
    Halt();
    return false;
}

// ---- The unit's description ----------------------------------------------------

bool CGarminCommunicatorDialog::ReadProductData(CGPS& gps)
{
    if (m_bCancelled || m_bNmeaMode)
        return false;
    std::unique_ptr<CGarminPacketBase> reply;
    // Only cancellation ends this loop without a reply. Each miss processes events, marks the unit
    // as not responding and refreshes the status before the request is sent again.
    while (!reply) {
        if (m_bCancelled)
            return false;
        if (SendCommand(kPidProductRequest))
            reply = ReceivePacket(kRecordWaitMs, false);
        if (!reply) {
            PumpMessages();
            m_bNotResponding = true;
            UpdateStatus();
        }
    }
    DebugHexDump(reply->m_Data);
    // The reply holds the product id, then the software version, which is skipped, then the
    // description. The protocols are looked up from these.
    reply->Rewind();
    gps.ProductId = static_cast<int16_t>(reply->ReadUInt16());
    reply->ReadUInt16(); // the software version
    gps.Description = reply->ReadString();
    gps.LookupProtocols();
    m_bNotResponding = false;
    return true;
}

// ---- NMEA ----------------------------------------------------------------------

void CGarminCommunicatorDialog::ReceiveNmeaPositions(void* context, LivePositionCallback callback)
{
    // The mode is set before Connect, so StopPvtData skips the PVT stop from then on.
    m_bNmeaMode = true;
    m_Nmea.Start(GetTickCount32());
    if (!Connect())
        return;
    m_bPvtStarted = true;
    while (!m_bCancelled) {
        if (m_SerialPort.ReadFrame(m_Frame, '\r', '\n', kNmeaLineWaitMs)) {
            // Each complete line counts as received, so the status timer sees traffic even when a
            // line yields no fix. The callback runs only when the reader produces a fix.
            ++m_PacketsReceived;
            CGeoPoint fix;
            if (m_Nmea.Read(m_Frame, GetTickCount32(), UtcNow(), fix) && callback)
                callback(context, fix, m_Nmea.m_Speed, m_Nmea.m_Heading);
        } else if (m_SerialPort.HasVanished()) {
            OnDeviceVanished();
        }
        PumpMessages();
    }
}
