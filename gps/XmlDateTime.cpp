/*
 * Parses XML Schema dateTime text into a UTC OLE date, without regard to the locale.
 * ParseXmlDateTime calls small readers in order, each consuming its part of the view, and any
 * reader that fails ends the parse with false. The day is checked and counted with std::chrono.
 * The clock time and zone offset are folded into seconds since 1970, and OleDateOf turns those
 * seconds into an OLE date.
 */
#include "gps/XmlDateTime.h"

#include "gps/UtcClock.h"

#include <chrono>
#include <cmath>

namespace tarnwick {
namespace {

// Days from 1 January 1970 to the OLE dates' day 0, 30 December 1899.
constexpr int kOleDayOfUnixEpoch = 25569;

// Reads exactly count decimal digits.
bool TakeDigits(std::string_view& text, int count, int& value)
{
    if (text.size() < static_cast<size_t>(count))
        return false;
    value = 0;
    for (int i = 0; i < count; ++i) {
        const char ch = text[static_cast<size_t>(i)];
        if (ch < '0' || ch > '9')
            return false;
        // Digits accumulate left to right, so "0705" gives 705. The view is consumed only when all
        // count digits have been read.
        value = value * 10 + (ch - '0');
    }
    text.remove_prefix(static_cast<size_t>(count));
    return true;
}

bool TakeChar(std::string_view& text, char ch)
{
    if (text.empty() || text.front() != ch)
        return false;
    text.remove_prefix(1);
    return true;
}

// "." and one or more digits, as seconds; nothing when no point follows.
bool TakeFraction(std::string_view& text, double& fraction)
{
    fraction = 0.0;
    if (!TakeChar(text, '.'))
        return true;
    // Each digit is worth a tenth of the one before, so ".25" adds 0.2 and then 0.05. A point with
    // no digit after it returns false.
    double scale = 0.1;
    size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
        fraction += (text[digits] - '0') * scale;
        scale /= 10.0;
        ++digits;
    }
    text.remove_prefix(digits);
    return digits > 0;
}

// "Z", "+hh:mm", "-hhmm" or nothing, as seconds east of UTC.
bool TakeZone(std::string_view& text, int& offsetSeconds)
{
    offsetSeconds = 0;
    if (text.empty())
        return true;
    // The Z must be all that is left of the text; "Zx" falls through to the sign test and fails.
    if (text == "Z" || text == "z") {
        text.remove_prefix(1);
        return true;
    }
    const char sign = text.front();
    if (sign != '+' && sign != '-')
        return false;
    text.remove_prefix(1);
    int hours = 0;
    int minutes = 0;
    if (!TakeDigits(text, 2, hours))
        return false;
    TakeChar(text, ':');
    if (!TakeDigits(text, 2, minutes) || hours > 23 || minutes > 59)
        return false;
    // East is positive: "-05:30" gives -(5*3600 + 30*60) = -19800.
    offsetSeconds = (hours * 3600 + minutes * 60) * (sign == '-' ? -1 : 1);
    return true;
}

// Before day 0 the whole part of an OLE date counts back while its fraction
// still counts forward: 29 December 1899 06:00 is -1.25.
double OleDateOf(double unixSeconds)
{
    // Flooring, rather than truncating, keeps the fraction in [0, 1) for times before 1970 as
    // well.
    const double days = std::floor(unixSeconds / kSecondsPerDay);
    const double fraction = (unixSeconds - days * kSecondsPerDay) / kSecondsPerDay;
    const double day = days + kOleDayOfUnixEpoch;
    return day >= 0 ? day + fraction : day - fraction;
}

} // namespace

bool ParseXmlDateTime(std::string_view text, double& oleDate)
{
    int year = 0, month = 0, day = 0;
    if (!TakeDigits(text, 4, year) || !TakeChar(text, '-') || !TakeDigits(text, 2, month) || !TakeChar(text, '-') ||
        !TakeDigits(text, 2, day))
        return false;
    const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                           std::chrono::day(static_cast<unsigned>(day))};
    // ok() refuses days such as 30 February, or 29 February in a year that is not a leap year.
    // Four digits already cap the year at 9999.
    if (year < 100 || !date.ok())
        return false;

    int hours = 0, minutes = 0, seconds = 0, offsetSeconds = 0;
    double fraction = 0.0;
    if (!text.empty()) {
        if (text.front() == 'T' || text.front() == 't') {
            text.remove_prefix(1);
        } else if (text.front() == ' ') {
            while (!text.empty() && text.front() == ' ')
                text.remove_prefix(1);
        } else {
            return false;
        }
        if (!TakeDigits(text, 2, hours) || !TakeChar(text, ':') || !TakeDigits(text, 2, minutes) ||
            !TakeChar(text, ':') || !TakeDigits(text, 2, seconds) || !TakeFraction(text, fraction) ||
            !TakeZone(text, offsetSeconds) || !text.empty())
            return false;
        // A seconds value of 60 is refused, so leap seconds are not read.
        if (hours > 23 || minutes > 59 || seconds > 59)
            return false;
    }
    const double dayNumber = std::chrono::sys_days(date).time_since_epoch().count();
    const double unixSeconds =
        dayNumber * kSecondsPerDay + hours * 3600 + minutes * 60 + seconds + fraction - offsetSeconds;
    oleDate = OleDateOf(unixSeconds);
    return true;
}

} // namespace tarnwick
