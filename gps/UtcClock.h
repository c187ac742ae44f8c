// The computer's clock in UTC as an OLE date, and OLE dates of UTC calendar
// times, for the fixes that receivers send with a time of day or a time of week.
#pragma once

#include <functional>

namespace tarnwick {

constexpr double kSecondsPerDay = 86400.0;

// Now, in UTC, as an OLE date (days since 30 December 1899 00:00).
double CurrentUtcOleDate();
// The OLE date of a UTC calendar day (month 1..12, day 1..31) and seconds
// into it; NaN for a day that does not exist.
double UtcOleDate(int year, int month, int day, double secondsOfDay);
// The days of an OLE date without its time of day (dates from 1900 on).
double OleDayOf(double date);

// A source of the current UTC time; tests give a fixed one.
using UtcClock = std::function<double()>;

} // namespace tarnwick
