#include "editing/StandaloneTwins.h"

#include "editing/ImportHost.h"
#include "foundation/ByteStream.h"
#include "foundation/DatabaseObjectCollection.h"
#include "geodata/features/UserFeature.h"
#include "geodata/features/UserFeatureTypes.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace tarnwick {

namespace {

// A metre is less than this many semicircles of latitude anywhere (a degree
// of latitude is at least 110.5 km, 2^31 / 180 semicircles).
constexpr int64_t kMetreOfLatitude = 120;

// What a point is stored as, its place aside: the record of a copy with the
// name a stored point takes (its short name when it has none).
std::string RecordApart(const CUserFeature& point)
{
    CUserFeature copy;
    copy.CopyFrom(&point);
    if (copy.GetName().IsEmpty())
        copy.SetName(copy.GetShortName());
    CGeoPoint root = copy.GetRoot();
    root.latitude = 0;
    root.longitude = 0;
    copy.SetRoot(root);
    CByteStream record;
    copy.Write(record);
    return {reinterpret_cast<const char*>(record.GetData()), static_cast<size_t>(record.GetSize())};
}

struct Standalone {
    int32_t latitude;
    int index;
    CUserFeature* point;
};

// A twin of a waypoint, with how far it lies from the waypoint (squared metres).
struct Near {
    double distance;
    int index;
    CUserFeature* point;
};

// The standalone points of one record, by latitude.
using SameRecord = std::vector<Standalone>;

} // namespace

void StandaloneTwins::Build(CDatabaseObjectCollection& candidates)
{
    m_twins.clear();
    std::unordered_map<std::string, SameRecord> standalone;
    std::vector<CUserFeature*> routes;
    for (int index = 0; index < candidates.GetCount(); ++index) {
        auto* candidate = dynamic_cast<CUserFeature*>(candidates.GetAt(index));
        if (candidate && candidate->GetKind() == 0)
            standalone[RecordApart(*candidate)].push_back({candidate->RootRef().latitude, index, candidate});
        else if (candidate && candidate->GetType() == uftNavigationRoute)
            routes.push_back(candidate);
    }
    if (standalone.empty())
        return;
    for (auto& [record, points] : standalone)
        std::sort(points.begin(), points.end(),
                  [](const Standalone& a, const Standalone& b) { return a.latitude < b.latitude; });
    for (CUserFeature* route : routes) {
        CDatabaseObjectCollection* waypoints = route->FindChildren();
        for (int index = 0; waypoints && index < waypoints->GetCount(); ++index) {
            auto* waypoint = dynamic_cast<CUserFeature*>(waypoints->GetAt(index));
            if (!waypoint)
                continue;
            const auto found = standalone.find(RecordApart(*waypoint));
            if (found == standalone.end())
                continue;
            const CGeoPoint& place = waypoint->RootRef();
            std::vector<Near> near;
            auto point = std::lower_bound(found->second.begin(), found->second.end(), place.latitude - kMetreOfLatitude,
                                          [](const Standalone& a, int64_t latitude) { return a.latitude < latitude; });
            for (; point != found->second.end() && point->latitude <= place.latitude + kMetreOfLatitude; ++point)
                if (IsSamePlace(point->point->RootRef(), place))
                    near.push_back({point->point->RootRef().SquaredChordTo(place), point->index, point->point});
            // The nearest first, as the store's matcher takes it; of twins
            // equally near, the first in the file.
            std::sort(near.begin(), near.end(), [](const Near& a, const Near& b) {
                return a.distance != b.distance ? a.distance < b.distance : a.index < b.index;
            });
            for (const Near& twin : near)
                m_twins[waypoint].push_back(twin.point);
        }
    }
}

const std::vector<CUserFeature*>& StandaloneTwins::Of(const CUserFeature& waypoint) const
{
    static const std::vector<CUserFeature*> none;
    const auto found = m_twins.find(&waypoint);
    return found == m_twins.end() ? none : found->second;
}

} // namespace tarnwick
