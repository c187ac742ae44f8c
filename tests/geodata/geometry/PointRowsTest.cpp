// Points and paths as "Point" rows of feature files, written to and read back
// from real files.
#include "geodata/geometry/GeoPath.h"
#include "geodata/geometry/GeoPoint.h"

#include "foundation/QuillonOptions.h"
#include "foundation/XmlObject.h"
#include "foundation/XmlObjectCollection.h"
#include "foundation/XmlObjectDocument.h"
#include "geodata/coords/Projections.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace point_rows_test {

namespace {

int Semicircles(double degrees)
{
    return static_cast<int>(degrees * tarnwick::kSemicirclesPerDegree);
}

TEST(PointRows, WriteLeavesZeroCellsOut)
{
    const CGeoPoint zero(0, Semicircles(174.5), 0, 0);
    std::unique_ptr<CXmlObjectCollection> collection = zero.WriteXml();
    ASSERT_EQ(collection->GetCount(), 1);
    ASSERT_EQ(collection->GetColumnCount(), 6);
    const char* const columns[] = {"E", "N", "A", "T", "LA", "LO"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(collection->GetColumnName(i), columns[i]);
    }
    const CXmlObject& row = *collection->GetAt(0);
    EXPECT_EQ(row.GetString("LA"), "");
    EXPECT_EQ(row.GetString("A"), "");
    EXPECT_EQ(row.GetString("T"), "");
    // Semicircles are 45 / 2^29 degrees: 174.5 degrees truncate to
    // 2081866092 of them, 174.4999999925... degrees, written with nine
    // decimals rounded away from zero.
    EXPECT_EQ(row.GetString("LO"), "174.499999993");

    CGeoPoint read(5, 5, 5, 5);
    read.ReadXml(row, 0);
    EXPECT_EQ(read.latitude, 0);
    EXPECT_EQ(read.altitude, 0);
    EXPECT_EQ(read.time, 0);
    EXPECT_NEAR(tarnwick::SemicirclesToDegrees(read.longitude), 174.5, 1e-7);

    CGeoPoint full(Semicircles(-41.2865), Semicircles(174.7762), -12, 45123.375);
    const std::unique_ptr<CXmlObjectCollection> fullCollection = full.WriteXml();
    const CXmlObject& fullRow = *fullCollection->GetAt(0);
    EXPECT_EQ(fullRow.GetString("A"), "-12");
    EXPECT_EQ(fullRow.GetString("E"), "");
    EXPECT_EQ(fullRow.GetString("N"), "");
    EXPECT_EQ(fullRow.GetString("T"), "45123.375");
    EXPECT_EQ(fullRow.GetString("LA"), "-41.286499976"); // -492567131 semicircles
}

// Degrees that another program wrote, just short of or just past a whole
// semicircle, are read as the nearest one: half a semicircle at most, under
// half a centimetre, where cutting off the fraction moved a point a whole one
// (1.15 cm in New Zealand). The semicircles were worked with Python's
// fractions (degrees × 2^31 / 180, to the nearest whole).
TEST(PointRows, ForeignDegreesReadAsTheNearestSemicircle)
{
    struct Case {
        const char* latitude;
        const char* longitude;
        int northSemicircles;
        int eastSemicircles;
    };
    const Case cases[] = {
        {"-41.300000036", "174.800000041", -492728193, 2085445232}, // -...192.998 and ...231.991
        {"-41.3000000", "174.8000000", -492728193, 2085445232},     // -...192.569 and ...231.502
        {"0.000000041", "-0.000000083", 0, -1},                     // 0.489 and -0.990
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.latitude) + " " + c.longitude);
        CXmlObjectCollection collection;
        collection.AddColumn("LA");
        collection.AddColumn("LO");
        CXmlObject& row = *collection.AddRow();
        row.SetString("LA", c.latitude);
        row.SetString("LO", c.longitude);
        CGeoPoint read;
        read.ReadXml(row, 0);
        EXPECT_EQ(read.latitude, c.northSemicircles);
        EXPECT_EQ(read.longitude, c.eastSemicircles);
    }
}

TEST(PointRows, TimesKeepMilliseconds)
{
    // 9 significant digits would keep this date only to 8.6 seconds.
    const double time = 45123.0 + (12 * 3600 + 34 * 60 + 56.789) / 86400.0;
    const CGeoPoint point(Semicircles(-41.2865), Semicircles(174.7762), 0, time);
    const std::unique_ptr<CXmlObjectCollection> collection = point.WriteXml();
    CGeoPoint read;
    read.ReadXml(*collection->GetAt(0), 0);
    EXPECT_NEAR(read.time, time, 1e-4 / 86400.0);
    EXPECT_EQ(collection->GetAt(0)->GetString("T").size(), 16u); // 15 digits and the point
}

