// Vector feature records: every version and point encoding, the signed fields
// read from hand-made bytes, attribute look-ups, bounds, hit tests and label codes.
#include "geodata/vector/DigitalMapFeature.h"
#include "support/ByteStreams.h"
#include "support/VectorSegmentWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

namespace digital_map_feature_test {

namespace {

// Points are step apart in x, and y alternates between y0 and y0 − step, so each difference in
// either coordinate has size |step|. For example, Zigzag(0, 0, 127, 3) gives (0, 0), (127, −127),
// (254, 0).
std::vector<VectorPointSpec> Zigzag(int32_t x0, int32_t y0, int32_t step, int count)
{
    std::vector<VectorPointSpec> points;
    for (int i = 0; i < count; ++i)
        points.push_back({x0 + i * step, y0 + (i % 2 == 0 ? 0 : -step)});
    return points;
}

// Three parts with an empty middle one. The third part zigzags with a negated step, so the bounds
// come from two parts that run in opposite directions.
VectorFeatureSpec SampleFeature(int encoding, int32_t step)
{
    VectorFeatureSpec f;
    f.id = 90210;
    f.code = 2014;
    f.height = 340;
    f.hitTestable = true;
    f.collectable = true;
    f.label = "Haast Pass";
    f.attributes = {{4000, 12.5f, std::nullopt}, {1123, 0, "Haast Highway"}, {1080, 0, "sealed"}};
    f.parts = {{Zigzag(1570000, 5170000, step, 5), encoding}, {{}, encoding}, {Zigzag(1560000, 5180000, -step, 3), encoding}};
    return f;
}

struct RoundTripCase {
    int version;
    int encoding;
    int32_t step; // the largest point difference the encoding must hold
};

class FeatureRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(FeatureRoundTrip, ReadsWhatTheWriterWrote)
{
    const RoundTripCase c = GetParam();
    const VectorFeatureSpec spec = SampleFeature(c.encoding, c.step);
    const std::string record = VectorRecordBytes(spec, c.version);
    // The trailing "tail" lets the test check that the reader stops at the end of the record, not
    // at the end of the stream.
    CByteStream stream = StreamOf(record + "tail");
    CDigitalMapFeature feature;
    ASSERT_TRUE(feature.Read(stream, c.version));
    EXPECT_EQ(stream.GetPosition(), static_cast<int32_t>(record.size()));

    // The expectations below require these head fields by version: id in 1 and 2, height in 0 and
    // 2, code and attributes in 0 to 2, and flags and label in 1 only. Version 5 gives none of
    // them, only parts.
    const bool hasId = c.version == 1 || c.version == 2;
    const bool hasHeight = c.version == 0 || c.version == 2;
    const bool hasHead = c.version >= 0 && c.version <= 2;
    EXPECT_EQ(feature.m_nId, hasId ? 90210 : 0);
    EXPECT_EQ(feature.m_nCode, hasHead ? 2014 : 0);
    EXPECT_EQ(feature.m_nHeight, hasHeight ? 340 : 0);
    EXPECT_EQ(feature.m_bHitTestable, c.version == 1 ? 1 : 0);
    EXPECT_EQ(feature.m_bCollectable, c.version == 1 ? 1 : 0);
    EXPECT_EQ(feature.m_sLabel, c.version == 1 ? "Haast Pass" : "");
    if (hasHead) {
        ASSERT_EQ(feature.GetAttributeCount(), 3);
        // Key 4000 holds a number, so GetText(4000) is null, while GetName gives the text of key
        // 1123.
        EXPECT_EQ(feature.GetNumber(4000), 12.5);
        EXPECT_STREQ(feature.GetName(), "Haast Highway");
        EXPECT_STREQ(feature.GetText(1080), "sealed");
        EXPECT_EQ(feature.GetText(4000), nullptr);
    } else {
        EXPECT_EQ(feature.GetAttributeCount(), 0);
    }

