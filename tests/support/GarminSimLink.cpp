/*
 * Runs the serial link between the host and a GarminSimApplication. A frame is DLE, id, size,
 * data, checksum, DLE ETX, with each DLE inside doubled. The unit sends one data packet at a time
 * and waits for its ACK; a NAK or time-out sends it again up to kMostSendings times, then the unit
 * moves on to the next. The front end feeds the host's bytes to Receive and calls Tick with the
 * time in microseconds for time-outs and position data. The wire's write returns when the bytes
 * went out, which starts each wait.
 */
#include "support/GarminSimLink.h"

#include <utility>

namespace {

constexpr uint8_t kDle = 0x10;
constexpr uint8_t kEtx = 0x03;
constexpr uint8_t kAck = 6;
constexpr uint8_t kNak = 21;

} // namespace

namespace {

bool ChecksumHolds(const std::string& body)
{
    // The size byte must match the data actually present, and id, size, data and checksum must sum
    // to 0 mod 256.
    if (body.size() < 3 || static_cast<uint8_t>(body[1]) != body.size() - 3)
        return false;
    unsigned sum = 0;
    for (char byte : body)
        sum += static_cast<uint8_t>(byte);
    return (sum & 0xFF) == 0;
}

} // namespace

GarminSimLink::Frame GarminSimLink::TakeFrame(std::string& input, GarminSimPacket& packet, uint8_t& id)
{
    // Bytes before the first DLE cannot belong to a frame and are dropped; with no DLE at all,
    // every byte goes.
    const size_t start = input.find(static_cast<char>(kDle));
    if (start == std::string::npos) {
        input.clear();
        return Frame::None;
    }
    input.erase(0, start);
    std::string body;
    for (size_t i = 1; i < input.size(); ++i) {
        const uint8_t byte = static_cast<uint8_t>(input[i]);
        if (byte != kDle) {
            body.push_back(static_cast<char>(byte));
            continue;
        }
        // A DLE as the last byte may begin a pair or DLE ETX, so the input is kept for more bytes.
        if (i + 1 >= input.size())
            return Frame::None;
        const uint8_t next = static_cast<uint8_t>(input[i + 1]);
        if (next == kDle) {
            body.push_back(static_cast<char>(kDle));
            ++i;
            continue;
        }
        // A DLE followed by any other byte ends a damaged frame and the input through that DLE is
        // dropped; with ETX, the ETX goes too.
        input.erase(0, next == kEtx ? i + 2 : i + 1);
        // The id is reported even for a damaged frame so that the NAK can name it; an empty body
        // gives 0.
        id = body.empty() ? 0 : static_cast<uint8_t>(body[0]);
        if (next != kEtx || !ChecksumHolds(body))
            return Frame::Damaged;
        packet.id = id;
        // The body has passed ChecksumHolds, so it has id, size and checksum around the data.
        packet.data = body.substr(2, body.size() - 3);
        return Frame::Good;
    }
    return Frame::None;
}

GarminSimLink::GarminSimLink(GarminSimApplication& app, Wire wire) : m_app(app), m_wire(std::move(wire)) {}

std::string GarminSimLink::EncodeFrame(const GarminSimPacket& packet, bool corruptChecksum)
{
    std::string body;
    body.push_back(static_cast<char>(packet.id));
    body.push_back(static_cast<char>(packet.data.size()));
    body += packet.data;
    unsigned sum = 0;
    for (char byte : body)
        sum += static_cast<uint8_t>(byte);
    // The checksum is the two's complement of the sum: id 6, size 2, data 0x0A 0x00 sum to 0x12,
    // so the checksum is 0xEE; a corrupt one adds 1.
    body.push_back(static_cast<char>((256 - (sum & 0xFF) + (corruptChecksum ? 1 : 0)) & 0xFF));
    std::string frame(1, static_cast<char>(kDle));
    for (char byte : body) {
        frame.push_back(byte);
        // Any body byte equal to DLE, the size and checksum included, is doubled so that DLE ETX
        // marks only the frame's end.
        if (static_cast<uint8_t>(byte) == kDle)
            frame.push_back(byte);
    }
    frame.push_back(static_cast<char>(kDle));
    frame.push_back(static_cast<char>(kEtx));
    return frame;
}

void GarminSimLink::Receive(const std::string& bytes, int64_t nowUs)
{
    m_nowUs = nowUs;
    m_input += bytes;
    // Each complete frame in the input is taken in turn, and partial bytes stay for the next call.
    for (;;) {
        GarminSimPacket packet;
        uint8_t id = 0;
        const Frame frame = TakeFrame(m_input, packet, id);
        if (frame == Frame::None)
            return;
        if (frame == Frame::Damaged) {
            SendLinkPacket(kNak, id);
            continue;
        }
        m_app.RecordHostPacket(packet);
        HandleHostPacket(packet);
        // Once the unit stops talking, the remaining input is left unread.
        if (!m_app.IsTalking())
            return;
    }
}

void GarminSimLink::Tick(int64_t nowUs)
{
    m_nowUs = nowUs;
    // On time-out the packet goes again while its sendings are below kMostSendings, and a held
    // crossed ACK is then taken at once. After the last sending, the packet is given up and the
    // next one goes.
    if (m_waiting && nowUs >= m_resendAtUs) {
        if (m_outstanding.sendings < kMostSendings) {
            SendOutstanding();
            if (m_outstanding.ackHeld) {
                m_waiting = false;
                SendNext();
            }
        } else {
            m_waiting = false;
            SendNext();
        }
    }
    if (!m_waiting && !m_app.HasOutgoing()) {
        // Position data is queued only when the unit is idle, with the time passed in
        // milliseconds, the unit of the application's steady clock.
        m_app.QueueDuePosition(nowUs / 1000);
        SendNext();
    }
}

