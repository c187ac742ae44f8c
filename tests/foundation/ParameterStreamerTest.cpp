// Parameter blocks: exact bytes, value encodings, fonts, several blocks in one
// stream and damaged blocks.
#include "foundation/ParameterStreamer.h"
#include "support/ByteStreams.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace parameter_streamer_test {

namespace {

// Builds a raw block: a 4-byte length in host byte order followed by the name and value bytes.
std::string Block(const std::string& pairs)
{
    int32_t length = static_cast<int32_t>(pairs.size());
    return std::string(reinterpret_cast<const char*>(&length), 4) + pairs;
}

// Only the height, weight and face are set. The face is copied up to one byte less than the
// buffer, which leaves room for a terminator.
LogFont Font(int32_t height, int32_t weight, const char* face)
{
    LogFont font;
    font.height = height;
    font.weight = weight;
    std::memcpy(font.faceName, face, strnlen(face, sizeof font.faceName - 1));
    return font;
}

} // namespace

TEST(ParameterStreamer, WritesTheDocumentedBytes)
{
    CByteStream stream;
    {
        // The bytes are checked only after the writer's scope has closed, when the block is
        // complete.
        CParameterStreamer writer(stream, CParameterStreamer::modeWrite);
        writer.PutUInt("L", 120);
        writer.PutUInt("T", 80);
    }
    // The length 11 counts only the pairs "L\0", "120\0", "T\0" and "80\0", so the block is 4 + 11
    // = 15 bytes.
    EXPECT_EQ(TextOf(stream), std::string("\x0B\0\0\0L\0" "120\0T\0" "80\0", 15));
    EXPECT_EQ(stream.GetPosition(), 15);
}

TEST(ParameterStreamer, ZeroFalseAndEmptyValuesAreLeftOut)
{
    CByteStream stream;
    {
        CParameterStreamer writer(stream, CParameterStreamer::modeWrite);
        writer.PutString("S", "");
        writer.PutUInt("U", 0);
        writer.PutInt64("I", 0);
        writer.PutDouble("D", 0.0);
        // Negative zero is left out just like zero.
        writer.PutDouble("N", -0.0);
        writer.PutBool("B", false);
        writer.PutStringList("SL", CStringXVector());
        writer.PutIntList("IL", {});
    }
    // With every value left out, only a zero length is written.
    EXPECT_EQ(TextOf(stream), std::string(4, '\0'));
}

