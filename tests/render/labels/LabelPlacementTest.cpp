// Placing user-feature labels: scores, the eight positions around a symbol,
// labels along lines, the fall-backs, and what the layout keeps and drops.
#include "render/labels/LabelTestSupport.h"

#include "render/CreateMapLabels.h"

#include <set>

namespace label_placement_test {

using namespace label_test;

namespace {

// kView runs east 1702000 to 1710000 and north 5492000 to 5498000, so (kN, kE) is its middle, the
// point the candidate scores measure distance from.
constexpr int kN = 5495000; // the view's centre
constexpr int kE = 1706000;

// Places a vector label (code 5001, upright black at detail level 2) in the tile holding its box's corner.
void AddVectorLabel(CProjectedPath& path, int32_t id, const std::vector<CDigitalMapPoint>& box)
{
    auto feature = VectorLabelFeature(5001, id, "Block", box);
    const CMapRect bounds = feature->m_pParts[0].GetBounds();
    // TileKeys gives the tiles the bounds reach into (four for a box over a shared corner); the
    // label is added to the first of them only.
    const CStringX key = path.TileKeys(bounds).front();
    path.AddLabel(key, CStringX(), *feature);
    // Continuation entries list the same label in each further tile the box reaches, pointing back
    // to this key; a box inside one tile adds none.
    path.AddContinuationLabels(key, *feature);
}

// An unrotated box with corner 0 at (x, y), reaching length metres east and height metres south,
// the same shape a placed point label has.
CRotatedRect Oriented(int x, int y, int length, int height)
{
    return CRotatedRect(x, y, 0.0, 1.0, length, height);
}

} // namespace

TEST(LabelScores, FollowTheCornersInViewTheDistanceToTheCentreAndTheObstacles)
{
    // One candidate: its four corners as (x, y) pairs and its expected score, with the obstacle
    // points put down first when obstacles is set.
    struct Case {
        const char* what;
        std::vector<int> corners;
        int expected;
        bool obstacles = false;
    };
    // Three, two and one corners in view cost 30000, 45000 and 90000, plus the whole metres from
    // the view centre. For two corners the box spans 1709900–1710100 east, its centre (1710000,
    // 5495050) lies 4000.3 m off, giving 49000. The box wholly in view scores 0 though it lies
    // about 2 km from the centre; wholly out, or over a placed label, scores 100000.
    const Case cases[] = {
        {"inside", Corners(Oriented(1704000, 5496000, 500, 100)), 0},
        // 3925.08 m from the centre (1709925, 5495025).
        {"three corners inside",
         {1709800, 5495000, 1709950, 5495150, 1710050, 5495050, 1709900, 5494900},
         30000 + 3925},
        {"two corners inside", Corners(Oriented(1709900, 5495100, 200, 100)), 45000 + 4000},
        {"one corner inside", Corners(Oriented(1709900, 5492050, 200, 100)), 90000 + 5000},
        {"outside", Corners(Oriented(1720000, 5496000, 200, 100)), 100000},
        {"over a placed label", Corners(Oriented(1703950, 5493950, 200, 100)), 100000},
        {"two obstacles inside", Corners(Oriented(1707000, 5497000, 1000, 500)), 400, true},
        {"three corners and an obstacle",
         {1709800, 5495000, 1709950, 5495150, 1710050, 5495050, 1709900, 5494900},
         30000 + 3925 + 200, true},
    };
    // Both ways of finding placed labels, through the index and by walking the lists, must give
    // the same scores.
    for (bool indexed : {true, false}) {
        Layout layout;
        layout.path.SetUseLabelIndex(indexed);
        // The placed label the "over a placed label" case overlaps: east 1704000–1704100, north
        // 5493900–5494000.
        AddVectorLabel(layout.path, 1, Box(1704000, 5494000, 1704100, 5493900));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (indexed ? " (indexed)" : " (walk)"));
            // Each case sets its own obstacles, an empty collection when it has none, so points
            // from an earlier case cannot add to its score.
            auto obstacles = Collection({});
            if (c.obstacles) {
                std::vector<std::unique_ptr<CUserFeature>> points;
                // A and B, like the track's points, lie in the 1 km box of "two obstacles inside",
                // C lies in the three-corner box, and the last point in neither; 200 per obstacle
                // gives 400 and 30000 + 3925 + 200.
                points.push_back(PointFeature(1, "A", 5496800, 1707500));
                points.push_back(PointFeature(2, "B", 5496600, 1707900));
                points.push_back(PointFeature(3, "C", 5495020, 1709900));
                points.push_back(PointFeature(4, "Outside", 5491000, 1707500));
                // Tracks are no obstacles.
                points.push_back(Track(5, "T", {{5496700, 1707200}, {5496700, 1707300}}));
                obstacles = Collection(std::move(points));
            }
            layout.path.SetObstacles(*obstacles);
            CRotatedRect rect;
            // SetFromCorners reads the four (x, y) pairs in the order given.
            rect.SetFromCorners(c.corners.data());
            EXPECT_EQ(layout.path.ScoreCandidate(rect), c.expected);
        }
    }
}

