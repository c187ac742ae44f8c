#include "gps/GarminCommunicatorDialog.h"

#include "foundation/DebugLog.h"
#include "foundation/Utilities.h"
#include "gps/GarminPacket.h"
#include "gps/GarminPacketArray.h"
#include "gps/GarminPacketIds.h"
#include "gps/GarminRecordCopies.h"
#include "platform/ServedWait.h"

#include <chrono>

using namespace tarnwick::garmin;

namespace {

constexpr char kDleChar = 0x10;
constexpr char kEtxChar = 0x03;
// The pause before a command, in which a unit finishes what it was saying.
constexpr int kCommandPauseMs = 200;
constexpr int kAckWaitMs = 500;
constexpr int kSecondAckWaitMs = 250;
constexpr int kRecordWaitMs = 500;
constexpr unsigned kNmeaLineWaitMs = 1000;

using Clock = std::chrono::steady_clock;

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
    m_SerialPort.SetSettings(settings);
    m_SerialPort.m_nPort = port;
    StartTimer(kStatusTimer, m_StatusPeriod);
    m_Judge.Reset();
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
    m_bNotResponding = m_PacketsSent == m_LastSent && m_PacketsReceived == m_LastReceived;
    m_LastSent = m_PacketsSent;
    m_LastReceived = m_PacketsReceived;
    if (!m_bCancelled)
        UpdateStatus();
}

void CGarminCommunicatorDialog::StopPvtData()
{
    if (!m_bNmeaMode)
        CBaseGarminCommunicatorDialog::StopPvtData();
}

// ---- Packets ----------------------------------------------------------------

bool CGarminCommunicatorDialog::WritePacket(const CGarminPacket& packet)
{
    CByteStream frame;
    if (!packet.Encode(frame))
        return false;
    m_SerialPort.Write(frame);
    return true;
}

void CGarminCommunicatorDialog::SendAck(int id)
{
    CGarminPacket ack;
    ack.m_Id = kPidAcknowledge;
    ack.WriteByte(static_cast<uint8_t>(id));
    ack.WriteByte(0);
    WritePacket(ack);
}

void CGarminCommunicatorDialog::SendNak(int id)
{
    // What arrived after a damaged frame stays: the unit may have sent it
    // before the NAK reached it.
    CGarminPacket nak;
    nak.m_Id = kPidNegativeAcknowledge;
    nak.WriteByte(static_cast<uint8_t>(id));
    nak.WriteByte(0);
    if (WritePacket(nak))
        m_Judge.NakSent(m_SerialPort);
}

std::unique_ptr<CGarminPacketBase> CGarminCommunicatorDialog::ReceivePacket(int timeoutMs, bool ackOnly)
{
    // The time-out bounds the whole call: damaged frames do not renew it.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (!m_SerialPort.ReadFrame(m_Frame, kDleChar, kEtxChar, static_cast<unsigned>(std::max<long long>(left, 0)))) {
            if (m_SerialPort.HasVanished())
                OnDeviceVanished();
            return nullptr;
        }
        auto packet = std::make_unique<CGarminPacket>();
        packet->Decode(m_Frame);
        const uint32_t id = packet->m_Id;
        const bool link = id == kPidAcknowledge || id == kPidNegativeAcknowledge;
        if (!packet->IsGood()) {
            if (!link)
                SendNak(static_cast<int>(id));
            continue;
        }
        if (link) {
            if (id == kPidNegativeAcknowledge) {
                ++m_PacketsReceived;
                UpdateStatus();
            }
            if (ackOnly)
                return packet;
            continue;
        }
        const bool taken = TakeDataPacket(*packet);
        ++m_PacketsReceived;
        UpdateStatus();
        if (taken)
            return packet;
    }
}

bool CGarminCommunicatorDialog::TakeDataPacket(const CGarminPacketBase& packet)
{
    using Judge = tarnwick::GarminSendingJudge;
    Judge::Verdict verdict = m_Judge.Judge(packet, m_SerialPort);
    // The ACK of a packet that may be a copy is held back a while: an ACK
    // for a copy whose original's ACK reaches the unit after all is one too
    // many, which the unit would take for its next packet's.
    if (verdict.kind == Judge::Kind::Doubtful && !verdict.answered &&
        m_SerialPort.WaitForBytes(static_cast<unsigned>(Judge::kGoingOnWait.count())))
        verdict = Judge::WentOn(verdict);
    if (verdict.kind == Judge::Kind::Copy) {
        // Not answered either: a second ACK would reach the unit while it
        // waits for its next packet's, which it would take for that one's.
        m_Judge.PassedOver(m_SerialPort);
        return false;
    }
    // Acknowledged before the status is shown: the longer its ACK takes, the
    // likelier the unit sends the packet again.
    if (!verdict.answered)
        SendAck(static_cast<int>(packet.m_Id));
    m_Judge.Taken(packet, m_SerialPort, verdict);
    m_bReturnedMaybeCopy = verdict.kind == Judge::Kind::Doubtful;
    return true;
}