TEST(PointRows, ReadGridRows)
{
    CXmlObjectCollection collection;
    CGeoPoint::AddXmlColumns(collection);
    CXmlObject* row = collection.AddRow();
    row->SetString("E", "1600000");
    row->SetString("N", "5461243");
    row->SetString("A", "250");
    CGeoPoint point;
    point.ReadXmlFromCollection(&collection, csNZTM);
    EXPECT_NEAR(tarnwick::SemicirclesToDegrees(point.longitude), 173, 1e-5);
    EXPECT_NEAR(tarnwick::SemicirclesToDegrees(point.latitude), -41, 1e-5);
    EXPECT_EQ(point.altitude, 250);
    EXPECT_EQ(point.gridKind, csNZTM);

    // A time that is no number reads as no time, on a grid as on degrees.
    row->SetString("LA", "-41");
    row->SetString("LO", "173");
    for (int kind : {csNZTM, csNone}) {
        for (const char* text : {"nan", "inf", "-inf"}) {
            row->SetString("T", text);
            CGeoPoint timed(1, 1, 0, 3.5);
            timed.ReadXml(*row, kind);
            EXPECT_EQ(timed.time, 0) << text << " kind " << kind;
            EXPECT_NE(timed.latitude, 0) << text << " kind " << kind;
        }
    }

    // Grid values outside the grid give no position at all.
    row->SetString("E", "10");
    point.ReadXml(*row, csNZTM);
    EXPECT_EQ(point.latitude, 0);
    EXPECT_EQ(point.longitude, 0);

    // Degrees off the globe give no position either.
    CXmlObject* bad = collection.AddRow();
    bad->SetString("LA", "1e300");
    bad->SetString("LO", "nan");
    CGeoPoint garbage(7, 7, 0, 0);
    garbage.ReadXml(*bad, 0);
    EXPECT_EQ(garbage.latitude, 0);
    EXPECT_EQ(garbage.longitude, 0);

    CGeoPoint untouched(7, 8, 9, 10);
    untouched.ReadXmlFromCollection(nullptr, 0);
    CXmlObjectCollection empty;
    untouched.ReadXmlFromCollection(&empty, 0);
    EXPECT_EQ(untouched.latitude, 7);
    EXPECT_EQ(untouched.time, 10);
}

TEST(PointRows, PathRoundTripsThroughAFeatureFile)
{
    TempFolder folder;
    CGeoPath path(csNZTM);
    for (int i = 0; i < 5; ++i) {
        CGeoPoint point(Semicircles(-41.3 + 0.001 * i), Semicircles(174.7 + 0.002 * i), 10 * i, i ? 45000 + i / 24.0 : 0);
        ASSERT_TRUE(path.AddPointInKind(point));
    }
    {
        CXmlObjectDocument document;
        document.SetRootName("Quillon");
        auto* features = new CXmlObjectCollection();
        features->SetTagName("UserFeatures");
        features->SetRowName("UserFeature");
        document.AddCollection(features);
        features->AddRow()->SetCollection("Path", path.WriteXml().release());
        ASSERT_TRUE(document.SaveToFile(folder.File("features.xmlf")));
    }
    std::ifstream file(folder.File("features.xmlf"), std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(text.str().find("<LA>-41.299999953</LA>"), std::string::npos) << text.str(); // -492728192 semicircles

    CXmlObjectDocument document;
    ASSERT_TRUE(document.LoadFromFile(folder.File("features.xmlf")));
    const CXmlObjectCollection* features = document.FindCollection("UserFeatures");
    ASSERT_NE(features, nullptr);
    ASSERT_EQ(features->GetCount(), 1);
    CGeoPath read(csNZMG);
    read.ReadXml(features->GetAt(0)->FindCollection("Path"), csNone);
    EXPECT_EQ(read.GetGridKind(), csNone);
    ASSERT_EQ(read.GetCount(), 5);
    for (int i = 0; i < 5; ++i) {
        // Nine decimals of a degree read back as the same semicircles.
        EXPECT_EQ(read.GetAt(i).latitude, path.GetAt(i).latitude) << i;
        EXPECT_EQ(read.GetAt(i).longitude, path.GetAt(i).longitude) << i;
        EXPECT_EQ(read.GetAt(i).altitude, path.GetAt(i).altitude);
        EXPECT_NEAR(read.GetAt(i).time, path.GetAt(i).time, 1e-4);
    }

    read.ReadXml(nullptr, csNZTM);
    EXPECT_TRUE(read.IsEmpty());
    EXPECT_EQ(read.GetGridKind(), csNZTM);
}

TEST(PointRows, PathReadLeavesOutRowsWithoutAPosition)
{
    CXmlObjectCollection collection;
    CGeoPoint::AddXmlColumns(collection);
    const char* rows[][2] = {{"-41", "173"}, {"0", "173"}, {"-41", ""}, {"-41.1", "173.1"}, {"-21.2", "-159.8"}};
    for (const auto& cells : rows) {
        CXmlObject* row = collection.AddRow();
        row->SetString("LA", cells[0]);
        row->SetString("LO", cells[1]);
    }
    CGeoPath anywhere;
    anywhere.ReadXml(&collection, csNone);
    EXPECT_EQ(anywhere.GetCount(), 3);
    // A path on NZTM also leaves out the Cook Islands point that the grid cannot hold.
    CGeoPath nztm(csNZTM);
    for (const CGeoPoint& p : anywhere.GetPoints()) {
        CGeoPoint copy = p;
        nztm.AddPointInKind(copy);
    }
    EXPECT_EQ(nztm.GetCount(), 2);
}

TEST(PointRows, TextsFollowTheOptions)
{
    CQuillonOptions options;
    CGeoPoint point(Semicircles(-41.5), Semicircles(174.25), 0, 0);
    options.LatLonFormat = 0;
    EXPECT_EQ(point.FormatCoordinates(options), "WGS84 E174\u00b015.000' S41\u00b030.000'");
    options.LatLonFormat = 1;
    EXPECT_EQ(point.FormatCoordinates(options), "WGS84 E174.25000\u00b0 S41.50000\u00b0");
    CStringX first, second;
    point.FormatLatLonFields(false, first, second, options);
    EXPECT_EQ(first, "E174.25000");
    point.FormatByKind(csNZTM, first, second, options);
    EXPECT_EQ(first, CStringX(point.east));
}

} // namespace

} // namespace point_rows_test
