#include "gps/GarminRecordCopies.h"

#include <algorithm>
#include <functional>

namespace tarnwick {

void GarminRecordCopies::DropSurplus(CGarminPacketBaseArray& records, int announced) const
{
    const int surplus = records.GetSize() - announced;
    if (announced < 0 || surplus <= 0 || surplus > static_cast<int>(m_candidates.size()))
        return;
    // A unit sends a record again only once its wait for the ACK has run out,
    // and the next record as soon as the ACK comes: the copies are the ones
    // that came last after their ACKs. Within a run of alike records it does
    // not matter which goes; the same list is left.
    std::vector<Candidate> byWait = m_candidates;
    std::stable_sort(byWait.begin(), byWait.end(),
                     [](const Candidate& a, const Candidate& b) { return a.wait > b.wait; });
    std::vector<int> copies;
    for (int i = 0; i < surplus; ++i)
        copies.push_back(byWait[static_cast<size_t>(i)].index);
    // From the back, so that the indices still to go keep their places.
    std::sort(copies.begin(), copies.end(), std::greater<>());
    for (int index : copies)
        records.RemoveAt(index);
}

} // namespace tarnwick
