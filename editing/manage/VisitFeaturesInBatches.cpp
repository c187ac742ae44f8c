// Loading user features a batch at a time through one collection.
#include "editing/manage/VisitFeaturesInBatches.h"

#include "foundation/DatabaseObjectCollection.h"
#include "geodata/features/UserFeature.h"

#include <algorithm>

namespace tarnwick {
namespace {

// The features one batch loads.
constexpr int kFeatureLoadBatch = 5000;

} // namespace

// Positions go in batches of kFeatureLoadBatch. For 12000 ids, last = min(count, first + 5000) - 1
// gives the ranges 0–4999, 5000–9999 and 10000–11999. Each range is unloaded before the next one
// loads.
void VisitFeaturesInBatches(CObjectManager* document, const std::vector<uint32_t>& ids,
                            const std::function<void(size_t position, CUserFeature* feature)>& visit)
{
    CDatabaseObjectCollection features(&CUserFeature::ClassInfo, document);
    for (uint32_t id : ids)
        features.AppendId(id);
    const int count = features.GetCount();
    for (int first = 0; first < count; first += kFeatureLoadBatch) {
        const int last = std::min(count, first + kFeatureLoadBatch) - 1;
        features.LoadRange(first, last);
        for (int i = first; i <= last; ++i)
            visit(static_cast<size_t>(i), dynamic_cast<CUserFeature*>(features.GetEntry(i).object));
        features.UnloadRange(first, last);
    }
}

} // namespace tarnwick
