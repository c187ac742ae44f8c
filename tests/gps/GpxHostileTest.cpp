// Broken and hostile GPX: every cut of a small file, mutations of real ones,
// deep nesting. Each ends in an error or in rows that read as features; never
// a crash, a hang or another exception. Run under the sanitizers as well.
#include "GpxReading.h"

#include "foundation/ByteStream.h"
#include "support/GpxDocumentWriter.h"
#include "support/MessageBoxRecorder.h"
#include "support/TempFolder.h"
#include "support/XmlMutations.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace gpx_hostile_test {

namespace {

using namespace tarnwick::test;

// One item of each kind, with CDATA, a comment inside text, Garmin extensions, an element carrying
// lat and lon inside a track's extensions, and a time with a fraction and an offset. Cuts
// therefore land inside every construct the reader handles.
const char* const kSmall =
    "<wpt lat=\"-41.5\" lon=\"174.5\"><ele>12</ele><name><![CDATA[Hut <1>]]></name><desc>D<!-- c -->E</desc>"
    "<sym>Lodging</sym><extensions><gpxx:WaypointExtension><gpxx:Proximity>12.5</gpxx:Proximity>"
    "</gpxx:WaypointExtension><Group1>G</Group1></extensions></wpt>"
    "<rte><name>R</name><rtept lat=\"-41.6\" lon=\"174.6\"><ele>3</ele></rtept><rtept lat=\"-41.7\" "
    "lon=\"174.7\"/></rte>"
    "<trk><name>T</name><extensions><root lat=\"-41\" lon=\"174\"><ele>2</ele></root><gpxx:TrackExtension>"
    "<gpxx:DisplayColor>Red</gpxx:DisplayColor></gpxx:TrackExtension></extensions><trkseg><trkpt lat=\"-41.8\" "
    "lon=\"174.8\"><ele>1</ele><time>2024-01-02T03:04:05.5+13:00</time></trkpt></trkseg></trk>";

// Reads the text and turns what it gave into features; counts the failures.
void ReadSoundly(const std::string& text, int& failures)
{
    // A limit of 1000 points is passed to the parser. ReadGpxText catches only the reader's and
    // the XML parser's exceptions, so any other exception escapes and fails the test.
    const GpxReadResult result = ReadGpxText(text, false, 1000);
    if (result.Failed()) {
        ++failures;
        if (!result.xmlError.empty()) {
            // rfind at position 0 checks that the error text starts with this prefix.
            EXPECT_EQ(result.xmlError.rfind("Invalid xml document - ", 0), 0u) << result.xmlError;
        }
    }
    // Whatever rows a failed or partial read left must still become features that write a
    // non-empty record.
    for (const auto& feature : FeaturesOf(result)) {
        CByteStream record;
        feature->Write(record);
        EXPECT_GT(record.GetSize(), 0);
    }
}

TEST(GpxHostile, EveryCutOfASmallFile)
{
    MessageBoxRecorder boxes;
    const std::string text = GpxDocument(kSmall, GpxForm::Utf8Gpx11);
    int failures = 0;
    for (size_t length = 0; length < text.size(); ++length)
        ReadSoundly(text.substr(0, length), failures);
    // Every cut, the empty text included, must fail. Lengths run from 0 to size minus 1, so the
    // count equals text.size().
    EXPECT_EQ(failures, static_cast<int>(text.size()));
    EXPECT_EQ(boxes.Count(), 0u) << "the import says why, once";
    EXPECT_FALSE(ReadGpxText(text).Failed());
}

TEST(GpxHostile, MutationsOfRealFiles)
{
    MessageBoxRecorder boxes;
    std::vector<std::string> seeds = {GpxDocument(kSmall, GpxForm::Program)};
    for (const char* name : {"basecamp.gpx", "route/route.gpx", "track/gpx_garmin_extensions.gpx"}) {
        std::ifstream file(ExternalTestData() / "gpsbabel-reference" / name, std::ios::binary);
        seeds.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        ASSERT_FALSE(seeds.back().empty()) << name;
    }
    // The fixed seed makes the 4000 mutations the same on every run, so a failing round can be
    // repeated.
    std::mt19937 random(20260128);
    int failures = 0;
    // Rounds take the four seed documents in turn.
    for (int round = 0; round < 4000; ++round)
        ReadSoundly(MutatedXml(seeds[static_cast<size_t>(round) % seeds.size()], random), failures);
    // At least one mutation must break its file, which shows that the mutations reach the reader's
    // error paths.
    EXPECT_GT(failures, 0);
}

TEST(GpxHostile, DeepNesting)
{
    MessageBoxRecorder boxes;
    const auto nested = [](int depth, const char* inner) {
        std::string text = "<gpx><wpt lat=\"1.5\" lon=\"2.5\"><extensions>";
        for (int i = 0; i < depth; ++i)
            text += "<a>";
        text += inner;
        for (int i = 0; i < depth; ++i)
            text += "</a>";
        return text + "</extensions></wpt><trk><trkseg><trkpt lat=\"1.5\" lon=\"2.5\"/></trkseg></trk></gpx>";
    };
    // At 10000 levels the nesting error must stop the read, before the inner waypoint is reached.
    const GpxReadResult deep = ReadGpxText(nested(10000, "<wpt lat=\"3.5\" lon=\"4.5\"/>"));
    EXPECT_NE(deep.xmlError.find("nested too deeply"), std::string::npos) << deep.xmlError;
    // At 4000 levels the file parses. The waypoint buried in the unknown elements adds no row, so
    // only the outer waypoint and the track appear.
    const GpxReadResult allowed = ReadGpxText(nested(4000, "<wpt lat=\"3.5\" lon=\"4.5\"><ele>1</ele></wpt>"));
    ASSERT_TRUE(allowed.parsed);
    EXPECT_EQ(DumpRows(*allowed.Features()),
              "Type=Place Root{LA=1.5 LO=2.5}; Type=Route Path{LA=1.5 LO=2.5} Root{LA=1.5 LO=2.5}");
}

} // namespace

} // namespace gpx_hostile_test
