// Segment bodies: the feature list, the elevation grid after it, the scans
// behind identifying and collecting features, and hostile bodies of every kind.
#include "geodata/vector/DigitalFeatureBody.h"
#include "support/ByteStreams.h"
#include "support/TempFolder.h"
#include "support/VectorSegmentWriter.h"

#include <gtest/gtest.h>

#include <random>

namespace digital_feature_body_test {

using tarnwick::FindDigitalFeatureInBody;
using tarnwick::ReadDigitalFeatureBody;
using tarnwick::ReadDigitalFeaturesByIdInBody;

namespace {

// A square feature with corners from (x, y) and sides of size, named "Lake <id>" through key 1123,
// which GetName reads. The flags argument sets hit-testable and collectable together.
VectorFeatureSpec Square(int32_t id, uint16_t code, int32_t x, int32_t y, int32_t size, bool flags)
{
    VectorFeatureSpec f;
    f.id = id;
    f.code = code;
    f.hitTestable = flags;
    f.collectable = flags;
    f.attributes = {{1123, 0, "Lake " + std::to_string(id)}};
    f.parts = {{{{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}}, kSmallestVectorEncoding}};
    return f;
}

std::vector<VectorFeatureSpec> SampleFeatures()
{
    // The order matters to the first-match searches: id 0 and the unflagged id 11 cover (150, 150)
    // ahead of id 12, and id 12 appears three times with different places and flags.
    return {
        Square(0, 3007, 0, 0, 1000, true),       // id 0 is never identified
        Square(11, 3007, 100, 100, 200, false),  // not hit-testable, not collectable
        Square(12, 3007, 100, 100, 300, true),
        Square(13, 26, 0, 0, 500, true),
        Square(12, 3007, 600, 600, 50, true),
        Square(12, 3007, 700, 700, 50, false),
    };
}

TEST(DigitalFeatureBody, ReadsEveryVersionAndStopsBeforeTheGrid)
{
    // Two sizes and four values written after the features; read back as int16 they are 2 + 2 + 4
    // × 2 = 12 bytes.
    const VectorElevationGrid grid{2, 2, {10, 20, 30, 40}};
    // Version 9 must read as well, giving the same six features.
    for (int version : {0, 1, 2, 9}) {
        CByteStream body = StreamOf(VectorBodyBytes(SampleFeatures(), version, &grid));
        CDigitalMapFeatureArray features;
        std::string reason;
        ASSERT_TRUE(ReadDigitalFeatureBody(body, version, features, &reason)) << reason;
        ASSERT_EQ(features.GetSize(), 6);
        // Feature 2 is the id-12 square whose x and y run from 100 to 400, so left 100, top 400,
        // right 400, bottom 100.
        EXPECT_EQ(features.GetAt(2)->m_rcBounds, (CMapRect{100, 400, 400, 100, 0}));
        // The read stops where the grid begins: the 12 bytes left are its two sizes and four
        // values, the first three checked next.
        EXPECT_EQ(body.GetRemaining(), 12);
        EXPECT_EQ(body.ReadInt16(), 2);
        EXPECT_EQ(body.ReadInt16(), 2);
        EXPECT_EQ(body.ReadInt16(), 10);
    }
}

TEST(DigitalFeatureBody, ASegmentFileOnDiskReadsBack)
{
    TempFolder folder;
    const std::string path = folder.File("000400 000800.dig");
    // No grid is passed here, so the body ends with the last feature and nothing is left after the
    // read.
    const std::string bodyBytes = VectorBodyBytes(SampleFeatures(), 1);
    ASSERT_TRUE(WriteVectorSegmentFile(path, bodyBytes));
    CByteStream file;
    file.LoadFromFile(path);
    CByteStream body;
    // The file on disk holds the body compressed; Decompress fills body with the bytes
    // ReadDigitalFeatureBody takes.
    ASSERT_TRUE(file.Decompress(body));
    CDigitalMapFeatureArray features;
    ASSERT_TRUE(ReadDigitalFeatureBody(body, 1, features));
    EXPECT_EQ(features.GetSize(), 6);
    // Index 5 is the last square of id 12, so its name is "Lake 12".
    EXPECT_STREQ(features.GetAt(5)->GetName(), "Lake 12");
    EXPECT_EQ(body.GetRemaining(), 0);
}

// The search returns the first feature in body order that has a nonzero id and whose hit test
// accepts the point; the cases trace that rule through overlapping squares.
TEST(DigitalFeatureBody, FindsTheFirstIdentifiedFeatureThatAHitTestAccepts)
{
    const std::string bytes = VectorBodyBytes(SampleFeatures(), 1);
    struct Case {
        CGroundPoint point;
        int32_t id; // 0: nothing found
    } cases[] = {
        {{150, 150}, 12}, // under id 0 and the unflagged 11 first
        {{450, 450}, 13},
        {{620, 620}, 12},
        {{720, 720}, 0},  // only the unflagged feature and id 0
        {{5000, 5000}, 0},
    };
    // (450, 450) lies outside the 100 to 400 square of id 12, so id 13 is first; (620, 620) falls
    // in the small id-12 square at 600; (720, 720) only in id 0 and the unflagged square at 700.
    for (const Case& c : cases) {
        CByteStream body = StreamOf(bytes);
        auto found = FindDigitalFeatureInBody(body, 1, c.point);
        // A missing result is counted as id 0, which the search never returns for a found feature.
        EXPECT_EQ(found ? found->m_nId : 0, c.id) << c.point.north << ", " << c.point.east;
    }
    // Records of versions 0 and 2 carry no hit-test flag: nothing is found in them.
    for (int version : {0, 2}) {
        CByteStream body = StreamOf(VectorBodyBytes(SampleFeatures(), version));
        EXPECT_EQ(FindDigitalFeatureInBody(body, version, {150, 150}), nullptr) << version;
    }
}

TEST(DigitalFeatureBody, CollectsTheCollectableFeaturesOfAnIdentifier)
{
    CByteStream body = StreamOf(VectorBodyBytes(SampleFeatures(), 1));
    // Only collectable id-12 features come back, in body order: the 300-wide square ending at 400
    // and the 50-wide one ending at 650. The one at 700 is not collectable.
    auto features = ReadDigitalFeaturesByIdInBody(body, 1, 12);
    ASSERT_EQ(features->GetSize(), 2);
    EXPECT_EQ(features->GetAt(0)->m_rcBounds.right, 400);
    EXPECT_EQ(features->GetAt(1)->m_rcBounds.right, 650);
    for (int version : {0, 2}) {
        CByteStream other = StreamOf(VectorBodyBytes(SampleFeatures(), version));
        EXPECT_TRUE(ReadDigitalFeaturesByIdInBody(other, version, 12)->IsEmpty()) << version;
    }
    // An empty stream is not an error for either search; both give nothing.
    CByteStream empty;
    EXPECT_TRUE(ReadDigitalFeaturesByIdInBody(empty, 1, 12)->IsEmpty());
    EXPECT_EQ(FindDigitalFeatureInBody(empty, 1, {150, 150}), nullptr);
}

// Each entry point gets a fresh stream of the same bytes, because a read moves the position. The
// full read must fail with a one-line reason and empty an array that already held a feature, and
// both searches must find nothing.
void ExpectRefused(const std::string& bytes, int version, const std::string& what)
{
    CByteStream body = StreamOf(bytes);
    CDigitalMapFeatureArray features;
    features.Add(std::make_unique<CDigitalMapFeature>()); // a left-over is emptied too
    std::string reason;
    EXPECT_FALSE(ReadDigitalFeatureBody(body, version, features, &reason)) << what;
    EXPECT_TRUE(features.IsEmpty()) << what;
    EXPECT_FALSE(reason.empty()) << what;
    EXPECT_EQ(reason.find('\n'), std::string::npos) << what;
    CByteStream again = StreamOf(bytes);
    EXPECT_EQ(FindDigitalFeatureInBody(again, version, {150, 150}), nullptr) << what;
    CByteStream third = StreamOf(bytes);
    EXPECT_TRUE(ReadDigitalFeaturesByIdInBody(third, version, 12)->IsEmpty()) << what;
}

TEST(DigitalFeatureBody, EveryPrefixThatCutsARecordIsRefused)
{
    for (int version : {0, 1, 2, 3}) {
        // substr(4) drops the leading feature count, leaving only the six records, which are
        // wrapped again with a count of 6 and no grid.
        const std::string records = VectorBodyBytes(SampleFeatures(), version).substr(4);
        const std::string whole = VectorBodyBytes(6, records);
        // Every length short of the whole, 0 included, cuts the count or a record, so each prefix
        // must be refused by all three readers.
        for (size_t length = 0; length < whole.size(); ++length)
            ExpectRefused(whole.substr(0, length), version, "version " + std::to_string(version) + " cut at " +
                                                                std::to_string(length));
    }
}

TEST(DigitalFeatureBody, HostileCountsAndTextsAreRefused)
{
    VectorFeatureSpec named = Square(5, 4001, 0, 0, 10, true);
    const std::string record1 = VectorRecordBytes(named, 1);
    std::string noNul = record1;
    // Keeping six bytes past the start of "Lake 5" drops its NUL and everything after it.
    noNul.resize(record1.find("Lake 5") + 6); // the text runs to the end of the data

    // 32,767 parts of 65,535 points in an encoding that stores only the first point.
    std::string manyPoints("\xFF\x7F", 2);
    // Each part is 11 bytes, so 32,767 parts make about 360,000 bytes that claim 32,767 × 65,535 =
    // 2,147,385,345 points.
    const std::string part("\xFF\xFF\x09\x01\x00\x00\x00\x02\x00\x00\x00", 11);
    for (int i = 0; i < 32767; ++i)
        manyPoints += part;

    struct Case {
        std::string what;
        std::string bytes;
        int version;
    } cases[] = {
        {"negative count", VectorBodyBytes(-1, record1), 1},
        {"absurd count", VectorBodyBytes(INT32_MAX, std::string(6, '\0')), 5},
        {"count beyond the records", VectorBodyBytes(2, record1), 1},
        {"text without its end", VectorBodyBytes(1, noNul), 1},
        {"two billion repeated points", VectorBodyBytes(1, manyPoints), 4},
        {"negative version-0 attribute count", VectorBodyBytes(1, std::string("\x01\x00\x00\x00\x00\x80\x00\x00", 8)), 0},
        {"negative part count",
         VectorBodyBytes(1, std::string("\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80", 12) + std::string(20, '\0')),
         2},
    };
    // Every case must be refused by all three entry points, as ExpectRefused checks.
    for (const Case& c : cases)
        ExpectRefused(c.bytes, c.version, c.what);
}

TEST(DigitalFeatureBody, RepeatedPointsUpToTheBodySizeAreRead)
{
    // One part of 200 points in another encoding: 11 bytes, but a body of 300 bytes holds them.
    std::string record("\x01\x00\xC8\x00\x05\x07\x00\x00\x00\x08\x00\x00\x00", 13);
    // The body is 4 count bytes + 13 record bytes + 283 padding = 300 bytes, enough to hold 200
    // points.
    CByteStream body = StreamOf(VectorBodyBytes(1, record) + std::string(283, '\0'));
    CDigitalMapFeatureArray features;
    ASSERT_TRUE(ReadDigitalFeatureBody(body, 4, features));
    ASSERT_EQ(features.GetAt(0)->m_pParts[0].GetCount(), 200);
    EXPECT_EQ(features.GetAt(0)->m_pParts[0][199], (CDigitalMapPoint{7, 8}));
    // With 83 bytes of padding the body is 100 bytes, fewer than its 200 points, so the same
    // record is refused.
    ExpectRefused(VectorBodyBytes(1, record) + std::string(83, '\0'), 4, "more points than bytes");
}

TEST(DigitalFeatureBody, MutatedBodiesNeverReadMorePointsThanBytes)
{
    // A fixed seed makes the 3,000 mutations of each version the same on every run.
    std::mt19937 random(4711);
    for (int version : {0, 1, 2, 6}) {
        std::vector<VectorFeatureSpec> features = SampleFeatures();
        // A line with a height, a number and a text attribute, and one 12-point part in each
        // encoding from 0 to 3, so the mutations reach every point layout.
        VectorFeatureSpec line;
        line.code = 26;
        line.height = 1200;
        line.attributes = {{1023, 0, "supplementary"}, {4000, 3.5f, std::nullopt}};
        for (int encoding : {0, 1, 2, 3}) {
            VectorPartSpec part{{}, encoding};
            for (int i = 0; i < 12; ++i)
                part.points.push_back({i * 37, (i * i) % 23});
            line.parts.push_back(part);
        }
        features.push_back(line);
        const std::string original = VectorBodyBytes(features, version);
        for (int round = 0; round < 3000; ++round) {
            std::string mutated = original;
            // One to six bytes are overwritten per round, about a third of them with 0xFF, which
            // pushes counts and lengths to large values.
            const int edits = 1 + static_cast<int>(random() % 6);
            for (int e = 0; e < edits; ++e)
                mutated[random() % mutated.size()] = static_cast<char>(random() % 3 == 0 ? 0xFF : random());
            // One round in five is also cut at a random length.
            if (random() % 5 == 0)
                mutated.resize(random() % mutated.size());
            CByteStream body = StreamOf(mutated);
            CDigitalMapFeatureArray read;
            // Refusal is an accepted outcome; only bodies that read are checked.
            if (!ReadDigitalFeatureBody(body, version, read))
                continue;
            int64_t points = 0;
            for (const auto& feature : read)
                for (const CDigitalMapPart& p : feature->m_pParts)
                    points += p.GetCount();
            // Whatever the mutation, no body may give more points than it has bytes, and the
            // stream position must stay within the stream.
            EXPECT_LE(points, static_cast<int64_t>(mutated.size()));
            EXPECT_LE(body.GetPosition(), body.GetSize());
        }
    }
}

} // namespace

} // namespace digital_feature_body_test
