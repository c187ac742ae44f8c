// Vector features found through a series: the feature under a point, the
// pieces of one map object by identifier, and its lines gathered over the
// segments around a point, from folder and packed series alike.
#include "geodata/series/DigitalFeatureFinders.h"
#include "geodata/series/SourceMap.h"
#include "geodata/vector/DigitalMapLineList.h"
#include "SeriesTestHelpers.h"
#include "support/PackedSeriesWriter.h"
#include "support/SeriesFolderWriter.h"
#include "support/VectorSegmentWriter.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace digital_feature_finders_test {

using series_test::kEast;
using series_test::kNorth;

namespace {

VectorPartSpec Square(int west, int north, int size)
{
    return {{{west, north}, {west + size, north}, {west + size, north - size}, {west, north - size}, {west, north}}};
}

VectorPartSpec Polyline(std::vector<VectorPointSpec> points)
{
    return {std::move(points)};
}

VectorFeatureSpec Feature(int32_t id, bool hitTestable, bool collectable, VectorPartSpec part)
{
    VectorFeatureSpec feature;
    feature.id = id;
    feature.code = 100;
    feature.hitTestable = hitTestable;
    feature.collectable = collectable;
    feature.parts.push_back(std::move(part));
    return feature;
}

struct SegmentSpec {
    int row;
    int column;
    std::vector<VectorFeatureSpec> features;
};

// A road (identifier 5) running east along the first segment row through three
// segments, each piece stored in its own segment and reaching 100 m past its
// edges; a piece of it seven segments away; another road and a piece that
// cannot be collected; and areas to point at in segment (0, 0).
std::vector<SegmentSpec> Segments()
{
    const int y = kNorth - 500;
    const int e = kEast;
    return {
        {0,
         0,
         {Feature(0, true, false, Square(e, kNorth, 1000)),             // no identifier
          Feature(7, false, false, Square(e + 100, kNorth - 100, 400)), // not hit-testable
          Feature(9, true, false, Square(e + 100, kNorth - 100, 400)),
          Feature(10, true, false, Square(e + 50, kNorth - 50, 800)),
          Feature(5, false, true, Polyline({{e + 200, y}, {e + 600, y - 50}, {e + 900, y}, {e + 1100, y}}))}},
        {0,
         400,
         {Feature(5, false, true, Polyline({{e + 900, y}, {e + 2100, y}})),
          Feature(6, false, true, Polyline({{e + 900, y - 200}, {e + 2100, y - 200}})),
          Feature(5, false, false, Polyline({{e + 1000, y - 300}, {e + 2000, y - 300}}))}},
        {0, 800, {Feature(5, false, true, Polyline({{e + 1900, y}, {e + 2800, y}}))}},
        {0, 2800, {Feature(5, false, true, Polyline({{e + 7200, y}, {e + 7800, y}}))}},
    };
}

class DigitalFeatureFinders : public series_test::TwoMapsFolders {
protected:
    // A folder or a packed vector series holding the segments.
    std::unique_ptr<CSourceMap> Write(bool packed, const std::vector<SegmentSpec>& segments, int version = 1)
    {
        std::vector<SegmentFixture> files;
        for (const SegmentSpec& segment : segments)
            files.push_back({segment.row, segment.column,
                             VectorSegmentFileBytes(VectorBodyBytes(segment.features, version))});
        SeriesRow row = series_test::RowWithPath(packed ? "Vector.sqlite" : "Vector");
        row.bDigital = true;
        row.iDigitalFormat = version;
        if (packed)
            PackedSeriesWriter((primary / "Vector.sqlite").string()).AddAll(files);
        else
            SeriesFolderWriter(primary / "Vector", ".dig").AddAll(files);
        return Load(row);
    }
};

} // namespace

TEST_F(DigitalFeatureFinders, TheFeatureUnderAPointHasAnIdentifierAndHoldsIt)
{
    for (bool packed : {false, true}) {
        SCOPED_TRACE(packed ? "packed" : "folder");
        auto series = Write(packed, Segments());
        std::unique_ptr<CDigitalMapFeature> found = series->FindFeatureAt({kNorth - 300, kEast + 300});
        ASSERT_TRUE(found);
        EXPECT_EQ(found->m_nId, 9);
        found = series->FindFeatureAt({kNorth - 700, kEast + 700});
        ASSERT_TRUE(found);
        EXPECT_EQ(found->m_nId, 10);
        EXPECT_FALSE(series->FindFeatureAt({kNorth - 950, kEast + 950}));  // only the area without identifier
        EXPECT_FALSE(series->FindFeatureAt({kNorth - 500, kEast + 1500})); // segment without areas
        EXPECT_FALSE(series->FindFeatureAt({kNorth - 2500, kEast + 500})); // no segment
        EXPECT_FALSE(series->FindFeatureAt({kNorth + 2500, kEast + 500})); // before the origin
    }
}

