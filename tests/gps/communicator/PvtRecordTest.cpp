// Position, velocity and time records into live fixes: speed and heading,
// heights, the week a time of week belongs to, and records that give no fix.
#include "gps/GarminPacketBase.h"
#include "gps/PvtRecord.h"
#include "gps/UtcClock.h"

#include "support/GarminSimUnits.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace pvt_record_test {

using namespace tarnwick;
using tarnwick::test::PvtRecord;
using tarnwick::test::SimPvt;

namespace {

// Wednesday 13 March 2024 10:00:00 UTC; the week began on Sunday 10 March.
const double kNow = UtcOleDate(2024, 3, 13, 10 * 3600);
const double kSunday = UtcOleDate(2024, 3, 10, 0);

// With east 3 and north 4, the speed is 5 and the heading is 36.87 degrees. The time of week holds
// Wednesday 10:00:00.25 plus the 18 leap seconds.
SimPvt Sample()
{
    SimPvt pvt;
    pvt.altitude = 57.8f;
    pvt.seaLevel = -12.3f;
    pvt.timeOfWeek = 3 * 86400 + 10 * 3600 + 18 + 0.25; // Wednesday 10:00:00.25 UTC plus the leap seconds
    pvt.leapSeconds = 18;
    pvt.latitude = -41.2865 * M_PI / 180;
    pvt.longitude = 174.7762 * M_PI / 180;
    pvt.east = 3;
    pvt.north = 4;
    return pvt;
}

// Cuts the encoded record to size bytes (64 by default) before parsing, so the tests can feed it
// short records.
bool Read(const SimPvt& pvt, double now, PvtFix& fix, int size = 64)
{
    CGarminPacketBase packet;
    const std::string record = PvtRecord(pvt).substr(0, static_cast<size_t>(size));
    packet.m_Data.Write(record.data(), static_cast<int32_t>(record.size()));
    return ReadD800(packet, now, fix);
}

} // namespace

TEST(PvtRecord, SpeedHeadingHeightAndTime)
{
    PvtFix fix;
    ASSERT_TRUE(Read(Sample(), kNow, fix));
    EXPECT_DOUBLE_EQ(fix.speed, 5);
    // The heading 36.87 truncates to 36.
    EXPECT_EQ(fix.heading, 36);
    // 57.8 - 12.3 = 45.5 metres, truncated.
    EXPECT_EQ(fix.point.altitude, 45);
    // The 18 leap seconds are taken off, leaving a quarter of a second past kNow.
    EXPECT_NEAR(fix.point.time, kNow + 0.25 / 86400, 1e-9);
    EXPECT_EQ(fix.point.latitude, static_cast<int>(-41.2865 * M_PI / 180 * 57.29577951471995 * 11930464.711111112));
    EXPECT_EQ(fix.point.longitude, static_cast<int>(174.7762 * M_PI / 180 * 57.29577951471995 * 11930464.711111112));
    // A fix read from a PVT record has grid kind 0.
    EXPECT_EQ(fix.point.gridKind, 0);
}

TEST(PvtRecord, HeadingsAllRound)
{
    struct Case {
        float east, north, up;
        int heading;
        double speed;
    };
    // The heading truncates the signed angle toward zero and then wraps negatives by 360. Thus
    // -3,4 gives -36.87, truncated to -36 and wrapped to 324, and -0.001,1 gives 0. The speed
    // includes the up component: 2,0,2 gives sqrt(8).
    const Case cases[] = {{0, 1, 0, 0, 1},       {1, 0, 0, 90, 1},         {0, -1, 0, 180, 1},
                          {-1, 0, 0, 270, 1},    {-3, 4, 0, 324, 5},       {-0.001f, 1, 0, 0, 1.0000005},
                          {-1, 1000, 0, 0, 1000.0005}, {-20, 1000, 0, 359, 1000.19998}, {0, 0, 0, 0, 0}, {2, 0, 2, 90, std::sqrt(8.0)}};
    for (const Case& c : cases) {
        SimPvt pvt = Sample();
        pvt.east = c.east;
        pvt.north = c.north;
        pvt.up = c.up;
        PvtFix fix;
        ASSERT_TRUE(Read(pvt, kNow, fix));
        EXPECT_EQ(fix.heading, c.heading) << c.east << " " << c.north;
        EXPECT_NEAR(fix.speed, c.speed, 1e-6);
    }
}

