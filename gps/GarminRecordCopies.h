// The records of a serial download that may be the unit's copies of the
// record before them, and the settling of them by the count of records the
// unit announced.
#pragma once

#include "gps/GarminPacketBaseArray.h"

#include <chrono>
#include <vector>

namespace tarnwick {

class GarminRecordCopies {
public:
    using Duration = std::chrono::steady_clock::duration;

    // The record at the index is alike to the one before it and came that
    // long after the ACK of that one.
    void Note(int index, Duration wait) { m_candidates.push_back({index, wait}); }
    // Drops the records that were copies: as many as the records outnumber
    // the count (-1: none announced), when so many may be copies.
    void DropSurplus(CGarminPacketBaseArray& records, int announced) const;

private:
    struct Candidate {
        int index;
        Duration wait;
    };
    std::vector<Candidate> m_candidates;
};

} // namespace tarnwick
