#include "foundation/Latin1Text.h"
#include "foundation/StringX.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace latin1_text_test {

namespace {

TEST(Latin1Text, Utf8BecomesLatin1WithReferences)
{
    const std::pair<std::string, std::string> cases[] = {
        {"plain ASCII <&>", "plain ASCII <&>"},
        {"caf\xC3\xA9 \xC2\xB0", "caf\xE9 \xB0"},                  // é and ° are Latin-1 bytes
        {"\xC4\x81 \xC5\x8C", "&#257; &#332;"},                     // ā Ō
        {"\xE2\x82\xAC \xF0\x9F\x98\x80", "&#8364; &#128512;"},      // € and a four-byte character
        {"\xC3\xBF\xC4\x80", "\xFF&#256;"},                          // the last Latin-1 character and the first beyond
        {"\xC2\x7F\xC2\x80\xC2\x9F\xC2\xA0", "?\x7F&#128;&#159;\xA0"}, // C1 controls are references
        {"bad \x80 \xC3 \xE2\x82 end", "bad ? ? ?? end"},            // stray and cut sequences
        {"\xC0\xAF", "??"},                                          // an overlong form
        {"\xED\xA0\x80", "???"},                                     // a surrogate
        {"", ""},
    };
    for (const auto& [utf8, latin1] : cases) {
        SCOPED_TRACE(utf8);
        EXPECT_EQ(tarnwick::Utf8ToLatin1Xml(utf8), latin1);
    }
}

// Read back as Windows-1252 (as readers take an ISO-8859-1 declaration),
// every character written survives.
TEST(Latin1Text, Windows1252BecomesUtf8)
{
    const std::pair<std::string, std::string> cases[] = {
        {"M\xFChle", "M\xC3\xBChle"},                                   // ü
        {"\x80 \x8A \x9F", "\xE2\x82\xAC \xC5\xA0 \xC5\xB8"},            // € Š Ÿ
        {"\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"}, // unassigned: C1 controls
        {"\xA0\xFF", "\xC2\xA0\xC3\xBF"},
        {"", ""},
    };
    for (const auto& [bytes, utf8] : cases) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(tarnwick::Windows1252ToUtf8(bytes), utf8);
    }
    std::string everyCharacter;
    for (char32_t c = 1; c < 0x800; ++c)
        tarnwick::AppendUtf8(everyCharacter, c);
    std::string written = tarnwick::Utf8ToLatin1Xml(everyCharacter);
    EXPECT_TRUE(std::none_of(written.begin(), written.end(),
                             [](char ch) { return static_cast<uint8_t>(ch) >= 0x80 && static_cast<uint8_t>(ch) < 0xA0; }));
    EXPECT_NE(written.find("&#128;"), std::string::npos);
    EXPECT_EQ(tarnwick::Windows1252ToUtf8(written).size(), written.size() + 96); // A0..FF grow by a byte
}

// Garmin records: macron vowels folded, the rest of Windows-1252 kept,
// anything else one '?' per character.
TEST(Latin1Text, Utf8BecomesWindows1252ForRecords)
{
    const std::pair<std::string, std::string> cases[] = {
        {"\xC4\x80\xC4\x81\xC4\x92\xC4\x93\xC4\xAA\xC4\xAB\xC5\x8C\xC5\x8D\xC5\xAA\xC5\xAB", "AaEeIiOoUu"},
        {"M\xC3\xBChle \xE2\x82\xAC \xC5\xA0", "M\xFChle \x80 \x8A"},
        {"\xE2\x9C\x93\xF0\x9F\x98\x80x", "??x"}, // one '?' per character
        {"\xC2\x81", "\x81"},                          // an unassigned byte's control comes back as that byte
        {"bad \xC3", "bad ?"},
        {"", ""},
    };
    for (const auto& [utf8, bytes] : cases) {
        SCOPED_TRACE(utf8);
        EXPECT_EQ(tarnwick::Utf8ToWindows1252(utf8), bytes);
    }
    // Every byte read as Windows-1252 is written back as itself.
    std::string all;
    for (int byte = 1; byte < 256; ++byte)
        all += static_cast<char>(byte);
    EXPECT_EQ(tarnwick::Utf8ToWindows1252(tarnwick::Windows1252ToUtf8(all)), all);
    EXPECT_EQ(tarnwick::PlainMacronVowels("T\xC4\x81whiti \xE2\x82\xAC"), "Tawhiti \xE2\x82\xAC");
}

TEST(Latin1Text, Utf8IsToldFromOtherBytes)
{
    const std::vector<std::pair<std::string, bool>> cases = {
        {"", true},
        {"plain ASCII, with\ttabs\r\n", true},
        {"T\xC4\x81upo \xE2\x82\xAC \xF0\x9F\x98\x80", true},
        {"Caf\xE9", false},              // Windows-1252
        {"\xC4", false},                 // cut short
        {"\xC0\xAF", false},            // an overlong form
        {"\xED\xA0\x80", false},       // a surrogate
        {"\xF4\x90\x80\x80", false},  // beyond U+10FFFF
        {"\x80", false},                 // a lone continuation byte
    };
    for (const auto& [bytes, valid] : cases)
        EXPECT_EQ(tarnwick::IsValidUtf8(bytes), valid) << bytes;
}

} // namespace

} // namespace latin1_text_test
