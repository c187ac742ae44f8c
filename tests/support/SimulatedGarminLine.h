// A serial line to a simulated Garmin unit on a simulated clock: no threads
// and no sleeping. The unit (GarminSimLink over GarminSimApplication) runs
// whenever the program waits on the line; bytes take their time on the wire
// at the line's baud rate (10 bits a byte) each way; the program wakes from
// each wait a set delay after what ended it, as a busy machine wakes it late.
// So a download runs through the program's own link code in a few
// microseconds, and the same timings give the same download every time.
#pragma once

#include "gps/SerialLine.h"
#include "support/GarminSimApplication.h"
#include "support/GarminSimLink.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class SimulatedGarminLine : public tarnwick::SerialLine {
public:
    struct Timing {
        int baud = 9600;
        // The unit's wait for an ACK, from the end of its packet on the line.
        int64_t ackWaitUs = 1000000;
        // How long after what ends a wait of the program's it goes on: a
        // frame complete, a byte arrived, the time passed.
        int64_t hostDelayUs = 0;
    };

    SimulatedGarminLine(GarminSimProfile profile, Timing timing);

    GarminSimApplication& App() { return m_app; }

    // What went on the line, each write of either end as it went: whose, and
    // when its first byte left and its last arrived (microseconds from the
    // line's start). Kept once asked for, before the first write.
    struct Sending {
        bool fromUnit = false;
        int64_t leftUs = 0;
        int64_t arrivedUs = 0;
        std::string bytes;
    };
    void KeepSendings() { m_keepSendings = true; }
    const std::vector<Sending>& Sendings() const { return m_sendings; }

    Clock::time_point Now() const override;
    void Write(const CByteStream& bytes) override;
    int64_t QueuedCount() const override { return m_queued; }
    bool ReadFrame(CByteStream& out, char escape, char end, unsigned timeoutMs) override;
    Clock::time_point LastFrameStartTime() const override { return At(m_lastFrameStartTime); }
    bool WaitForBytes(unsigned timeoutMs) override;
    bool LastFrameArrivedBefore(int64_t queued) const override;
    void Pause(unsigned timeoutMs) override;
    void Purge() override;
    bool ClearErrors() override { return true; }
    bool HasVanished() const override { return m_link.HasHungUp(); }

private:
    static constexpr int64_t kNever = INT64_MAX;

    // Bytes of the program's on their way to the unit: they reach it, and it
    // takes them, when the last one has arrived.
    struct Outgoing {
        std::string bytes;
        int64_t arrival = 0;
    };
    // Bytes of the program's handed to the line, and when the first of
    // them went (behind those before them).
    struct HandOver {
        int64_t from = 0;
        int64_t to = 0;
        int64_t left = 0;
    };

    Clock::time_point At(int64_t ns) const;
    // The unit's bytes go on the line behind those before them.
    int64_t UnitWrites(const std::string& bytes);
    // Runs the unit through everything it does up to the time, which becomes now.
    void RunUnitUntil(int64_t ns);
    // When the unit next does something: takes bytes, or acts on its own.
    int64_t NextUnitEvent() const;
    // The program waits until an arrival (kNever: none is on its way) or
    // the time-out, whichever is first, and wakes its delay later; the unit
    // runs meanwhile. The arrival is asked again after each of the unit's
    // steps, which may put more bytes on the line.
    template <typename Arrival>
    void WaitFor(int64_t timeoutNs, Arrival arrival);
    // The arrival of the byte that ends the first frame not taken, if it is
    // on the line: kNever otherwise.
    int64_t FrameEndArrival(char escape, char end, size_t* endIndex) const;
    // Bytes arrived by now and not taken.
    bool HasArrivedBytes() const;

    GarminSimApplication m_app;
    GarminSimLink m_link;
    Timing m_timing;
    int64_t m_byteNs;
    int64_t m_now = 0;

    // The unit's bytes, all of them, with the times they reach the program.
    std::vector<uint8_t> m_in;
    std::vector<int64_t> m_inArrival;
    size_t m_taken = 0; // bytes taken by frames or purged
    int64_t m_inFree = 0;
    int64_t m_lastFrameStartTime = 0;

    std::deque<Outgoing> m_out;
    int64_t m_outFree = 0;
    int64_t m_queued = 0;
    std::vector<HandOver> m_handOvers;
    bool m_keepSendings = false;
    std::vector<Sending> m_sendings;
};