    // Another encoding stores the first point only and repeats it.
    const bool repeats = c.encoding > 2;
    // The empty middle part is kept as a part with no points rather than dropped.
    ASSERT_EQ(feature.GetPartCount(), 3);
    for (int p = 0; p < 3; ++p) {
        const auto& expected = spec.parts[static_cast<size_t>(p)].points;
        const CDigitalMapPart& part = feature.m_pParts[static_cast<size_t>(p)];
        ASSERT_EQ(part.GetCount(), static_cast<int32_t>(expected.size()));
        for (int32_t i = 0; i < part.GetCount(); ++i) {
            const VectorPointSpec& e = expected[repeats ? 0 : static_cast<size_t>(i)];
            EXPECT_EQ(part[i].x, e.x) << "part " << p << " point " << i;
            EXPECT_EQ(part[i].y, e.y) << "part " << p << " point " << i;
        }
    }
    // The size is 88 for the feature, 32 per part and 8 per point: 88 + 3 × 32 + 8 × (5 + 0 + 3) =
    // 248. The expectation is the same in every version and encoding, so attributes and label do
    // not enter it.
    EXPECT_EQ(feature.m_dSize, 88.0 + 3 * 32 + 8 * 8);
    if (!repeats) {
        // The third part steps by −step, so its x falls to 1560000 − 2 × step and its y rises to
        // 5180000 + step. The first part sets the east and south edges.
        EXPECT_EQ(feature.m_rcBounds.left, 1560000 - 2 * c.step);
        EXPECT_EQ(feature.m_rcBounds.right, 1570000 + 4 * c.step);
        EXPECT_EQ(feature.m_rcBounds.top, 5180000 + c.step);
        EXPECT_EQ(feature.m_rcBounds.bottom, 5170000 - c.step);
    }
}

std::vector<RoundTripCase> RoundTripCases()
{
    // Each version gets encodings 0, 1 and 2 at the largest difference each holds. It also gets
    // encoding 7, which repeats the first point, and the encoding the writer picks for a
    // difference of 128.
    std::vector<RoundTripCase> cases;
    for (int version : {0, 1, 2, 5}) {
        cases.push_back({version, 0, 127});
        cases.push_back({version, 1, 32767});
        cases.push_back({version, 2, 400000000});
        cases.push_back({version, 7, 50});
        cases.push_back({version, kSmallestVectorEncoding, 128});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(VersionsAndEncodings, FeatureRoundTrip, testing::ValuesIn(RoundTripCases()));

TEST(DigitalMapFeature, SmallestEncodingFollowsTheLargestDifference)
{
    // 127 still fits encoding 0; one more needs encoding 1, and 32768, one past what encoding 1
    // holds, needs encoding 2.
    EXPECT_EQ(SmallestVectorEncoding(Zigzag(0, 0, 127, 4)), 0);
    EXPECT_EQ(SmallestVectorEncoding(Zigzag(0, 0, 128, 4)), 1);
    EXPECT_EQ(SmallestVectorEncoding(Zigzag(0, 0, 32768, 4)), 2);
    // Differences wrap as the reader adds them: the far edges of the int32 range are neighbours.
    EXPECT_EQ(SmallestVectorEncoding({{INT32_MAX, 0}, {INT32_MIN, 0}}), 0);
}

TEST(DigitalMapFeature, DeltasWrapAroundTheInt32Range)
{
    VectorFeatureSpec spec;
    // From (INT32_MAX − 1, INT32_MIN) to (INT32_MIN + 2, INT32_MAX) the wrapped differences are +4
    // and −1, both small enough for encoding 0.
    spec.parts = {{{{INT32_MAX - 1, INT32_MIN}, {INT32_MIN + 2, INT32_MAX}}, 0}};
    CByteStream stream = StreamOf(VectorRecordBytes(spec, 1));
    CDigitalMapFeature feature;
    ASSERT_TRUE(feature.Read(stream, 1));
    EXPECT_EQ(feature.m_pParts[0][1].x, INT32_MIN + 2);
    EXPECT_EQ(feature.m_pParts[0][1].y, INT32_MAX);
    // Bounds hold the whole range; the smaller extent saturates instead of overflowing.
    EXPECT_EQ(feature.m_pParts[0].GetMinExtent(), INT32_MAX);
}

TEST(DigitalMapFeature, LongPartsOfExtremeDeltasDecodeInEveryLength)
{
    // Lengths around the groups of four points that are decoded together.
    std::mt19937 random(31337);
    // Starting at (INT32_MAX − 200, INT32_MIN + 300), steps at the encoding's limits carry the
    // coordinates across the int32 edges, so each decoded sum must wrap exactly as the writer's
    // did.
    for (int encoding : {0, 1}) {
        const int32_t limit = encoding == 0 ? 127 : 32767;
        // Lengths 1 to 23 hit each remainder of a group of four several times, parts shorter than
        // one group included.
        for (int count = 1; count <= 23; ++count) {
            VectorFeatureSpec spec;
            spec.parts.push_back({{{INT32_MAX - 200, INT32_MIN + 300}}, encoding});
            for (int i = 1; i < count; ++i) {
                const VectorPointSpec& last = spec.parts[0].points.back();
                const int pick = static_cast<int>(random() % 4);
                // pick chooses which coordinate takes an extreme step: 0 and 1 give dx the largest
                // and smallest value of the encoding, and 2 and 3 do the same for dy. The other
                // coordinate gets a small step, −100 to 99 for x and −10 to 10 for y.
                const int32_t dx = pick == 0 ? limit : pick == 1 ? -limit - 1 : static_cast<int32_t>(random() % 200) - 100;
                const int32_t dy = pick == 2 ? -limit - 1 : pick == 3 ? limit : static_cast<int32_t>(random() % 21) - 10;
                // The sum is taken in uint32 so that wrapping past the int32 edges is defined,
                // matching the reader's wrapped addition.
                spec.parts[0].points.push_back({static_cast<int32_t>(static_cast<uint32_t>(last.x) + static_cast<uint32_t>(dx)),
                                                static_cast<int32_t>(static_cast<uint32_t>(last.y) + static_cast<uint32_t>(dy))});
            }
            CByteStream stream = StreamOf(VectorRecordBytes(spec, 2));
            CDigitalMapFeature feature;
            ASSERT_TRUE(feature.Read(stream, 2));
            const CDigitalMapPart& part = feature.m_pParts[0];
            ASSERT_EQ(part.GetCount(), count);
            // Each edge starts at its opposite extreme so the first point sets all four; CMapRect
            // runs left, top, right, bottom.
            CMapRect bounds{INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX, 0};
            for (int i = 0; i < count; ++i) {
                const VectorPointSpec& e = spec.parts[0].points[static_cast<size_t>(i)];
                ASSERT_EQ(part[i], (CDigitalMapPoint{e.x, e.y})) << "encoding " << encoding << " point " << i << " of " << count;
                bounds.left = std::min(bounds.left, e.x);
                bounds.right = std::max(bounds.right, e.x);
                bounds.bottom = std::min(bounds.bottom, e.y);
                bounds.top = std::max(bounds.top, e.y);
            }
            // The part's own bounds must match those taken over the expected points, wrapped
            // coordinates included.
            EXPECT_EQ(part.GetBounds(), bounds) << "encoding " << encoding << ", " << count << " points";
        }
    }
}

TEST(DigitalMapFeature, EmptyTextIsNoneInVersion0AndEmptyInVersion1)
{
    VectorFeatureSpec spec;
    spec.attributes = {{1123, 0, ""}};
    for (int version : {0, 1}) {
        CByteStream stream = StreamOf(VectorRecordBytes(spec, version));
        CDigitalMapFeature feature;
        ASSERT_TRUE(feature.Read(stream, version));
        // Version 0 reads an empty text as no text at all, while version 1 keeps it as an empty
        // string.
        if (version == 0)
            EXPECT_EQ(feature.GetName(), nullptr);
        else
            EXPECT_STREQ(feature.GetName(), "");
    }
}

TEST(DigitalMapFeature, EmptyAndOnePointPartsTakeTwoAndElevenBytes)
{
    struct Case {
        std::vector<VectorPointSpec> points;
        int32_t partBytes;
    } cases[] = {{{}, 2}, {{{7, 9}}, 11}};
    for (const Case& c : cases) {
        VectorFeatureSpec spec;
        // Encoding 2 in a version-3 record, which by the size check below is only a two-byte part
        // count followed by the parts.
        spec.parts = {{c.points, 2}};
        const std::string record = VectorRecordBytes(spec, 3);
        ASSERT_EQ(record.size(), 2u + static_cast<size_t>(c.partBytes));
        // Sixteen 0x55 bytes after the record catch a reader that runs past the part; the position
        // must land exactly at 2 + partBytes.
        CByteStream stream = StreamOf(record + std::string(16, '\x55'));
        CDigitalMapFeature feature;
        ASSERT_TRUE(feature.Read(stream, 3));
        EXPECT_EQ(stream.GetPosition(), 2 + c.partBytes);
        EXPECT_EQ(feature.m_pParts[0].GetCount(), static_cast<int32_t>(c.points.size()));
        // An empty part costs 88 + 32 = 120, and a one-point part costs 128.
        EXPECT_EQ(feature.m_dSize, 88.0 + 32 + 8.0 * static_cast<double>(c.points.size()));
    }
}

TEST(DigitalMapFeature, BoundsStartAtTheFirstPointOfTheFirstNonEmptyPart)
{
    VectorFeatureSpec spec;
    spec.parts = {{{}, 0}, {{{-50, 70}, {-40, 75}}, 0}, {{{-45, 72}}, 0}};
    CByteStream stream = StreamOf(VectorRecordBytes(spec, 2));
    CDigitalMapFeature feature;
    ASSERT_TRUE(feature.Read(stream, 2));
    // The bounds begin at (−50, 70), the first point of the first non-empty part, so the empty
    // part 0 adds no origin point. Part 2's (−45, 72) lies inside them.
    EXPECT_EQ(feature.m_rcBounds, (CMapRect{-50, 75, -40, 70, 0}));
    EXPECT_EQ(feature.m_pParts[0].GetBounds(), CMapRect());
    EXPECT_EQ(feature.m_pParts[1].GetBounds(), (CMapRect{-50, 75, -40, 70, 0}));
    // Part 1 spans 10 in x and 5 in y, and the smaller extent is 5.
    EXPECT_EQ(feature.m_pParts[1].GetMinExtent(), 5);
}

TEST(DigitalMapFeature, AttributeLookUps)
{
    VectorFeatureSpec spec;
    spec.attributes = {{4000, 7.0f, std::nullopt}, {4000, 9.0f, std::nullopt}, {1008, 0, "vehicle"}, {1008, 0, "foot"}};
    CByteStream stream = StreamOf(VectorRecordBytes(spec, 2));
    CDigitalMapFeature feature;
    ASSERT_TRUE(feature.Read(stream, 2));
    // The first attribute of a key wins, 7 over 9 and "vehicle" over "foot". A missing number
    // reads as 0 and a missing text as null, and with no key-1123 attribute there is no name.
    EXPECT_EQ(feature.GetNumber(4000), 7.0);
    EXPECT_EQ(feature.GetNumber(4003), 0.0);
    EXPECT_STREQ(feature.GetText(1008), "vehicle");
    EXPECT_EQ(feature.GetText(1009), nullptr);
    EXPECT_EQ(feature.GetName(), nullptr);
}

// One version-1 record put together byte by byte, independent of the writer.
TEST(DigitalMapFeature, SignedFieldsFromHandMadeBytes)
{
    const unsigned char bytes[] = {
        0x15, 0xCD, 0x5B, 0x07,             // id 123456789
        0xFF, 0xFF,                         // code 65535
        0x01, 0x00,                         // hit-testable, not collectable
        0x01, 0x01,                         // one number, one text
        0x00, 0x80, 0x00, 0x00, 0xC0, 0x3F, // key -32768, 1.5f
        0x63, 0x04, 'O', 't', 'a', 'k', 'i', 0x00, // key 1123, "Otaki"
        'L', 0x00,                          // label "L"
        0x02, 0x00,                         // two parts
        0x03, 0x00, 0x00,                   // 3 points, encoding 0
        0x10, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, // (16, 32)
        0xFF, 0x01,                         // (-1, +1)
        0x80, 0x7F,                         // (-128, +127)
        0x02, 0x00, 0x01,                   // 2 points, encoding 1
        0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, // (0, -1)
        0x00, 0x80, 0xFF, 0x7F,             // (-32768, +32767)
    };
    CByteStream stream = StreamOf(std::string(reinterpret_cast<const char*>(bytes), sizeof bytes));
    CDigitalMapFeature feature;
    ASSERT_TRUE(feature.Read(stream, 1));
    // The reader must end exactly at the last hand-made byte, with nothing left unread or overrun.
    EXPECT_EQ(stream.GetPosition(), static_cast<int32_t>(sizeof bytes));
    EXPECT_EQ(feature.m_nId, 123456789);
    EXPECT_EQ(feature.m_nCode, 65535);
    EXPECT_EQ(feature.m_bHitTestable, 1);
    EXPECT_EQ(feature.m_bCollectable, 0);
    ASSERT_EQ(feature.GetAttributeCount(), 2);
    // Keys read as signed while the code reads as unsigned, as −32768 and 65535 show.
    EXPECT_EQ(feature.m_pAttributes[0].nKey, -32768);
    EXPECT_EQ(feature.m_pAttributes[0].fValue, 1.5f);
    EXPECT_EQ(feature.m_pAttributes[0].GetText(), nullptr);
    EXPECT_STREQ(feature.GetName(), "Otaki");
    EXPECT_EQ(feature.m_sLabel, "L");
    const CDigitalMapPart& a = feature.m_pParts[0];
    // Each delta adds to the previous point: (16 − 1, 32 + 1) = (15, 33), then (15 − 128, 33 +
    // 127) = (−113, 160).
    EXPECT_EQ(a[1], (CDigitalMapPoint{15, 33}));
    EXPECT_EQ(a[2], (CDigitalMapPoint{-113, 160}));
    const CDigitalMapPart& b = feature.m_pParts[1];
    // In encoding 1, (0 − 32768, −1 + 32767) = (−32768, 32766).
    EXPECT_EQ(b[1], (CDigitalMapPoint{-32768, 32766}));

    // Version 0 and 2 heads: height 0xFFFF is -1.
    const unsigned char v0[] = {0x34, 0x12, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00};
    CByteStream s0 = StreamOf(std::string(reinterpret_cast<const char*>(v0), sizeof v0));
    CDigitalMapFeature f0;
    ASSERT_TRUE(f0.Read(s0, 0));
    EXPECT_EQ(f0.m_nCode, 0x1234);
    EXPECT_EQ(f0.m_nHeight, -1);
    const unsigned char v2[] = {0xFF, 0xFF, 0xFF, 0xFF, 0x1A, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00};
    CByteStream s2 = StreamOf(std::string(reinterpret_cast<const char*>(v2), sizeof v2));
    CDigitalMapFeature f2;
    ASSERT_TRUE(f2.Read(s2, 2));
    // The version-2 head adds an id before the code and height, and the id reads as signed like
    // the height.
    EXPECT_EQ(f2.m_nId, -1);
    EXPECT_EQ(f2.m_nCode, 26);
    EXPECT_EQ(f2.m_nHeight, -32768);
}

TEST(DigitalMapFeature, MalformedRecordsFailAndLeaveTheFeatureEmpty)
{
    struct Case {
        const char* what;
        std::string bytes;
        int version;
    };
    const Case cases[] = {
        {"negative version-0 attribute count", std::string("\x01\x00\x00\x00\xFF\xFF\x00\x00", 8), 0},
        {"negative part count", std::string("\x00\x80", 2), 4},
        {"text without its end", std::string("\x01\x00\x00\x00\x02\x00\x00\x00\x00\x01\x63\x04Nam", 15), 1},
        {"label without its end", std::string("\x01\x00\x00\x00\x02\x00\x00\x00\x00\x00Lab", 13), 1},
        {"points cut off", std::string("\x01\x00\x03\x00\x02\x01\x00\x00\x00\x02\x00\x00\x00\x03\x00\x00", 16), 3},
        {"nothing", std::string(), 2},
    };
    // Each malformed record must fail, leave no parts, attributes or code behind, and not move the
    // stream past its end.
    for (const Case& c : cases) {
        CByteStream stream = StreamOf(c.bytes);
        CDigitalMapFeature feature;
        EXPECT_FALSE(feature.Read(stream, c.version)) << c.what;
        EXPECT_EQ(feature.GetPartCount(), 0) << c.what;
        EXPECT_EQ(feature.GetAttributeCount(), 0) << c.what;
        EXPECT_EQ(feature.m_nCode, 0) << c.what;
        EXPECT_LE(stream.GetPosition(), stream.GetSize()) << c.what;
    }
}

// A version-1 feature with id 1, so only the hit-test flag and the parts decide HitTest.
std::unique_ptr<CDigitalMapFeature> HitTestable(const std::vector<VectorPartSpec>& parts, bool hitTestable = true)
{
    VectorFeatureSpec spec;
    spec.id = 1;
    spec.hitTestable = hitTestable;
    spec.parts = parts;
    CByteStream stream = StreamOf(VectorRecordBytes(spec, 1));
    auto feature = std::make_unique<CDigitalMapFeature>();
    EXPECT_TRUE(feature->Read(stream, 1));
    return feature;
}

TEST(DigitalMapFeature, HitTestTakesPartZeroLessItsHoles)
{
    // A 100 x 100 square with a 20 x 20 hole; points given as (north, east).
    auto feature = HitTestable({{{{0, 0}, {100, 0}, {100, 100}, {0, 100}}, 0},
                                              {{{40, 40}, {60, 40}, {60, 60}, {40, 60}}, 0}});
    struct Case {
        CGroundPoint point;
        bool hit;
    } cases[] = {
        {{50, 20}, true}, {{1, 99}, true}, {{39, 50}, true}, {{50, 50}, false}, {{101, 20}, false},
        {{50, -1}, false}, {{50, 100}, false}, {{0, 20}, false}, {{50, 0}, false}, {{100, 20}, false},
    };
    // A point in the hole of part 1 misses, (39, 50) just beside the hole hits, and points on the
    // square's sides or beyond them miss.
    for (const Case& c : cases)
        EXPECT_EQ(feature->HitTest(c.point), c.hit) << c.point.north << ", " << c.point.east;

    // Without the hit-test flag, or with no parts, nothing is hit.
    auto unflagged = HitTestable({{{{0, 0}, {100, 0}, {100, 100}, {0, 100}}, 0}}, false);
    EXPECT_FALSE(unflagged->HitTest({50, 20}));
    auto noParts = HitTestable({});
    EXPECT_FALSE(noParts->HitTest({0, 0}));
}

TEST(DigitalMapFeature, HitTestBoundsAreOpenOnTheEastAndSouthSides)
{
    // A diamond: each vertex lies on one side of the bounds and counts as inside the ring.
    auto diamond = HitTestable({{{{50, 0}, {100, 50}, {50, 100}, {0, 50}}, 0}});
    // Vertices on the west and north sides of the bounds hit, and those on the east and south
    // miss, because the bounds exclude their east and south edges.
    EXPECT_TRUE(diamond->HitTest({50, 0}));   // west vertex
    EXPECT_TRUE(diamond->HitTest({100, 50})); // north vertex
    EXPECT_FALSE(diamond->HitTest({50, 100})); // east vertex
    EXPECT_FALSE(diamond->HitTest({0, 50}));   // south vertex
}

TEST(DigitalMapFeature, LabelCodesAtTheEndsOfTheirRanges)
{
    // Pairs such as 3999 and 4000, 4007 and 4008, or 5414 and 5415 test the ends of a range from
    // both sides; 0 and 65535 test the ends of the code range.
    const int labelled[] = {4000, 4007, 4009, 4016, 4103, 4107, 4112, 4116, 5001, 5003, 5005, 5008, 5014, 5020,
                            5101, 5103, 5105, 5120, 5201, 5203, 5220, 5301, 5303, 5320, 5401, 5403, 5405, 5408, 5414};
    const int unlabelled[] = {0, 3999, 4008, 4017, 4102, 4104, 4117, 5000, 5004, 5006, 5021, 5100,
                              5104, 5121, 5200, 5221, 5300, 5321, 5400, 5404, 5409, 5415, 65535};
    for (int code : labelled)
        EXPECT_TRUE(CDigitalMapFeature::IsLabelCode(code)) << code;
    for (int code : unlabelled)
        EXPECT_FALSE(CDigitalMapFeature::IsLabelCode(code)) << code;
}

} // namespace

} // namespace digital_map_feature_test