CGarminCommunicatorDialog::Answer CGarminCommunicatorDialog::AwaitAnswer(uint8_t id, int timeoutMs)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        std::unique_ptr<CGarminPacketBase> reply = ReceivePacket(static_cast<int>(std::max<long long>(left, 0)), true);
        if (!reply)
            return Answer::None;
        if (reply->m_Id != kPidAcknowledge && reply->m_Id != kPidNegativeAcknowledge)
            continue; // a packet of the unit's own, acknowledged already: still waiting
        // An answer to an earlier packet (the unit answering one sent twice)
        // is not this packet's: taking it would put every later answer a
        // packet behind, so that a refused record went unnoticed.
        if (reply->m_Data.GetSize() > 0 && reply->m_Data.GetData()[0] != id)
            continue;
        return reply->m_Id == kPidAcknowledge ? Answer::Ack : Answer::Nak;
    }
}

bool CGarminCommunicatorDialog::SendPacketWithAck(CGarminPacket& packet)
{
    if (m_bCancelled)
        return false;
    CByteStream frame;
    if (!packet.Encode(frame))
        return false;
    const uint8_t id = static_cast<uint8_t>(packet.m_Id & 0xFF);
    m_Judge.Reset();
    m_SerialPort.Write(frame);
    ++m_PacketsSent;
    UpdateStatus();
    if (AwaitAnswer(id, kAckWaitMs) != Answer::Ack) {
        bool acknowledged = false;
        if (!m_bCancelled) {
            m_SerialPort.Write(frame);
            acknowledged = AwaitAnswer(id, kSecondAckWaitMs) == Answer::Ack;
        }
        if (!acknowledged) {
            m_SerialPort.Purge();
            if (!m_bCancelled) {
                SendAck(0);
                m_bNotResponding = true;
            }
            return false;
        }
    }
    m_bNotResponding = false;
    UpdateStatus();
    return true;
}

bool CGarminCommunicatorDialog::SendCommand(int command)
{
    // Serves the window meanwhile; closing the port (Cancel) ends the pause at once.
    tarnwick::ServeEventsFor(kCommandPauseMs, m_SerialPort.StopHandle());
    m_SerialPort.Purge();
    CGarminPacket packet;
    if (command == static_cast<int>(kPidProductRequest)) {
        packet.m_Id = kPidProductRequest;
    } else {
        packet.m_Id = kPidCommand;
        packet.WriteUInt16(static_cast<uint16_t>(command));
    }
    return SendPacketWithAck(packet);
}

// ---- Records ----------------------------------------------------------------

std::unique_ptr<CGarminPacketBaseArray> CGarminCommunicatorDialog::ReceiveRecords()
{
    std::unique_ptr<CGarminPacketBase> first = ReceivePacket(kRecordWaitMs, false);
    if (m_bCancelled)
        return nullptr;
    if (!first) {
        m_SerialPort.ClearErrors();
        SendNak(0);
        first = ReceivePacket(kRecordWaitMs, false);
        if (!first || m_bCancelled)
            return nullptr;
    }
    if (first->m_Id == kPidTransferComplete) {
        m_SerialPort.Purge();
        return NewPacketArray();
    }
    if (first->m_Id != kPidRecords) {
        Halt();
        return nullptr;
    }
    // The transfer-complete packet ends the records; the announced count
    // only settles which of them were copies.
    first->Rewind();
    const int announced = first->Remaining() >= 2 ? first->ReadUInt16() : -1;
    tarnwick::GarminRecordCopies copies;
    std::unique_ptr<CGarminPacketBaseArray> records = NewPacketArray();
    int silentTries = 0;
    for (;;) {
        PumpMessages();
        if (m_bCancelled) {
            m_SerialPort.Purge();
            return nullptr;
        }
        std::unique_ptr<CGarminPacketBase> packet = ReceivePacket(kRecordWaitMs, false);
        if (m_bCancelled) {
            m_SerialPort.Purge();
            return nullptr;
        }
        if (!packet) {
            m_bNotResponding = true;
            UpdateStatus();
            if (++silentTries >= 3) {
                silentTries = 0;
                m_SerialPort.ClearErrors();
                SendNak(0);
            }
            continue;
        }
        silentTries = 0;
        m_bNotResponding = false;
        UpdateStatus();
        if (packet->m_Id == kPidTransferComplete) {
            m_SerialPort.Purge();
            copies.DropSurplus(*records, announced);
            return records;
        }
        if (m_bReturnedMaybeCopy) {
            // The start of the records, sent again after its ACK was lost.
            if (packet->m_Id == kPidRecords)
                continue;
            copies.Note(records->GetSize());
        }
        records->Add(std::move(packet));
    }
}

CGarminCommunicatorDialog::ListResult CGarminCommunicatorDialog::SendList(int command, CGarminPacketBaseArray& packets)
{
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
    m_bNmeaMode = true;
    m_Nmea.Start(GetTickCount32());
    if (!Connect())
        return;
    m_bPvtStarted = true;
    while (!m_bCancelled) {
        if (m_SerialPort.ReadFrame(m_Frame, '\r', '\n', kNmeaLineWaitMs)) {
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
