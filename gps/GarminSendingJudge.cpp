#include "gps/GarminSendingJudge.h"

#include "gps/SerialLine.h"

#include <utility>

namespace tarnwick {

void GarminSendingJudge::Reset()
{
    m_HasLast = false;
    m_MaybeAhead = false;
    m_Naks.clear();
    m_OpenNak.reset();
}

void GarminSendingJudge::ForgetNaksBefore(Clock::time_point at)
{
    while (!m_Naks.empty() && at - m_Naks.front().at > kNakAnswered)
        m_Naks.pop_front();
}

std::optional<GarminSendingJudge::Nak> GarminSendingJudge::AnsweredNak(Clock::time_point at, const SerialLine& port)
{
    ForgetNaksBefore(at);
    // Only a packet sent after the NAK reached the unit answers it.
    if (m_Naks.empty() || port.LastFrameArrivedBefore(m_Naks.front().queued))
        return std::nullopt;
    const Nak nak = m_Naks.front();
    m_Naks.pop_front();
    return nak;
}

GarminSendingJudge::Verdict GarminSendingJudge::Judge(const CGarminPacketBase& packet, const SerialLine& port)
{
    const Clock::time_point at = port.LastFrameStartTime();
    const std::optional<Nak> nak = AnsweredNak(at, port);
    // The packet judged last, unlike the one before it, may have been on its
    // way already when the NAK it seemed to answer reached the unit: then
    // this one may be the unit's answer to that NAK, that packet again.
    const std::optional<Nak> open = std::exchange(m_OpenNak, std::nullopt);
    const bool nakAnswer = nak || (open && at - open->at <= kNakAnswered);
    if (!m_HasLast)
        return {Kind::New, false};
    const bool alike = packet.IsAlike(m_Last);
    // A NAK that went out ahead of the last packet's ACK (the last came
    // before the NAK for a damaged sending of it reached the unit) reached
    // the unit first: it sent the last again, or gave the last up and sent
    // its next. Either way the ACK still to come answers what it sent, so
    // the unit would run one ACK ahead if this one got an ACK of its own.
    const bool nakBeforeAck = nak && nak->queued < m_LastAck;
    if (nakBeforeAck || port.LastFrameArrivedBefore(m_LastAck)) {
        // Sent before the ACK of the last packet could reach the unit. Alike,
        // it is that packet again, unless the unit went on by an ACK it took
        // for that one's, as it does once it is ahead, or gave that one up
        // on the NAK; then this one may also be its next, alike to the last.
        if (!alike)
            return {Kind::New, true};
        return {m_MaybeAhead || nakBeforeAck ? Kind::Doubtful : Kind::Copy, true};
    }
    if (!alike) {
        m_OpenNak = nak;
        return {Kind::New, false};
    }
    // Alike and after the ACK: a copy only if the unit's wait for that ACK
    // can have run out (the ACK lost, or crossing the copy on the line), or
    // a NAK asked for it; otherwise the unit's next packet.
    const bool afterWait = at - m_LastSending >= kEarliestResend;
    if (nakAnswer || afterWait)
        return {Kind::Doubtful, false, afterWait && !nakAnswer && !m_MaybeAhead};
    return {Kind::New, false};
}

GarminSendingJudge::Verdict GarminSendingJudge::WentOn(const Verdict& verdict)
{
    // Otherwise the unit may have had an ACK of ours for it before (it was
    // ahead, or gave its last packet up after a NAK), and it may be the
    // unit's next; either way the ACK the unit went on by answers it.
    if (verdict.copyIfGoingOn)
        return {Kind::Copy, true};
    return {Kind::Doubtful, true};
}

void GarminSendingJudge::Taken(const CGarminPacketBase& packet, const SerialLine& port, const Verdict& verdict)
{
    m_HasLast = true;
    m_Last.CopyFrom(packet);
    m_LastSending = port.LastFrameStartTime();
    if (verdict.answered) {
        // The unit sent it on an ACK it had already: ours on its way answers
        // it, and the unit waits for the next one of ours again.
        m_MaybeAhead = false;
        return;
    }
    m_LastAck = port.QueuedCount();
    if (verdict.kind == Kind::Doubtful)
        m_MaybeAhead = true;
}

void GarminSendingJudge::PassedOver(const SerialLine& port)
{
    m_LastSending = port.LastFrameStartTime();
}

void GarminSendingJudge::NakSent(const SerialLine& port)
{
    const Clock::time_point now = port.Now();
    // Those of a flood of damaged frames with no packet between them go unanswered.
    ForgetNaksBefore(now);
    m_Naks.push_back(Nak{port.QueuedCount(), now});
}

} // namespace tarnwick
