/*
 * Round-trips user features through XML rows and checks the rows themselves. The round-trip test
 * fills one feature per type, writes them through FeatureDocument into a single collection, saves
 * and reloads the file, then reads each row into a new feature and compares it with the one at the
 * same index. The other tests build rows by hand to check defaults for absent or misspelt values,
 * rows given in grid coordinates, and navigation points nested deeper than one level.
 */
#include "foundation/ByteStream.h"
#include "foundation/DatabaseObjectCollection.h"
#include "foundation/XmlObjectDocument.h"
#include "geodata/coords/Projections.h"
#include "geodata/features/FeatureTestSupport.h"
#include "geodata/features/UserFeature.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace user_feature_xml_test {

namespace {

// A feature file keeps every field. XML readers give each line end as LF,
// so the descriptions here break their lines that way.
void FillEverything(CUserFeature& feature, const std::string& name, const CGeoPoint& root)
{
    // The shared filler runs first and its description is then replaced, so the text that gets
    // written holds an LF line break plus & and <, which XML has to escape.
    tarnwick::test::FillEverything(feature, name, root);
    feature.SetDescription("Line 1\nLine 2 & <b>");
}

// Positions in multiples of 2^23 semicircles (0.703125 degrees) are written
// in a feature file's nine significant digits exactly and read back to the
// same semicircle.
constexpr int kStep = 1 << 23;

// Each step is 8388608 semicircles, so Exact(-59, 248) gives latitude -494927872 and longitude
// 2080374784, which is -41.484375 and 174.375 degrees; 248 steps still fit in an int, but
// longitudes beyond 255 steps would overflow.
CGeoPoint Exact(int latitudeSteps, int longitudeSteps, int altitude = 0, double time = 0)
{
    return CGeoPoint(latitudeSteps * kStep, longitudeSteps * kStep, altitude, time);
}

// What the feature-file export builds: a document "Quillon" with one collection.
std::unique_ptr<CXmlObjectDocument> FeatureDocument(std::vector<std::unique_ptr<CUserFeature>>& features)
{
    // The collection is created with new and passed to the document, and its columns are declared
    // before any rows are added.
    auto document = std::make_unique<CXmlObjectDocument>();
    document->SetRootName("Quillon");
    auto* collection = new CXmlObjectCollection();
    collection->SetTagName("UserFeatures");
    collection->SetRowName("UserFeature");
    CUserFeature::AddXmlColumns(*collection);
    document->AddCollection(collection);
    for (auto& feature : features)
        feature->WriteXml(*collection->AddRow());
    return document;
}

TEST(UserFeatureXml, ColumnsInOrder)
{
    // XmlColumns returns a null-terminated array, so the loop stops at the first null pointer; the
    // test fixes the count at 30 and pins the positions of a few names.
    const char* const* columns = CUserFeature::XmlColumns();
    std::vector<std::string> names;
    for (; *columns; ++columns)
        names.emplace_back(*columns);
    ASSERT_EQ(names.size(), 30u);
    EXPECT_EQ(names[4], "Path");
    EXPECT_EQ(names[5], "Root");
    EXPECT_EQ(names[14], "Grid");
    EXPECT_EQ(names[21], "NavigationPoints");
    EXPECT_EQ(names[29], "LineStyle");
}

TEST(UserFeatureXml, FeatureFileKeepsEveryFieldButIdsAndGridCoordinates)
{
    TempFolder folder;
    std::vector<std::unique_ptr<CUserFeature>> features;
    // The loop builds one feature per type: kind-1 types get a 50-point path, the navigation route
    // gets three children, and all other types have only a root.
    for (int type = 0; type < kUserFeatureTypeCount; ++type) {
        auto feature = std::make_unique<CUserFeature>();
        feature->SetType(type);
        // The name starts with a two-byte sequence above 0x7F, so the round trip also covers
        // non-ASCII bytes.
        FillEverything(*feature, "\xC5\x8Chau " + std::string(UserFeatureTypeName(type)), Exact(-59, 248, -15, 45000.25));
        // The id is set here but expected back as 0, which shows that ids are not written to the
        // file.
        feature->SetId(100 + static_cast<uint32_t>(type));
        if (UserFeatureKind(type) == 1) {
            CGeoPath path;
            for (int i = 0; i < 50; ++i)
                path.GetPoints().push_back(Exact(-58 - i % 7, 247 + i % 5, i - 25, i % 2 ? 45000.5 : 0));
            feature->SetPath(path);
        } else if (type == uftNavigationRoute) {
            for (int i = 0; i < 3; ++i) {
                auto* child = new CUserFeature();
                FillEverything(*child, "Stop " + std::to_string(i), Exact(-60 + i, 250 - i));
                feature->AddChild(child);
            }
        }
        // NZTM grid coordinates are computed here, yet the row records "WGS84" and reads back
        // without them.
        ASSERT_TRUE(feature->SetGridKind(csNZTM));
        features.push_back(std::move(feature));
    }
    const std::string path = folder.File("features.xmlf");
    ASSERT_TRUE(FeatureDocument(features)->SaveToFile(path));

    CXmlObjectDocument loaded;
    ASSERT_TRUE(loaded.LoadFromFile(path));
    CXmlObjectCollection* rows = loaded.FindCollection("UserFeatures");
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->GetCount(), kUserFeatureTypeCount);
    for (int i = 0; i < rows->GetCount(); ++i) {
        const CUserFeature& original = *features[static_cast<size_t>(i)];
        SCOPED_TRACE(original.GetName());
        const CXmlObject& row = *rows->GetAt(i);
        EXPECT_NE(row.FindCollection("Root"), nullptr);
        // A Path collection exists only for kind-1 features and NavigationPoints only for the
        // route.
        EXPECT_EQ(row.FindCollection("Path") != nullptr, original.GetKind() == 1);
        EXPECT_EQ(row.FindCollection("NavigationPoints") != nullptr, original.GetType() == uftNavigationRoute);
        EXPECT_EQ(row.GetString("Grid"), "WGS84");

        CUserFeature read;
        read.ReadXml(row);
        EXPECT_FALSE(read.IsDamaged());
        EXPECT_EQ(read.GetId(), 0u);
        EXPECT_EQ(read.GetGridKind(), 0); // no grid coordinates until a kind is set
        EXPECT_EQ(read.RootRef().gridKind, 0);
        EXPECT_EQ(read.RootRef().north, 0);
        EXPECT_EQ(read.GetType(), original.GetType());
        EXPECT_EQ(read.GetPhotoPaths(), original.GetPhotoPaths());
        EXPECT_EQ(read.GetFontColor(), -1);
        EXPECT_TRUE(read.GetPresentPoint());
        // Everything the record carries is the same.
        EXPECT_TRUE(read.IsSame(original));
        if (original.GetType() == uftNavigationRoute) {
            const CXmlObjectCollection* children = row.FindCollection("NavigationPoints");
            ASSERT_EQ(children->GetCount(), 3);
            EXPECT_EQ(children->GetRowName(), "UserFeature");
            for (int c = 0; c < 3; ++c)
                EXPECT_NE(children->GetAt(c)->FindCollection("Root"), nullptr);
            // The route's path is built from its children's roots: child 2 sits at Exact(-58,
            // 248), so its latitude is -58 * kStep.
            EXPECT_EQ(read.PathRef().GetCount(), 3);
            EXPECT_EQ(read.PathRef().GetAt(2).latitude, -58 * kStep);
        }
    }
}

