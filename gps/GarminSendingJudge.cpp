#include "gps/GarminSendingJudge.h"

#include "gps/SerialLine.h"

#include <utility>

namespace tarnwick {

void GarminSendingJudge::Reset()
{
    m_HasLast = false;
    m_AckOwed = false;
    m_AckWithheld = false;
    m_Damage.reset();
    m_Nak.reset();
    m_JudgedNak.reset();
    m_NakSinceAck = false;
}

std::optional<GarminSendingJudge::Nak> GarminSendingJudge::TakeAnsweredNak(const SerialLine& line)
{
    if (!m_Nak || line.LastFrameArrivedBefore(m_Nak->queued))
        return std::nullopt;
    return std::exchange(m_Nak, std::nullopt);
}

void GarminSendingJudge::Damaged(uint8_t id, const SerialLine& line)
{
    // Sent before our ACK of the last packet went: that packet again, or the
    // unit went on without the ACK; the next good packet tells which.
    if (m_AckOwed || (m_HasLast && line.LastFrameArrivedBefore(m_LastAck))) {
        ++m_Sendings;
        return;
    }
    // The answer to a NAK damaged again is the same packet as before.
    const std::optional<Nak> nak = TakeAnsweredNak(line);
    const bool late = nak ? nak->late : m_HasLast && line.LastFrameStartTime() - m_LastSending >= kEarliestResend;
    m_Damage = Damage{id, late};
}

GarminSendingJudge::Verdict GarminSendingJudge::Judge(const CGarminPacketBase& packet, const SerialLine& line)
{
    // A damaged frame that this one followed at once needs no NAK: the unit
    // did not wait for an answer to it.
    m_FollowedDamage = std::exchange(m_Damage, std::nullopt).has_value();
    m_JudgedNak = TakeAnsweredNak(line);
    if (!m_HasLast)
        return {.kind = Kind::New};
    // Alike to a packet the unit has sent as often as it may: its next one.
    const bool alike = packet.IsAlike(m_Last) && m_Sendings < kMostSendings;
    if (m_AckOwed || line.LastFrameArrivedBefore(m_LastAck)) {
        // Sent before our ACK of the last packet went: alike, that packet
        // again, unless a NAK of ours went since our last ACK and may have
        // reached the unit at its last sending of that packet (we saw two,
        // and one may have been lost), and the unit gave it up and went on;
        // unlike, the unit went on without that ACK, and the one on its
        // way, if any, answers this packet.
        if (alike && !(m_NakSinceAck && m_Sendings >= 2))
            return {.kind = Kind::Copy};
        return {.kind = alike ? Kind::Doubtful : Kind::New, .answered = !m_AckOwed};
    }
    if (!alike)
        return {.kind = Kind::New};
    // The unit waited on after the last packet without its ACK, and sent
    // again what it waits on: the last packet, whatever it was, once more.
    if (m_AckWithheld)
        return {.kind = Kind::Copy, .acknowledge = true};
    // Alike, and sent after our ACK went: the unit's next packet, unless it
    // answers a NAK of a frame that may have been the last packet again, or
    // the unit's wait for that ACK can have run out (the ACK lost, or
    // crossing this copy on the line).
    if (m_JudgedNak)
        return {.kind = m_JudgedNak->late ? Kind::Doubtful : Kind::New, .copyIfGoingOn = m_JudgedNak->late};
    if (line.LastFrameStartTime() - m_LastSending >= kEarliestResend)
        return {.kind = Kind::Doubtful, .copyIfGoingOn = true, .afterWait = true};
    return {.kind = Kind::New};
}

GarminSendingJudge::Verdict GarminSendingJudge::WentOn()
{
    // It was the last packet sent again as the unit's wait ran out; the
    // unit then had our ACK, and went on by it, or our NAK, which the
    // packet behind it answers.
    if (m_JudgedNak)
        m_Nak = std::exchange(m_JudgedNak, std::nullopt);
    return {.kind = Kind::Copy, .answered = true};
}

void GarminSendingJudge::Taken(const CGarminPacketBase& packet, const SerialLine& line, const Verdict& verdict)
{
    m_HasLast = true;
    m_Last.CopyFrom(packet);
    m_LastSending = line.LastFrameStartTime();
    m_Sendings = m_FollowedDamage ? 2 : 1;
    m_JudgedNak.reset();
    // Not when it followed a damaged sending of its own at once: it may be
    // the unit's last, and the unit would give it up and go on.
    const bool withhold = verdict.afterWait && !m_AckWithheld && !m_FollowedDamage;
    m_AckWithheld = withhold;
    m_AckOwed = !verdict.answered && !withhold;
}

void GarminSendingJudge::PassedOver(const SerialLine& line, const Verdict& verdict)
{
    m_LastSending = line.LastFrameStartTime();
    ++m_Sendings;
    m_JudgedNak.reset();
    if (verdict.acknowledge) {
        m_AckWithheld = false;
        m_AckOwed = true;
    }
}

std::optional<GarminSendingJudge::Answer> GarminSendingJudge::Owed() const
{
    if (m_AckOwed)
        return Answer{true, static_cast<uint8_t>(m_Last.m_Id)};
    if (m_Damage)
        return Answer{false, m_Damage->id};
    return std::nullopt;
}

void GarminSendingJudge::Answered(const SerialLine& line)
{
    if (m_AckOwed) {
        m_AckOwed = false;
        m_LastAck = line.QueuedCount();
        m_NakSinceAck = false;
    } else if (m_Damage) {
        m_Nak = Nak{line.QueuedCount(), m_Damage->late};
        m_Damage.reset();
        m_NakSinceAck = true;
    }
}

void GarminSendingJudge::SilenceNakSent(const SerialLine& line)
{
    m_Damage.reset();
    m_Nak = Nak{line.QueuedCount(), true};
    m_NakSinceAck = true;
}

} // namespace tarnwick
