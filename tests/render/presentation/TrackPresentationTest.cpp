// The stops of a track presentation and its cursor: features listed at the
// first track point that comes near them, first and last points always
// stops, and the cursor's moves at both ends.
#include "foundation/DatabaseObjectCollection.h"
#include "geodata/features/FeatureTestSupport.h"
#include "geodata/features/UserFeature.h"
#include "geodata/tables/MemoryTable.h"
#include "geodata/tables/Query.h"
#include "render/TrackPresentation.h"
#include "render/UserFeatureTable.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <vector>

namespace track_presentation_test {

using tarnwick::test::PointAt;

namespace {

// The track runs south along 174.8 E from 41.3 S, a point every 0.01 degree (1.1 km).
constexpr double kStartLatitude = -41.3;
constexpr double kLongitude = 174.8;
// Point i of a track lies at latitude kStartLatitude - i * kStep, so point 3 is at -41.33 and
// neighbouring points stand about 1.1 km apart, far beyond the default distance of 50.
constexpr double kStep = 0.01;

// Longitudes 45 m and 55 m east of the track's first point, from PROJ:
//   echo "-41.3 174.8 90 45" | geod +ellps=WGS84 -f "%.9f"  -> -41.299999999 174.800537297
//   echo "-41.3 174.8 90 55" | geod +ellps=WGS84 -f "%.9f"  -> -41.299999998 174.800656696
constexpr double kEast45 = 174.800537297;
// The two values lie 5 m either side of the distance of 50 used with them, so the result does not
// depend on the last metre of the distance calculation.
constexpr double kEast55 = 174.800656696;

// Fixture owning one track feature and the hut features added to it; each hut goes into the
// document's cache and into the list Present loads into the table, and the destructor undoes both.
class TrackPresentation : public ::testing::Test {
protected:
    // Huts leave the document's cache before they are released, so the cache never points at a
    // released feature; the track is never cached and is released whether or not MakeTrack ran.
    ~TrackPresentation() override
    {
        for (CUserFeature* feature : features)
            document.RemoveFromCache(feature);
        for (CUserFeature* feature : features)
            feature->Release();
        track->Release();
    }

    // Appends to the track's existing path, so a test that builds several tracks must clear it
    // first; MakeTrack(0) leaves a track with no points.
    void MakeTrack(int points)
    {
        track->SetType(uftTrack);
        for (int i = 0; i < points; ++i)
            track->GetPath().GetPoints().push_back(PointAt(kStartLatitude - i * kStep, kLongitude));
    }

    // AddRef takes the reference the destructor releases; features keeps the order of the calls,
    // which is the order handed to the table loader.
    void AddPoint(uint32_t id, double latitude, double longitude)
    {
        auto* feature = new CUserFeature();
        feature->SetId(id);
        feature->SetType(uftHut);
        feature->SetRoot(PointAt(latitude, longitude));
        feature->AddRef();
        document.AddToCache(feature);
        features.push_back(feature);
    }

    // A point beside the track's point i, a few metres east.
    void AddPointNear(uint32_t id, int i) { AddPoint(id, kStartLatitude - i * kStep, kLongitude + 0.0002); }

    // Reloads the table from every hut added so far on each call; a failed load is reported, but
    // the presentation is still built.
    std::unique_ptr<CTrackPresentation> Present(double distance = 50)
    {
        EXPECT_TRUE(render_test::LoadUserFeatureTable(features, temp.File("UserFeatures.dat"), table));
        return std::make_unique<CTrackPresentation>(track, table.GetAllRows(), distance, &document);
    }

    // Each stop pairs a track point index with the collection of features listed there; only the
    // indices are kept, in stop order.
    static std::vector<int> StopPoints(const CTrackPresentation& presentation)
    {
        std::vector<int> points;
        for (const auto& stop : presentation.GetStops())
            points.push_back(stop.first);
        return points;
    }
    // stop indexes the stops, not the track points: with stops at points 0, 1 and 3, stop 2 is
    // point 3. Ids come back in the collection's order, which the tests compare exactly.
    static std::vector<uint32_t> StopIds(const CTrackPresentation& presentation, int stop)
    {
        std::vector<uint32_t> ids;
        const CDatabaseObjectCollection& collection = *presentation.GetStops()[size_t(stop)].second;
        for (int i = 0; i < collection.GetCount(); ++i)
            ids.push_back(collection.GetIdAt(i));
        return ids;
    }
    // The cursor as (stop index, feature index within that stop); after Last the feature index is
    // -1.
    static std::pair<int, int> Cursor(const CTrackPresentation& presentation)
    {
        return {presentation.GetEntry(), presentation.GetFeature()};
    }

