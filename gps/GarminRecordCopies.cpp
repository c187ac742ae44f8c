#include "gps/GarminRecordCopies.h"

#include <algorithm>

namespace tarnwick {

int GarminRecordCopies::RunStart(const CGarminPacketBaseArray& records, int index)
{
    while (index > 0 && records.GetAt(index).IsAlike(records.GetAt(index - 1)))
        --index;
    return index;
}

void GarminRecordCopies::DropSurplus(CGarminPacketBaseArray& records, int announced) const
{
    const int surplus = records.GetSize() - announced;
    const int noted = static_cast<int>(m_candidates.size());
    if (announced < 0 || surplus <= 0 || surplus > noted)
        return;
    // Which of them are copies cannot be told, but it does not matter when
    // all must go, or when they all lie in one run of alike records: each
    // choice shortens that run alike.
    if (surplus < noted) {
        const int run = RunStart(records, m_candidates.front());
        const bool oneRun = std::all_of(m_candidates.begin(), m_candidates.end(),
                                        [&](int index) { return RunStart(records, index) == run; });
        if (!oneRun)
            return;
    }
    // From the back, so that the indices still to go keep their places.
    for (int i = noted - 1; i >= noted - surplus; --i)
        records.RemoveAt(m_candidates[static_cast<size_t>(i)]);
}

} // namespace tarnwick
