/*
 * Builds the shared table of NMEA rule cases that the receiver tests feed through a
 * pseudo-terminal. Each case holds a few sentences made by Gga and Rmc, the fix expected last or
 * none, and the altitude, speed and heading the reader must hold once every line is read. Expected
 * times are built on kNmeaToday for sentences that carry a usable time, and on kNmeaNow, the clock
 * the tests install, for those that do not. ExpectNmeaFix compares a taken fix with a case's
 * expected fix, and NmeaRuleCases builds the table once, on its first call.
 */
#include "NmeaRuleTable.h"

#include "geodata/coords/Projections.h"
#include "gps/UtcClock.h"

#include "support/NmeaSentences.h"

#include <gtest/gtest.h>

namespace tarnwick::test {

// 2024-03-10 05:06:07 UTC as an OLE date. Its second of day is 5*3600 + 6*60 + 7 = 18367, the
// kClockSecond by which the receiver test counts fixes that took the clock's time.
const double kNmeaNow = UtcOleDate(2024, 3, 10, 5 * 3600 + 6 * 60 + 7);
// Midnight of the clock's day. A fix whose sentence has a time but no usable date is expected at
// this day plus that time.
const double kNmeaToday = UtcOleDate(2024, 3, 10, 0);

// Builds a GGA sentence with fixed satellite count 08, HDOP 0.9 and geoid separation 46.9 M,
// framed by NmeaSentence, so only the given fields vary between cases.
std::string Gga(const std::string& time, const std::string& latitude, const std::string& ns,
                const std::string& longitude, const std::string& ew, const std::string& quality,
                const std::string& altitude, const std::string& talker)
{
    // Field order after the talker: time, latitude, N/S, longitude, E/W, quality, satellites,
    // HDOP, altitude, M, separation, M and two empty fields. The "fewer than ten fields" case cuts
    // the sentence after HDOP instead.
    return NmeaSentence(talker + "GGA," + time + "," + latitude + "," + ns + "," + longitude + "," + ew + "," +
                        quality + ",08,0.9," + altitude + ",M,46.9,M,,");
}

// The position is one string of latitude, hemisphere, longitude and hemisphere already joined by
// commas. Cases that leave it out expect the Wellington fix.
std::string Rmc(const std::string& time, const std::string& status, const std::string& knots,
                const std::string& course, const std::string& date, const std::string& position,
                const std::string& talker)
{
    // Field order: time, status, position, speed in knots, course, date in ddmmyy and the two
    // empty magnetic variation fields.
    return NmeaSentence(talker + "RMC," + time + "," + status + "," + position + "," + knots + "," + course + "," +
                        date + ",,");
}

// Latitude and longitude are held as semicircles and compared in degrees to 1e-7 degree. Altitude
// is compared exactly, in whole metres.
void ExpectNmeaFix(const CGeoPoint& fix, const NmeaExpectedFix& expected)
{
    EXPECT_NEAR(SemicirclesToDegrees(fix.latitude), expected.latitude, 1e-7);
    EXPECT_NEAR(SemicirclesToDegrees(fix.longitude), expected.longitude, 1e-7);
    EXPECT_EQ(fix.altitude, expected.altitude);
    // Half a second, as 0.5/86400 of a day, so a fix whose fraction of a second was dropped
    // ("123519.999") still matches munich.time.
    EXPECT_NEAR(fix.time, expected.time, 0.5 / 86400);
    // An NMEA fix carries no grid coordinates, so north, east and the grid kind must all stay
    // zero.
    EXPECT_EQ(fix.north, 0);
    EXPECT_EQ(fix.east, 0);
    EXPECT_EQ(fix.gridKind, 0);
}

const std::vector<NmeaRuleCase>& NmeaRuleCases()
{
    // The plain Munich GGA. Several cases send it first, so the altitude it leaves (545) is what a
    // later refused or fieldless sentence must keep.
    const std::string gga = Gga("123519", "4807.038", "N", "01131.000", "E", "1", "545.4");
    // 4807.038 reads as 48 degrees and 7.038 minutes, 48.1173 degrees. 123519 is 12:35:19, 45319 s
    // after kNmeaToday. Altitude 545.4 rounds to 545.
    const NmeaExpectedFix munich{48 + 7.038 / 60, 11 + 31.0 / 60, 545, kNmeaToday + (12 * 3600 + 35 * 60 + 19) / 86400.0};
    // 4117.5000 S gives -(41 + 17.5/60) = -41.291667 degrees, and 010203 gives 3723 s. Altitude 0
    // because RMC carries none and these cases send no GGA before it.
    const NmeaExpectedFix wellington{-(41 + 17.5 / 60), 174 + 46.25 / 60, 0,
                                     kNmeaToday + (1 * 3600 + 2 * 60 + 3) / 86400.0};
    // A GGA of the Munich fix with one position field replaced.
    const auto munichWith = [](const std::string& latitude, const std::string& ns, const std::string& longitude,
                               const std::string& ew) {
        // Keeps the Munich time, quality and altitude, so only the position fields decide whether
        // the case gives a fix.
        return Gga("123519", latitude, ns, longitude, ew, "1", "545.4");
    };
    // Each entry holds a name, its lines, the expected last fix or nullopt, then the altitude,
    // speed in m/s and heading in whole degrees the reader holds afterwards. For "RMC fix with
    // speed and course", 10 knots at 0.51443 m/s per knot gives 5.1443 m/s, and course 45.5 rounds
    // to heading 46. Date 230394 reads as 23 March 2094, plus 3723 s. A static local, so the table
    // is built on the first call only and the returned reference stays valid.
    static const std::vector<NmeaRuleCase> cases = {
        {"GGA fix", {gga}, munich, 545, 0, 0},
        {"quality 0 gives nothing and keeps the altitude", {gga, Gga("123520", "4807.038", "N", "01131.000", "E", "0", "99.0")},
         std::nullopt, 545, 0, 0},
        {"quality 2 counts as 1", {Gga("123519", "4807.038", "N", "01131.000", "E", "2", "545.4")}, munich, 545, 0, 0},
        {"quality 3 stays out", {Gga("123519", "4807.038", "N", "01131.000", "E", "3", "545.4")}, std::nullopt, 0, 0, 0},
        {"negative altitude rounds away from zero", {Gga("123519", "4807.038", "N", "01131.000", "E", "1", "-3.7")},
         NmeaExpectedFix{munich.latitude, munich.longitude, -4, munich.time}, -4, 0, 0},
        {"half a metre rounds away from zero", {Gga("123519", "4807.038", "N", "01131.000", "E", "1", "-2.5")},
         NmeaExpectedFix{munich.latitude, munich.longitude, -3, munich.time}, -3, 0, 0},
        {"an altitude that is no number keeps the last",
         {gga, Gga("123519", "4807.038", "N", "01131.000", "E", "1", "nan")}, munich, 545, 0, 0},
        {"an empty altitude keeps the last", {gga, Gga("123519", "4807.038", "N", "01131.000", "E", "1", "")}, munich,
         545, 0, 0},
        {"a huge altitude keeps the last", {gga, Gga("123519", "4807.038", "N", "01131.000", "E", "1", "1e300")},
         munich, 545, 0, 0},
        {"southern and western hemispheres", {Gga("010203", "4117.5000", "S", "17446.2500", "W", "1", "12")},
         NmeaExpectedFix{wellington.latitude, -wellington.longitude, 12, wellington.time}, 12, 0, 0},
        {"whole minutes", {munichWith("4807", "N", "01131", "E")},
         NmeaExpectedFix{48 + 7.0 / 60, munich.longitude, 545, munich.time}, 545, 0, 0},
        {"a short time takes the clock's", {Gga("1235", "4807.038", "N", "01131.000", "E", "1", "545.4")},
         NmeaExpectedFix{munich.latitude, munich.longitude, 545, kNmeaNow}, 545, 0, 0},
        {"a time of day that does not exist takes the clock's",
         {Gga("256000", "4807.038", "N", "01131.000", "E", "1", "545.4")},
         NmeaExpectedFix{munich.latitude, munich.longitude, 545, kNmeaNow}, 545, 0, 0},
        {"fractions of a second are not read", {Gga("123519.999", "4807.038", "N", "01131.000", "E", "1", "545.4")},
         munich, 545, 0, 0},
        {"a latitude beyond the pole is no position", {munichWith("9507.038", "N", "01131.000", "E")}, std::nullopt,
         0, 0, 0},
        {"a longitude beyond 180 degrees is no position", {munichWith("4807.038", "N", "18100.000", "E")},
         std::nullopt, 0, 0, 0},
        {"sixty minutes are no position", {munichWith("4860.000", "N", "01131.000", "E")}, std::nullopt, 0, 0, 0},
        {"sixty minutes of longitude are no position", {munichWith("4807.038", "N", "01160.000", "E")}, std::nullopt,
         0, 0, 0},
        {"letters in the latitude", {munichWith("48x7.038", "N", "01131.000", "E")}, std::nullopt, 0, 0, 0},
        {"an unknown hemisphere", {munichWith("4807.038", "X", "01131.000", "E")}, std::nullopt, 0, 0, 0},
        {"a short latitude field", {munichWith("480", "N", "01131.000", "E")}, std::nullopt, 0, 0, 0},
        {"a two-letter hemisphere", {munichWith("4807.038", "NN", "01131.000", "E")}, std::nullopt, 0, 0, 0},
        // Fields a reader of typed coordinates would take, 30 km and more
        // from where the receiver is, or somewhere else altogether.
        {"degrees and minutes apart", {munichWith("48 7.038", "N", "01131.000", "E")}, std::nullopt, 0, 0, 0},
        {"degrees, minutes and seconds apart", {munichWith("4807.038", "N", "011 31 00", "E")}, std::nullopt, 0, 0,
         0},
        {"three degree digits in a latitude", {munichWith("04807.038", "N", "01131.000", "E")}, std::nullopt, 0, 0,
         0},
        {"two degree digits in a longitude", {munichWith("4807.038", "N", "1131.000", "E")}, std::nullopt, 0, 0, 0},
        {"a signed latitude", {munichWith("-4807.038", "S", "01131.000", "E")}, std::nullopt, 0, 0, 0},
        {"a blank before the latitude", {munichWith(" 4807.038", "N", "01131.000", "E")}, std::nullopt, 0, 0, 0},
        {"a point without decimals", {munichWith("4807.", "N", "01131.000", "E")}, std::nullopt, 0, 0, 0},
        {"a latitude marked east", {munichWith("4807.038", "E", "01131.000", "E")}, std::nullopt, 0, 0, 0},
        {"a longitude marked north", {munichWith("4807.038", "N", "01131.000", "N")}, std::nullopt, 0, 0, 0},
        {"a lower-case hemisphere", {munichWith("4807.038", "n", "01131.000", "E")}, std::nullopt, 0, 0, 0},
        // A sentence refused for its position changes nothing, its altitude
        // neither: the next fix keeps the height of the last good one.
        {"a refused GGA keeps the last good altitude",
         {gga, Gga("123520", "48 7.038", "N", "01131.000", "E", "1", "999.0")}, std::nullopt, 545, 0, 0},
        {"a GGA without a position keeps the last good altitude", {gga, Gga("123521", "", "", "", "", "1", "-500.0")},
         std::nullopt, 545, 0, 0},
        {"fewer than ten fields", {NmeaSentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9")}, std::nullopt, 0, 0, 0},
        // Receivers that combine satellite systems talk as GN; one system's
        // as GP (GPS), GL (GLONASS), GA (Galileo), GB or BD (BeiDou).
        {"a receiver combining systems", {Gga("123519", "4807.038", "N", "01131.000", "E", "1", "545.4", "GN")}, munich,
         545, 0, 0},
        {"every talker",
         {Gga("123519", "4807.038", "N", "01131.000", "E", "1", "545.4", "GL"),
          Gga("123519", "4807.038", "N", "01131.000", "E", "1", "545.4", "GA"),
          Gga("123519", "4807.038", "N", "01131.000", "E", "1", "545.4", "BD"),
          Gga("123519", "4807.038", "N", "01131.000", "E", "1", "545.4", "GB")},
         munich, 545, 0, 0},
        {"a maker's own sentence", {Gga("123519", "4807.038", "N", "01131.000", "E", "1", "545.4", "PX")}, std::nullopt,
         0, 0, 0},
        {"a bad checksum", {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*48\r\n"}, std::nullopt, 0,
         0, 0},
        {"RMC fix with speed and course", {Rmc("010203", "A", "10", "45.5", "")},
         NmeaExpectedFix{wellington.latitude, wellington.longitude, 0, wellington.time}, 0, 5.1443, 46},
        {"RMC takes the last GGA altitude and its own date", {gga, Rmc("010203", "A", "", "", "230394")},
         NmeaExpectedFix{wellington.latitude, wellington.longitude, 545, UtcOleDate(2094, 3, 23, 3723)}, 545, 0, 0},
        {"RMC of a receiver combining systems",
         {Gga("123519", "4807.038", "N", "01131.000", "E", "1", "545.4", "GN"),
          Rmc("010203", "A", "10", "45.5", "230394", "4117.5000,S,17446.2500,E", "GN")},
         NmeaExpectedFix{wellington.latitude, wellington.longitude, 545, UtcOleDate(2094, 3, 23, 3723)}, 545, 5.1443,
         46},
        {"an RMC position that is no degrees and minutes gives nothing, speed and course neither",
         {Rmc("010203", "A", "10", "45.5", "", "41 17.5000,S,17446.2500,E")}, std::nullopt, 0, 0, 0},
        {"an RMC longitude in degrees, minutes and seconds",
         {Rmc("010203", "A", "10", "45.5", "", "4117.5000,S,174 46 15,E")}, std::nullopt, 0, 0, 0},
        {"a date that does not exist takes today", {Rmc("010203", "A", "", "", "320194")}, wellington, 0, 0, 0},
        {"course 359.6 is north", {Rmc("010203", "A", "", "359.6", "")}, wellington, 0, 0, 0},
        {"course 360 is north", {Rmc("010203", "A", "", "360", "")}, wellington, 0, 0, 0},
        {"an empty course keeps the heading", {Rmc("010203", "A", "", "90", ""), Rmc("010203", "A", "", "", "")},
         wellington, 0, 0, 90},
        {"a negative course and speed are not read", {Rmc("010203", "A", "-1", "-5", "")}, wellington, 0, 0, 0},
        {"speeds that are no number are not read", {Rmc("010203", "A", "2", "", ""), Rmc("010203", "A", "inf", "", "")},
         wellington, 0, 2 * 0.51443, 0},
        {"status V gives nothing", {Rmc("010203", "V", "10", "90", "")}, std::nullopt, 0, 0, 0},
    };
    // Callers iterate this same vector on every call, so the cases are shared by reference and not
    // copied.
    return cases;
}

} // namespace tarnwick::test