TEST(PointLabels, TheOwnLayoutSetsTheBoxCorner)
{
    struct Case {
        int detailLevel;
        int layout;
        int east; // relative to the root
        int north;
    };
    // "Hut" in letters 0.6 em wide: at level 2 H 120, W 215, symbol 30; at
    // level 4 H 30, W 54, symbol 7; at level 0 H 720, W 1290, symbol 0.
    const Case cases[] = {
        {2, 0, 30, 60},    {2, 1, 30, 120},   {2, 2, 30, -60},     {2, 3, -107, 150}, {2, 4, -107, -60},
        {2, 5, -245, 60},  {2, 6, -245, 120}, {2, 7, -245, -60},   {2, 8, 0, 0},      {2, -1, 0, 0},
        {4, 3, -27, 37},   {4, 7, -61, -15},  {0, 4, -645, -180},  {0, 0, 0, 360},
    };
    // At level 2 the right positions start 30 m east (the symbol), the centred 3 and 4 sit 107 of
    // 215 m west, the left 5–7 start 215 + 30 = 245 m west, and layout 3 stands 30 + 120 = 150 m
    // up; layouts 8 and -1 put corner 0 on the root.
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.detailLevel) + " layout " + std::to_string(c.layout));
        Layout layout;
        layout.viewport.detailLevel = c.detailLevel;
        auto hut = PointFeature(7, "Hut", kN, kE, c.layout);
        const CRotatedRect rect = layout.path.PlacePointLabelAt(*hut);
        const int height = c.detailLevel == 2 ? 120 : c.detailLevel == 4 ? 30 : 720;
        const int width = c.detailLevel == 2 ? 215 : c.detailLevel == 4 ? 54 : 1290;
        const int x = kE + c.east;
        const int y = kN + c.north;
        // Corners run north-west, north-east, south-east, south-west, the box hanging height
        // metres south of corner 0.
        EXPECT_EQ(Corners(rect), (std::vector<int>{x, y, x + width, y, x + width, y - height, x, y - height}));
    }
}

