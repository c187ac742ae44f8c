// NMEA sentences into fixes: the checksum test, the GGA and RMC rules, and the
// speed estimated from recent fixes.
#include "gps/NmeaSentenceReader.h"
#include "gps/UtcClock.h"

#include "support/ByteStreams.h"
#include "support/NmeaSentences.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace nmea_sentence_reader_test {

using namespace tarnwick;

namespace {

std::string LowerCaseDigits(std::string line)
{
    for (size_t i = line.find('*'); i < line.size(); ++i)
        line[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(line[i])));
    return line;
}

// 10 March 2024 05:06:07 UTC.
const double kNow = UtcOleDate(2024, 3, 10, 5 * 3600 + 6 * 60 + 7);
const double kToday = UtcOleDate(2024, 3, 10, 0);

double Degrees(int semicircles)
{
    return semicircles * 180.0 / 2147483648.0;
}

struct Expected {
    double latitude;
    double longitude;
    int altitude;
    double time;
};

struct RuleCase {
    const char* name;
    std::vector<std::string> lines;   // read in order; the last one is checked
    std::optional<Expected> fix;      // of the last line
    int altitude;                     // m_NmeaAltitude afterwards
    double speed;                     // m_Speed afterwards
    int heading;                      // m_Heading afterwards
};

const std::string kGga = NmeaSentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");

std::string Gga(const std::string& time, const std::string& lat, const std::string& ns, const std::string& lon,
                const std::string& ew, const std::string& quality, const std::string& altitude)
{
    return NmeaSentence("GPGGA," + time + "," + lat + "," + ns + "," + lon + "," + ew + "," + quality + ",08,0.9," +
                    altitude + ",M,46.9,M,,");
}

std::string Rmc(const std::string& time, const std::string& status, const std::string& knots,
                const std::string& course, const std::string& date)
{
    return NmeaSentence("GPRMC," + time + "," + status + ",4117.5000,S,17446.2500,E," + knots + "," + course + "," +
                    date + ",,");
}

