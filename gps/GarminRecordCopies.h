// The records of a serial download that may be the unit's copies of the
// record before them, and the settling of them by the count of records the
// unit announced.
#pragma once

#include "gps/GarminPacketBaseArray.h"

#include <vector>

namespace tarnwick {

class GarminRecordCopies {
public:
    // The record at the index is alike to the one before it, and may be a
    // copy of it or the unit's next record.
    void Note(int index) { m_candidates.push_back(index); }
    // Drops as many of the noted records as the records outnumber the count
    // (-1: none announced), where every choice of so many leaves the same
    // list; otherwise keeps them all, so that no record is lost.
    void DropSurplus(CGarminPacketBaseArray& records, int announced) const;

private:
    // The first record of the run of alike records that holds the one at the index.
    static int RunStart(const CGarminPacketBaseArray& records, int index);

    std::vector<int> m_candidates; // ascending
};

} // namespace tarnwick
