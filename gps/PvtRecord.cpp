/*
 * Turns a Garmin D800 position, velocity and time record into a PvtFix. The packet is read field
 * by field from its start, each value is checked for range, and the GPS time of week is placed in
 * the week that NearestWeekStart picks around the computer's clock.
 */
#include "gps/PvtRecord.h"

#include "gps/GarminPacketBase.h"
#include "gps/UtcClock.h"

#include <cmath>

namespace tarnwick {

namespace {

constexpr double kSecondsPerWeek = 7 * kSecondsPerDay;
// Heights beyond this are no heights, and speeds beyond this are garbage.
constexpr double kHeightLimit = 1.0e6;
constexpr double kSpeedLimit = 1.0e5;
constexpr double kQuarterCircleSemicircles = 1073741824.0;

bool Finite(std::initializer_list<double> values)
{
    for (double value : values) {
        if (!std::isfinite(value))
            return false;
    }
    return true;
}

} // namespace

double NearestWeekStart(double utcNow, double secondsIntoWeek)
{
    // OLE day 0 was a Saturday.
    const double today = std::floor(utcNow);
    // fmod(today + 6, 7) counts the days back to the last Sunday. Day 1 gives fmod(7, 7) = 0, so
    // it is a Sunday itself; day 0 gives 6, so it goes back to day -6.
    const double sunday = today - std::fmod(today + 6, 7);
    double best = sunday;
    // Ties keep the earlier candidate. Example: utcNow is 0.5 hours into Sunday S and
    // secondsIntoWeek is 604000 (6.99 days). Week S lands 6.97 days late, while S - 7 is only 0.03
    // days early, so the previous week wins.
    for (double start : {sunday - 7, sunday + 7}) {
        if (std::fabs(start + secondsIntoWeek / kSecondsPerDay - utcNow) <
            std::fabs(best + secondsIntoWeek / kSecondsPerDay - utcNow))
            best = start;
    }
    return best;
}

bool ReadD800(CGarminPacketBase& packet, double utcNow, PvtFix& fix)
{
    packet.Rewind();
    if (packet.Remaining() < kD800Size)
        return false;
    const double altitude = packet.ReadFloat();
    packet.Skip(3 * 4 + 2); // position errors and the fix type
    const double timeOfWeek = packet.ReadDouble();
    CGeoPoint point;
    if (!packet.ReadRadianPosition(point))
        return false;
    const double east = packet.ReadFloat();
    const double north = packet.ReadFloat();
    const double up = packet.ReadFloat();
    const double seaLevel = packet.ReadFloat();
    const int leapSeconds = static_cast<int16_t>(packet.ReadUInt16());
    if (!Finite({altitude, timeOfWeek, east, north, up, seaLevel}) || timeOfWeek < 0 ||
        timeOfWeek >= kSecondsPerWeek || std::fabs(altitude + seaLevel) >= kHeightLimit ||
        std::fabs(east) >= kSpeedLimit || std::fabs(north) >= kSpeedLimit || std::fabs(up) >= kSpeedLimit ||
        std::fabs(static_cast<double>(point.latitude)) > kQuarterCircleSemicircles || !std::isfinite(utcNow))
        return false;
    // Subtracting the leap seconds turns GPS time of week into UTC.
    const double secondsIntoWeek = timeOfWeek - leapSeconds;
    point.altitude = static_cast<int>(std::trunc(altitude + seaLevel));
    point.time = NearestWeekStart(utcNow, secondsIntoWeek) + secondsIntoWeek / kSecondsPerDay;
    // atan2(east, north) measures clockwise from north in -180..180 degrees. A westward velocity
    // (east -1, north 0) gives -90, which then becomes 270.
    int heading = static_cast<int>(std::trunc(std::atan2(east, north) * 180 / M_PI));
    if (heading < 0)
        heading += 360;
    fix.point = point;
    fix.heading = heading % 360;
    fix.speed = std::sqrt(east * east + north * north + up * up);
    return true;
}

} // namespace tarnwick