TEST(PointLabels, TheOwnLayoutWinsByItsBonusButTiesKeepTheEarlierPosition)
{
    struct Case {
        const char* what;
        int ownLayout;
        bool obstacleInOwnBox;
        bool labelOverCentreUp;
        int east; // expected corner relative to the root
        int north;
    };
    // The trial order shows here: in the second case the obstacle costs 200 and the bonus takes
    // 200 back, so the own layout ties centre-up at 0 and loses; in the third, layout 4's corner
    // (-107, -60) comes out once layout 3 is blocked.
    const Case cases[] = {
        {"free: own layout, -200", 0, false, false, 30, 60},
        {"an obstacle in the own box scores 0 after the bonus: centre up, tried first, stays", 0, true, false, -107,
         150},
        {"own layout rejected: no bonus; the first free position", 3, false, true, -107, -60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Layout layout;
        std::vector<std::unique_ptr<CUserFeature>> features;
        features.push_back(PointFeature(1, "Hut", kN, kE, c.ownLayout));
        // The unnamed point 100 m east of the root lies inside layout 0's box, east 30–245 and
        // north -60–60.
        if (c.obstacleInOwnBox)
            features.push_back(PointFeature(2, "", kN, kE + 100));
        auto collection = Collection(std::move(features));
        layout.path.SetObstacles(*collection);
        // This box, 50 m either side of the root and 100–140 m north, lies inside layout 3's box,
        // east -107–108 and north 30–150.
        if (c.labelOverCentreUp)
            AddVectorLabel(layout.path, 9, Box(kE - 50, kN + 140, kE + 50, kN + 100));
        const std::optional<CRotatedRect> rect = layout.path.PlacePointLabel(FeatureAt(*collection, 0));
        ASSERT_TRUE(rect);
        EXPECT_EQ(rect->GetX(0), kE + c.east);
        EXPECT_EQ(rect->GetY(0), kN + c.north);
    }
}

TEST(PointLabels, AFartherOffsetIsTriedWhenEveryCloserPositionIsTaken)
{
    Layout layout;
    auto hut = PointFeature(1, "Hut", kN, kE, 0);
    // Two bars 32..38 m either side of the root take all eight positions at
    // the symbol's offset of 30 m; at 30 + max(30 / 2, 10) = 45 m the level
    // and corner positions clear them, the centred ones still do not.
    AddVectorLabel(layout.path, 8, Box(kE + 32, kN + 100, kE + 38, kN - 100));
    AddVectorLabel(layout.path, 9, Box(kE - 38, kN + 100, kE - 32, kN - 100));
    // Several positions clear the bars at 45 m and score 0 alike; the own layout 0 wins among them
    // by its bonus.
    const std::optional<CRotatedRect> rect = layout.path.PlacePointLabel(*hut);
    ASSERT_TRUE(rect);
    EXPECT_EQ(Corners(*rect), Corners(Oriented(kE + 45, kN + 60, 215, 120)));
}

TEST(PointLabels, APointWithNoFreePositionKeepsItsOwnLayoutAtAlpha159)
{
    Layout layout;
    // The 4 km square over the root overlaps every position tried around the hut.
    AddVectorLabel(layout.path, 9, Box(kE - 2000, kN + 2000, kE + 2000, kN - 2000));
    auto collection = Collection([] {
        std::vector<std::unique_ptr<CUserFeature>> features;
        features.push_back(PointFeature(1, "Hut", kN, kE, 6));
        return features;
    }());
    layout.path.AddUserFeatureLabels(*collection);
    const auto labels = UserLabels(layout.path, 1);
    ASSERT_EQ(labels.size(), 1u);
    // 159 sits below the 255 that fitted line and fallback labels carry; the box is the own-layout
    // one PlacePointLabelAt gives.
    EXPECT_EQ(labels[0]->GetAlpha(), 159);
    EXPECT_EQ(Corners(labels[0]->GetRect()), Corners(layout.path.PlacePointLabelAt(FeatureAt(*collection, 0))));
}

TEST(PointLabels, FeaturesWithoutAShownNameGetNoLabel)
{
    struct Case {
        const char* what;
        // Changes the feature or the viewport before the label is asked for; each case builds a
        // fresh Layout, so a viewport change stays within its case.
        std::function<void(CUserFeature&, FakeLabelViewport&)> set;
        size_t labels;
    };
    const Case cases[] = {
        {"a plain point", [](CUserFeature&, FakeLabelViewport&) {}, 1},
        {"empty name", [](CUserFeature& f, FakeLabelViewport&) { f.SetName(""); }, 0},
        {"name not shown", [](CUserFeature& f, FakeLabelViewport&) { f.SetDontShowName(true); }, 0},
        {"hidden on screen", [](CUserFeature& f, FakeLabelViewport&) { f.SetHideOnScreen(true); }, 0},
        {"hidden but hidden ones shown",
         [](CUserFeature& f, FakeLabelViewport& v) {
             f.SetHideOnScreen(true);
             v.showHidden = true;
         },
         1},
        {"user features not shown", [](CUserFeature&, FakeLabelViewport& v) { v.shown = false; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Layout layout;
        auto hut = PointFeature(1, "Hut", kN, kE);
        c.set(*hut, layout.viewport);
        // AddFeatureLabel must weigh the name, its shown flag, screen visibility and whether user
        // features are shown before adding anything.
        layout.path.AddFeatureLabel(*hut);
        EXPECT_EQ(UserLabels(layout.path, 1).size(), c.labels);
    }
}

TEST(LineLabels, AStraightTrackGetsOneLabelPerWindowBelowItsLine)
{
    struct Case {
        int detailLevel;
        int clearance;
        int height;
        int width;
        std::vector<int> starts; // distances along the track
    };
    // "Track": 5 letters of 0.6 em; em 24 m at levels 0-3, 30 m at level 4.
    const Case cases[] = {
        {0, 200, 720, 2160, {0}},
        {1, 100, 360, 1080, {0}},
        {2, 50, 120, 360, {0, 3000}},
        {3, 25, 60, 180, {0, 1500, 3000, 4500}},
        {4, 12, 30, 90, {0, 750, 1500, 2250, 3000, 3750, 4500, 5250}},
    };
    // Width is 3 em, 360 = 3 × 120 at level 2; label starts fall every 3000 m at level 2, 1500 at
    // 3 and 750 at 4, while levels 0 and 1 give one label on the 6000 m track.
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.detailLevel));
        Layout layout;
        layout.viewport.detailLevel = c.detailLevel;
        auto track = Track(3, "Track", {{kN, 1703000}, {kN, 1709000}});
        EXPECT_TRUE(layout.path.PlaceLineLabel(*track));
        const auto labels = UserLabels(layout.path, 3);
        std::vector<std::vector<int>> corners;
        for (const CMapLabel* label : labels)
            corners.push_back(Corners(label->GetRect()));
        std::sort(corners.begin(), corners.end());
        // A box crossing a tile edge is listed once per tile, so equal corner lists are merged
        // before the boxes are counted.
        corners.erase(std::unique(corners.begin(), corners.end()), corners.end());
        ASSERT_EQ(corners.size(), c.starts.size());
        for (size_t i = 0; i < c.starts.size(); ++i) {
            const int x = 1703000 + c.starts[i];
            // Integer division: at level 2, 3 × 50 / 4 = 37, so the top edge lies 37 m below the
            // line; at level 4, 36 / 4 = 9 m.
            const int y = kN - (3 * c.clearance) / 4;
            EXPECT_EQ(corners[i], (std::vector<int>{x, y, x + c.width, y, x + c.width, y - c.height, x,
                                                    y - c.height}));
        }
        // Labels that fit their window are drawn at full alpha.
        for (const CMapLabel* label : labels)
            EXPECT_EQ(label->GetAlpha(), 255);
    }
}

