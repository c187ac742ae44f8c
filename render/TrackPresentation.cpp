// The stops of a track presentation and the cursor over them.
#include "render/TrackPresentation.h"

#include "foundation/DatabaseObjectCollection.h"
#include "geodata/features/UserFeature.h"
#include "geodata/geometry/GeoPath.h"
#include "geodata/tables/Query.h"

// The rows' cells are read once: a long track meets every row at every point.
struct CTrackPresentation::Candidates {
    // Indexed in step with positions and taken: entry i of each belongs to query row i.
    std::vector<uint32_t> ids;
    std::vector<CGeoPoint> positions;
    // One flag per row; a nonzero flag means a stop has already claimed that feature.
    std::vector<char> taken;

    explicit Candidates(const CQuery* query)
    {
        // A null query gives no candidates, so every stop then has an empty collection.
        const int count = query ? query->GetCount() : 0;
        ids.reserve(size_t(count));
        positions.reserve(size_t(count));
        for (int i = 0; i < count; ++i) {
            ids.push_back(static_cast<uint32_t>(query->GetIntByName(i, "Id")));
            positions.emplace_back(query->GetIntByName(i, "North"), query->GetIntByName(i, "East"), 0, 0.0);
        }
        // At the start, no row is taken.
        taken.assign(size_t(count), 0);
    }
};

CTrackPresentation::CTrackPresentation(CUserFeature* track, CQuery* query, double distance, CObjectManager* document)
{
    // One Candidates object serves the whole track, so a feature goes only to the first stop that
    // comes near it.
    Candidates candidates(query);
    // GetPath rebuilds a navigation route's path from its points first.
    const CGeoPath& path = track->GetPath();
    const int count = path.GetCount();
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<CDatabaseObjectCollection> nearby =
            Collect(candidates, path.GetAt(i), distance, nullptr, document);
        // Inner points with no new features are skipped. For example, in a five-point track with
        // features near point 2 only, the stops are at points 0, 2 and 4.
        if (nearby->IsEmpty() && i != 0 && i != count - 1)
            continue;
        m_stops.emplace_back(i, std::move(nearby));
    }
}

CTrackPresentation::~CTrackPresentation() = default;

std::unique_ptr<CDatabaseObjectCollection> CTrackPresentation::CollectNearbyFeatures(CQuery& query,
                                                                                      const CGeoPoint& point,
                                                                                      double distance,
                                                                                      CDatabaseObjectCollection& taken,
                                                                                      CObjectManager* document)
{
    Candidates candidates(&query);
    for (size_t i = 0; i < candidates.ids.size(); ++i)
        candidates.taken[i] = taken.FindIndex(candidates.ids[i]) >= 0;
    return Collect(candidates, point, distance, &taken, document);
}

std::unique_ptr<CDatabaseObjectCollection> CTrackPresentation::Collect(Candidates& candidates, const CGeoPoint& point,
                                                                       double distance,
                                                                       CDatabaseObjectCollection* taken,
                                                                       CObjectManager* document)
{
    auto nearby = std::make_unique<CDatabaseObjectCollection>(&CUserFeature::ClassInfo, document);
    // Squared distances are compared, so no square root is taken; a feature exactly at the
    // distance is left out.
    const double limit = distance * distance;
    for (size_t i = 0; i < candidates.ids.size(); ++i) {
        if (candidates.taken[i] || candidates.positions[i].SquaredChordTo(point) >= limit)
            continue;
        candidates.taken[i] = 1;
        nearby->AddId(candidates.ids[i]);
        if (taken)
            taken->AddId(candidates.ids[i]);
    }
    return nearby;
}

int CTrackPresentation::FeatureCount(int entry) const
{
    // entry must be a valid stop index; there is no range check.
    return m_stops[size_t(entry)].second->GetCount();
}

int CTrackPresentation::GetCurrentPoint() const
{
    return m_stops.empty() ? -1 : m_stops[size_t(m_entry)].first;
}

void CTrackPresentation::RememberPoint()
{
    // The track point of the stop the cursor leaves, recorded before every successful move.
    m_previousPoint = m_stops[size_t(m_entry)].first;
}

bool CTrackPresentation::Next()
{
    if (m_stops.empty())
        return false;
    const int last = int(m_stops.size()) - 1;
    // With a featureless last stop, FeatureCount is 0, so m_feature 0 (or -1 after Last) is at
    // least -1 and the cursor stays put.
    if (m_entry == last && m_feature >= FeatureCount(m_entry) - 1)
        return false;
    RememberPoint();
    // Within a stop, the cursor steps through its features. For example, with three features at
    // feature 2, it moves to the next stop's feature 0; a featureless stop (limit -1) is always
    // left at once.
    if (m_feature < FeatureCount(m_entry) - 1) {
        ++m_feature;
    } else {
        ++m_entry;
        m_feature = 0;
    }
    return true;
}

bool CTrackPresentation::Prev()
{
    if (m_stops.empty())
        return false;
    // A featureless stop reached by Last sits at -1: it moves on to the stop
    // before like feature 0, rather than counting further down.
    if (m_feature <= 0 && m_entry == 0)
        return false;
    RememberPoint();
    if (m_feature > 0) {
        --m_feature;
    } else {
        --m_entry;
        // The stop before is entered at its first feature, not its last.
        m_feature = 0;
    }
    return true;
}

void CTrackPresentation::First()
{
    if (m_stops.empty())
        return;
    RememberPoint();
    m_entry = 0;
    m_feature = 0;
}

void CTrackPresentation::Last()
{
    if (m_stops.empty())
        return;
    RememberPoint();
    m_entry = int(m_stops.size()) - 1;
    // A featureless last stop leaves m_feature at -1.
    m_feature = FeatureCount(m_entry) - 1;
}

CUserFeature* CTrackPresentation::GetCurrentFeature()
{
    if (m_stops.empty())
        return nullptr;
    CDatabaseObjectCollection& features = *m_stops[size_t(m_entry)].second;
    // This covers -1 after Last on an empty stop as well as any index past the end.
    if (m_feature < 0 || m_feature >= features.GetCount())
        return nullptr;
    // The static_cast relies on Collect making each stop's collection with the CUserFeature class.
    return static_cast<CUserFeature*>(features.GetAt(m_feature));
}
