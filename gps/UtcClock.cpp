/*
 * Converts between the system clock, UTC calendar times and OLE dates, where the whole part counts
 * days since 30 December 1899 and the fraction is the time of day. The Unix epoch falls 25569 days
 * after day 0.
 */
#include "gps/UtcClock.h"

#include <chrono>
#include <cmath>
#include <limits>

namespace tarnwick {

namespace {
// 1 January 1970 in OLE days.
constexpr double kUnixEpochOleDay = 25569.0;
} // namespace

double CurrentUtcOleDate()
{
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const double seconds = std::chrono::duration<double>(since).count();
    return kUnixEpochOleDay + seconds / kSecondsPerDay;
}

double UtcOleDate(int year, int month, int day, double secondsOfDay)
{
    const std::chrono::year_month_day date{std::chrono::year{year},
                                           std::chrono::month{static_cast<unsigned>(month)},
                                           std::chrono::day{static_cast<unsigned>(day)}};
    if (month < 1 || month > 12 || day < 1 || !date.ok())
        return std::numeric_limits<double>::quiet_NaN();
    const double days = std::chrono::sys_days(date).time_since_epoch().count();
    // Example: 1970-01-02 with 43200 seconds gives 25569 + 1 + 0.5 = 25570.5.
    return kUnixEpochOleDay + days + secondsOfDay / kSecondsPerDay;
}

double OleDayOf(double date)
{
    return std::floor(date);
}

} // namespace tarnwick