TEST(LineLabels, ReadFromWestToEastWhereThePathRunsWest)
{
    Layout layout;
    auto track = Track(3, "Track", {{kN, 1709000}, {kN, 1703000}});
    ASSERT_TRUE(layout.path.PlaceLineLabel(*track));
    std::vector<int> westEnds;
    for (const CMapLabel* label : UserLabels(layout.path, 3)) {
        EXPECT_EQ(label->GetRect().GetY(1), label->GetRect().GetY(0)) << "the baseline runs east";
        EXPECT_EQ(label->GetRect().GetX(1) - label->GetRect().GetX(0), 360);
        westEnds.push_back(label->GetRect().GetX(0));
    }
    // 0 m along the path is east 1709000, so that label spans 1708640–1709000; 3000 m along is
    // 1706000, giving 1705640.
    std::sort(westEnds.begin(), westEnds.end());
    westEnds.erase(std::unique(westEnds.begin(), westEnds.end()), westEnds.end());
    // The start 0 and 3000 m along the path, each the east end of its label;
    // the crossing at the label's length is found to the metre.
    ASSERT_EQ(westEnds.size(), 2u);
    EXPECT_NEAR(westEnds[0], 1705640, 1);
    EXPECT_NEAR(westEnds[1], 1708640, 1);
}

