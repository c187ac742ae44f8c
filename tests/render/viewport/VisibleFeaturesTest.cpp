// User features through a viewport: those in view listed from the feature
// table and projected, the hit test with its tolerance, label rule and
// 3-pixel cache, screen rectangles, invalidation and visibility rules.
#include "foundation/DatabaseObjectCollection.h"
#include "foundation/QuillonOptions.h"
#include "geodata/features/FeatureTestSupport.h"
#include "geodata/features/UserFeature.h"
#include "geodata/series/SourceMap.h"
#include "geodata/tables/MemoryTable.h"
#include "render/BackBufferWindow.h"
#include "render/QuillonViewPort.h"
#include "render/UserFeatureTable.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace visible_features_test {

namespace {

constexpr int kCentreNorth = 5505000;
constexpr int kCentreEast = 1705000;

// A point in latitude and longitude only, as path streams and WGS84 rows give them.
CGeoPoint Unprojected(int north, int east)
{
    CGeoPoint grid;
    EXPECT_TRUE(grid.SetFromGrid(east, north, 0, 0, csNZTM));
    return CGeoPoint(grid.latitude, grid.longitude, 0, 0);
}

class VisibleFeatures : public ::testing::Test {
protected:
    VisibleFeatures() : window(QSize(800, 600)), viewport(&series, &window)
    {
        series.sProjection = "NZTM";
        series.fScale = 50000;
        series.iSegmentPixelWidth = series.iSegmentPixelHeight = 400;
        series.iSegmentGroundWidth = series.iSegmentGroundHeight = 1000;
        series.fScaleFactor = 1.0;
        series.iNorthOrigin = 5600000;
        series.iEastOrigin = 1600000;
        viewport.SetOptions(&options);
        viewport.SetViewRect(QRect(0, 0, 800, 600));
        viewport.SetZoom(3, false); // 0.4 pixels a metre
        viewport.SetCenter(kCentreNorth, kCentreEast);
        viewport.SetDocument(&document);
        viewport.SetFeatureTable(&table);
    }

    CUserFeature* AddPoint(uint32_t id, const char* name, int north, int east)
    {
        auto* feature = new CUserFeature();
        feature->SetId(id);
        feature->SetName(name);
        feature->SetType(uftHut);
        feature->SetRoot(Unprojected(north, east));
        document.AddToCache(feature);
        rows.push_back(feature);
        return feature;
    }

    // The "User features" table as the view builds it.
    void BuildTable() { ASSERT_TRUE(render_test::LoadUserFeatureTable(rows, temp.File("UserFeatures.dat"), table)); }

    std::vector<uint32_t> VisibleIds() const
    {
        std::vector<uint32_t> ids;
        const CDatabaseObjectCollection* visible = viewport.GetVisibleFeatures();
        for (int i = 0; visible && i < visible->GetCount(); ++i)
            ids.push_back(visible->GetIdAt(i));
        return ids;
    }

    QPoint ScreenOf(int north, int east) const { return viewport.GroundToScreen(north, east); }

    TempFolder temp;
    CSourceMap series;
    CQuillonOptions options;
    tarnwick::test::CacheOnlyManager document;
    CMemoryTable table{"User features"};
    std::vector<CUserFeature*> rows;
    tarnwick::BackBufferWindow window;
    CQuillonViewPort viewport;
};

} // namespace

TEST_F(VisibleFeatures, FeaturesMeetingTheViewAreListedInTableOrderAndProjected)
{
    CUserFeature* east = AddPoint(3, "East hut", kCentreNorth + 100, kCentreEast + 900);
    AddPoint(2, "Far hut", kCentreNorth + 5000, kCentreEast); // 2 km beyond the top edge
    CUserFeature* centre = AddPoint(1, "Centre hut", kCentreNorth, kCentreEast);
    BuildTable();
    EXPECT_EQ(centre->GetGridKind(), 0);
    viewport.LoadVisibleFeatures();
    EXPECT_EQ(VisibleIds(), (std::vector<uint32_t>{3, 1}));
    EXPECT_EQ(east->GetGridKind(), csNZTM);
    EXPECT_EQ(centre->GetGridKind(), csNZTM);
    EXPECT_EQ(centre->GetRoot().north, kCentreNorth);

    // A view wholly outside the grid lists nothing.
    viewport.SetCenter(100, 100);
    viewport.LoadVisibleFeatures();
    EXPECT_TRUE(VisibleIds().empty());
}

