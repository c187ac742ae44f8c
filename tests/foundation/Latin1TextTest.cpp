#include "foundation/Latin1Text.h"

#include <gtest/gtest.h>

namespace {

TEST(Latin1Text, Utf8BecomesLatin1WithReferences)
{
    const std::pair<std::string, std::string> cases[] = {
        {"plain ASCII <&>", "plain ASCII <&>"},
        {"caf\xC3\xA9 \xC2\xB0", "caf\xE9 \xB0"},                  // é and ° are Latin-1 bytes
        {"\xC4\x81 \xC5\x8C", "&#257; &#332;"},                     // ā Ō
        {"\xE2\x82\xAC \xF0\x9F\x98\x80", "&#8364; &#128512;"},      // € and a four-byte character
        {"\xC3\xBF\xC4\x80", "\xFF&#256;"},                          // the last Latin-1 character and the first beyond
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

} // namespace