TEST(LineLabels, ClearABendOfThePathAndKeepItsPointsOutOfTheBox)
{
    Layout layout;
    // A bump 40 m north of the line within the first label's length; the
    // space below the line is taken.
    auto track = Track(3, "Track", {{kN, 1703000}, {kN + 40, 1703180}, {kN, 1703360}, {kN, 1709000}});
    // The taken box covers east 1702900–1703500 from 20 to 400 m south of the line, so the first
    // window's box below, 37 to 157 m south at level 2, overlaps it.
    AddVectorLabel(layout.path, 9, Box(1702900, kN - 20, 1703500, kN - 400));
    ASSERT_TRUE(layout.path.PlaceLineLabel(*track));
    const auto labels = UserLabels(layout.path, 3);
    ASSERT_FALSE(labels.empty());
    // The westernmost box is the first window's label, the one beside the bump.
    const CMapLabel* first = labels.front();
    for (const CMapLabel* label : labels)
        if (label->GetRect().GetX(0) < first->GetRect().GetX(0))
            first = label;
    // Above: the bump's distance (40 m) + clearance 50 + height 120.
    EXPECT_NEAR(first->GetRect().GetY(0), kN + 210, 1);
    // The bottom edge clears the bump's top, 40 m north, by the whole clearance of 50 m.
    EXPECT_NEAR(first->GetRect().GetY(3), kN + 90, 1);
    // Every vertex of the path, the bump's top included, must lie outside each label box.
    for (const CGeoPoint& point : track->PathRef().GetPoints())
        for (const CMapLabel* label : labels)
            EXPECT_FALSE(label->GetRect().Contains(point.east, point.north));
}

TEST(LineLabels, TrackTooShortOrWindowTooNarrowFallsBackToAPointLabel)
{
    struct Case {
        const char* what;
        int detailLevel;
        std::string name;
        int length;
        int east; // the corner of a right-level box relative to the root
        int north;
    };
    const std::string longName(42, 'x'); // 756 m at level 4: wider than its 750 m window
    const Case cases[] = {
        {"300 m track, 360 m label", 2, "Track", 300, 50, 60},
        {"window no wider than the label", 4, longName, 6000, 12, 15},
    };
    // Both fall back to a right-level point box, its corner north by half the height (60 of 120,
    // 15 of 30); the east offsets, 50 and 12, equal the clearances at levels 2 and 4 in the
    // straight-track table.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Layout layout;
        layout.viewport.detailLevel = c.detailLevel;
        auto collection = Collection([&] {
            std::vector<std::unique_ptr<CUserFeature>> features;
            features.push_back(Track(3, c.name, {{kN, 1703000}, {kN, 1703000 + c.length}}));
            return features;
        }());
        // PlaceLineLabel returns false; AddUserFeatureLabels then gives the track a point-style
        // box at its root, at full alpha.
        EXPECT_FALSE(layout.path.PlaceLineLabel(FeatureAt(*collection, 0)));
        layout.path.AddUserFeatureLabels(*collection);
        const auto labels = UserLabels(layout.path, 3);
        ASSERT_FALSE(labels.empty());
        EXPECT_EQ(labels[0]->GetRect().GetX(0), 1703000 + c.east);
        EXPECT_EQ(labels[0]->GetRect().GetY(0), kN + c.north);
        EXPECT_EQ(labels[0]->GetAlpha(), 255);
    }
}

