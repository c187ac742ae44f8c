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
    if (m_wait)
        m_wait->Report(0);
}

void ImportProgress::Stored(int rows)
{
    if (rows <= 0)
        return;
    m_stored += rows;
    if (m_wait && m_rows > 0)
        m_wait->Report(static_cast<double>(std::min(m_stored, m_rows)) / m_rows);
}

bool ImportProgress::SaveFeatures(IImportStep& step, CDatabaseObjectCollection& features, bool created)
{
    const int count = features.GetCount();
    if (count <= kSlice) {
        if (!(created ? step.SaveCreatedFeatures(features) : step.SaveFeatures(features)))
            return false;
        Stored(count);
        return true;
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
        Stored(last - first);
    }
    return true;
}

} // namespace tarnwick