// Zoomed far out the view reaches past the box the grid is defined in, or
// across the 180th meridian, where its east side has the smaller longitude:
// the features inside it are listed and found all the same.
TEST_F(VisibleFeatures, AViewReachingPastTheGridOrAcrossTheMeridianListsWhatIsInIt)
{
    // At 2 % the view of 800 x 600 pixels spans 100 km by 75 km.
    const struct Case {
        const char* name;
        CGroundPoint centre;
        std::vector<CGroundPoint> inside;
        CGroundPoint outside;
    } cases[] = {
        // Its left edge at 850,000, west of the grid's edge at 883,000.
        {"past the west edge", {5200000, 900000}, {{5200000, 910000}, {5230000, 885000}}, {5200000, 960000}},
        // Centred at 44 degrees south 179.5 east, its right edge 10 km past
        // 180 degrees (which NZTM puts at 2,161,267 east there); the points
        // at 178.95 and 178.99 east, from PROJ:
        //   printf -- "-44.0 179.5\n-44.0 178.95\n-43.9 178.99\n-44.0 180.0\n" | cs2cs -f "%.0f" EPSG:4167 EPSG:2193
        //   5107546 2121171 / 5110888 2077066 / 5121764 2081083 / 5104249 2161267
        {"across the meridian", {5107546, 2121171}, {{5110888, 2077066}, {5121764, 2081083}}, {5107546, 2050000}},
    };
    uint32_t id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rows.clear();
        std::vector<uint32_t> expected;
        for (CGroundPoint at : c.inside) {
            expected.push_back(++id);
            AddPoint(id, "Inside", at.north, at.east);
        }
        AddPoint(++id, "Outside", c.outside.north, c.outside.east);
        BuildTable();
        viewport.SetZoom(-5, false);
        viewport.SetCenter(c.centre.north, c.centre.east);
        viewport.LoadVisibleFeatures();
        EXPECT_EQ(VisibleIds(), expected);
        for (size_t i = 0; i < c.inside.size(); ++i) {
            const QPoint at = ScreenOf(c.inside[i].north, c.inside[i].east);
            EXPECT_EQ(viewport.HitTestFeatureId(at.x(), at.y()), expected[i]);
        }
    }
}

TEST_F(VisibleFeatures, HitToleranceIsEightPixelsOrAnEightiethOfTheHeight)
{
    CUserFeature* hut = AddPoint(7, "Hut", kCentreNorth, kCentreEast);
    BuildTable();
    struct Case {
        int height;
        int dx;
        uint32_t expected;
    };
    // 8 px (20 m) at 600 high, 15 px (37.5 m) at 1200; to the left, clear of the name.
    const Case cases[] = {{600, -6, 7}, {600, -10, 0}, {1200, -13, 7}, {1200, -17, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.height << " high, " << c.dx << " px");
        viewport.SetViewRect(QRect(0, 0, 800, c.height));
        viewport.SetCenter(kCentreNorth, kCentreEast);
        viewport.LoadVisibleFeatures();
        const QPoint at = ScreenOf(kCentreNorth, kCentreEast);
        EXPECT_EQ(viewport.HitTestFeatureId(at.x() + c.dx, at.y()), c.expected);
    }
    // Hidden on screen: not found unless hidden features are shown.
    hut->SetHideOnScreen(true);
    viewport.LoadVisibleFeatures();
    const QPoint at = ScreenOf(kCentreNorth, kCentreEast);
    EXPECT_EQ(viewport.HitTestFeatureId(at.x(), at.y()), 0u);
    viewport.SetShowHidden(true);
    viewport.LoadVisibleFeatures();
    EXPECT_EQ(viewport.HitTestFeatureId(at.x(), at.y()), 7u);
}

TEST_F(VisibleFeatures, FartherAwayOnlyTheNameLabelCounts)
{
    CUserFeature* hut = AddPoint(5, "A hut with a long name", kCentreNorth, kCentreEast);
    BuildTable();
    viewport.LoadVisibleFeatures();
    const QPoint at = ScreenOf(kCentreNorth, kCentreEast);
    // 40 px to the right: far outside the tolerance, inside the label.
    EXPECT_EQ(viewport.HitTestFeatureId(at.x() + 40, at.y()), 5u);
    EXPECT_EQ(viewport.GetHitFeature(), hut);
    hut->SetDontShowName(true);
    viewport.LoadVisibleFeatures();
    EXPECT_EQ(viewport.HitTestFeatureId(at.x() + 40, at.y()), 0u);
    EXPECT_EQ(viewport.GetHitFeature(), nullptr);
}