TEST(LabelLayout, VectorLabelsReachingIntoFourTilesAreKeptInEachButCountedOnce)
{
    Layout layout;
    // Around the corner shared by four segments at (5496000, 1704000).
    auto feature = VectorLabelFeature(5001, 42, "Corner", Box(1703900, 5496050, 1704100, 5495950));
    const std::vector<CStringX> tiles = layout.path.TileKeys(feature->m_pParts[0].GetBounds());
    EXPECT_EQ(tiles, (std::vector<CStringX>{"000400 000400", "000400 000800", "000800 000400", "000800 000800"}));
    layout.path.AddLabel("000400 000400", CStringX(), *feature);
    layout.path.AddContinuationLabels("000400 000400", *feature);
    layout.path.AddContinuationLabels("000400 000400", *feature); // already there: nothing new
    ASSERT_EQ(layout.path.GetLabelMap().size(), 4u);
    const CMapLabelList* own = layout.path.FindList("000400 000400");
    // The owning tile counts the label as its own, and each of the other three counts it as
    // continued, so every tile's total is 1.
    EXPECT_EQ(own->GetOwnCount(), 1);
    EXPECT_EQ(own->GetCount(), 1);
    for (const char* key : {"000400 000800", "000800 000400", "000800 000800"}) {
        const CMapLabelList* list = layout.path.FindList(key);
        ASSERT_TRUE(list) << key;
        EXPECT_EQ(list->GetContinuedCount(), 1) << key;
        EXPECT_EQ(list->GetCount(), 1) << key;
        // Each continuation carries the owning tile's key as its source.
        EXPECT_EQ(list->GetAt(0).GetSourceKey(), "000400 000400");
    }
    // A box within one tile adds nothing more.
    auto small = VectorLabelFeature(5001, 43, "Small", Box(1702100, 5497900, 1702300, 5497800));
    // This box, 2100–2300 m east and 2100–2200 m south of the origin, lies wholly in the owning
    // tile, so no list is added.
    layout.path.AddContinuationLabels("000400 000400", *small);
    EXPECT_EQ(layout.path.GetLabelMap().size(), 4u);
}

TEST(LabelLayout, ScrollingKeepsTheLabelsAndAnyOtherViewChangeDropsThem)
{
    Layout layout;
    auto collection = Collection([] {
        std::vector<std::unique_ptr<CUserFeature>> features;
        features.push_back(PointFeature(1, "Hut", kN, kE));
        return features;
    }());
    layout.path.AddUserFeatureLabels(*collection);
    ASSERT_EQ(UserLabels(layout.path, 1).size(), 1u);
    CMapRect scrolled = kView;
    scrolled.left += 500;
    scrolled.right += 500;
    // Moving the rect 500 m east without resizing it, through SetView, keeps the labels while the
    // centre follows.
    layout.path.SetView(scrolled);
    EXPECT_EQ(UserLabels(layout.path, 1).size(), 1u);
    EXPECT_EQ(layout.path.GetViewCentre(), (CGroundPoint{kN, kE + 500}));
    // SetViewRect clears the map even when given the rect the view already has.
    layout.path.SetViewRect(&scrolled);
    EXPECT_TRUE(layout.path.GetLabelMap().empty());
    // A 10 km box over the whole view finds no label left.
    EXPECT_FALSE(layout.path.IntersectsLabel(Oriented(kE - 5000, kN + 5000, 10000, 10000)));
}

