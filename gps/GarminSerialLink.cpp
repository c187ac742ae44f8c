#include "gps/GarminSerialLink.h"

#include "gps/GarminLinkWindow.h"
#include "gps/GarminPacketArray.h"
#include "gps/GarminPacketIds.h"
#include "gps/GarminRecordCopies.h"
#include "gps/SerialLine.h"

#include <algorithm>
#include <chrono>

using namespace tarnwick::garmin;

namespace tarnwick {

namespace {

constexpr char kDleChar = 0x10;
constexpr char kEtxChar = 0x03;
// The pause before a command, in which a unit finishes what it was saying.
constexpr int kCommandPauseMs = 200;
constexpr int kAckWaitMs = 500;
constexpr int kSecondAckWaitMs = 250;
constexpr int kRecordWaitMs = 500;

using Clock = std::chrono::steady_clock;

} // namespace

GarminSerialLink::GarminSerialLink(SerialLine& line, GarminLinkWindow& window) : m_Line(line), m_Window(window) {}

void GarminSerialLink::NakSilence()
{
    m_Line.ClearErrors();
    // Bytes arriving: the unit talks, and a NAK would cross what it sends.
    if (m_Line.WaitForBytes(static_cast<unsigned>(GarminSendingJudge::kQuiet.count())))
        return;
    SendNak(0);
    m_Judge.SilenceNakSent(m_Line);
}

bool GarminSerialLink::WritePacket(const CGarminPacket& packet)
{
    CByteStream frame;
    if (!packet.Encode(frame))
        return false;
    m_Line.Write(frame);
    return true;
}

void GarminSerialLink::SendAnswer(uint32_t pid, int id)
{
    CGarminPacket answer;
    answer.m_Id = pid;
    answer.WriteByte(static_cast<uint8_t>(id));
    answer.WriteByte(0);
    WritePacket(answer);
}

void GarminSerialLink::SendAck(int id)
{
    SendAnswer(kPidAcknowledge, id);
}

void GarminSerialLink::SendNak(int id)
{
    // What arrived after a damaged frame stays: the unit may have sent it
    // before the NAK reached it.
    SendAnswer(kPidNegativeAcknowledge, id);
}

void GarminSerialLink::SendOwedAnswer(bool onceQuiet)
{
    const std::optional<GarminSendingJudge::Answer> owed = m_Judge.Owed();
    if (!owed)
        return;
    // What the unit sends without waiting for an answer is judged first: an
    // answer reaching it in the middle would be taken for a later packet's,
    // or make it give up the packet at its last sending.
    if (onceQuiet && m_Line.WaitForBytes(static_cast<unsigned>(GarminSendingJudge::kQuiet.count())))
        return;
    if (owed->ack)
        SendAck(owed->id);
    else
        SendNak(owed->id);
    m_Judge.Answered(m_Line);
}

std::unique_ptr<CGarminPacketBase> GarminSerialLink::ReceivePacket(int timeoutMs, bool ackOnly)
{
    // The time-out bounds the whole call: damaged frames do not renew it.
    const Clock::time_point deadline = m_Line.Now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
        SendOwedAnswer(true);
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - m_Line.Now()).count();
        if (!m_Line.ReadFrame(m_Frame, kDleChar, kEtxChar, static_cast<unsigned>(std::max<long long>(left, 0)))) {
            if (m_Line.HasVanished())
                m_Window.DeviceVanished();
            return nullptr;
        }
        m_bUnitHeard = true;
        auto packet = std::make_unique<CGarminPacket>();
        packet->Decode(m_Frame);
        const uint32_t id = packet->m_Id;
        const bool link = id == kPidAcknowledge || id == kPidNegativeAcknowledge;
        if (!packet->IsGood()) {
            if (!link)
                m_Judge.Damaged(static_cast<uint8_t>(id), m_Line);
            continue;
        }
        if (link) {
            if (id == kPidNegativeAcknowledge) {
                m_Window.CountReceived();
                m_Window.ShowStatus();
            }
            if (ackOnly)
                return packet;
            continue;
        }
        const bool taken = TakeDataPacket(*packet);
        m_Window.CountReceived();
        m_Window.ShowStatus();
        if (taken)
            return packet;
    }
}

bool GarminSerialLink::TakeDataPacket(const CGarminPacketBase& packet)
{
    using Judge = GarminSendingJudge;
    Judge::Verdict verdict = m_Judge.Judge(packet, m_Line);
    // The ACK of a packet that may be a copy is held back a while: an ACK
    // for a copy whose original's ACK reaches the unit after all is one too
    // many, which the unit would take for its next packet's.
    if (verdict.copyIfGoingOn && m_Line.WaitForBytes(static_cast<unsigned>(Judge::kGoingOnWait.count())))
        verdict = m_Judge.WentOn();
    if (verdict.kind == Judge::Kind::Copy) {
        // Not answered either, unless it is the sending the unit waited on
        // for the ACK held back: a second ACK would reach the unit while it
        // waits for its next packet's, which it would take for that one's.
        m_Judge.PassedOver(m_Line, verdict);
        SendOwedAnswer(true);
        return false;
    }
    m_Judge.Taken(packet, m_Line, verdict);
    m_bReturnedMaybeCopy = verdict.kind == Judge::Kind::Doubtful;
    // Acknowledged before the status is shown, once the unit has stopped
    // sending: the longer its ACK takes, the likelier the unit sends the
    // packet again.
    SendOwedAnswer(true);
    return true;
}