TEST_F(VisibleFeatures, TheLastHitIsReusedWithinTwoPixelsUntilReloadedOrZoomed)
{
    CUserFeature* hut = AddPoint(9, "Hut", kCentreNorth, kCentreEast);
    BuildTable();
    viewport.LoadVisibleFeatures();
    const QPoint at = ScreenOf(kCentreNorth, kCentreEast);
    auto moveHutAway = [&] {
        hut->SetRoot(Unprojected(kCentreNorth - 150, kCentreEast - 150));
        viewport.ProjectFeature(hut);
    };
    auto moveHutBack = [&] {
        hut->SetRoot(Unprojected(kCentreNorth, kCentreEast));
        viewport.ProjectFeature(hut);
    };

    ASSERT_EQ(viewport.HitTestFeatureId(at.x() - 2, at.y()), 9u);
    moveHutAway();
    // Within 2 pixels of the cached point: no search, the same id.
    EXPECT_EQ(viewport.HitTestFeatureId(at.x(), at.y() + 2), 9u);
    EXPECT_EQ(viewport.HitTestFeatureId(at.x() - 4, at.y() - 2), 9u);
    // 3 pixels away in one direction: a search, which finds nothing now.
    EXPECT_EQ(viewport.HitTestFeatureId(at.x() + 1, at.y()), 0u);

    moveHutBack();
    ASSERT_EQ(viewport.HitTestFeatureId(at.x(), at.y()), 9u);
    moveHutAway();
    // A reload may free the cached feature: the next test searches.
    viewport.LoadVisibleFeatures();
    EXPECT_EQ(viewport.HitTestFeatureId(at.x(), at.y()), 0u);

    moveHutBack();
    viewport.LoadVisibleFeatures();
    ASSERT_EQ(viewport.HitTestFeatureId(at.x(), at.y()), 9u);
    moveHutAway();
    viewport.SetZoom(11, true); // an unknown level still clears the hit
    EXPECT_EQ(viewport.HitTestFeatureId(at.x(), at.y()), 0u);
}

TEST_F(VisibleFeatures, ScreenRectanglesAreClippedToTheViewAndInvalidated)
{
    CUserFeature* edge = AddPoint(4, "Edge", kCentreNorth, kCentreEast + 990); // 4 px inside the right edge
    BuildTable();
    viewport.LoadVisibleFeatures();
    window.Validate(window.GetClientRect());
    QRect rect;
    viewport.GetFeatureScreenRect(edge, &rect);
    ASSERT_FALSE(rect.isEmpty());
    EXPECT_EQ(rect.right(), 799);
    EXPECT_TRUE(QRect(0, 0, 800, 600).contains(rect));
    viewport.InvalidateFeature(edge);
    EXPECT_EQ(window.GetInvalidRegion().boundingRect(), rect);
}

TEST_F(VisibleFeatures, WhichFeaturesAreShownOnScreenAndOnPaper)
{
    CUserFeature feature;
    struct Case {
        bool onScreenOption;
        bool onPrintoutOption;
        bool printing;
        bool preview;
        bool showHidden;
        bool shown;
    };
    const Case cases[] = {
        {true, false, false, false, false, true},  {false, true, false, false, false, false},
        {false, false, false, false, true, true},  {false, true, true, false, false, true},
        {true, false, true, false, false, false},  {true, false, false, true, false, false},
        {false, true, false, true, true, true},
    };
    for (const Case& c : cases) {
        options.ShowUserFeaturesOnScreen = c.onScreenOption;
        options.ShowUserFeaturesOnPrintout = c.onPrintoutOption;
        viewport.SetPrinting(c.printing);
        viewport.SetPreview(c.preview);
        viewport.SetShowHidden(c.showHidden);
        EXPECT_EQ(viewport.AreUserFeaturesShown(), c.shown);
    }
    viewport.SetShowHidden(false);
    feature.SetHideOnScreen(true);
    viewport.SetPrinting(false);
    viewport.SetPreview(false);
    EXPECT_FALSE(viewport.IsFeatureVisible(&feature));
    viewport.SetPreview(true);
    EXPECT_TRUE(viewport.IsFeatureVisible(&feature));
    feature.SetHideOnPrintout(true);
    EXPECT_FALSE(viewport.IsFeatureVisible(&feature));
    viewport.SetShowHidden(true);
    EXPECT_TRUE(viewport.IsFeatureVisible(&feature));
}

TEST_F(VisibleFeatures, AnyHiddenFeatureLooksAtTheVisibleOnes)
{
    EXPECT_FALSE(viewport.AnyHiddenFeature());
    AddPoint(1, "Shown", kCentreNorth, kCentreEast);
    CUserFeature* hidden = AddPoint(2, "Hidden", kCentreNorth + 50, kCentreEast);
    BuildTable();
    viewport.LoadVisibleFeatures();
    EXPECT_FALSE(viewport.AnyHiddenFeature());
    hidden->SetHideOnScreen(true);
    EXPECT_TRUE(viewport.AnyHiddenFeature());
}

} // namespace visible_features_test