TEST(LabelLayout, UserLabelsAreRemovedReplacedAndFound)
{
    Layout layout;
    auto collection = Collection([] {
        std::vector<std::unique_ptr<CUserFeature>> features;
        features.push_back(PointFeature(1, "Hut", kN, kE));
        features.push_back(PointFeature(2, "Camp", kN - 1000, kE - 2000));
        features.push_back(Track(3, "Track", {{kN + 2000, 1703000}, {kN + 2000, 1709000}}));
        return features;
    }());
    // A vector label far from the features, which every user-label removal below must leave in
    // place.
    AddVectorLabel(layout.path, 9, Box(1708000, 5493000, 1708300, 5492900));
    layout.path.AddUserFeatureLabels(*collection);
    for (uint32_t id : {1u, 2u, 3u})
        EXPECT_FALSE(UserLabels(layout.path, id).empty()) << id;

    // Hit test: inside a label's box, and beside it.
    const CMapLabel* hut = UserLabels(layout.path, 1).front();
    const CGroundPoint inside = *hut->GetRect().GetCentre();
    EXPECT_EQ(layout.path.HitTestUserFeatureLabel(inside), 1u);
    // 0 comes back where no user-feature label lies; this point is 2900 m south of the hut and
    // clear of the vector label too.
    EXPECT_EQ(layout.path.HitTestUserFeatureLabel({kN - 2900, kE + 1900}), 0u);
    // The tile holding the hut label's centre reports user labels.
    const CStringX hutTile = layout.viewport.series.GetSegmentKey(inside);
    EXPECT_TRUE(layout.path.HasFeatureLabels(hutTile));

    // The label's bounds, placed again where it was.
    CMapRect expected = CRotatedRect(hut->GetRect()).GetBounds();
    EXPECT_EQ(layout.path.GetFeatureLabelRect(FeatureAt(*collection, 0)), expected);
    EXPECT_EQ(UserLabels(layout.path, 1).size(), 1u);

    // Removing by collection takes only its features' labels.
    auto some = Collection({});
    // Removal goes by the collection's ids, here only 2.
    some->AddId(2);
    layout.path.RemoveUserFeatureLabels(some.get());
    EXPECT_TRUE(UserLabels(layout.path, 2).empty());
    EXPECT_FALSE(UserLabels(layout.path, 1).empty());
    layout.path.RemoveFeatureLabel(FeatureAt(*collection, 2));
    EXPECT_TRUE(UserLabels(layout.path, 3).empty());
    // A null collection removes every user label, leaving the vector one.
    layout.path.RemoveUserFeatureLabels(nullptr);
    int user = 0;
    int vector = 0;
    for (const auto& entry : layout.path.GetLabelMap()) {
        user += entry.second->GetUserCount();
        vector += entry.second->GetOwnCount();
        // Each list's count still matches its labels after the removals.
        EXPECT_EQ(entry.second->GetCount(), static_cast<int>(entry.second->GetLabels().size()));
    }
    EXPECT_EQ(user, 0);
    EXPECT_EQ(vector, 1);
    EXPECT_TRUE(layout.path.IntersectsLabel(Oriented(1708100, 5493000, 10, 10)));
    EXPECT_FALSE(layout.path.IntersectsLabel(Oriented(kE - 10, kN + 10, 20, 20)));
    // With its label gone the camp's rect is still worked out: layout 0 starts 30 m east of the
    // root.
    EXPECT_EQ(layout.path.GetFeatureLabelRect(FeatureAt(*collection, 1)).left, kE - 2000 + 30);
    auto unnamed = PointFeature(4, "", kN, kE);
    // A feature without a name gets an empty rect.
    EXPECT_EQ(layout.path.GetFeatureLabelRect(*unnamed), CMapRect());

    // Rebuilding places every feature's label again, once, and keeps the vector label.
    layout.path.RebuildUserFeatureLabels(*collection);
    // A second rebuild must not add to what the first placed.
    layout.path.RebuildUserFeatureLabels(*collection);
    for (uint32_t id : {1u, 2u}) {
        std::set<std::vector<int>> boxes;
        for (const CMapLabel* label : UserLabels(layout.path, id))
            boxes.insert(Corners(label->GetRect()));
        EXPECT_EQ(boxes.size(), 1u) << id;
    }
    // The camp's box crosses a tile edge: kept in both tiles.
    EXPECT_EQ(UserLabels(layout.path, 2).size(), 2u);
    // Of the three features only the two points are obstacles; the track is not.
    EXPECT_EQ(layout.path.GetObstacles().size(), 2u);
    EXPECT_TRUE(layout.path.IntersectsLabel(Oriented(1708100, 5493000, 10, 10)));
}

} // namespace label_placement_test
