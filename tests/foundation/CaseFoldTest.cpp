#include "foundation/CaseFold.h"
#include "foundation/StringX.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <utility>

namespace case_fold_test {

namespace {

TEST(CaseFold, EveryLetterFoldsInPlace)
{
    const std::pair<std::string, std::string> cases[] = {
        {"WELLINGTON", "wellington"},
        {"ŌTAKI MĀORI PĀ", "ōtaki māori pā"},                   // macrons: Latin Extended-A
        {"ĒĪŪ ēīū", "ēīū ēīū"},
        {"ÀÉÎÕÜ ÆØÅ Ÿ", "àéîõü æøå ÿ"},                        // Latin-1, and Ÿ whose fold begins with another byte
        {"ΣΟΦΊΑ ς ДОМ", "σοφία σ дом"},                         // Greek (final sigma too) and Cyrillic
        // Folds that would change the length in bytes keep the character:
        // the Kelvin sign, the long s, the capital sharp s, Ⱥ.
        {"\u212A \u017F \u1E9E \u023A", "\u212A \u017F \u1E9E \u023A"},
        // Bytes that begin no whole character stay as they are.
        {"bad \x80 \xC5 \xC4\x41 \xC0\x81 end", "bad \x80 \xC5 \xC4\x61 \xC0\x81 end"},
        {"", ""},
    };
    for (const auto& [text, folded] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(tarnwick::FoldUtf8(text), folded);
    }
}

// Searches compare a folded word with a stored text byte by byte in place,
// so no character may fold to one of another length. Every character with a
// case lies in the first two planes, whose characters have 1 to 4 bytes.
TEST(CaseFold, NoCharacterChangesItsLength)
{
    for (char32_t ch = 1; ch <= 0x1FFFF; ++ch) {
        if (ch >= 0xD800 && ch <= 0xDFFF)
            continue;
        std::string text;
        tarnwick::AppendUtf8(text, ch);
        char folded[4];
        ASSERT_EQ(tarnwick::FoldUtf8Character(text.c_str(), text.size(), folded), text.size()) << std::hex << static_cast<uint32_t>(ch);
        std::string again;
        tarnwick::AppendUtf8(again, tarnwick::FoldCase(ch));
        ASSERT_EQ(again, std::string(folded, text.size())) << std::hex << static_cast<uint32_t>(ch);
    }
}

// Texts compare as their folded bytes do: every letter without regard to
// case, folded by hand here.
TEST(CaseFold, TextsCompareAsTheirFoldedBytes)
{
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    const Case cases[] = {
        {"ŌTAKI PĀ", "Ōtaki Pā", 0},
        {"ΣΟΦΊΑ", "σοφία", 0},
        {"ōhau", "Ōtaki", -1},    // h before t, once Ō and ō are one letter
        {"Otaki", "ōtaki", -1},   // o (6F) before ō (C5 8D)
        {"abc", "ABD", -1},
        {"Ōta", "ōtaki", -1},     // a text before the longer ones it begins
        {"", "", 0},
        {"\xC5", "\xC5\x8D", -1},  // a byte that begins no whole character compares as it is
        {"\u212A", "k", 1},        // the Kelvin sign keeps its bytes
    };
    auto sign = [](int value) { return (value > 0) - (value < 0); };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(sign(tarnwick::CompareNoCase(c.a, c.b)), c.order);
        EXPECT_EQ(sign(tarnwick::CompareNoCase(c.b, c.a)), -c.order);
        EXPECT_EQ(tarnwick::EqualsNoCase(c.a, c.b), c.order == 0);
    }
}

} // namespace

} // namespace case_fold_test
