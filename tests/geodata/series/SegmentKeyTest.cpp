// Segment keys: formatting offsets, reading keys with and without their blank,
// and the names a packed file stores.
#include "geodata/series/SegmentKey.h"

#include <gtest/gtest.h>

namespace segment_key_test {

using tarnwick::SegmentOffsets;

TEST(SegmentKey, FormatsOffsetsWithAtLeastSixDigits)
{
    struct Case {
        int row;
        int column;
        const char* key;
    };
    // Offsets under six digits are padded with zeros and longer ones kept whole; a negative offset
    // keeps six characters with the minus first, so -400 gives "-00400".
    const Case cases[] = {
        {400, 800, "000400 000800"}, {0, 0, "000000 000000"},     {1234567, 400, "1234567 000400"},
        {400, 9999999, "000400 9999999"}, {-400, 800, "-00400 000800"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatSegmentKey(c.row, c.column), c.key) << c.row << ", " << c.column;
}

TEST(SegmentKey, ParsesKeysWithAndWithoutTheBlank)
{
    struct Case {
        const char* key;
        bool valid;
        SegmentOffsets offsets;
    };
    // Blanks around and between the two numbers are skipped.
    const Case cases[] = {
        {"000400 000800", true, {400, 800}},
        {"000400000800", true, {400, 800}},
        {" 000400  000800 ", true, {400, 800}},
        {"1234567 000400", true, {1234567, 400}},
        {"-00400 000800", true, {-400, 800}},
        {"", false, {}},
        {"000400", false, {}},
        {"0004000008000", false, {}}, // thirteen digits without a blank cannot be split
        {"00040O000800", false, {}},
        {"000400 0008x0", false, {}},
        {"000400' OR '1'='1", false, {}},
        {"99999999999 1", false, {}}, // beyond int
    };
    for (const Case& c : cases) {
        std::optional<SegmentOffsets> offsets = tarnwick::ParseSegmentKey(c.key);
        // A key is either parsed whole or gives no offsets at all.
        ASSERT_EQ(offsets.has_value(), c.valid) << '"' << c.key << '"';
        if (c.valid) {
            EXPECT_EQ(*offsets, c.offsets) << c.key;
        }
    }
}

TEST(SegmentKey, PackedNamesHaveNoBlankAndNoNegativeOffset)
{
    // The stored name drops the blank.
    EXPECT_EQ(tarnwick::PackedSegmentName("000400 000800"), "000400000800");
    EXPECT_EQ(tarnwick::PackedSegmentName("000400000800"), "000400000800");
    // Short numbers are padded to six digits, so "400 800" names the same row as "000400 000800".
    EXPECT_EQ(tarnwick::PackedSegmentName("400 800"), "000400000800");
    EXPECT_EQ(tarnwick::PackedSegmentName("1234567 000400"), "1234567000400");
    // A negative offset in either place, or text that is no key, gives an empty name.
    EXPECT_EQ(tarnwick::PackedSegmentName("-00400 000800"), "");
    EXPECT_EQ(tarnwick::PackedSegmentName("000400 -00800"), "");
    EXPECT_EQ(tarnwick::PackedSegmentName("x"), "");
}

} // namespace segment_key_test
