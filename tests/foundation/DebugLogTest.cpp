#include "foundation/ByteStream.h"
#include "foundation/DebugLog.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace debug_log_test {

namespace {

std::string ReadLog()
{
    std::ifstream file(tarnwick::DebugLogPath(), std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

// True when the text has the shape of the pattern, a '#' standing for any digit.
// (std::regex draws a false warning from the compiler in sanitizer builds.)
bool MatchesShape(const std::string& text, const std::string& pattern)
{
    if (text.size() != pattern.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        bool digit = text[i] >= '0' && text[i] <= '9';
        if (pattern[i] == '#' ? !digit : text[i] != pattern[i])
            return false;
    }
    return true;
}

TEST(DebugLog, EntriesAndHexDumpLayout)
{
    std::remove(tarnwick::DebugLogPath().c_str());
    DebugLog("hello log");
    std::string log = ReadLog();
    EXPECT_TRUE(MatchesShape(log, "##/##/## ##:##:##   hello log\n\r")) << log;

    std::remove(tarnwick::DebugLogPath().c_str());
    CByteStream stream;
    for (int i = 0; i < 30; ++i)
        stream.WriteByte(static_cast<uint8_t>(i * 9));
    DebugHexDump(stream);
    log = ReadLog();
    EXPECT_NE(log.find("   \n       0    0009121B 242D363F 48515A63 6C757E87 9099A2AB B4BDC6CF\n\r"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("   \n      18    D8E1EAF3 FC05\n\r"), std::string::npos) << log;
}

} // namespace

} // namespace debug_log_test