TEST(UserFeatureXml, MissingColumnsGiveDefaults)
{
    auto collection = std::make_unique<CXmlObjectCollection>();
    CUserFeature::AddXmlColumns(*collection);
    CXmlObject& row = *collection->AddRow();
    row.SetString("Name", "Bare");
    row.SetString("Type", "Camp Site"); // not a type name: case counts
    row.SetString("HideOnScreen", "1"); // only "T" is set
    CUserFeature feature;
    feature.ReadXml(row);
    EXPECT_EQ(feature.GetName(), "Bare");
    // Because the type name does not match, reading falls back to uftPlace.
    EXPECT_EQ(feature.GetType(), uftPlace);
    EXPECT_EQ(feature.GetFontSize(), 0);
    EXPECT_FALSE(feature.GetHideOnScreen());
    EXPECT_EQ(feature.RootRef().latitude, 0);
    EXPECT_TRUE(feature.GetPhotoPaths().empty());
}

TEST(UserFeatureXml, GridRowsReadInTheFeaturesGridKind)
{
    auto collection = std::make_unique<CXmlObjectCollection>();
    CUserFeature::AddXmlColumns(*collection);
    CXmlObject& row = *collection->AddRow();
    row.SetString("Name", "Grid row");
    row.SetString("Type", "Hut");
    row.SetString("Grid", "NZTM");
    auto root = std::make_unique<CXmlObjectCollection>();
    CGeoPoint::AddXmlColumns(*root);
    root->SetRowName("Point");
    CXmlObject& point = *root->AddRow();
    // These NZTM values are read as the feature's grid kind and converted back to latitude and
    // longitude; easting 1600000 gives longitude 173 degrees.
    point.SetInt("E", 1600000);
    point.SetInt("N", 5461243);
    row.SetCollection("Root", root.release());

    CUserFeature inGrid;
    // The root set here is overwritten by the row's point, while the grid kind set on the next
    // line decides how E and N are read.
    inGrid.SetRoot(Exact(-59, 248));
    ASSERT_TRUE(inGrid.SetGridKind(csNZTM));
    inGrid.ReadXml(row);
    EXPECT_EQ(inGrid.GetGridKind(), csNZTM);
    EXPECT_EQ(inGrid.RootRef().east, 1600000);
    EXPECT_EQ(inGrid.RootRef().north, 5461243);
    EXPECT_NEAR(tarnwick::SemicirclesToDegrees(inGrid.RootRef().longitude), 173.0, 1e-5);
}

