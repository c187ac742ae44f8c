// CTrackPresentation: the stops of a track (or navigation route) presentation
// and the cursor the view moves over them. Each stop is a track point with
// the user features first met near it; the first and last points are always
// stops.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class CDatabaseObjectCollection;
class CGeoPoint;
class CObjectManager;
class CQuery;
class CUserFeature;

class CTrackPresentation {
public:
    // One stop: the track point's index and the ids of the features it
    // presents (element class CUserFeature, the document as manager).
    using Stop = std::pair<int32_t, std::unique_ptr<CDatabaseObjectCollection>>;

    // The query's rows need the columns "Id", "East" and "North"; distance
    // in metres.
    CTrackPresentation(CUserFeature* track, CQuery* query, double distance, CObjectManager* document);
    virtual ~CTrackPresentation();
    CTrackPresentation(const CTrackPresentation&) = delete;
    CTrackPresentation& operator=(const CTrackPresentation&) = delete;

    // The ids of the query's rows that are closer to the point than the
    // distance and not taken yet; each is added to taken too.
    static std::unique_ptr<CDatabaseObjectCollection> CollectNearbyFeatures(CQuery& query, const CGeoPoint& point,
                                                                            double distance,
                                                                            CDatabaseObjectCollection& taken,
                                                                            CObjectManager* document);

    // Cursor moves; false (the cursor unchanged) when there is nowhere to go.
    bool Next();
    bool Prev();
    void First();
    void Last();

    // The feature at the cursor, loaded by the stop's collection (which keeps
    // the reference); null when the stop has none there.
    CUserFeature* GetCurrentFeature();

    const std::vector<Stop>& GetStops() const { return m_stops; }
    int GetEntry() const { return m_entry; }
    int GetFeature() const { return m_feature; }
    int GetPreviousPoint() const { return m_previousPoint; }
    // The track point of the current stop; -1 without stops.
    int GetCurrentPoint() const;

private:
    // The query's rows read once: ids, positions and whether a stop took them.
    struct Candidates;
    // The untaken candidates near the point, marked taken (and added to taken when given).
    static std::unique_ptr<CDatabaseObjectCollection> Collect(Candidates& candidates, const CGeoPoint& point,
                                                              double distance, CDatabaseObjectCollection* taken,
                                                              CObjectManager* document);

    int FeatureCount(int entry) const;
    // Where a move starts from.
    void RememberPoint();

    int32_t m_entry = 0;
    int32_t m_feature = 0;
    int32_t m_previousPoint = 0;
    std::vector<Stop> m_stops;
};
