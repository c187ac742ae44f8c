// How a data packet a Garmin unit sent on a serial line stands to the one
// taken before it, and what the host owes the unit for it. The unit numbers
// none of its packets, and takes any ACK for the ACK of the packet it waits
// on: it sends a packet again at once after a NAK and when its wait for the
// ACK runs out, three sendings at the most, and its next one once an ACK has
// come or it gives one up. So the host answers only once the unit has
// stopped sending (what it sent without waiting for an answer shows first),
// and gives each packet one ACK at the most: an ACK the unit took for a
// later packet's would let that one go unseen. The host knows when each of
// its answers went to the line and when each packet began to arrive.
#pragma once

#include "gps/GarminPacket.h"

#include <chrono>
#include <cstdint>
#include <optional>

namespace tarnwick {

class SerialLine;

class GarminSendingJudge {
public:
    using Clock = std::chrono::steady_clock;

    // A unit waits about a second for an ACK before it sends a packet
    // again; such a copy begins to arrive no sooner than this after the
    // sending before it, with room for the reader thread's delays.
    static constexpr std::chrono::milliseconds kEarliestResend{750};
    // How long the ACK of a packet that may be a copy is held back to see
    // whether the unit goes on without it: well inside the unit's wait, and
    // short enough that a packet answering an ACK or NAK before comes sooner
    // after it than a copy can.
    static constexpr std::chrono::milliseconds kGoingOnWait{250};
    // How long the line stays quiet before the host answers: a unit sends
    // the sendings of a packet back to back when its waits ran out, and
    // goes on at once when it had an answer already, a few byte times apart
    // at the most.
    static constexpr std::chrono::milliseconds kQuiet{5};
    // A unit sends a packet this often at the most.
    static constexpr int kMostSendings = 3;

    enum class Kind {
        New,      // the unit's next packet
        Copy,     // certainly the last packet again
        Doubtful, // alike to the last: either
    };
    struct Verdict {
        Kind kind = Kind::New;
        // The unit sent it before our ACK of the last packet reached it, and
        // went on without that ACK: the ACK on its way answers this packet,
        // which takes none of its own.
        bool answered = false;
        // Doubtful because the unit sent it on its own or on a NAK, after
        // the last one's ACK: if the unit goes on without an ACK for it, it
        // was the last one sent again as its wait ran out, crossing that
        // ACK or the NAK on the line.
        bool copyIfGoingOn = false;
        // Doubtful because it came once the unit's wait for the last one's
        // ACK can have run out, and not on a NAK.
        bool afterWait = false;
        // A copy that the unit waits for an ACK of: the ACK held back for the
        // last packet is owed now.
        bool acknowledge = false;
    };
    // An answer the host owes the unit: an ACK or a NAK of the packet id.
    struct Answer {
        bool ack = true;
        uint8_t id = 0;
    };

    // The port opened, or the host sent a data packet, which ends the
    // unit's wait and whatever it was sending.
    void Reset();
    // ReadFrame took a damaged frame whose id reads so: its NAK is owed,
    // unless the unit sent it before our ACK of the last packet reached it
    // (the unit did not wait for an answer).
    void Damaged(uint8_t id, const SerialLine& line);
    // The good data packet that ReadFrame took last.
    Verdict Judge(const CGarminPacketBase& packet, const SerialLine& line);
    // A packet doubtful but a copy if the unit goes on, after which the unit
    // sent more without waiting for its ACK.
    Verdict WentOn();
    // The packet judged last is taken; its ACK is owed unless answered, or
    // held back once when it came after the unit's wait.
    void Taken(const CGarminPacketBase& packet, const SerialLine& line, const Verdict& verdict);
    // The packet judged last was a sending of the last one taken.
    void PassedOver(const SerialLine& line, const Verdict& verdict);
    // What the host owes the unit, to go once the line is quiet.
    std::optional<Answer> Owed() const;
    // The owed answer is the last queued on the line.
    void Answered(const SerialLine& line);
    // A NAK for the unit's silence is the last queued on the line: the unit
    // sends what it waits on again, the last packet or its next.
    void SilenceNakSent(const SerialLine& line);

private:
    struct Nak {
        int64_t queued = 0;
        // The frame it asked for again came once the unit's wait for the
        // last packet's ACK can have run out (or the unit had said nothing):
        // it may have been that packet again, or the next one after a first
        // sending lost.
        bool late = false;
    };
    struct Damage {
        uint8_t id = 0;
        bool late = false;
    };

    // The NAK that the frame ReadFrame took last answers: sent before that
    // frame arrived.
    std::optional<Nak> TakeAnsweredNak(const SerialLine& line);

    bool m_HasLast = false;
    CGarminPacket m_Last;
    // When the latest sending of the last packet began to arrive.
    Clock::time_point m_LastSending;
    // The port's count of bytes queued up to the ACK that answers the last
    // packet, once it went.
    int64_t m_LastAck = 0;
    bool m_AckOwed = false;
    // The last packet came once the unit's wait can have run out, and the
    // unit waited on after it: its ACK was held back, so that the unit sends
    // again what it waits on, which then gets the ACK. For the unit may have
    // had our ACK of the packet before after all and gone on, its next
    // sending lost on the line: an ACK now would be taken for that one's.
    bool m_AckWithheld = false;
    // Sendings of the last packet seen, a damaged frame it followed at once
    // and damaged frames before our ACK of it went among them: past the most
    // a unit makes, one alike is its next packet (it gave the last one up).
    int m_Sendings = 0;
    bool m_FollowedDamage = false;
    // A damaged frame not yet answered; a NAK sent and not yet answered; and
    // the one the packet judged last seemed to answer.
    std::optional<Damage> m_Damage;
    std::optional<Nak> m_Nak;
    std::optional<Nak> m_JudgedNak;
    // A NAK of ours went since our last ACK: the unit gives a packet up
    // when a NAK finds it at its third sending, and goes on to its next.
    bool m_NakSinceAck = false;
};

} // namespace tarnwick