TEST(UserFeatureXml, NavigationPointsNestOneLevel)
{
    // Every row the lambda makes has Grid WGS84 and a Root point at -41.5, 174.5.
    auto makeRow = [](CXmlObjectCollection& collection, const char* name, const char* type) -> CXmlObject& {
        CXmlObject& row = *collection.AddRow();
        row.SetString("Name", name);
        row.SetString("Type", type);
        row.SetString("Grid", "WGS84");
        auto root = std::make_unique<CXmlObjectCollection>();
        CGeoPoint::AddXmlColumns(*root);
        CXmlObject& point = *root->AddRow();
        point.SetDouble("LA", -41.5);
        point.SetDouble("LO", 174.5);
        row.SetCollection("Root", root.release());
        return row;
    };
    auto collection = std::make_unique<CXmlObjectCollection>();
    CUserFeature::AddXmlColumns(*collection);
    CXmlObject& route = makeRow(*collection, "Outer", "Navigation route");
    auto children = std::make_unique<CXmlObjectCollection>();
    children->SetRowName("UserFeature");
    CUserFeature::AddXmlColumns(*children);
    makeRow(*children, "First", "Hut");
    // A route among the navigation points carries its own NavigationPoints, one level deeper than
    // reading accepts.
    CXmlObject& inner = makeRow(*children, "Inner", "Navigation route");
    auto innerChildren = std::make_unique<CXmlObjectCollection>();
    CUserFeature::AddXmlColumns(*innerChildren);
    makeRow(*innerChildren, "Deep", "Hut");
    inner.SetCollection("NavigationPoints", innerChildren.release());
    makeRow(*children, "Last", "Place");
    route.SetCollection("NavigationPoints", children.release());

    CUserFeature feature;
    feature.ReadXml(route);
    // The nested route is dropped and the feature is marked damaged; First and Last are kept, and
    // the path follows them with two points.
    EXPECT_TRUE(feature.IsDamaged());
    ASSERT_NE(feature.FindChildren(), nullptr);
    ASSERT_EQ(feature.FindChildren()->GetCount(), 2);
    EXPECT_EQ(feature.FindChildren()->GetAt(0)->GetName(), "First");
    EXPECT_EQ(feature.FindChildren()->GetAt(1)->GetName(), "Last");
    EXPECT_EQ(feature.PathRef().GetCount(), 2);
}

} // namespace

} // namespace user_feature_xml_test