TEST_F(DigitalFeatureFinders, PiecesOfAnObjectAreItsCollectableFeatures)
{
    for (bool packed : {false, true}) {
        SCOPED_TRACE(packed ? "packed" : "folder");
        auto series = Write(packed, Segments());
        const CStringX reference = packed ? CStringX("000000 000400") : series->GetSegmentPath({kNorth - 500, kEast + 1500});
        auto pieces = ReadDigitalFeaturesById(reference, 5, *series);
        ASSERT_EQ(pieces->GetSize(), 1);
        EXPECT_EQ(pieces->GetAt(0)->m_pParts[0][0].y, kNorth - 500);
        EXPECT_EQ(ReadDigitalFeaturesById(reference, 6, *series)->GetSize(), 1);
        EXPECT_EQ(ReadDigitalFeaturesById(reference, 8, *series)->GetSize(), 0);
        EXPECT_EQ(ReadDigitalFeaturesById(packed ? CStringX("000400 000400") : CStringX(temp.File("absent.dig")), 5,
                                          *series)
                      ->GetSize(),
                  0);
    }
}

TEST_F(DigitalFeatureFinders, LinesOfAnObjectAreGatheredAroundThePointAndJoined)
{
    for (bool packed : {false, true}) {
        SCOPED_TRACE(packed ? "packed" : "folder");
        auto series = Write(packed, Segments());
        CDigitalMapFeature model;
        model.m_nId = 5;
        std::unique_ptr<CDigitalMapLineList> lines = series->CollectFeatureLines({kNorth - 500, kEast + 500}, model);
        // Three pieces clipped to their segments meet at the edges and join;
        // the piece seven segments east lies outside the 13 × 13 segments.
        // Shifts west of and north of the origin truncate to the first column
        // and row again, whose pieces are still taken once.
        ASSERT_EQ(lines->GetCount(), 1);
        const CDigitalMapLine& line = lines->GetAt(0);
        const int first = std::min(line.First().x, line.Last().x);
        const int last = std::max(line.First().x, line.Last().x);
        EXPECT_EQ(first, kEast + 200);
        EXPECT_EQ(last, kEast + 2800);
        EXPECT_EQ(line.GetCount(), 6);

        // From seven segments east the far piece is gathered and the first segment is not.
        lines = series->CollectFeatureLines({kNorth - 500, kEast + 7500}, model);
        ASSERT_EQ(lines->GetCount(), 2);
        model.m_nId = 99;
        EXPECT_EQ(series->CollectFeatureLines({kNorth - 500, kEast + 500}, model)->GetCount(), 0);
    }
}

// Version 0 and 2 records carry no hit-test or collect flags: read in the
// series' own version they find nothing, rather than misreading the bytes as
// version 1 records.
TEST_F(DigitalFeatureFinders, RecordsAreReadInTheSeriesVersion)
{
    for (int version : {0, 2}) {
        auto series = Write(false, Segments(), version);
        EXPECT_FALSE(series->FindFeatureAt({kNorth - 300, kEast + 300})) << version;
        CDigitalMapFeature model;
        model.m_nId = 5;
        EXPECT_EQ(series->CollectFeatureLines({kNorth - 500, kEast + 500}, model)->GetCount(), 0) << version;
    }
}

TEST_F(DigitalFeatureFinders, DamagedSegmentsHoldNoFeatures)
{
    std::string file = VectorSegmentFileBytes(VectorBodyBytes(Segments()[0].features, 1));
    for (size_t i = 8; i < file.size(); i += 3)
        file[i] = static_cast<char>(file[i] ^ 0x5A);
    const std::string path = SeriesFolderWriter(primary / "Vector", ".dig").Add(0, 0, file);
    SeriesRow row = series_test::RowWithPath("Vector");
    row.bDigital = true;
    auto series = Load(row);
    const size_t logged = series_test::ReadLog().size();
    EXPECT_FALSE(series->FindFeatureAt({kNorth - 300, kEast + 300}));
    EXPECT_NE(series_test::ReadLog().find(path, logged), std::string::npos);
    EXPECT_EQ(ReadDigitalFeaturesById(path, 5, *series)->GetSize(), 0);
}

} // namespace digital_feature_finders_test
