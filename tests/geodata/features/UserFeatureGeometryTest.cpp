#include "foundation/DatabaseObjectCollection.h"
#include "geodata/coords/Projections.h"
#include "geodata/features/FakeFeatureViewport.h"
#include "geodata/features/FeatureTestSupport.h"
#include "geodata/features/UserFeature.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace user_feature_geometry_test {

namespace {

using namespace tarnwick::test;



// A track in NZTM through the ground points (north, east offsets from the base).
std::unique_ptr<CUserFeature> Track(std::initializer_list<std::pair<int, int>> offsets, int type = uftTrack)
{
    auto track = std::make_unique<CUserFeature>();
    track->SetType(type);
    CGeoPath path(csNZTM);
    for (const auto& [dn, de] : offsets)
        path.GetPoints().push_back(Ground(kNorth + dn, kEast + de));
    track->SetPath(path);
    if (!path.IsEmpty())
        track->SetRoot(path.GetAt(0));
    EXPECT_TRUE(track->SetGridKind(csNZTM));
    return track;
}

std::vector<std::pair<int, int>> Offsets(const CUserFeature& feature)
{
    std::vector<std::pair<int, int>> offsets;
    for (const CGeoPoint& point : feature.PathRef().GetPoints())
        offsets.emplace_back(point.north - kNorth, point.east - kEast);
    return offsets;
}

TEST(UserFeatureGeometry, EditInCircleNeverMovesTheEnds)
{
    CMapRect rect;
    auto two = Track({{0, 0}, {10, 10}});
    EXPECT_FALSE(two->EditInCircle(kNorth + 5, kEast + 5, rect, 100));
    EXPECT_EQ(Offsets(*two), (std::vector<std::pair<int, int>>{{0, 0}, {10, 10}}));
    EXPECT_FALSE(two->IsEdited());

    // A straight track through the circle: the inside points go to its edge.
    auto track = Track({{0, -300}, {0, -200}, {0, -100}, {20, 0}, {0, 100}, {0, 200}, {0, 300}});
    const auto before = Offsets(*track);
    ASSERT_TRUE(track->EditInCircle(kNorth, kEast, rect, 150));
    EXPECT_TRUE(track->IsEdited());
    EXPECT_FALSE(track->IsBoundsValid());
    const auto after = Offsets(*track);
    EXPECT_EQ(after.front(), before.front());
    EXPECT_EQ(after.back(), before.back());
    // The run's points went to the edge; none of them is where it was.
    for (const auto& pushed : {std::pair{0, -150}, std::pair{150, 0}, std::pair{0, 150}})
        EXPECT_NE(std::find(after.begin(), after.end(), pushed), after.end()) << pushed.first << "," << pushed.second;
    for (const auto& old : {std::pair{0, -100}, std::pair{20, 0}, std::pair{0, 100}})
        EXPECT_EQ(std::find(after.begin(), after.end(), old), after.end()) << old.first << "," << old.second;
    // The rectangle takes in what changed.
    EXPECT_LE(rect.left, kEast - 150);
    EXPECT_GE(rect.right, kEast + 150);
    EXPECT_GE(rect.top, kNorth + 150);
    EXPECT_EQ(rect.gridKind, csNZTM);
    // Tidied: no two neighbours closer than 15 nor farther than 40 in the edited stretch.
    for (size_t i = 2; i + 3 < after.size(); ++i) {
        const double step = std::hypot(after[i + 1].first - after[i].first, after[i + 1].second - after[i].second);
        EXPECT_GE(step, 15.0) << i;
        EXPECT_LE(step, 40.0) << i;
    }
}

TEST(UserFeatureGeometry, EditInCircleLeavesPointsWithoutAGridKind)
{
    auto track = Track({{0, -300}, {0, -50}, {0, 50}, {0, 300}});
    track->GetPath().GetAt(1).gridKind = 0; // a point the grid could not hold
    CMapRect rect;
    ASSERT_TRUE(track->EditInCircle(kNorth, kEast, rect, 100));
    EXPECT_EQ(track->PathRef().GetAt(1).gridKind, 0);
    EXPECT_EQ(track->PathRef().GetAt(1).east, kEast - 50);
}

// A point exactly at the centre goes to the edge toward the point before it.
TEST(UserFeatureGeometry, EditInCircleAtTheVeryCentre)
{
    const struct {
        const char* what;
        std::vector<std::pair<int, int>> offsets;
        std::pair<int, int> centrePointGoesTo;
        int centreIndex;
    } cases[] = {
        {"after an outside point", {{-300, 0}, {0, 0}, {300, 300}}, {-100, 0}, 1},
        {"after a pushed point", {{0, -300}, {0, -50}, {0, 0}, {300, 300}}, {0, -100}, 2},
        {"after a point at the centre", {{0, 0}, {0, 0}, {300, 300}}, {100, 0}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto track = std::make_unique<CUserFeature>();
        track->SetType(uftTrack);
        CGeoPath path(csNZTM);
        for (const auto& [dn, de] : c.offsets)
            path.GetPoints().push_back(Ground(kNorth + dn, kEast + de));
        track->SetPath(path);
        track->SetRoot(path.GetAt(0));
        ASSERT_TRUE(track->SetGridKind(csNZTM));
        CMapRect rect;
        ASSERT_TRUE(track->EditInCircle(kNorth, kEast, rect, 100));
        bool found = false;
        for (const CGeoPoint& point : track->PathRef().GetPoints()) {
            EXPECT_FALSE(std::isnan(point.time));
            EXPECT_NE(point.gridKind, 0);
            if (point.north - kNorth == c.centrePointGoesTo.first && point.east - kEast == c.centrePointGoesTo.second)
                found = true;
            EXPECT_FALSE(point.north == kNorth && point.east == kEast && &point != &track->PathRef().GetAt(0))
                << "a point stayed at the centre";
        }
        EXPECT_TRUE(found);
    }
}

TEST(UserFeatureGeometry, EraseEndsInCircle)
{
    CMapRect rect;
    auto track = Track({{0, 0}, {0, 10}, {0, 20}, {0, 500}});
    ASSERT_TRUE(track->EraseEndsInCircle(kNorth, kEast, rect, 25));
    // The first three went, one by one from the front.
    EXPECT_EQ(Offsets(*track), (std::vector<std::pair<int, int>>{{0, 500}}));
    EXPECT_TRUE(track->IsEdited());
    // The rectangle starts at the first removed point and grows by the others.
    EXPECT_EQ(rect.left, kEast);
    EXPECT_EQ(rect.right, kEast + 10 + 40);

    // A circle holding the whole track leaves one point.
    auto inside = Track({{0, 0}, {5, 5}, {10, 10}});
    EXPECT_TRUE(inside->EraseEndsInCircle(kNorth, kEast, rect, 1000));
    EXPECT_EQ(inside->PathRef().GetCount(), 1);
    EXPECT_FALSE(inside->EraseEndsInCircle(kNorth, kEast, rect, 1000));
    // Nothing inside: the rectangle is the circle's centre with its margin.
    auto far = Track({{0, 0}, {0, 100}});
    EXPECT_FALSE(far->EraseEndsInCircle(kNorth + 5000, kEast, rect, 10));
    EXPECT_EQ(rect.top, kNorth + 5040);
    EXPECT_EQ(far->PathRef().GetCount(), 2);
}

TEST(UserFeatureGeometry, ExtendTowardAndExtendEnd)
{
    CMapRect rect;
    auto track = Track({{0, 0}, {0, 100}});
    // Farther than the maximum from both ends: nothing.
    EXPECT_FALSE(track->ExtendToward(kNorth, kEast + 5000, rect, 30, 1000));
    EXPECT_EQ(track->PathRef().GetCount(), 2);
    // Nearer the end: points every 30 m up to the position.
    EXPECT_TRUE(track->ExtendToward(kNorth, kEast + 220, rect, 30, 1000));
    EXPECT_EQ(Offsets(*track).back(), std::pair(0, 220));
    EXPECT_EQ(track->PathRef().GetCount(), 2 + 4); // 120 m in steps of 30
    EXPECT_EQ(rect.left, kEast + 100 - 40);
    EXPECT_EQ(rect.right, kEast + 220 + 40);
    // Nearer the start: the position becomes the first point.
    EXPECT_TRUE(track->ExtendToward(kNorth, kEast - 60, rect, 30, 1000));
    EXPECT_EQ(Offsets(*track).front(), std::pair(0, -60));
    EXPECT_EQ(Offsets(*track)[1], std::pair(0, -30));
    // Closer than the minimum to the nearer end: nothing.
    EXPECT_FALSE(track->ExtendToward(kNorth, kEast + 230, rect, 30, 1000));

    // A spacing of nothing makes one step.
    auto single = Track({{0, 0}, {0, 100}});
    single->ExtendEnd(true, kNorth, kEast + 400, rect, 0);
    EXPECT_EQ(Offsets(*single), (std::vector<std::pair<int, int>>{{0, 0}, {0, 100}, {0, 400}}));
    single->ExtendEnd(false, kNorth, kEast - 50, rect, -5);
    EXPECT_EQ(Offsets(*single).front(), std::pair(0, -50));
    EXPECT_TRUE(single->IsEdited());

    // With a speed at the end, new points are timed by their distance.
    auto timed = std::make_unique<CUserFeature>();
    timed->SetType(uftTrack);
    CGeoPath path(csNZTM);
    path.GetPoints() = {Ground(kNorth, kEast, 0, 45000.0), Ground(kNorth, kEast + 1000, 0, 45000.0 + 1.0 / 24)};
    timed->SetPath(path);
    timed->SetRoot(path.GetAt(0));
    ASSERT_TRUE(timed->SetGridKind(csNZTM));
    timed->ExtendEnd(true, kNorth, kEast + 2000, rect, 1000);
    ASSERT_EQ(timed->PathRef().GetCount(), 3);
    EXPECT_NEAR(timed->PathRef().GetAt(2).time, 45000.0 + 2.0 / 24, 1e-6); // 1 km/h on, one more hour
    EXPECT_EQ(timed->PathRef().GetAt(2).altitude, 0);
}

// A single point is as near the one end as the other: the tie goes to the
// last point, so the track keeps the order it is drawn in.
TEST(UserFeatureGeometry, ExtendTowardGrowsTheLastEndOnATie)
{
    CMapRect rect;
    auto track = Track({{0, 0}});
    ASSERT_TRUE(track->ExtendToward(kNorth, kEast + 90, rect, 30, 1000));
    EXPECT_EQ(Offsets(*track), (std::vector<std::pair<int, int>>{{0, 0}, {0, 30}, {0, 60}, {0, 90}}));
    // A loop whose ends meet: the last end again.
    auto loop = Track({{0, 0}, {0, 100}, {100, 100}, {0, 0}});
    ASSERT_TRUE(loop->ExtendToward(kNorth - 60, kEast, rect, 30, 1000));
    EXPECT_EQ(Offsets(*loop).front(), std::pair(0, 0));
    EXPECT_EQ(Offsets(*loop).back(), std::pair(-60, 0));
}

TEST(UserFeatureGeometry, SplitAtPointAndByTimeGap)
{
    auto track = Track({{0, 0}, {0, 100}, {0, 200}, {0, 300}});
    track->SetName(std::string(100, 'n'));
    track->SetId(12);
    auto second = track->SplitAtPoint(kNorth + 5, kEast + 200);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetId(), 0u);
    EXPECT_EQ(second->GetName(), track->GetName());
    EXPECT_EQ(second->RootRef().east, second->PathRef().GetAt(0).east);
    EXPECT_EQ(Offsets(*second).back(), std::pair(0, 300));
    EXPECT_EQ(Offsets(*track).back(), std::pair(0, 200)); // both parts hold the split point
    EXPECT_EQ(Offsets(*second).front(), std::pair(0, 200));
    EXPECT_FALSE(track->IsBoundsValid());
    EXPECT_EQ(Track({{0, 0}})->SplitAtPoint(kNorth, kEast), nullptr);

    // One gap of three hours with a limit of two: two pieces; a piece of one point goes.
    auto timed = std::make_unique<CUserFeature>();
    timed->SetType(uftTrack);
    timed->SetName("Day");
    timed->SetManager(nullptr);
    CGeoPath path(csNZTM);
    const double hour = 1.0 / 24;
    path.GetPoints() = {Ground(kNorth, kEast, 0, 45000.0), Ground(kNorth, kEast + 10, 0, 45000.0 + hour),
                        Ground(kNorth, kEast + 20, 0, 45000.0 + 4 * hour), Ground(kNorth, kEast + 30, 0, 45000.0 + 5 * hour),
                        Ground(kNorth, kEast + 40, 0, 45000.0 + 8 * hour)};
    timed->SetPath(path);
    timed->SetRoot(path.GetAt(0));
    ASSERT_TRUE(timed->SetGridKind(csNZTM));
    auto pieces = timed->SplitByTimeGap(2);
    ASSERT_EQ(pieces->GetCount(), 2);
    auto* first = dynamic_cast<CUserFeature*>(pieces->GetAt(0));
    auto* later = dynamic_cast<CUserFeature*>(pieces->GetAt(1));
    EXPECT_EQ(first->PathRef().GetCount(), 2);
    EXPECT_EQ(later->PathRef().GetCount(), 2);
    EXPECT_EQ(later->RootRef().east, kEast + 20);
    EXPECT_EQ(later->GetName(), "Day");
    EXPECT_EQ(later->GetId(), 0u);
    EXPECT_EQ(timed->SplitByTimeGap(0)->GetCount(), 0);
    EXPECT_EQ(timed->SplitByTimeGap(-1)->GetCount(), 0);
    EXPECT_EQ(timed->SplitByTimeGap(100)->GetCount(), 1);
}

std::unique_ptr<CUserFeature> Route(std::initializer_list<std::pair<int, int>> stops)
{
    auto route = std::make_unique<CUserFeature>();
    route->SetType(uftNavigationRoute);
    route->SetRoot(Ground(kNorth, kEast));
    int altitude = 100;
    for (const auto& [dn, de] : stops) {
        auto* stop = new CUserFeature();
        stop->SetRoot(Ground(kNorth + dn, kEast + de, altitude, 45000.0 + altitude / 1000.0));
        altitude += 100;
        route->AddChild(stop);
    }
    EXPECT_TRUE(route->SetGridKind(csNZTM));
    return route;
}

TEST(UserFeatureGeometry, InsertNavPointAndLegs)
{
    auto lonely = Route({{0, 0}});
    auto* point = new CUserFeature();
    point->AddRef();
    lonely->InsertNavPoint(point, kNorth, kEast + 50);
    EXPECT_EQ(lonely->FindChildren()->GetCount(), 1); // needs two children

    auto route = Route({{0, 0}, {0, 1000}, {1000, 1000}});
    route->InsertNavPoint(point, kNorth + 10, kEast + 250);
    ASSERT_EQ(route->FindChildren()->GetCount(), 4);
    EXPECT_EQ(route->FindChildren()->GetAt(1), point);
    EXPECT_EQ(point->RootRef().north, kNorth);
    EXPECT_EQ(point->RootRef().east, kEast + 250);
    EXPECT_EQ(point->RootRef().altitude, 125); // a quarter of the way from 100 to 200
    EXPECT_NEAR(point->RootRef().time, 45000.125, 1e-9);
    EXPECT_EQ(route->GetPath().GetCount(), 4);
    point->Release();

    // Grid bearings of legs in eight directions.
    const struct {
        int dn, de;
        double bearing;
    } legs[] = {{1000, 0, 0}, {1000, 1000, 45}, {0, 1000, 90}, {-1000, 1000, 135},
                {-1000, 0, 180}, {-1000, -1000, 225}, {0, -1000, 270}, {1000, -1000, 315}};
    for (const auto& leg : legs) {
        auto pair = Route({{0, 0}, {leg.dn, leg.de}});
        double distance = -1;
        double bearing = -1;
        pair->GetLegDistanceBearing(distance, bearing, 1);
        EXPECT_NEAR(bearing, leg.bearing, 1e-9) << leg.dn << "," << leg.de;
        EXPECT_NEAR(distance, std::hypot(leg.dn, leg.de), 1e-9);
    }
    double distance = -1;
    double bearing = -1;
    route->GetLegDistanceBearing(distance, bearing, 0); // no previous child
    EXPECT_EQ(distance, 0);
    EXPECT_EQ(bearing, 0);
    route->GetChildren()->AddId(777); // cannot be had
    route->GetLegDistanceBearing(distance, bearing, route->FindChildren()->GetCount() - 1);
    EXPECT_EQ(distance, 0);
    EXPECT_EQ(bearing, 0);
}

TEST(UserFeatureGeometry, HitDistanceSymbolSizeAndLength)
{
    CUserFeature hut;
    hut.SetType(uftHut);
    EXPECT_EQ(hut.HitDistance(kNorth, kEast), std::numeric_limits<uint64_t>::max()); // no grid position
    hut.SetRoot(Ground(kNorth, kEast));
    ASSERT_TRUE(hut.SetGridKind(csNZTM));
    EXPECT_EQ(hut.HitDistance(kNorth + 30, kEast + 40), 2500u);
    EXPECT_EQ(hut.GetSymbolSize(3), 20);
    EXPECT_EQ(hut.GetSymbolSize(0), 0);
    EXPECT_EQ(hut.GetSymbolSize(1), 80);
    hut.SetType(uftRiverCrossing);
    EXPECT_EQ(hut.GetSymbolSize(4), 25);
    hut.SetType(uftPlace);
    EXPECT_EQ(hut.GetSymbolSize(2), 30);
    hut.SetType(uftBridge);
    EXPECT_EQ(hut.GetSymbolSize(2), 50);

    auto track = Track({{0, 0}, {0, 1000}});
    EXPECT_EQ(track->HitDistance(kNorth + 10, kEast + 500), 4u * 100);
    auto route = Route({{0, 0}, {0, 1000}});
    route->RebuildNavRoutePath();
    EXPECT_EQ(route->HitDistance(kNorth + 10, kEast + 500), 9u * 100);
    EXPECT_NEAR(track->GetPathLength(), 1000, 5); // chords on the sphere, not grid metres
}

// Labels in DejaVu Sans at half a pixel a metre, the feature inside the view.
struct LabelSetting {
    CQuillonOptions options;
    FakeFeatureViewport viewport;

