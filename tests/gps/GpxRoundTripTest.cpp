// Every kind of feature written as GPX by the feature model and read back by
// the GPX reader comes back equal, but for what GPX does not carry.
#include "GpxReading.h"

#include "foundation/ByteStream.h"
#include "foundation/DatabaseObjectCollection.h"
#include "foundation/XmlObject.h"
#include "foundation/XmlObjectCollection.h"
#include "geodata/features/FeatureTestSupport.h"
#include "support/GpxDocumentWriter.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace gpx_round_trip_test {

namespace {

using namespace tarnwick::test;

// Places whose semicircles use every digit: each must come back as the same
// semicircles, so that a file written and read again and again stays put.
CGeoPoint PlaceAt(int index, int altitude, double time = 0)
{
    return CGeoPoint(-492571234 - index * 14677, 2085204321 + index * 27983, altitude, time);
}

void ExpectSamePlace(const CGeoPoint& read, const CGeoPoint& written)
{
    EXPECT_EQ(read.latitude, written.latitude);
    EXPECT_EQ(read.longitude, written.longitude);
}

// Every place of the feature: its root, a track's points, a route's points.
void ExpectSamePlaces(const CUserFeature& read, const CUserFeature& written)
{
    ExpectSamePlace(read.RootRef(), written.RootRef());
    if (written.IsTrackOrRoute()) {
        ASSERT_EQ(read.PathRef().GetCount(), written.PathRef().GetCount());
        for (int i = 0; i < written.PathRef().GetCount(); ++i)
            ExpectSamePlace(read.PathRef().GetAt(i), written.PathRef().GetAt(i));
    }
    const int children = written.FindChildren() ? written.FindChildren()->GetCount() : 0;
    ASSERT_EQ(read.FindChildren() ? read.FindChildren()->GetCount() : 0, children);
    for (int i = 0; i < children; ++i) {
        const auto* readChild = dynamic_cast<const CUserFeature*>(read.FindChildren()->GetAt(i));
        const auto* writtenChild = dynamic_cast<const CUserFeature*>(written.FindChildren()->GetAt(i));
        ASSERT_TRUE(readChild && writtenChild);
        ExpectSamePlace(readChild->RootRef(), writtenChild->RootRef());
    }
}

double WholeSecond(int second)
{
    // 3 November 2024 22:59:00 UTC, plus the seconds.
    return 45599.0 + (22 * 3600 + 59 * 60 + second) / 86400.0;
}

// A feature of the type with every field GPX carries set; what it does not
// carry (a point's colour, a path feature's symbol and proximity, times of
// roots and route points) left at its default.
std::unique_ptr<CUserFeature> FeatureOfType(int type)
{
    auto feature = std::make_unique<CUserFeature>();
    FillEverything(*feature, kOhau + " " + UserFeatureTypeName(type), PlaceAt(0, -4));
    feature->SetType(type);
    if (feature->GetKind() == 0) {
        feature->SetGpsColor(0);
        return feature;
    }
    feature->SetSymbol(0);
    feature->SetGpsProximity(0);
    if (type == uftNavigationRoute) {
        for (int i = 1; i <= 2; ++i) {
            auto child = std::make_unique<CUserFeature>();
            FillEverything(*child, "M\xC4\x81ngatepopo " + std::to_string(i), PlaceAt(i, 1190 + i));
            child->SetType(i == 1 ? uftHut : uftGeocache);
            child->SetGpsColor(0);
            feature->AddChild(child.release());
        }
        return feature;
    }
    CGeoPath path;
    for (int i = 0; i < 5; ++i)
        path.GetPoints().push_back(PlaceAt(i, 10 * i - 20, WholeSecond(57 + i)));
    feature->SetPath(path);
    return feature;
}

std::string RowOf(CUserFeature& feature)
{
    CXmlObjectCollection collection;
    CUserFeature::AddXmlColumns(collection);
    feature.WriteXml(*collection.AddRow());
    return DumpRow(*collection.GetAt(0));
}

TEST(GpxRoundTrip, EveryTypeComesBackEqual)
{
    std::vector<std::unique_ptr<CUserFeature>> written;
    CByteStream elements;
    for (int type = 0; type < kUserFeatureTypeCount; ++type) {
        written.push_back(FeatureOfType(type));
        written.back()->WriteGpx(elements, false);
    }
    TempFolder folder;
    const std::string path = folder.File("all.gpx");
    ASSERT_TRUE(WriteGpxFile(path, std::string_view(reinterpret_cast<const char*>(elements.GetData()),
                                                    static_cast<size_t>(elements.GetSize()))));
    const GpxReadResult result = ReadGpxFile(path, false);
    ASSERT_TRUE(result.parsed);
    const std::vector<std::unique_ptr<CUserFeature>> read = FeaturesOf(result);
    ASSERT_EQ(read.size(), written.size());
    for (size_t i = 0; i < read.size(); ++i) {
        SCOPED_TRACE(UserFeatureTypeName(static_cast<int>(i)));
        // A line end is read back as LF, as XML reads every line end.
        EXPECT_EQ(read[i]->GetDescription(), "Line 1\nLine 2 & <b>");
        std::string expected = RowOf(*written[i]);
        for (size_t at = expected.find("\r\n"); at != std::string::npos; at = expected.find("\r\n", at))
            expected.erase(at, 1);
        EXPECT_EQ(RowOf(*read[i]), expected);
        EXPECT_EQ(read[i]->GetGroup2(), kTawhiti);
        ExpectSamePlaces(*read[i], *written[i]);
    }
    const CGeoPath& track = read[uftTrack]->PathRef();
    ASSERT_EQ(track.GetCount(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(track.GetAt(i).time, WholeSecond(57 + i), 1e-3 / 86400);
    EXPECT_EQ(read[uftNavigationRoute]->GetChildren()->GetCount(), 2);
}

// Written and read with the flag set, cmt (the name) and desc (the
// description) both fill the description: desc comes last, as GPX orders
// them, and wins.
TEST(GpxRoundTrip, DescriptionInDescWithTheFlag)
{
    auto hut = FeatureOfType(uftHut);
    CByteStream elements;
    hut->WriteGpx(elements, true);
    const std::string text(reinterpret_cast<const char*>(elements.GetData()), static_cast<size_t>(elements.GetSize()));
    const std::vector<std::unique_ptr<CUserFeature>> read = FeaturesOf(ReadGpxText(GpxDocument(text), true));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0]->GetName(), "");
    EXPECT_EQ(read[0]->GetShortName(), "OHAU");
    EXPECT_EQ(read[0]->GetDescription(), "Line 1\nLine 2 & <b>");
}

} // namespace

} // namespace gpx_round_trip_test