    TempFolder temp;
    tarnwick::test::CacheOnlyManager document;
    CMemoryTable table{"User features"};
    CUserFeature* track = new CUserFeature();
    std::vector<CUserFeature*> features;
};

TEST_F(TrackPresentation, StopsAreTheEndsAndThePointsWithFeaturesInTrackOrder)
{
    MakeTrack(6);
    // Hut 8 is added between the two huts by point 3, yet it is listed at point 1. Stops therefore
    // follow track order, and the features within a stop follow load order.
    AddPointNear(7, 3);
    AddPointNear(8, 1);
    AddPointNear(9, 3);
    AddPoint(10, -42.0, 172.0); // far from everything
    auto presentation = Present();
    // Points 2 and 4 have no hut and are not stops; points 0 and 5 are stops only as the track's
    // ends, with empty collections.
    EXPECT_EQ(StopPoints(*presentation), (std::vector<int>{0, 1, 3, 5}));
    EXPECT_TRUE(StopIds(*presentation, 0).empty());
    EXPECT_EQ(StopIds(*presentation, 1), (std::vector<uint32_t>{8}));
    EXPECT_EQ(StopIds(*presentation, 2), (std::vector<uint32_t>{7, 9}));
    EXPECT_TRUE(StopIds(*presentation, 3).empty());
    EXPECT_EQ(Cursor(*presentation), std::make_pair(0, 0));
    EXPECT_EQ(presentation->GetPreviousPoint(), 0);
}

TEST_F(TrackPresentation, EdgeCasesOfTheStops)
{
    struct Case {
        const char* name;
        int trackPoints;
        std::vector<int> expectedStops;
    };
    const Case cases[] = {
        {"no feature near: its first and last point", 4, {0, 3}},
        {"one point: one stop", 1, {0}},
        {"no points: no stops", 0, {}},
    };
    // A hut far from any track keeps the table from being empty, so each case tests the ends
    // alone.
    AddPoint(10, -42.0, 172.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared because MakeTrack appends and every case reuses the fixture's one track.
        track->GetPath().Clear();
        MakeTrack(c.trackPoints);
        auto presentation = Present();
        EXPECT_EQ(StopPoints(*presentation), c.expectedStops);
        for (size_t stop = 0; stop < c.expectedStops.size(); ++stop)
            EXPECT_TRUE(StopIds(*presentation, int(stop)).empty());
    }
}

TEST_F(TrackPresentation, AFeatureNearSeveralPointsIsListedAtTheFirstOnly)
{
    MakeTrack(4);
    // Half way between points 1 and 2 (550 m from each), within 600 m of both.
    AddPoint(5, kStartLatitude - 1.5 * kStep, kLongitude);
    // At a distance of 600 the hut, 550 m from both point 1 and point 2, is listed at point 1
    // only. Point 2 never becomes a stop, so StopIds index 2 is the last point.
    auto presentation = Present(600);
    EXPECT_EQ(StopPoints(*presentation), (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(StopIds(*presentation, 1), (std::vector<uint32_t>{5}));
    EXPECT_TRUE(StopIds(*presentation, 2).empty());
}

TEST_F(TrackPresentation, FeaturesAt45MetresAreInAnd55MetresOutAt50)
{
    MakeTrack(2);
    AddPoint(45, kStartLatitude, kEast45);
    AddPoint(55, kStartLatitude, kEast55);
    // Point 0 lists hut 45 only; point 1, 1.1 km south, is a stop only as the last point.
    auto presentation = Present(50);
    EXPECT_EQ(StopIds(*presentation, 0), (std::vector<uint32_t>{45}));
    EXPECT_TRUE(StopIds(*presentation, 1).empty());

    // The same test through the collection call, with a taken id left out.
    CDatabaseObjectCollection taken(&CUserFeature::ClassInfo, nullptr);
    // At 60 m both huts are found, and taken grows by the ids collected, from 0 to 2.
    auto near = CTrackPresentation::CollectNearbyFeatures(*table.GetAllRows(), PointAt(kStartLatitude, kLongitude),
                                                          60, taken, &document);
    ASSERT_EQ(near->GetCount(), 2);
    EXPECT_EQ(taken.GetCount(), 2);
    // With only 45 left in taken, the second call skips it and returns 55 alone.
    taken.RemoveAll();
    taken.AddId(45);
    near = CTrackPresentation::CollectNearbyFeatures(*table.GetAllRows(), PointAt(kStartLatitude, kLongitude), 60,
                                                     taken, &document);
    ASSERT_EQ(near->GetCount(), 1);
    EXPECT_EQ(near->GetIdAt(0), 55u);
}

TEST_F(TrackPresentation, TheCursorWalksEveryFeatureAndStopsAtBothEnds)
{
    MakeTrack(5);
    AddPointNear(7, 2);
    AddPointNear(8, 2);
    auto presentation = Present();
    ASSERT_EQ(StopPoints(*presentation), (std::vector<int>{0, 2, 4}));

    // At the first stop Prev fails and leaves the cursor in place; stop 0 has no features, so
    // there is no current feature.
    EXPECT_FALSE(presentation->Prev());
    EXPECT_EQ(Cursor(*presentation), std::make_pair(0, 0));
    EXPECT_EQ(presentation->GetCurrentFeature(), nullptr);

    // Forwards: stop 0 (none), then both features of stop 1, then the last stop.
    const std::vector<std::pair<std::pair<int, int>, uint32_t>> forward = {
        {{1, 0}, 7}, {{1, 1}, 8}, {{2, 0}, 0}};
    // Each Next moves one feature on within a stop, then to feature 0 of the next stop; an
    // expected id of 0 stands for no current feature, as at the last stop.
    for (const auto& [cursor, id] : forward) {
        ASSERT_TRUE(presentation->Next());
        EXPECT_EQ(Cursor(*presentation), cursor);
        CUserFeature* feature = presentation->GetCurrentFeature();
        EXPECT_EQ(feature ? feature->GetId() : 0u, id);
    }
    // The track point of the stop last left: stop 1, point 2.
    EXPECT_EQ(presentation->GetPreviousPoint(), 2);
    EXPECT_FALSE(presentation->Next());
    EXPECT_EQ(Cursor(*presentation), std::make_pair(2, 0));

    // Backwards: the stop before at feature 0, then down its features, then stop 0.
    ASSERT_TRUE(presentation->Prev());
    EXPECT_EQ(Cursor(*presentation), std::make_pair(1, 0));
    // Having left stop 2, the previous point is now 4.
    EXPECT_EQ(presentation->GetPreviousPoint(), 4);
    ASSERT_TRUE(presentation->Prev());
    EXPECT_EQ(Cursor(*presentation), std::make_pair(0, 0));
    EXPECT_FALSE(presentation->Prev());

    // Last jumps to the final stop with feature index -1 and no current feature; the previous
    // point becomes 0, that of the stop it jumped from.
    presentation->Last();
    EXPECT_EQ(Cursor(*presentation), std::make_pair(2, -1));
    EXPECT_EQ(presentation->GetPreviousPoint(), 0);
    EXPECT_EQ(presentation->GetCurrentFeature(), nullptr);
    // First returns to (0, 0) and records point 4 of the stop it left.
    presentation->First();
    EXPECT_EQ(Cursor(*presentation), std::make_pair(0, 0));
    EXPECT_EQ(presentation->GetPreviousPoint(), 4);
}

TEST_F(TrackPresentation, PrevAfterLastOnAFeaturelessStopReachesTheFirstStopAndEnds)
{
    MakeTrack(3);
    auto presentation = Present();
    ASSERT_EQ(StopPoints(*presentation), (std::vector<int>{0, 2}));
    // With no features anywhere, Last still puts the cursor at (1, -1); from there Next fails, and
    // one Prev reaches stop 0.
    presentation->Last();
    EXPECT_EQ(Cursor(*presentation), std::make_pair(1, -1));
    EXPECT_FALSE(presentation->Next());
    ASSERT_TRUE(presentation->Prev());
    EXPECT_EQ(Cursor(*presentation), std::make_pair(0, 0));
    EXPECT_FALSE(presentation->Prev());
    EXPECT_EQ(Cursor(*presentation), std::make_pair(0, 0));
}

TEST_F(TrackPresentation, WithoutStopsNoMoveGoesAnywhere)
{
    // Without MakeTrack the track has no points, and so there are no stops.
    auto presentation = Present();
    ASSERT_TRUE(presentation->GetStops().empty());
    EXPECT_FALSE(presentation->Next());
    EXPECT_FALSE(presentation->Prev());
    presentation->First();
    presentation->Last();
    // With nowhere to go, First, Last and the failed moves leave the cursor at (0, 0), and the
    // current point is -1.
    EXPECT_EQ(Cursor(*presentation), std::make_pair(0, 0));
    EXPECT_EQ(presentation->GetCurrentFeature(), nullptr);
    EXPECT_EQ(presentation->GetCurrentPoint(), -1);
}

} // namespace

} // namespace track_presentation_test