    LabelSetting()
    {
        options.FeatureFontName = "DejaVu Sans";
        viewport.options = &options;
        viewport.xScale = viewport.yScale = 0.5;
        viewport.leftEasting = kEast - 500;
        viewport.topNorthing = kNorth + 500;
    }
};

TEST(UserFeatureGeometry, ExtentsFollowTheLayout)
{
    LabelSetting setting;
    const FakeFeatureViewport& viewport = setting.viewport;
    CUserFeature hut;
    hut.SetType(uftHut);
    hut.SetName("Hut");
    hut.SetRoot(Ground(kNorth, kEast));
    ASSERT_TRUE(hut.SetGridKind(csNZTM));

    CMapRect rect;
    hut.GetBoundingRect(rect, viewport, nullptr);
    const QSize label = hut.GetLabelExtent(viewport, nullptr);
    ASSERT_GT(label.width(), 0);
    const double d = label.width() / 0.5 + 90;
    EXPECT_EQ(rect.left, kEast - 100);
    EXPECT_EQ(rect.right, tarnwick::TruncateToInt(kEast + d) + 100);
    EXPECT_EQ(rect.top, tarnwick::TruncateToInt(kNorth + label.height() / 0.5 / 3) + 50);

    hut.SetLayout(5); // left level: the label reaches west
    hut.GetBoundingRect(rect, viewport, nullptr);
    EXPECT_EQ(rect.left, tarnwick::TruncateToInt(kEast - d) - 100);
    EXPECT_EQ(rect.right, kEast + 100);

    // The label's pixel box sits right of the root for layout 0, left for 5.
    hut.SetLayout(0);
    const QPoint root = viewport.GroundToScreen(kNorth, kEast);
    QRect box = hut.GetLabelRect(viewport, nullptr);
    EXPECT_LT(box.left(), root.x());
    EXPECT_GT(box.right(), root.x() + 10);
    hut.SetLayout(5);
    box = hut.GetLabelRect(viewport, nullptr);
    EXPECT_LT(box.left(), root.x() - 10);
    hut.GetLabelMapRect(rect, viewport, nullptr);
    EXPECT_LT(rect.left, kEast);
    EXPECT_GT(rect.top, rect.bottom);
}

// Label widths are kept per thread once measured. Thousands of names of many
// lengths, asked for twice on this thread, give the boxes a thread of its own
// measures afresh.
TEST(UserFeatureGeometry, KeptLabelWidthsAreTheWidthsMeasuredAfresh)
{
    LabelSetting setting;
    const FakeFeatureViewport& viewport = setting.viewport;
    std::vector<std::unique_ptr<CUserFeature>> huts;
    for (int i = 0; i < 3000; ++i) {
        auto hut = std::make_unique<CUserFeature>();
        hut->SetType(uftHut);
        const std::string letters(static_cast<size_t>(i % 37), i % 2 ? 'W' : 'i');
        hut->SetName(letters + std::to_string(i) + (i % 5 ? "" : " \xC5\x8Chau"));
        hut->SetRoot(Ground(kNorth, kEast));
        huts.push_back(std::move(hut));
    }
    const auto boxes = [&] {
        std::vector<QRect> made;
        for (const auto& hut : huts)
            made.push_back(hut->GetLabelRect(viewport, nullptr));
        return made;
    };
    const std::vector<QRect> first = boxes();
    const std::vector<QRect> again = boxes();
    std::vector<QRect> fresh;
    std::thread([&] { fresh = boxes(); }).join();
    EXPECT_EQ(again, first);
    EXPECT_EQ(fresh, first);
    EXPECT_LT(first[2].width(), first[35].width()); // "ii2" against 35 W's and a number
}

TEST(UserFeatureGeometry, LatLonExtentAcrossTheAntimeridian)
{
    FakeFeatureViewport viewport;
    CUserFeature track;
    track.SetType(uftTrack);
    track.SetName("Across");
    CGeoPath path;
    path.GetPoints() = {PointAt(-44.0, 179.9), PointAt(-44.1, -179.9)};
    track.SetPath(path);
    track.SetRoot(path.GetAt(1));
    CGeoPath::LatLonBounds extent;
    track.GetLatLonExtent(extent, viewport, nullptr);
    // The extent runs east from 179.9 across the meridian to -179.9 and beyond for the label.
    EXPECT_EQ(extent.minLongitude, path.GetAt(0).longitude);
    EXPECT_GT(CompareSemicircles(extent.maxLongitude, path.GetAt(1).longitude), 0);
    EXPECT_LT(extent.maxLongitude, 0);
    EXPECT_LT(CompareSemicircles(extent.minLatitude, path.GetAt(1).latitude), 0); // the label reaches south
}

} // namespace

