// The keys of a presentation over a fake photo viewer and a view that
// records where it centres and flies: photos before moving on, Ctrl past
// them, both ends of a route and a track.
#include "app/view/PresentationKeys.h"

#include "foundation/DatabaseObjectCollection.h"
#include "geodata/features/FeatureTestSupport.h"
#include "geodata/features/UserFeature.h"
#include "geodata/tables/MemoryTable.h"
#include "render/TrackPresentation.h"
#include "render/UserFeatureTable.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace presentation_keys_test {

using namespace tarnwick;
using tarnwick::test::PointAt;

namespace {

// Records what the presentation asked; the viewer answers with the keys queued.
class FakeView : public IPresentationView {
public:
    int ShowPhotos(CUserFeature* feature, bool fromLast) override
    {
        shown.push_back(std::to_string(feature->GetId()) + (fromLast ? " from last" : " from first"));
        if (answers.empty())
            return -1;
        const int key = answers.front();
        answers.pop_front();
        return key;
    }
    void CentreOn(int point, bool look) override { centres.push_back(std::to_string(point) + (look ? " look" : "")); }
    void FlyAlong(int from, int to) override { flights.push_back(std::to_string(from) + "-" + std::to_string(to)); }

    std::deque<int> answers;
    std::vector<std::string> shown;
    std::vector<std::string> centres;
    std::vector<std::string> flights;
};

class PresentationKeysTest : public ::testing::Test {
protected:
    ~PresentationKeysTest() override
    {
        for (CUserFeature* feature : features)
            document.RemoveFromCache(feature);
        for (CUserFeature* feature : features)
            feature->Release();
    }

    CUserFeature* AddPoint(uint32_t id, double latitude, double longitude, int photos)
    {
        auto* feature = new CUserFeature();
        feature->SetId(id);
        feature->SetType(uftPlace);
        feature->SetRoot(PointAt(latitude, longitude));
        CStringXVector paths;
        for (int i = 0; i < photos; ++i)
            paths.push_back("photo" + std::to_string(i) + ".jpg");
        feature->SetPhotoPaths(paths);
        feature->AddRef();
        document.AddToCache(feature);
        features.push_back(feature);
        return feature;
    }

