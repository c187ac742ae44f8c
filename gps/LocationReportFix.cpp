/*
 * Turns one location-sensor report into a LiveFix, putting 0 for absent or non-finite numbers and
 * utcNow for an absent time.
 */
#include "gps/LocationReportFix.h"

#include "geodata/coords/Projections.h"
#include "gps/UtcClock.h"

#include <cmath>

namespace tarnwick {

namespace {

double OleDateOf(const QDateTime& time)
{
    const QDateTime utc = time.toUTC();
    const QDate day = utc.date();
    // Seconds keep their milliseconds as a fraction: 12:00:00.500 gives 43200.5.
    const double seconds = utc.time().msecsSinceStartOfDay() / 1000.0;
    return UtcOleDate(day.year(), day.month(), day.day(), seconds);
}

} // namespace

bool LiveFixFromReport(const LocationReport& report, double utcNow, LiveFix& out)
{
    int latitude = 0;
    int longitude = 0;
    if (!DegreesToSemicircles(report.latitude, report.longitude, &latitude, &longitude))
        return false;
    const double altitude = report.altitude.value_or(0.0);
    const double time = report.time.isValid() ? OleDateOf(report.time) : utcNow;
    // Altitudes of 2e9 m or more in size, or NaN, become 0; others truncate toward zero, so 123.9
    // gives 123.
    out.point = CGeoPoint(latitude, longitude, std::abs(altitude) < 2e9 ? static_cast<int>(altitude) : 0, time);
    double heading = report.heading.value_or(0.0);
    if (!std::isfinite(heading))
        heading = 0;
    // A negative heading is turned by a full circle: −90 gives 270. A value such as 359.7 then
    // truncates to 359.
    if (heading < 0)
        heading += 360;
    out.heading = static_cast<int>(heading);
    const double speed = report.speed.value_or(0.0);
    out.speed = std::isfinite(speed) ? speed : 0;
    return true;
}

} // namespace tarnwick
