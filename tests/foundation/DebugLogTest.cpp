#include "foundation/ByteStream.h"
#include "foundation/DebugLog.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>

namespace {

std::string ReadLog()
{
    std::ifstream file(tarnwick::DebugLogPath(), std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

TEST(DebugLog, EntriesAndHexDumpLayout)
{
    std::remove(tarnwick::DebugLogPath().c_str());
    DebugLog("hello log");
    std::string log = ReadLog();
    EXPECT_TRUE(std::regex_match(log, std::regex(R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d   hello log\n\r)"))) << log;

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
