#include "editing/manage/PhotoPathChange.h"

#include "editing/UndoItem.h"
#include "editing/manage/ManageFeaturesHost.h"
#include "foundation/DatabaseObjectCollection.h"
#include "geodata/features/UserFeature.h"

namespace tarnwick {

bool ReplacePathStart(CStringX& path, const CStringX& oldStart, const CStringX& newStart)
{
    const size_t k = oldStart.size();
    if (path.size() < k || !EqualsNoCase(std::string_view(path).substr(0, k), oldStart))
        return false;
    path = CStringX(newStart + path.substr(k));
    return true;
}

int ChangePhotoPaths(IManageFeaturesHost& host, CDatabaseObjectCollection& features, const CStringX& oldStart,
                     const CStringX& newStart)
{
    CUndoItem* step = nullptr;
    int changed = 0;
    for (int i = features.GetCount() - 1; i >= 0; --i) {
        auto* feature = dynamic_cast<CUserFeature*>(features.GetAt(i));
        if (!feature || feature->GetPhotoPaths().empty()) {
            features.UnloadAt(i);
            continue;
        }
        CStringXVector paths = feature->GetPhotoPaths();
        bool copied = false;
        for (CStringX& path : paths) {
            CStringX rewritten = path;
            if (!ReplacePathStart(rewritten, oldStart, newStart))
                continue;
            if (!step)
                step = host.PushUndoItem("features", ukEdit);
            if (!copied && step)
                step->AddChangedCopy(feature);
            copied = true;
            path = rewritten;
            ++changed;
        }
        if (copied)
            feature->SetPhotoPaths(paths);
    }
    features.RemoveUnresolved();
    host.SaveFeatures(features);
    return changed;
}

} // namespace tarnwick
