// Shared set-up of the vector viewport tests: a packed series of 3 × 4 vector
// segments of 1 km (400 pixels at 100 %) with areas, lines and vector labels,
// a feature table and document with user features, and a viewport drawing
// into a back buffer.
#pragma once

#include "foundation/QuillonOptions.h"
#include "geodata/features/FeatureTestSupport.h"
#include "geodata/features/UserFeature.h"
#include "geodata/series/SeriesTestHelpers.h"
#include "geodata/tables/MemoryTable.h"
#include "render/BackBufferWindow.h"
#include "render/VectorMapViewPort.h"
#include "support/PackedSeriesWriter.h"
#include "support/SampleVectorSegment.h"
#include "render/UserFeatureTable.h"
#include "support/TempFolder.h"
#include "support/VectorSegmentWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vector_view {

constexpr int kNorth = 5500000; // the north-west corner of segment (0, 0)
constexpr int kEast = 1700000;
constexpr int kRows = 3;
constexpr int kColumns = 4;
// The view's centre: its 400 × 300 pixels at 100 % (0.4 pixels a metre)
// cover 1000 × 750 m of segments (1, 1), (1, 2), (2, 1) and (2, 2), whose
// edges cross at pixel (200, 190).
constexpr int kViewWidth = 400;
constexpr int kViewHeight = 300;
constexpr int kCentreNorth = kNorth - 1900;
constexpr int kCentreEast = kEast + 2000;

// A vector label of the code with its box (x = east, y = north corners).
inline VectorFeatureSpec LabelSpec(int32_t id, uint16_t code, const std::string& name, int left, int top, int right,
                                   int bottom, std::vector<VectorAttributeSpec> extra = {})
{
    VectorFeatureSpec spec;
    spec.id = id;
    spec.code = code;
    spec.attributes = {{1123, 0, name}};
    for (const VectorAttributeSpec& a : extra)
        spec.attributes.push_back(a);
    spec.parts.push_back({{{left, top}, {right, top}, {right, bottom}, {left, bottom}}});
    return spec;
}

// The named vector labels of the series (ids 9001...): one reaching from
// segment (1, 1) into (1, 2), a red one in (2, 2) and a translucent grey one in (1, 1).
struct VectorLabels {
    static VectorFeatureSpec Tararua()
    {
        return LabelSpec(9001, 5001, "Tararua", kEast + 1700, kNorth - 1600, kEast + 2300, kNorth - 1700);
    }
    static VectorFeatureSpec RedHut()
    {
        return LabelSpec(9002, 5008, "Red Hut", kEast + 2150, kNorth - 2050, kEast + 2450, kNorth - 2140);
    }
    static VectorFeatureSpec Grey()
    {
        return LabelSpec(9003, 4002, "Waiohine", kEast + 1550, kNorth - 1800, kEast + 1900, kNorth - 1880,
                         {{4005, 100, std::nullopt}});
    }
};

inline std::vector<VectorFeatureSpec> SegmentFeatures(int row, int column)
{
    SampleSegmentShape shape;
    shape.left = kEast + 1000 * column;
    shape.bottom = kNorth - 1000 * (row + 1);
    shape.size = 1000;
    shape.contours = 4;
    shape.contourPoints = 20;
    // No black symbols or tracks: black would pass for the layers' zeroed start.
    shape.roads = 1;
    shape.rivers = 2;
    shape.areas = 3;
    shape.seed = static_cast<uint32_t>(100 + 10 * row + column);
    std::vector<VectorFeatureSpec> features = SampleVectorFeatures(shape);
    if (row == 1 && column == 1) {
        features.push_back(VectorLabels::Tararua());
        features.push_back(VectorLabels::Grey());
    }
    if (row == 2 && column == 2)
        features.push_back(VectorLabels::RedHut());
    return features;
}

class VectorViewTest : public ::testing::Test {
protected:
    VectorViewTest() : window(QSize(kViewWidth, kViewHeight))
    {
        SeriesRow row = series_test::RowWithPath("V.sqlite");
        row.fNorthOrigin = kNorth;
        row.fEastOrigin = kEast;
        row.bDigital = true;
        row.iMinScale = 2;
        row.iMaxScale = 1200;
        {
            PackedSeriesWriter writer(temp.File("V.sqlite"));
            writer.Begin();
            for (int r = 0; r < kRows; ++r)
                for (int c = 0; c < kColumns; ++c)
                    writer.Add(400 * r, 400 * c, VectorSegmentFileBytes(VectorBodyBytes(SegmentFeatures(r, c), 1)));
            writer.Commit();
        }
        series = series_test::LoadSeries(temp, row, temp.Path().string());
        options.FeatureFontName = "DejaVu Sans";
        options.ShowUserFeaturesOnScreen = true;
        options.ShowUserFeaturesOnPrintout = true;
    }

    // Labels 60 m (24 pixels at 100 %) high.
    CUserFeature* AddFeature(std::unique_ptr<CUserFeature> feature)
    {
        feature->SetFontSize(60);
        CUserFeature* added = feature.release();
        document.AddToCache(added);
        features.push_back(added);
        return added;
    }

    CUserFeature* AddPoint(uint32_t id, const char* name, int north, int east, int layout = 0)
    {
        auto feature = std::make_unique<CUserFeature>();
        feature->SetId(id);
        feature->SetName(name);
        feature->SetType(uftHut);
        feature->SetRoot(tarnwick::test::Ground(north, east));
        feature->SetLayout(layout);
        feature->SetFontColor(0x800000);
        return AddFeature(std::move(feature));
    }

    CUserFeature* AddTrack(uint32_t id, const char* name, const std::vector<CGroundPoint>& points)
    {
        auto feature = std::make_unique<CUserFeature>();
        feature->SetId(id);
        feature->SetName(name);
        feature->SetType(uftTrack);
        CGeoPath path(csNZTM);
        for (const CGroundPoint& p : points)
            path.GetPoints().push_back(tarnwick::test::Ground(p.north, p.east));
        feature->SetPath(path);
        feature->SetRoot(path.GetAt(0));
        feature->SetTrackColor(0xFF0000); // blue
        return AddFeature(std::move(feature));
    }

    // The "User features" table as the view builds it.
    void BuildTable() { ASSERT_TRUE(render_test::LoadUserFeatureTable(features, temp.File("UserFeatures.dat"), table)); }

    // A viewport at 100 % (or the zoom level) over the view's centre, with the features loaded.
    std::unique_ptr<CVectorMapViewPort> Show(int level = 3, CGroundPoint centre = {kCentreNorth, kCentreEast})
    {
        auto viewport = std::make_unique<CVectorMapViewPort>(series.get(), &window);
        viewport->SetOptions(&options);
        viewport->SetViewRect(window.GetClientRect());
        viewport->SetZoom(level, false);
        viewport->SetCenter(centre.north, centre.east);
        viewport->SetDocument(&document);
        viewport->SetFeatureTable(&table);
        viewport->LoadVisibleFeatures();
        window.Invalidate(window.GetClientRect());
        return viewport;
    }

    TempFolder temp;
    std::unique_ptr<CSourceMap> series;
    CQuillonOptions options;
    tarnwick::test::CacheOnlyManager document;
    CMemoryTable table{"User features"};
    std::vector<CUserFeature*> features;
    tarnwick::BackBufferWindow window;
};

} // namespace vector_view
