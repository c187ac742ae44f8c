// The 3D loader threads drape the same user features onto different segments
// at once: a route shared by two segments is drawn by two threads together,
// and each segment comes out as it does when draped alone.
#include "geodata/series/MapSegment.h"

#include "foundation/DatabaseObjectCollection.h"
#include "geodata/coords/Projections.h"
#include "geodata/features/FakeFeatureViewport.h"
#include "geodata/features/FeatureTestSupport.h"
#include "geodata/features/UserFeature.h"
#include "geodata/series/GammaTables.h"
#include "geodata/series/SourceMap.h"
#include "SeriesTestHelpers.h"
#include "support/ImageJpeg.h"
#include "support/SeriesFolderWriter.h"

#include <gtest/gtest.h>

#include <thread>

namespace feature_drape_threads_test {

namespace {

// Segment (0, 0) of the series: 400 pixels over a kilometre.
constexpr int kNorth = 5500000;
constexpr int kEast = 1700000;

// A red route zigzagging across the segment through unsaved waypoints, which
// it holds itself (a collection owns the route).
CUserFeature* ZigzagRoute()
{
    auto* route = new CUserFeature;
    route->SetType(uftNavigationRoute);
    route->SetTrackColor(0x0000FF);
    route->SetLineStyle(3);
    route->SetDontShowName(true);
    route->SetRoot(tarnwick::test::Ground(kNorth - 100, kEast + 100));
    for (int i = 0; i < 40; ++i) {
        auto* stop = new CUserFeature;
        stop->SetRoot(tarnwick::test::Ground(kNorth - 100 - (i % 2) * 800, kEast + 100 + i * 20));
        route->AddChild(stop);
    }
    EXPECT_TRUE(route->SetGridKind(csNZTM));
    return route;
}

FakeFeatureViewport SegmentView(const CMapSegment& segment)
{
    FakeFeatureViewport view;
    view.xScale = view.yScale = 0.4;
    view.leftEasting = segment.GetLeft();
    view.topNorthing = segment.GetTop();
    view.viewRect = QRect(0, 0, 400, 400);
    return view;
}

class FeatureDrapeThreads : public series_test::TwoMapsFolders {
protected:
    void SetUp() override
    {
        BuildGammaTables(0);
        SeriesFolderWriter(primary / "Topo", ".jpg").Add(0, 0, MakeFlatJpeg(400, 400, Qt::white));
        SeriesRow row = series_test::RowWithPath("Topo");
        row.fNorthOrigin = kNorth;
        row.fEastOrigin = kEast;
        row.b3D = true;
        series = Load(row);
        ASSERT_TRUE(series);
        features.Add(ZigzagRoute());
    }

    void TearDown() override { features.RemoveAll(); }

    std::unique_ptr<CMapSegment> Segment() const
    {
        return series->CreateSegment(kNorth - 500, kEast + 500, 400, 400, false, false, false, 2);
    }

    // Loads the segment afresh and drapes the features onto its texture.
    QImage Drape(CMapSegment& segment)
    {
        segment.LoadTexture();
        segment.DrapeUserFeatures(SegmentView(segment), &features, false);
        return segment.GetTexture();
    }

    std::unique_ptr<CSourceMap> series;
    CDatabaseObjectCollection features{&CUserFeature::ClassInfo, nullptr};
};

} // namespace

TEST_F(FeatureDrapeThreads, TwoSegmentsDrapeOneRouteAtOnceAsEachDoesAlone)
{
    auto alone = Segment();
    const QImage expected = Drape(*alone);
    ASSERT_NE(expected.pixel(40, 40), qRgb(255, 255, 255)) << "the route starts there";

    constexpr int kRounds = 25;
    std::vector<std::unique_ptr<CMapSegment>> segments;
    segments.push_back(Segment());
    segments.push_back(Segment());
    std::vector<int> mismatches(segments.size(), 0);
    std::vector<std::thread> loaders;
    for (size_t n = 0; n < segments.size(); ++n)
        loaders.emplace_back([&, n] {
            for (int round = 0; round < kRounds; ++round)
                if (Drape(*segments[n]) != expected)
                    ++mismatches[n];
        });
    for (std::thread& loader : loaders)
        loader.join();
    EXPECT_EQ(mismatches, std::vector<int>(segments.size(), 0));
}

} // namespace feature_drape_threads_test
