// The NMEA reader's rules as a table of sentences: for each case, what the
// last of its lines gives and the reader's altitude, speed and heading after
// it. Read straight from the lines, and through a serial line.
#pragma once

#include "geodata/geometry/GeoPoint.h"

#include <optional>
#include <string>
#include <vector>

namespace tarnwick::test {

// The clock of the tests, 10 March 2024 05:06:07 UTC, and that day: fixes
// that carry no time of their own get the clock's.
extern const double kNmeaNow;
extern const double kNmeaToday;

struct NmeaExpectedFix {
    double latitude;
    double longitude;
    int altitude;
    double time;
};

struct NmeaRuleCase {
    const char* name;
    // Read in order; the last one is checked. Each line before it gives a fix.
    std::vector<std::string> lines;
    std::optional<NmeaExpectedFix> fix; // of the last line
    int altitude;                       // m_NmeaAltitude afterwards
    double speed;                       // m_Speed afterwards
    int heading;                        // m_Heading afterwards
};

const std::vector<NmeaRuleCase>& NmeaRuleCases();

// Sentences with the fields that vary; the rest are a receiver's usual ones.
std::string Gga(const std::string& time, const std::string& latitude, const std::string& ns,
                const std::string& longitude, const std::string& ew, const std::string& quality,
                const std::string& altitude, const std::string& talker = "GP");
std::string Rmc(const std::string& time, const std::string& status, const std::string& knots,
                const std::string& course, const std::string& date,
                const std::string& position = "4117.5000,S,17446.2500,E", const std::string& talker = "GP");

// Checks a fix the reader gave against the expected one.
void ExpectNmeaFix(const CGeoPoint& fix, const NmeaExpectedFix& expected);

} // namespace tarnwick::test