void GarminSimLink::HandleHostPacket(const GarminSimPacket& packet)
{
    if (packet.id == kAck) {
        // An ACK counts only while a packet waits and only with one or two data bytes; the id it
        // names is not compared.
        if (!m_waiting || packet.data.empty() || packet.data.size() > 2)
            return;
        // The first ACK of a packet with this fault is dropped, so the wait runs out and the
        // packet goes again.
        if (!m_outstanding.ackLost && m_app.FaultAt(GarminSimFault::AckLost, false, m_outstanding.sentNumber)) {
            m_outstanding.ackLost = true;
            return;
        }
        if (!m_outstanding.ackCrossed && m_app.FaultAt(GarminSimFault::AckCrossed, false, m_outstanding.sentNumber)) {
            // It reaches the unit only as its wait runs out: the packet goes
            // again before the unit takes the ACK and goes on.
            m_outstanding.ackCrossed = true;
            m_outstanding.ackHeld = true;
            return;
        }
        m_waiting = false;
        SendNext();
        return;
    }
    if (packet.id == kNak) {
        if (m_waiting) {
            if (m_outstanding.sendings < kMostSendings) {
                SendOutstanding();
            } else {
                m_waiting = false;
                SendNext();
            }
        }
        return;
    }
    // Counted before anything else, so a vanish, flood or silence fault at this packet keeps it
    // from getting an ACK.
    const int number = m_app.CountReceived();
    HangupWhenGone();
    if (!m_app.IsTalking())
        return;
    // A refused packet is not handled; the host's copy of it is counted anew.
    if (m_app.FaultAt(GarminSimFault::Nak, true, number)) {
        SendLinkPacket(kNak, packet.id);
        return;
    }
    // A resend of a packet whose ACK was lost has been taken already.
    const bool resent = m_lostAckPending && packet == m_lostAckPacket;
    if (!resent) {
        // The host speaking ends the unit's wait and whatever it was sending.
        // The unit takes the packet in before it acknowledges it: once the
        // host has the ACK of a transfer's end, the unit holds the records.
        m_waiting = false;
        m_app.Handle(packet);
    }
    if (m_app.FaultAt(GarminSimFault::LoseAcks, true, number)) {
        m_lostAckPending = true;
        m_lostAckPacket = packet;
    } else {
        m_lostAckPending = false;
        SendLinkPacket(kAck, packet.id);
    }
    // A resend leaves the unit's wait and queue as they were.
    if (resent)
        return;
    SendNext();
}

void GarminSimLink::SendNext()
{
    if (m_waiting || m_hungUp)
        return;
    Outgoing next;
    // A packet taken as the unit vanishes is not sent, and the wire is hung up first.
    const bool talking = m_app.NextOutgoing(next.packet, next.sentNumber);
    HangupWhenGone();
    if (!talking)
        return;
    m_outstanding = std::move(next);
    SendOutstanding();
}

void GarminSimLink::SendOutstanding()
{
    const bool first = m_outstanding.sendings == 0;
    // Noise goes out as its own write, before the first sending only.
    if (first && m_app.FaultAt(GarminSimFault::Garbage, false, m_outstanding.sentNumber))
        WriteBytes("line noise!");
    const bool corrupt = (first && m_app.FaultAt(GarminSimFault::BadChecksum, false, m_outstanding.sentNumber)) ||
                         (m_outstanding.sendings == 1 &&
                          m_app.FaultAt(GarminSimFault::CopyDamaged, false, m_outstanding.sentNumber));
    // A lost sending writes nothing but still counts and starts the wait, so the copy after the
    // time-out is the first the host sees.
    const bool lost = first && m_app.FaultAt(GarminSimFault::SendingLost, false, m_outstanding.sentNumber);
    // A sending lost on the line is that one alone: its copies still go.
    std::string frames = lost ? std::string() : EncodeFrame(m_outstanding.packet, corrupt);
    ++m_outstanding.sendings;
    // Sent again before the host's ACK can have come, each time: its time-out
    // ran out first, without a wait that a slow machine could lengthen.
    if (first && m_app.FaultAt(GarminSimFault::Resend, false, m_outstanding.sentNumber)) {
        // All copies go in one write; with sendings then at kMostSendings, the next time-out or
        // NAK moves on instead of sending more.
        for (; m_outstanding.sendings < kMostSendings; ++m_outstanding.sendings)
            frames += EncodeFrame(m_outstanding.packet);
    }
    const int64_t sentAt = frames.empty() ? m_nowUs : WriteBytes(frames);
    m_waiting = true;
    // The wait counts from when the wire reports the bytes sent, not from when they were asked
    // for.
    m_resendAtUs = sentAt + m_ackWaitUs;
}

void GarminSimLink::SendLinkPacket(uint8_t id, uint8_t about)
{
    // ACK and NAK carry the id they answer and a zero byte, and the unit never waits on them.
    WriteBytes(EncodeFrame(GarminSimPacket{id, std::string{static_cast<char>(about), '\0'}}));
}

int64_t GarminSimLink::WriteBytes(const std::string& bytes)
{
    // After the hangup nothing is written, and the current time is returned as the sending time.
    return m_hungUp ? m_nowUs : m_wire.write(bytes);
}

void GarminSimLink::HangupWhenGone()
{
    // Hangs up once, the first time the application reports the unit gone.
    if (!m_app.HasVanished() || m_hungUp)
        return;
    m_hungUp = true;
    m_wire.hangup();
}
