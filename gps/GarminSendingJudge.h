// How a good data packet a Garmin unit sent on a serial line stands to the
// one taken before it. The unit numbers none of its packets: it sends one
// again at once after a NAK and when its wait for the ACK runs out, and its
// next one once an ACK has come, or once it gives one up after a NAK or a
// wait that its last sending of that one met. The host knows when each of
// its ACKs and NAKs went to the line and when each packet began to arrive.
#pragma once

#include "gps/GarminPacket.h"

#include <chrono>
#include <cstdint>
#include <deque>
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
    // short enough that a packet answering that ACK comes sooner after it
    // than a copy can.
    static constexpr std::chrono::milliseconds kGoingOnWait{250};

    enum class Kind {
        New,      // the unit's next packet
        Copy,     // certainly the last packet again
        Doubtful, // alike to the last: either
    };
    struct Verdict {
        Kind kind = Kind::New;
        // The unit sent it before the ACK of the last packet reached it, and
        // went on by an ACK it had already, or by giving the last up on a
        // NAK that came ahead of that ACK: that ACK answers this packet,
        // which takes none of its own.
        bool answered = false;
        // Doubtful only because it came so long after the last that the
        // unit's wait for that one's ACK can have run out, while the unit
        // was not ahead: if the unit goes on without an ACK for it, it was
        // the last one sent again as that one's ACK reached the unit.
        bool copyIfGoingOn = false;
    };

    // The port opened, or the host sent a data packet, which ends the
    // unit's wait and whatever it was sending.
    void Reset();
    // The packet that ReadFrame took last from the port.
    Verdict Judge(const CGarminPacketBase& packet, const SerialLine& port);
    // A doubtful packet, not answered, after which the unit sent more
    // without waiting for its ACK: it had an ACK for it already.
    static Verdict WentOn(const Verdict& verdict);
    // The packet judged last is taken; its ACK, unless answered already, is
    // the last queued on the port.
    void Taken(const CGarminPacketBase& packet, const SerialLine& port, const Verdict& verdict);
    // The packet judged last was a sending of the last one taken.
    void PassedOver(const SerialLine& port);
    // A NAK is the last queued on the port: the unit sends its packet again.
    void NakSent(const SerialLine& port);

private:
    // A unit answers a NAK at once: a packet that began to arrive this long
    // after one is no answer to it.
    static constexpr std::chrono::milliseconds kNakAnswered{1000};

    struct Nak {
        int64_t queued = 0;
        Clock::time_point at;
    };
    // Drops the NAKs that no packet beginning to arrive then can answer.
    void ForgetNaksBefore(Clock::time_point at);
    // The NAK that the packet that began to arrive then may be the unit's
    // answer to, if any; that NAK is answered.
    std::optional<Nak> AnsweredNak(Clock::time_point at, const SerialLine& port);

    bool m_HasLast = false;
    CGarminPacket m_Last;
    // The port's count of bytes queued up to the ACK that answers the last
    // packet, and when its latest sending began to arrive.
    int64_t m_LastAck = 0;
    Clock::time_point m_LastSending;
    // An ACK of ours may have answered a copy whose original the unit had
    // the ACK of already: then the unit may take each ACK for its next
    // packet's, and send that one before ours of the last has reached it.
    bool m_MaybeAhead = false;
    // NAKs whose answer has not come, the oldest first.
    std::deque<Nak> m_Naks;
    // The NAK the packet taken last answered, when that packet was unlike
    // the one before it.
    std::optional<Nak> m_OpenNak;
};

} // namespace tarnwick