// The length is carried on over points appended at the end, and computed
// afresh after any other change: always what thinning the whole path gives.
TEST(UserFeatureGeometry, PathLengthFollowsAppendsAndOtherChangesAlike)
{
    auto track = Track({{0, 0}, {0, 40}});
    const auto whole = [&] { return track->GetPath().Thin(80)->GetLength(); };
    EXPECT_DOUBLE_EQ(track->GetPathLength(), whole());
    CMapRect rect;
    // A winding walk: turns make turning points, short steps candidates.
    int north = 0;
    int east = 40;
    for (int i = 1; i <= 120; ++i) {
        north += (i % 7 < 3) ? 35 : -12;
        east += (i % 5 == 0) ? -60 : 25;
        track->ExtendEnd(true, kNorth + north, kEast + east, rect, 30);
        ASSERT_DOUBLE_EQ(track->GetPathLength(), whole()) << "after append " << i;
    }
    // Changes that are not appends: the nudge, the eraser, the start, a new path.
    EXPECT_TRUE(track->EditInCircle(kNorth + north / 2, kEast + east / 2, rect, 200));
    EXPECT_DOUBLE_EQ(track->GetPathLength(), whole());
    EXPECT_TRUE(track->EraseEndsInCircle(kNorth + north, kEast + east, rect, 100));
    EXPECT_DOUBLE_EQ(track->GetPathLength(), whole());
    track->ExtendEnd(false, kNorth - 500, kEast, rect, 30);
    EXPECT_DOUBLE_EQ(track->GetPathLength(), whole());
    track->Reverse();
    EXPECT_DOUBLE_EQ(track->GetPathLength(), whole());
    // A point changed in place through the path itself is noticed too when it was the last judged.
    CGeoPath& path = track->GetPath();
    path.GetAt(path.GetCount() - 2) = Ground(kNorth + 9000, kEast + 9000);
    path.GetAt(path.GetCount() - 2).EnsureGrid(csNZTM);
    EXPECT_DOUBLE_EQ(track->GetPathLength(), whole());
    auto other = Track({{0, 0}, {300, 0}, {300, 300}});
    track->CopyFrom(other.get());
    EXPECT_DOUBLE_EQ(track->GetPathLength(), whole());
}

} // namespace user_feature_geometry_test