    TempFolder temp;
    tarnwick::test::CacheOnlyManager document;
    std::vector<CUserFeature*> features;
    FakeView view;
};

using Strings = std::vector<std::string>;

// ---- Navigation routes: the waypoints are the stops ----

class RouteKeys : public PresentationKeysTest {
protected:
    RouteKeys()
    {
        AddPoint(1, -41.30, 174.8, 0);
        AddPoint(2, -41.31, 174.8, 2);
        AddPoint(3, -41.32, 174.8, 0);
        for (CUserFeature* feature : features)
            waypoints.AddId(feature->GetId());
    }
    CDatabaseObjectCollection waypoints{&CUserFeature::ClassInfo, &document};
};

TEST_F(RouteKeys, AWaypointWithTwoPhotosShowsThemBeforeTheNextWaypoint)
{
    RoutePresentationKeys keys(view, waypoints);
    // Waypoint 1 has no photos: Right moves to waypoint 2 and flies the leg.
    ASSERT_TRUE(keys.OnKey(Qt::Key_Right, false));
    EXPECT_EQ(keys.GetIndex(), 1);
    // Right opens the viewer at photo 1; in it Right shows photo 2 and the next
    // Right closes it: the viewer answers Right.
    view.answers = {Qt::Key_Right};
    keys.OnKey(Qt::Key_Right, false);
    EXPECT_EQ(keys.GetIndex(), 1);
    EXPECT_EQ(view.shown, Strings{"2 from first"});
    // The next Right moves on.
    keys.OnKey(Qt::Key_Right, false);
    EXPECT_EQ(keys.GetIndex(), 2);
    EXPECT_EQ(view.shown.size(), 1u);
    EXPECT_EQ(view.centres, (Strings{"1", "2"}));
    EXPECT_EQ(view.flights, (Strings{"0-1", "1-2"}));
    // Right at the last waypoint stays there.
    keys.OnKey(Qt::Key_Right, false);
    EXPECT_EQ(keys.GetIndex(), 2);
    EXPECT_EQ(view.centres.size(), 2u);
    // Left from the last goes back; at waypoint 2 the viewer shows from the last photo.
    keys.OnKey(Qt::Key_Left, false);
    EXPECT_EQ(keys.GetIndex(), 1);
    view.answers = {Qt::Key_Escape};
    keys.OnKey(Qt::Key_Left, false);
    EXPECT_EQ(view.shown, (Strings{"2 from first", "2 from last"}));
    EXPECT_EQ(keys.GetIndex(), 1);
}

TEST_F(RouteKeys, ControlMovesWithoutPhotosAndHomeAndEndJump)
{
    RoutePresentationKeys keys(view, waypoints);
    keys.OnKey(Qt::Key_Right, true);
    keys.OnKey(Qt::Key_Right, true);
    EXPECT_EQ(keys.GetIndex(), 2);
    keys.OnKey(Qt::Key_Left, true);
    keys.OnKey(Qt::Key_Left, true);
    EXPECT_EQ(keys.GetIndex(), 0);
    EXPECT_TRUE(view.shown.empty());
    // Left at the first waypoint stays and lets Right show photos next.
    keys.OnKey(Qt::Key_Left, true);
    EXPECT_EQ(keys.GetIndex(), 0);
    EXPECT_TRUE(keys.PhotosForward());
    keys.OnKey(Qt::Key_End, false);
    EXPECT_EQ(keys.GetIndex(), 2);
    EXPECT_FALSE(keys.PhotosForward());
    keys.OnKey(Qt::Key_Home, false);
    EXPECT_EQ(keys.GetIndex(), 0);
    EXPECT_EQ(view.centres, (Strings{"1", "2", "1 look", "0 look", "2 look", "0 look"}));
    // Other keys are not the presentation's.
    EXPECT_FALSE(keys.OnKey(Qt::Key_Up, false));
}

TEST_F(RouteKeys, LeavingTheViewerWithLeftGoesOnBackwards)
{
    RoutePresentationKeys keys(view, waypoints);
    keys.OnKey(Qt::Key_Right, false);
    view.answers = {Qt::Key_Left};
    keys.OnKey(Qt::Key_Right, false);
    EXPECT_TRUE(keys.PhotosForward());
    EXPECT_FALSE(keys.PhotosBackward());
    // Right shows the photos again; Left then moves back without them.
    view.answers = {Qt::Key_Right};
    keys.OnKey(Qt::Key_Right, false);
    EXPECT_EQ(view.shown.size(), 2u);
    keys.OnKey(Qt::Key_Right, false);
    keys.OnKey(Qt::Key_Left, false);
    EXPECT_EQ(keys.GetIndex(), 1);
}

// ---- Tracks: the presentation points near them ----

TEST_F(PresentationKeysTest, ATrackStopsAtItsPresentationPointsAndTheirPhotos)
{
    CUserFeature track;
    track.SetType(uftTrack);
    for (int i = 0; i < 5; ++i)
        track.GetPath().GetPoints().push_back(PointAt(-41.30 - i * 0.01, 174.8));
    AddPoint(7, -41.32, 174.8002, 1);
    CMemoryTable table{"User features"};
    ASSERT_TRUE(render_test::LoadUserFeatureTable(features, temp.File("UserFeatures.dat"), table));
    CTrackPresentation stops(&track, table.GetAllRows(), 50, &document);
    TrackPresentationKeys keys(view, stops);

    // Stop 0 has no feature: Right moves to the point of feature 7, flying there.
    keys.OnKey(Qt::Key_Right, false);
    EXPECT_EQ(stops.GetCurrentPoint(), 2);
    EXPECT_EQ(view.flights, Strings{"0-2"});
    // Its photo, then on to the last point.
    view.answers = {Qt::Key_Right};
    keys.OnKey(Qt::Key_Right, false);
    EXPECT_EQ(view.shown, Strings{"7 from first"});
    EXPECT_EQ(stops.GetCurrentPoint(), 2);
    keys.OnKey(Qt::Key_Right, false);
    EXPECT_EQ(stops.GetCurrentPoint(), 4);
    EXPECT_EQ(view.flights, (Strings{"0-2", "2-4"}));
    // At the end Right stays; Left shows nothing (the last stop has no feature) and goes back.
    keys.OnKey(Qt::Key_Right, false);
    EXPECT_EQ(stops.GetCurrentPoint(), 4);
    keys.OnKey(Qt::Key_Left, false);
    EXPECT_EQ(stops.GetCurrentPoint(), 2);
    // Back at feature 7, Left shows its photo from the last.
    view.answers = {Qt::Key_Escape};
    keys.OnKey(Qt::Key_Left, false);
    EXPECT_EQ(view.shown, (Strings{"7 from first", "7 from last"}));
    // Ctrl passes it.
    keys.OnKey(Qt::Key_Left, true);
    EXPECT_EQ(stops.GetCurrentPoint(), 0);
    EXPECT_EQ(view.centres, (Strings{"2", "4", "2 look", "0 look"}));
    keys.OnKey(Qt::Key_End, false);
    EXPECT_EQ(stops.GetCurrentPoint(), 4);
    keys.OnKey(Qt::Key_Home, false);
    EXPECT_EQ(stops.GetCurrentPoint(), 0);
}

} // namespace

} // namespace presentation_keys_test
