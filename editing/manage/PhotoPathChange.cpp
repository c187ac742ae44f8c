#include "editing/manage/PhotoPathChange.h"

#include "editing/UndoItem.h"
#include "editing/manage/ManageFeaturesHost.h"
#include "foundation/DatabaseObjectCollection.h"
#include "geodata/features/UserFeature.h"

#include <utility>
#include <vector>

namespace tarnwick {

namespace {

struct PathRewrite {
    CUserFeature* feature;
    CStringXVector paths;
};

// The new photo paths of every feature that has a matching one, in the order
// the features are visited (last to first); the features without photos
// leave the collection. Nothing is changed yet.
std::vector<PathRewrite> PlanRewrites(CDatabaseObjectCollection& features, const CStringX& oldStart,
                                      const CStringX& newStart, int& changed)
{
    std::vector<PathRewrite> rewrites;
    for (int i = features.GetCount() - 1; i >= 0; --i) {
        auto* feature = dynamic_cast<CUserFeature*>(features.GetAt(i));
        if (!feature || feature->GetPhotoPaths().empty()) {
            features.UnloadAt(i);
            continue;
        }
        CStringXVector paths = feature->GetPhotoPaths();
        int count = 0;
        for (CStringX& path : paths)
            count += ReplacePathStart(path, oldStart, newStart) ? 1 : 0;
        if (count == 0)
            continue;
        changed += count;
        rewrites.push_back({feature, std::move(paths)});
    }
    features.RemoveUnresolved();
    return rewrites;
}

} // namespace

bool ReplacePathStart(CStringX& path, const CStringX& oldStart, const CStringX& newStart)
{
    const size_t k = oldStart.size();
    if (path.size() < k || !EqualsNoCase(std::string_view(path).substr(0, k), oldStart))
        return false;
    path = CStringX(newStart + path.substr(k));
    return true;
}

std::optional<int> ChangePhotoPaths(IManageFeaturesHost& host, CDatabaseObjectCollection& features,
                                    const CStringX& oldStart, const CStringX& newStart)
{
    int changed = 0;
    const std::vector<PathRewrite> rewrites = PlanRewrites(features, oldStart, newStart, changed);
    // The features are saved whether or not a path changed; a step is pushed
    // only when one did.
    if (rewrites.empty())
        return host.SaveFeatures(features) ? std::optional<int>(0) : std::nullopt;
    std::unique_ptr<IImportStep> step = host.BeginFeatureStep("features", ukEdit);
    if (!step)
        return std::nullopt;
    for (const PathRewrite& rewrite : rewrites) {
        step->AddChangedCopy(*rewrite.feature);
        rewrite.feature->SetPhotoPaths(rewrite.paths);
    }
    step->SaveFeatures(features);
    if (!step->Commit())
        return std::nullopt;
    return changed;
}

} // namespace tarnwick
