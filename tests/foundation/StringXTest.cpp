/*
 * Checks CStringX and two UTF-8 prefix helpers against fixed expected texts. The cases cover
 * number formatting in a general form with a three-digit exponent, integer parsing that clamps or
 * wraps as the C runtime does, word and reverse searches, padding and quoting, and conversion of
 * wide text to UTF-8. Another test checks independence from the process locale. Each test builds
 * its values and compares results directly. The only shared state is the global locale, which one
 * test changes and then restores.
 */
#include "foundation/StringX.h"

#include <clocale>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>

namespace stringx_test {

namespace {

struct DoubleCase {
    double value;
    int digits;
    const char* text;
};

TEST(StringX, DoubleTextForms)
{
    // Exponents always get at least three digits ("1.e-005"), and a whole value keeps its point
    // ("3."). 99999999.95 rounded to nine significant digits carries over into 100000000, which is
    // still written without an exponent.
    const DoubleCase cases[] = {
        {3.0, 9, "3."},
        {-0.25, 9, "-0.25"},
        {1e-5, 9, "1.e-005"},
        {123456789.0, 9, "123456789"},
        {1.5e9, 9, "1.5e+009"},
        {0.5, 9, "0.5"},
        {1234.5678, 9, "1234.5678"},
        {0.05, 9, "5.e-002"},
        {0.0, 9, "0."},
        {2.0, 9, "2."},
        {-1.5e-300, 9, "-1.5e-300"},
        {1.0 / 3.0, 9, "0.333333333"},
        {99999999.95, 9, "100000000"},
        {0.1, 20, "0.10000000000000000555"},
        {174.5, 20, "174.5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CStringX::GeneralForm(c.value, c.digits), c.text) << c.value;
        // The constructor from a double matches the nine-digit form, so only those cases are
        // compared with it.
        if (c.digits == 9) {
            EXPECT_EQ(CStringX(c.value), c.text);
        }
    }
}

TEST(StringX, IntegerTextForms)
{
    EXPECT_EQ(CStringX(-5), "-5");
    EXPECT_EQ(CStringX(0), "0");
    EXPECT_EQ(CStringX(4294967295u), "4294967295");
    EXPECT_EQ(CStringX(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
    EXPECT_EQ(CStringX(CHexValue{0xDEADBEEF}), "deadbeef");
    EXPECT_EQ(CStringX(CHexValue{0}), "0");
    EXPECT_EQ(CStringX::HexString(0x1a2b), "1a2b");
    EXPECT_EQ(CStringX(3, -4), "(3 , -4)");
    EXPECT_EQ(CStringX(static_cast<const char*>(nullptr)), "");
}

struct IntCase {
    const char* text;
    int64_t toInt;
    uint32_t toUInt;
    int hex;
};

TEST(StringX, IntegerConversionsSaturateAndWrapAsTheCRuntime)
{
    // ToInt clamps to the 32-bit signed range, so "2147483648" gives 2147483647. ToUInt wraps "-1"
    // to 4294967295. HexToInt skips leading blanks, takes an optional sign and "0x", and stops at
    // the first non-hex character.
    const IntCase cases[] = {
        {" 42abc ", 42, 42, 0x42abc},
        {"", 0, 0, 0},
        {"abc", 0, 0, 0xabc},
        {"-1", -1, 4294967295u, -1},
        {"+7", 7, 7, 7},
        {"2147483648", 2147483647, 2147483648u, 0x7fffffff},
        {"-2147483649", std::numeric_limits<int32_t>::min(), 2147483647u, std::numeric_limits<int32_t>::min()},
        {"4294967296", 2147483647, 4294967295u, 0x7fffffff},
        {"-4294967296", std::numeric_limits<int32_t>::min(), 4294967295u, std::numeric_limits<int32_t>::min()},
        {"ff", 0, 0, 255},
        {"0xFF", 0, 0, 255},
        {"  -0x1A", 0, 0, -26},
    };
    for (const auto& c : cases) {
        CStringX text(c.text);
        EXPECT_EQ(text.ToInt(), c.toInt) << c.text;
        EXPECT_EQ(text.ToUInt(), c.toUInt) << c.text;
        EXPECT_EQ(text.HexToInt(), c.hex) << c.text;
    }
    // ToInt64 clamps at the 64-bit maximum instead of wrapping.
    EXPECT_EQ(CStringX("9223372036854775808").ToInt64(), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(CStringX(" -123456789012 ").ToInt64(), -123456789012);
}

TEST(StringX, ToDouble)
{
    EXPECT_EQ(CStringX("").ToDouble(), 0.0);
    EXPECT_EQ(CStringX(" 1.5e3 ").ToDouble(), 1500.0);
    EXPECT_EQ(CStringX("-0.25x").ToDouble(), -0.25);
    EXPECT_EQ(CStringX("+.5").ToDouble(), 0.5);
    EXPECT_EQ(CStringX("abc").ToDouble(), 0.0);
    // A second sign ends the parse before any digit, so the result is 0.
    EXPECT_EQ(CStringX("+-5").ToDouble(), 0.0);
    EXPECT_EQ(CStringX("-+5").ToDouble(), 0.0);
    EXPECT_EQ(CStringX("1e999").ToDouble(), std::numeric_limits<double>::infinity());
}

TEST(StringX, TakeUInt)
{
    // TakeUInt removes the leading digits and one following character, here the comma. With no
    // leading digit it returns 0 and still drops one character, so "x5" becomes "5".
    CStringX text("12,34");
    EXPECT_EQ(text.TakeUInt(), 12u);
    EXPECT_EQ(text, "34");
    EXPECT_EQ(text.TakeUInt(), 34u);
    EXPECT_EQ(text, "");
    CStringX junk("x5");
    EXPECT_EQ(junk.TakeUInt(), 0u);
    EXPECT_EQ(junk, "5");
}

TEST(StringX, FindWordAndReverseFind)
{
    // A word matches only where its neighbours are not letters, such as a space, a parenthesis or
    // a tab. "EASTING" alone gives -1, and a start past the end also gives -1.
    EXPECT_EQ(CStringX("12 EAST").FindWord("EAST"), 3);
    EXPECT_EQ(CStringX("(EAST)").FindWord("EAST"), 1);
    EXPECT_EQ(CStringX("EASTING").FindWord("EAST"), -1);
    EXPECT_EQ(CStringX("EASTING EAST").FindWord("EAST"), 8);
    EXPECT_EQ(CStringX("a\tEAST").FindWord("EAST"), 2);
    EXPECT_EQ(CStringX("EAST").FindWord(nullptr), -1);
    EXPECT_EQ(CStringX("EAST").FindWord("EAST", 5), -1);
    EXPECT_EQ(CStringX("EAST EASTING").ReverseFindWord("EAST", 100), 0);

    // A match that begins at the given index itself is not found: "xxab" from 2 gives -1, while
    // "abab" from 2 finds the match at 0. An oversized index reaches the last match, and an empty
    // pattern gives -1.
    EXPECT_EQ(CStringX("xxab").ReverseFind("ab", 2), -1);
    EXPECT_EQ(CStringX("abab").ReverseFind("ab", 2), 0);
    EXPECT_EQ(CStringX("abab").ReverseFind("ab", 99), 2);
    EXPECT_EQ(CStringX("abab").ReverseFind("", 3), -1);
    EXPECT_EQ(CStringX("one two.three").GetWordAt(5), "two");
}

TEST(StringX, NumericTestsPaddingAndQuoting)
{
    EXPECT_TRUE(CStringX("").IsNumeric(false, false));
    EXPECT_FALSE(CStringX("1.5").IsNumeric(false, false));
    EXPECT_TRUE(CStringX("-1.5").IsNumeric(true, true));
    EXPECT_TRUE(CStringX("1.2.3").IsNumeric(true, false));
    // PadLeft fills with zeros up to the width and never shortens a longer text.
    EXPECT_EQ(CStringX("123").PadLeft(6), "000123");
    EXPECT_EQ(CStringX("123").PadLeft(2), "123");
    EXPECT_EQ(CStringX("7").PadLeftWith(' ', 3), "  7");
    // Inner double quotes are doubled, and the result is wrapped in double quotes.
    EXPECT_EQ(CStringX::Quote("say \"hi\""), "\"say \"\"hi\"\"\"");
    EXPECT_TRUE(CStringX("File.GPX").EndsWith(".gpx", false));
    EXPECT_FALSE(CStringX("File.GPX").EndsWith(".gpx", true));
    EXPECT_FALSE(CStringX("x").EndsWith("longer", false));
}

TEST(StringX, PlatformStringHelpers)
{
    CStringX text("  Hello World  ");
    text.Trim();
    EXPECT_EQ(text, "Hello World");
    EXPECT_EQ(text.Left(5), "Hello");
    EXPECT_EQ(text.Right(5), "World");
    EXPECT_EQ(text.Mid(6), "World");
    EXPECT_EQ(text.Mid(6, 2), "Wo");
    EXPECT_EQ(text.Mid(50), "");
    EXPECT_EQ(text.CompareNoCase("hello world"), 0);
    EXPECT_LT(CStringX("abc").CompareNoCase("ABD"), 0);
    EXPECT_EQ(text.Replace("o", "0"), 2);
    EXPECT_EQ(text, "Hell0 W0rld");
    EXPECT_EQ(CStringX::Formatted("%d-%s", 4, "x"), "4-x");
}

TEST(StringX, WideTextBecomesUtf8WithoutNulOrControlBytes)
{
    EXPECT_EQ(CStringX(L"M\u0101ori"), "M\xC4\x81ori");
    // A character above U+FFFF, given as a UTF-16 surrogate pair, becomes a single four-byte UTF-8
    // sequence.
    EXPECT_EQ(CStringX(u"Wh\u0101ng\u0101rei \U0001F600"), "Wh\xC4\x81ng\xC4\x81rei \xF0\x9F\x98\x80");
    // A lone surrogate or an out-of-range value becomes a question mark.
    const char16_t lone[] = {u'a', 0xD800, u'b', 0};
    EXPECT_EQ(CStringX(lone), "a?b");
    const wchar_t wild[] = {L'a', static_cast<wchar_t>(0x110000), 0};
    EXPECT_EQ(CStringX(wild), "a?");
    EXPECT_EQ(CStringX(static_cast<const wchar_t*>(nullptr)), "");
}

// Number texts must not follow a comma-decimal locale.
TEST(StringX, ConversionsIgnoreTheNumericLocale)
{
    // The locale name is copied at once, because a later setlocale call may overwrite the text the
    // returned pointer refers to.
    const char* previous = std::setlocale(LC_ALL, nullptr);
    std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 locale not installed";
    EXPECT_EQ(std::string(std::localeconv()->decimal_point), ",");
    EXPECT_EQ(CStringX(2.5), "2.5");
    EXPECT_EQ(CStringX::GeneralForm(-1234.125, 20), "-1234.125");
    EXPECT_EQ(CStringX("2.5").ToDouble(), 2.5);
    // With a comma locale active, "2,5" still stops at the comma and reads as 2.0.
    EXPECT_EQ(CStringX("2,5").ToDouble(), 2.0);
    EXPECT_EQ(CStringX(" -17 ").ToInt(), -17);
    // The old locale is restored after the expectations, since a failed EXPECT does not leave the
    // test.
    std::setlocale(LC_ALL, saved.c_str());
}

} // namespace

TEST(StringX, Utf8CharsPrefixCountsCharacters)
{
    const std::string text = "M\xC4\x81ori"; // M, a-macron (2 bytes), o, r, i
    // The count is in characters and the result is in bytes. Two characters of "Māori" span 3
    // bytes, a single emoji spans 4, and a count beyond the text gives the whole size.
    EXPECT_EQ(tarnwick::Utf8CharsPrefixLength(text, 0), 0u);
    EXPECT_EQ(tarnwick::Utf8CharsPrefixLength(text, 1), 1u);
    EXPECT_EQ(tarnwick::Utf8CharsPrefixLength(text, 2), 3u);
    EXPECT_EQ(tarnwick::Utf8CharsPrefixLength(text, 5), text.size());
    EXPECT_EQ(tarnwick::Utf8CharsPrefixLength(text, 99), text.size());
    EXPECT_EQ(tarnwick::Utf8CharsPrefixLength("\xF0\x9F\x98\x80x", 1), 4u);
}

TEST(StringX, Utf8PrefixNeverSplitsACharacter)
{
    const std::string text = "M\xC4\x81ori"; // M, a-macron (2 bytes), o, r, i
    // The limit is in bytes and is lowered to a character boundary. A limit of 2 would split the
    // two-byte a-macron, so the result is 1.
    EXPECT_EQ(tarnwick::Utf8PrefixLength(text, 1), 1u);
    EXPECT_EQ(tarnwick::Utf8PrefixLength(text, 2), 1u);
    EXPECT_EQ(tarnwick::Utf8PrefixLength(text, 3), 3u);
    EXPECT_EQ(tarnwick::Utf8PrefixLength(text, 99), text.size());
    EXPECT_EQ(tarnwick::Utf8PrefixLength(text, 0), 0u);
}

} // namespace stringx_test
