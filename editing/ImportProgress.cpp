#include "editing/ImportProgress.h"

#include "editing/ImportStep.h"
#include "editing/ImportWait.h"
#include "foundation/DatabaseObject.h"
#include "foundation/DatabaseObjectCollection.h"

#include <algorithm>

namespace tarnwick {

void ImportProgress::Begin(IImportWait* wait, int rows)
{
    m_wait = wait;
    m_rows = rows;
    m_stored = 0;
    m_cancelled = false;
    Tell(0);
}

bool ImportProgress::Stored(int rows)
{
    if (rows > 0) {
        m_stored += rows;
        if (m_rows > 0)
            Tell(static_cast<double>(std::min(m_stored, m_rows)) / m_rows);
    }
    return !m_cancelled;
}

void ImportProgress::Tell(double share)
{
    // Once stopped, the press only takes back what it did: nothing more to tell.
    if (m_wait && !m_cancelled && m_wait->Report(share))
        m_cancelled = true;
}

bool ImportProgress::SaveFeatures(IImportStep& step, CDatabaseObjectCollection& features, bool created)
{
    if (m_cancelled)
        return false;
    const int count = features.GetCount();
    if (count <= kSlice) {
        if (!(created ? step.SaveCreatedFeatures(features) : step.SaveFeatures(features)))
            return false;
        return Stored(count);
    }
    for (int first = 0; first < count; first += kSlice) {
        const int last = std::min(first + kSlice, count);
        CDatabaseObjectCollection slice(features.GetElementClass(), nullptr);
        for (int position = first; position < last; ++position)
            slice.Add(features.GetEntry(position).object);
        if (!(created ? step.SaveCreatedFeatures(slice) : step.SaveFeatures(slice)))
            return false;
        // The list names its features by the ids they were stored under, as after one save of it.
        for (int position = first; position < last; ++position)
            if (const CDatabaseObject* feature = features.GetEntry(position).object)
                if (features.GetIdAt(position) != feature->GetId())
                    features.SetIdAt(position, feature->GetId());
        if (!Stored(last - first))
            return false;
    }
    return true;
}

} // namespace tarnwick