TEST(PvtRecord, TheWeekNearestTheClock)
{
    struct Case {
        const char* name;
        double now;
        double secondsIntoWeek;
        double expected;
    };
    const double saturdayLate = UtcOleDate(2024, 3, 16, 23 * 3600 + 59 * 60 + 58);
    const double sundayEarly = UtcOleDate(2024, 3, 17, 2);
    const Case cases[] = {
        {"mid-week", kNow, 3 * 86400 + 36000, kNow},
        // A fix from just before midnight on Saturday, read by a clock already in the new week.
        {"the fix before the turn, the clock after", sundayEarly, 7 * 86400 - 2, saturdayLate},
        // A fix from just after the turn, read by a clock still in the old week.
        {"the fix after the turn, the clock before", saturdayLate, 2, sundayEarly},
        {"Sunday midnight itself", UtcOleDate(2024, 3, 17, 0), 0, UtcOleDate(2024, 3, 17, 0)},
    };
    for (const Case& c : cases) {
        // The start is the Sunday week start that puts start plus the time of week nearest to now,
        // even when the clock and the fix sit on opposite sides of midnight Saturday.
        const double start = NearestWeekStart(c.now, c.secondsIntoWeek);
        EXPECT_NEAR(start + c.secondsIntoWeek / 86400, c.expected, 1e-7) << c.name;
        // OLE day 0 is a Saturday, so a Sunday at midnight is a whole number that is one more than
        // a multiple of 7.
        EXPECT_EQ(std::fmod(start + 6, 7), 0) << c.name << ": a week starts on a Sunday";
    }
    EXPECT_NEAR(NearestWeekStart(kNow, 0), kSunday, 1e-9);
}

TEST(PvtRecord, RecordsThatGiveNoFix)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const float fnan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        SimPvt pvt;
        int size;
    };
    std::vector<Case> cases;
    const auto with = [&](const char* name, auto change, int size = 64) {
        SimPvt pvt = Sample();
        change(pvt);
        cases.push_back({name, pvt, size});
    };
    with("cut before the leap seconds", [](SimPvt&) {}, 59);
    with("a NaN latitude", [&](SimPvt& p) { p.latitude = nan; });
    // 2.0 radians is beyond pi/2, and 100 radians is beyond a full turn.
    with("a latitude beyond the pole", [&](SimPvt& p) { p.latitude = 2.0; });
    with("a longitude off the circle", [&](SimPvt& p) { p.longitude = 100.0; });
    with("a NaN altitude", [&](SimPvt& p) { p.altitude = fnan; });
    with("an endless sea level", [&](SimPvt& p) { p.seaLevel = inf; });
    with("a NaN velocity", [&](SimPvt& p) { p.east = fnan; });
    with("a NaN time", [&](SimPvt& p) { p.timeOfWeek = nan; });
    with("a time beyond the week", [&](SimPvt& p) { p.timeOfWeek = 8 * 86400; });
    with("a negative time", [&](SimPvt& p) { p.timeOfWeek = -5; });
    for (const Case& c : cases) {
        PvtFix fix;
        // The preset heading of 123 shows that a rejected record leaves the fix untouched.
        fix.heading = 123;
        EXPECT_FALSE(Read(c.pvt, kNow, fix, c.size)) << c.name;
        EXPECT_EQ(fix.heading, 123) << c.name;
    }
    PvtFix fix;
    // A 60-byte record still parses while a 59-byte one fails, so the fields that are read end at
    // byte 60.
    EXPECT_TRUE(Read(Sample(), kNow, fix, 60)) << "the fields after the leap seconds are not needed";
}

} // namespace pvt_record_test