GarminSerialLink::Answer GarminSerialLink::AwaitAnswer(uint8_t id, int timeoutMs)
{
    const Clock::time_point deadline = m_Line.Now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - m_Line.Now()).count();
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

bool GarminSerialLink::SendPacketWithAck(CGarminPacket& packet)
{
    if (m_Window.IsCancelled())
        return false;
    CByteStream frame;
    if (!packet.Encode(frame))
        return false;
    const uint8_t id = static_cast<uint8_t>(packet.m_Id & 0xFF);
    m_Judge.Reset();
    m_Line.Write(frame);
    m_Window.CountSent();
    m_Window.ShowStatus();
    if (AwaitAnswer(id, kAckWaitMs) != Answer::Ack) {
        bool acknowledged = false;
        if (!m_Window.IsCancelled()) {
            m_Line.Write(frame);
            acknowledged = AwaitAnswer(id, kSecondAckWaitMs) == Answer::Ack;
        }
        if (!acknowledged) {
            m_Line.Purge();
            if (!m_Window.IsCancelled()) {
                SendAck(0);
                m_Window.SetResponding(false);
            }
            return false;
        }
    }
    m_Window.SetResponding(true);
    m_Window.ShowStatus();
    return true;
}

bool GarminSerialLink::SendCommand(int command)
{
    // Serves the window meanwhile; closing the port (Cancel) ends the pause at once.
    m_Line.Pause(kCommandPauseMs);
    m_Line.Purge();
    CGarminPacket packet;
    if (command == static_cast<int>(kPidProductRequest)) {
        packet.m_Id = kPidProductRequest;
    } else {
        packet.m_Id = kPidCommand;
        packet.WriteUInt16(static_cast<uint16_t>(command));
    }
    return SendPacketWithAck(packet);
}

std::unique_ptr<CGarminPacketBaseArray> GarminSerialLink::ReceiveRecords()
{
    std::unique_ptr<CGarminPacketBase> first = ReceivePacket(kRecordWaitMs, false);
    if (m_Window.IsCancelled())
        return nullptr;
    if (!first) {
        NakSilence();
        first = ReceivePacket(kRecordWaitMs, false);
        if (!first || m_Window.IsCancelled())
            return nullptr;
    }
    if (first->m_Id == kPidTransferComplete) {
        m_Line.Purge();
        return std::make_unique<CGarminPacketArray>();
    }
    if (first->m_Id != kPidRecords) {
        m_Window.Halt();
        return nullptr;
    }
    // The transfer-complete packet ends the records; the announced count
    // only settles which of them were copies.
    first->Rewind();
    const int announced = first->Remaining() >= 2 ? first->ReadUInt16() : -1;
    GarminRecordCopies copies;
    std::unique_ptr<CGarminPacketBaseArray> records = std::make_unique<CGarminPacketArray>();
    int silentTries = 0;
    for (;;) {
        m_Window.Serve();
        if (m_Window.IsCancelled()) {
            m_Line.Purge();
            return nullptr;
        }
        m_bUnitHeard = false;
        std::unique_ptr<CGarminPacketBase> packet = ReceivePacket(kRecordWaitMs, false);
        if (m_Window.IsCancelled()) {
            m_Line.Purge();
            return nullptr;
        }
        if (!packet) {
            m_Window.SetResponding(false);
            m_Window.ShowStatus();
            // Damaged frames are no silence: the unit talks, and answers them.
            if (m_bUnitHeard) {
                silentTries = 0;
            } else if (++silentTries >= 3) {
                silentTries = 0;
                NakSilence();
            }
            continue;
        }
        silentTries = 0;
        m_Window.SetResponding(true);
        m_Window.ShowStatus();
        if (packet->m_Id == kPidTransferComplete) {
            // Its ACK goes even while the unit sends it again: nothing follows
            // that an ACK too many could be taken for.
            SendOwedAnswer(false);
            m_Line.Purge();
            copies.DropSurplus(*records, announced);
            return records;
        }
        // The unit starts its records once: this is the start sent again.
        if (packet->m_Id == kPidRecords)
            continue;
        if (m_bReturnedMaybeCopy)
            copies.Note(records->GetSize());
        records->Add(std::move(packet));
    }
}

} // namespace tarnwick