const Expected kMunich{48 + 7.038 / 60, 11 + 31.0 / 60, 545, kToday + (12 * 3600 + 35 * 60 + 19) / 86400.0};
const Expected kWellington{-(41 + 17.5 / 60), 174 + 46.25 / 60, 0, kToday + (1 * 3600 + 2 * 60 + 3) / 86400.0};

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
    const RuleCase cases[] = {
        {"GGA fix", {kGga}, kMunich, 545, 0, 0},
        {"quality 0 gives nothing and keeps the altitude", {kGga, Gga("123520", "4807.038", "N", "01131.000", "E", "0", "99.0")},
         std::nullopt, 545, 0, 0},
        {"quality 2 counts as 1", {Gga("123519", "4807.038", "N", "01131.000", "E", "2", "545.4")}, kMunich, 545, 0, 0},
        {"quality 3 stays out", {Gga("123519", "4807.038", "N", "01131.000", "E", "3", "545.4")}, std::nullopt, 0, 0, 0},
        {"negative altitude rounds away from zero", {Gga("123519", "4807.038", "N", "01131.000", "E", "1", "-3.7")},
         Expected{kMunich.latitude, kMunich.longitude, -4, kMunich.time}, -4, 0, 0},
        {"half a metre rounds away from zero", {Gga("123519", "4807.038", "N", "01131.000", "E", "1", "-2.5")},
         Expected{kMunich.latitude, kMunich.longitude, -3, kMunich.time}, -3, 0, 0},
        {"an altitude that is no number keeps the last",
         {kGga, Gga("123519", "4807.038", "N", "01131.000", "E", "1", "nan")}, kMunich, 545, 0, 0},
        {"an empty altitude keeps the last", {kGga, Gga("123519", "4807.038", "N", "01131.000", "E", "1", "")},
         kMunich, 545, 0, 0},
        {"a huge altitude keeps the last", {kGga, Gga("123519", "4807.038", "N", "01131.000", "E", "1", "1e300")},
         kMunich, 545, 0, 0},
        {"southern and western hemispheres", {Gga("010203", "4117.5000", "S", "17446.2500", "W", "1", "12")},
         Expected{kWellington.latitude, -kWellington.longitude, 12, kWellington.time}, 12, 0, 0},
        {"a short time takes the clock's", {Gga("1235", "4807.038", "N", "01131.000", "E", "1", "545.4")},
         Expected{kMunich.latitude, kMunich.longitude, 545, kNow}, 545, 0, 0},
        {"a time of day that does not exist takes the clock's",
         {Gga("256000", "4807.038", "N", "01131.000", "E", "1", "545.4")},
         Expected{kMunich.latitude, kMunich.longitude, 545, kNow}, 545, 0, 0},
        {"fractions of a second are not read", {Gga("123519.999", "4807.038", "N", "01131.000", "E", "1", "545.4")},
         kMunich, 545, 0, 0},
        {"a latitude beyond the pole is no position",
         {Gga("123519", "9507.038", "N", "01131.000", "E", "1", "545.4")}, std::nullopt, 545, 0, 0},
        {"sixty minutes are no position", {Gga("123519", "4860.000", "N", "01131.000", "E", "1", "545.4")},
         std::nullopt, 545, 0, 0},
        {"letters in the latitude", {Gga("123519", "48x7.038", "N", "01131.000", "E", "1", "545.4")}, std::nullopt,
         545, 0, 0},
        {"an unknown hemisphere", {Gga("123519", "4807.038", "X", "01131.000", "E", "1", "545.4")}, std::nullopt,
         545, 0, 0},
        {"a short latitude field", {Gga("123519", "480", "N", "01131.000", "E", "1", "545.4")}, std::nullopt, 545,
         0, 0},
        {"a two-letter hemisphere", {Gga("123519", "4807.038", "NN", "01131.000", "E", "1", "545.4")},
         std::nullopt, 545, 0, 0},
        {"fewer than ten fields", {NmeaSentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9")}, std::nullopt, 0, 0, 0},
        {"another talker", {NmeaSentence("GNGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,")},
         std::nullopt, 0, 0, 0},
        {"a bad checksum", {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*48\r\n"}, std::nullopt,
         0, 0, 0},
        {"RMC fix with speed and course", {Rmc("010203", "A", "10", "45.5", "")},
         Expected{kWellington.latitude, kWellington.longitude, 0, kWellington.time}, 0, 5.1443, 46},
        {"RMC takes the last GGA altitude and its own date", {kGga, Rmc("010203", "A", "", "", "230394")},
         Expected{kWellington.latitude, kWellington.longitude, 545, UtcOleDate(2094, 3, 23, 3723)}, 545, 0,
         0},
        {"a date that does not exist takes today", {Rmc("010203", "A", "", "", "320194")}, kWellington, 0, 0, 0},
        {"course 359.6 is north", {Rmc("010203", "A", "", "359.6", "")}, kWellington, 0, 0, 0},
        {"course 360 is north", {Rmc("010203", "A", "", "360", "")}, kWellington, 0, 0, 0},
        {"an empty course keeps the heading", {Rmc("010203", "A", "", "90", ""), Rmc("010203", "A", "", "", "")},
         kWellington, 0, 0, 90},
        {"a negative course and speed are not read", {Rmc("010203", "A", "-1", "-5", "")}, kWellington, 0, 0, 0},
        {"speeds that are no number are not read", {Rmc("010203", "A", "2", "", ""), Rmc("010203", "A", "inf", "", "")},
         kWellington, 0, 2 * 0.51443, 0},
        {"status V gives nothing", {Rmc("010203", "V", "10", "90", "")}, std::nullopt, 0, 0, 0},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        NmeaSentenceReader reader;
        reader.Start(0);
        bool gotFix = false;
        CGeoPoint fix;
        for (const std::string& line : c.lines) {
            fix = CGeoPoint();
            gotFix = reader.Read(StreamOf(line), 0, kNow, fix);
        }
        ASSERT_EQ(gotFix, c.fix.has_value());
        if (c.fix) {
            EXPECT_NEAR(Degrees(fix.latitude), c.fix->latitude, 1e-7);
            EXPECT_NEAR(Degrees(fix.longitude), c.fix->longitude, 1e-7);
            EXPECT_EQ(fix.altitude, c.fix->altitude);
            EXPECT_NEAR(fix.time, c.fix->time, 0.5 / 86400);
            EXPECT_EQ(fix.north, 0);
            EXPECT_EQ(fix.east, 0);
            EXPECT_EQ(fix.gridKind, 0);
        }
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
        ASSERT_TRUE(reader.Read(StreamOf(ggaAt(second, second * 10.0)), 1000 + second * 1000, kNow, fix));
        speeds.push_back(reader.m_Speed);
    }
    // No estimate until more than 4 s have passed since the start.
    EXPECT_EQ(speeds[4], 0);
    // Then each fix smooths a new estimate of about 10 m/s in: a quarter at a time.
    EXPECT_NEAR(speeds[5], 10.0 / 4, 0.05);
    EXPECT_NEAR(speeds[6], (3 * speeds[5] + 10.0) / 4, 0.05);

    // An RMC speed is taken as it is, and holds the estimate off for 4 s.
    ASSERT_TRUE(reader.Read(StreamOf(Rmc("010006", "A", "2", "", "")), 7500, kNow, fix));
    EXPECT_NEAR(reader.m_Speed, 1.02886, 1e-9);
    ASSERT_TRUE(reader.Read(StreamOf(ggaAt(7, 70)), 8000, kNow, fix));
    EXPECT_NEAR(reader.m_Speed, 1.02886, 1e-9);

    // Standing still: estimates below 1 km/h count as 0.
    NmeaSentenceReader still;
    still.Start(0);
    still.m_Speed = 4;
    for (int second = 0; second <= 6; ++second)
        ASSERT_TRUE(still.Read(StreamOf(ggaAt(second, second * 0.1)), 5000 + second, kNow, fix));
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
        ASSERT_TRUE(reader.Read(StreamOf(Gga(time, "4117.5000", "S", "17446.2500", "E", "1", "5")), 0, kNow, fix));
    }
    ASSERT_EQ(reader.m_Fixes.GetCount(), NmeaSentenceReader::kKeptFixes);
    EXPECT_NEAR(reader.m_Fixes.GetAt(0).time, kToday + (3600 + 5) / 86400.0, 0.5 / 86400);
    // Fixes across midnight span no time forwards: no estimate from them.
    reader.Start(0);
    ASSERT_TRUE(reader.Read(StreamOf(Gga("235958", "4117.5000", "S", "17446.2500", "E", "1", "5")), 0, kNow, fix));
    ASSERT_TRUE(reader.Read(StreamOf(Gga("235959", "4117.6000", "S", "17446.2500", "E", "1", "5")), 0, kNow, fix));
    ASSERT_TRUE(reader.Read(StreamOf(Gga("000000", "4117.7000", "S", "17446.2500", "E", "1", "5")), 9000, kNow, fix));
    EXPECT_EQ(reader.m_Speed, 0);
}

} // namespace nmea_sentence_reader_test