// Each kind of value: the text written and what reading it gives back.
TEST(ParameterStreamer, EncodesEachKindAsText)
{
    // Each case writes one value named v, optionally compares the text written, then reads the
    // value back. A null text skips the comparison.
    struct Case {
        const char* name;
        std::function<void(CParameterStreamer&)> put;
        const char* text;
        std::function<void(const CParameterStreamer&)> check;
    };
    // Unsigned values are written in decimal, so -1 becomes 4294967295. Doubles get 20 significant
    // digits, which lets values like 0.1 read back exactly. A list item with a comma or a leading
    // quote is quoted with its quotes doubled, while d"e is written as it is. A font is its 13
    // numbers followed by the face, separated by slashes.
    const Case cases[] = {
        {"string", [](auto& w) { w.PutString("v", "Mt Cook / Aoraki"); }, "Mt Cook / Aoraki",
         [](auto& r) { EXPECT_EQ(r.GetString("v"), "Mt Cook / Aoraki"); }},
        {"minus one", [](auto& w) { w.PutUInt("v", static_cast<uint32_t>(-1)); }, "4294967295",
         [](auto& r) { EXPECT_EQ(static_cast<int32_t>(r.GetUInt("v")), -1); }},
        {"left edge -8", [](auto& w) { w.PutUInt("v", static_cast<uint32_t>(-8)); }, "4294967288",
         [](auto& r) { EXPECT_EQ(static_cast<int32_t>(r.GetUInt("v")), -8); }},
        {"int64", [](auto& w) { w.PutInt64("v", -5000000000LL); }, "-5000000000",
         [](auto& r) { EXPECT_EQ(r.GetInt64("v"), -5000000000LL); }},
        {"double 0.1", [](auto& w) { w.PutDouble("v", 0.1); }, "0.10000000000000000555",
         [](auto& r) { EXPECT_EQ(r.GetDouble("v"), 0.1); }},
        {"double negative", [](auto& w) { w.PutDouble("v", -172.6543210987654); }, nullptr,
         [](auto& r) { EXPECT_EQ(r.GetDouble("v"), -172.6543210987654); }},
        {"double tiny", [](auto& w) { w.PutDouble("v", 1.5e-300); }, nullptr,
         [](auto& r) { EXPECT_EQ(r.GetDouble("v"), 1.5e-300); }},
        {"bool", [](auto& w) { w.PutBool("v", true); }, "1",
         [](auto& r) { EXPECT_TRUE(r.GetBool("v")); }},
        {"string list",
         [](auto& w) { w.PutStringList("v", CStringXVector{"a", "b,c", "\"q", "d\"e"}); },
         "a,\"b,c\",\"\"\"q\",d\"e",
         [](auto& r) {
             // The list starts with "old" to show that reading replaces the list instead of
             // appending to it.
             CStringXVector list{"old"};
             r.GetStringList("v", list);
             EXPECT_EQ(list, (CStringXVector{"a", "b,c", "\"q", "d\"e"}));
         }},
        {"int list", [](auto& w) { w.PutIntList("v", {7, 0, 4294967295u}); }, "7,0,4294967295",
         [](auto& r) {
             std::vector<uint32_t> list{99};
             r.GetIntList("v", list);
             EXPECT_EQ(list, (std::vector<uint32_t>{7, 0, 4294967295u}));
         }},
        {"font", [](auto& w) { w.PutLogFont("v", Font(-12, 400, "Arial")); },
         "-12/0/0/0/400/0/0/0/0/0/0/0/0/Arial",
         [](auto& r) { EXPECT_EQ(r.GetLogFont("v"), Font(-12, 400, "Arial")); }},
        {"empty font is still written", [](auto& w) { w.PutLogFont("v", LogFont()); },
         "0/0/0/0/0/0/0/0/0/0/0/0/0/", [](auto& r) { EXPECT_EQ(r.GetLogFont("v"), LogFont()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CByteStream stream;
        {
            CParameterStreamer writer(stream, CParameterStreamer::modeWrite);
            c.put(writer);
        }
        std::string bytes = TextOf(stream);
        // The block is the 4-byte length, "v\0", the value and a final NUL. So the value starts at
        // byte 6 and is size minus 7 bytes long.
        ASSERT_GT(bytes.size(), 6u);
        std::string value = bytes.substr(6, bytes.size() - 7);
        if (c.text) {
            EXPECT_EQ(value, c.text);
        }
        stream.SetPosition(0);
        CParameterStreamer reader(stream, CParameterStreamer::modeRead);
        c.check(reader);
    }
}

TEST(ParameterStreamer, MissingNamesGiveTheirEmptyValues)
{
    // The block holds only x = 1.
    CByteStream stream = StreamOf(Block(std::string("x\0" "1\0", 4)));
    CParameterStreamer reader(stream, CParameterStreamer::modeRead);
    EXPECT_EQ(reader.GetString("y"), "");
    EXPECT_EQ(reader.GetUInt("y"), 0u);
    EXPECT_EQ(reader.GetInt64("y"), 0);
    EXPECT_EQ(reader.GetDouble("y"), 0.0);
    EXPECT_FALSE(reader.GetBool("y"));
    // The lists start filled, to show that a missing name clears them.
    CStringXVector strings{"old"};
    reader.GetStringList("y", strings);
    EXPECT_TRUE(strings.empty());
    std::vector<uint32_t> numbers{1};
    reader.GetIntList("y", numbers);
    EXPECT_TRUE(numbers.empty());
    EXPECT_EQ(reader.GetLogFont("y"), LogFont());
    // Names are matched with their case.
    EXPECT_FALSE(reader.GetBool("X"));
    EXPECT_TRUE(reader.GetBool("x"));
}

TEST(ParameterStreamer, ReadsStoredTexts)
{
    struct Case {
        const char* stored;
        bool asBool;
        uint32_t asUInt;
        std::vector<uint32_t> asList;
    };
    // Only the exact text 1 reads as true. An unsigned read takes the leading digits after any
    // spaces and wraps -1. List reads split on commas and spaces, read an empty item as 0, and
    // here give one 0 per letter (four for true, three for yes).
    const Case cases[] = {
        {"1", true, 1, {1}},
        {"true", false, 0, {0, 0, 0, 0}},
        {"yes", false, 0, {0, 0, 0}},
        {"01", false, 1, {1}},
        {" 1", false, 1, {1}},
        {"12,,34", false, 12, {12, 0, 34}},
        {"5 6", false, 5, {5, 6}},
        {"-1", false, 4294967295u, {4294967295u}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        CByteStream stream = StreamOf(Block(std::string("v") + '\0' + c.stored + '\0'));
        CParameterStreamer reader(stream, CParameterStreamer::modeRead);
        EXPECT_EQ(reader.GetBool("v"), c.asBool);
        EXPECT_EQ(reader.GetUInt("v"), c.asUInt);
        std::vector<uint32_t> list;
        reader.GetIntList("v", list);
        EXPECT_EQ(list, c.asList);
    }
}

TEST(ParameterStreamer, ReadsFontTexts)
{
    struct Case {
        const char* stored;
        LogFont expected;
    };
    LogFont full = Font(-1, 2, "Face/With/Slashes");
    full.width = 7;
    full.escapement = 900;
    full.orientation = 900;
    full.italic = 1;
    full.underline = 1;
    full.strikeOut = 1;
    full.charSet = 255;
    full.outPrecision = 3;
    full.clipPrecision = 2;
    full.quality = 5;
    full.pitchAndFamily = 34;
    // The face is everything after the 13th slash, slashes included. Text with no slash is taken
    // as the face alone. A face that is too long is cut to 31 bytes (26 letters plus 01234).
    const Case cases[] = {
        {"Arial", Font(0, 0, "Arial")},
        {"-12/0/0/0/700/Arial", Font(-12, 700, "Arial")}, // fields missing after the weight read as 0
        {"-1/7/900/900/2/1/1/1/255/3/2/5/34/Face/With/Slashes", full},
        {"0/0/0/0/0/0/0/0/0/0/0/0/0/ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", Font(0, 0, "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234")},
        // A face name cut to fit keeps whole characters: 30 letters and a two-byte ā would need 32 bytes.
        {"0/0/0/0/0/0/0/0/0/0/0/0/0/ABCDEFGHIJKLMNOPQRSTUVWXYZabcd\xC4\x81", Font(0, 0, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcd")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        CByteStream stream = StreamOf(Block(std::string("F") + '\0' + c.stored + '\0'));
        CParameterStreamer reader(stream, CParameterStreamer::modeRead);
        EXPECT_EQ(reader.GetLogFont("F"), c.expected);
    }
}

TEST(ParameterStreamer, LaterDuplicateWins)
{
    CByteStream stream;
    {
        CParameterStreamer writer(stream, CParameterStreamer::modeWrite);
        writer.PutString("Name", "first");
        writer.PutString("Name", "second");
    }
    // Both pairs are written, and on reading the later one wins.
    EXPECT_NE(TextOf(stream).find("first"), std::string::npos);
    stream.SetPosition(0);
    CParameterStreamer reader(stream, CParameterStreamer::modeRead);
    EXPECT_EQ(reader.GetString("Name"), "second");
}

TEST(ParameterStreamer, BlocksFollowOneAnotherInOneStream)
{
    CByteStream stream;
    // Four bytes of unrelated text come before the first block, so reading starts at position 4.
    stream.WriteText("head");
    {
        CParameterStreamer first(stream, CParameterStreamer::modeWrite);
        first.PutString("A", "one");
    }
    int32_t second = stream.GetPosition();
    {
        CParameterStreamer writer(stream, CParameterStreamer::modeWrite);
        writer.PutUInt("B", 2);
    }
    { CParameterStreamer empty(stream, CParameterStreamer::modeWrite); }
    stream.WriteText("tail");

    stream.SetPosition(4);
    {
        CParameterStreamer reader(stream, CParameterStreamer::modeRead);
        EXPECT_EQ(reader.GetString("A"), "one");
        // B is in the next block, so this reader does not see it.
        EXPECT_EQ(reader.GetUInt("B"), 0u);
    }
    // A reader consumes exactly its own block and leaves the stream at the start of the next one.
    EXPECT_EQ(stream.GetPosition(), second);
    {
        CParameterStreamer reader(stream, CParameterStreamer::modeRead);
        EXPECT_EQ(reader.GetUInt("B"), 2u);
    }
    { CParameterStreamer empty(stream, CParameterStreamer::modeRead); }
    // Only "tail" remains after the empty block, which is 4 bytes.
    EXPECT_EQ(stream.GetSize() - stream.GetPosition(), 4);
}

TEST(ParameterStreamer, DamagedBlocksReadAsEmpty)
{
    struct Case {
        const char* name;
        std::string bytes;
        int32_t positionAfter;
        const char* valueOfA; // what survives, if anything
    };
    auto length = [](int32_t n) { return std::string(reinterpret_cast<const char*>(&n), 4); };
    // A length past the end, a negative or zero length, or too few bytes for a length all give an
    // empty block. The position then stays just after the bytes read for the length: 4, or 2 when
    // short, or 0 when empty.
    const Case cases[] = {
        {"length past the end", length(20) + std::string("A\0" "1\0", 4), 4, ""},
        {"negative length", length(-4) + std::string("A\0" "1\0", 4), 4, ""},
        {"zero length", length(0) + std::string("A\0" "1\0", 4), 4, ""},
        {"shorter than a length", std::string("\x05\0", 2), 2, ""},
        {"empty stream", std::string(), 0, ""},
        // The last pair lacks its NUL inside the block; the NUL after the block is not read.
        {"last pair cut", length(7) + std::string("A\0" "1\0" "B\0" "2" "\0", 8), 11, "1"},
        {"name without value", length(5) + std::string("A\0" "1\0" "B", 5), 9, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CByteStream stream = StreamOf(c.bytes);
        CParameterStreamer reader(stream, CParameterStreamer::modeRead);
        // A valid length is consumed whole even when its last pair is unfinished: 4 + 7 = 11 and 4
        // + 5 = 9. The unfinished pair B is dropped while A survives.
        EXPECT_EQ(stream.GetPosition(), c.positionAfter);
        EXPECT_EQ(reader.GetString("A"), c.valueOfA);
        EXPECT_EQ(reader.GetString("B"), "");
    }
}

} // namespace parameter_streamer_test
