// NMEA sentences into fixes: the checksum test, the GGA and RMC rules, and the
// speed estimated from recent fixes.
#include "gps/NmeaSentenceReader.h"
#include "gps/UtcClock.h"

#include "NmeaRuleTable.h"

#include "support/ByteStreams.h"
#include "support/NmeaSentences.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace nmea_sentence_reader_test {

using namespace tarnwick;
using namespace tarnwick::test;

namespace {

std::string LowerCaseDigits(std::string line)
{
    for (size_t i = line.find('*'); i < line.size(); ++i)
        line[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(line[i])));
    return line;
}

} // namespace

TEST(NmeaSentenceReading, ChecksumTable)
{
    struct Case {
        const char* name;
        std::string line;
        bool valid;
    };
    const std::string example = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
    const Case cases[] = {
        {"the classic example", example, true},
        {"lower-case digits", NmeaSentence("GPVTG,,T,,M,0.0,N,0.0,K"), true},
        {"lower-case digits", LowerCaseDigits(NmeaSentence("GPVTG,,T,,M,0.0,N,0.0,K")), true},
        {"wrong checksum", "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*48\r\n", false},
        {"no star", "$GPGGA,123519,4807.038,N\r\n", false},
        {"star with one digit", "$GPGGA*4", false},
        {"star at the end", "$GPGGA*", false},
        {"digits that are no hex", "$GPGGA*G7\r\n", false},
        {"no dollar", "GPGGA,1*47\r\n", false},
        {"empty body", "$*00\r\n", true},
        {"too short", "$\r", false},
        {"empty", "", false},
        {"NUL bytes are characters", std::string("$\0A*41\r\n", 8), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidNmeaSentence(StreamOf(c.line)), c.valid) << c.name;
}

TEST(NmeaSentenceReading, GgaAndRmcRules)
{
    for (const NmeaRuleCase& c : NmeaRuleCases()) {
        SCOPED_TRACE(c.name);
        NmeaSentenceReader reader;
        reader.Start(0);
        bool gotFix = false;
        CGeoPoint fix;
        for (const std::string& line : c.lines) {
            fix = CGeoPoint();
            gotFix = reader.Read(StreamOf(line), 0, kNmeaNow, fix);
        }
        ASSERT_EQ(gotFix, c.fix.has_value());
        if (c.fix)
            ExpectNmeaFix(fix, *c.fix);
        EXPECT_EQ(reader.m_NmeaAltitude, c.altitude);
        EXPECT_NEAR(reader.m_Speed, c.speed, 1e-9);
        EXPECT_EQ(reader.m_Heading, c.heading);
    }
}

TEST(NmeaSentenceReading, SpeedIsEstimatedFromKeptFixesWhileNoRmcSpeedComes)
{
    // Northward at 10 m/s: a fix a second, 10 m apart (1 minute of latitude is 1852 m on this sphere).
    const double metresPerMinute = 6378135.0 * M_PI / (180 * 60);
    const auto ggaAt = [&](int second, double metres) {
        char latitude[32];
        snprintf(latitude, sizeof latitude, "41%07.4f", 10 + metres / metresPerMinute);
        char time[16];
        snprintf(time, sizeof time, "0100%02d", second);
        return Gga(time, latitude, "S", "17446.2500", "E", "1", "5");
    };
    NmeaSentenceReader reader;
    reader.Start(1000);
    CGeoPoint fix;
    std::vector<double> speeds;
    for (int second = 0; second <= 6; ++second) {
        ASSERT_TRUE(reader.Read(StreamOf(ggaAt(second, second * 10.0)), 1000 + second * 1000, kNmeaNow, fix));
        speeds.push_back(reader.m_Speed);
    }
    // No estimate until more than 4 s have passed since the start.
    EXPECT_EQ(speeds[4], 0);
    // Then each fix smooths a new estimate of about 10 m/s in: a quarter at a time.
    EXPECT_NEAR(speeds[5], 10.0 / 4, 0.05);
    EXPECT_NEAR(speeds[6], (3 * speeds[5] + 10.0) / 4, 0.05);

    // An RMC speed is taken as it is, and holds the estimate off for 4 s.
    ASSERT_TRUE(reader.Read(StreamOf(Rmc("010006", "A", "2", "", "")), 7500, kNmeaNow, fix));
    EXPECT_NEAR(reader.m_Speed, 1.02886, 1e-9);
    ASSERT_TRUE(reader.Read(StreamOf(ggaAt(7, 70)), 8000, kNmeaNow, fix));
    EXPECT_NEAR(reader.m_Speed, 1.02886, 1e-9);

    // Standing still: estimates below 1 km/h count as 0.
    NmeaSentenceReader still;
    still.Start(0);
    still.m_Speed = 4;
    for (int second = 0; second <= 6; ++second)
        ASSERT_TRUE(still.Read(StreamOf(ggaAt(second, second * 0.1)), 5000 + second, kNmeaNow, fix));
    // Estimates from the third fix on, each 0.
    EXPECT_NEAR(still.m_Speed, 4 * std::pow(0.75, 5), 1e-9);
}

TEST(NmeaSentenceReading, KeepsTheLastTwentyFixes)
{
    NmeaSentenceReader reader;
    reader.Start(0);
    CGeoPoint fix;
    for (int i = 0; i < 25; ++i) {
        char time[16];
        snprintf(time, sizeof time, "0100%02d", i);
        ASSERT_TRUE(reader.Read(StreamOf(Gga(time, "4117.5000", "S", "17446.2500", "E", "1", "5")), 0, kNmeaNow, fix));
    }
    ASSERT_EQ(reader.m_Fixes.GetCount(), NmeaSentenceReader::kKeptFixes);
    EXPECT_NEAR(reader.m_Fixes.GetAt(0).time, kNmeaToday + (3600 + 5) / 86400.0, 0.5 / 86400);
    // Fixes across midnight span no time forwards: no estimate from them.
    reader.Start(0);
    ASSERT_TRUE(reader.Read(StreamOf(Gga("235958", "4117.5000", "S", "17446.2500", "E", "1", "5")), 0, kNmeaNow, fix));
    ASSERT_TRUE(reader.Read(StreamOf(Gga("235959", "4117.6000", "S", "17446.2500", "E", "1", "5")), 0, kNmeaNow, fix));
    ASSERT_TRUE(reader.Read(StreamOf(Gga("000000", "4117.7000", "S", "17446.2500", "E", "1", "5")), 9000, kNmeaNow, fix));
    EXPECT_EQ(reader.m_Speed, 0);
}

} // namespace nmea_sentence_reader_test
