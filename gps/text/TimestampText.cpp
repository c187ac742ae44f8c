/*
 * Turns a timestamp written in a table into an OLE date. Text that starts with a four-digit year
 * and a dash goes to the XML date reader with any zone cut off. Anything else is read as day,
 * month and year with an optional clock time, rebuilt into the XML form and passed to the same
 * reader.
 */
#include "gps/text/TimestampText.h"

#include "foundation/StringX.h"
#include "gps/XmlDateTime.h"

#include <cstdio>
#include <string>

namespace tarnwick {
namespace {

bool IsDigit(char ch)
{
    return ch >= '0' && ch <= '9';
}

// One to max digits as a number.
bool TakeNumber(std::string_view& text, size_t max, int& value)
{
    size_t digits = 0;
    value = 0;
    // Stops at max digits, so 2024 with max 2 takes 20 and leaves 24 in the text.
    while (digits < text.size() && digits < max && IsDigit(text[digits]))
        value = value * 10 + (text[digits++] - '0');
    text.remove_prefix(digits);
    return digits > 0;
}

bool TakeOneOf(std::string_view& text, std::string_view characters)
{
    if (text.empty() || characters.find(text.front()) == std::string_view::npos)
        return false;
    text.remove_prefix(1);
    return true;
}

// "Z", "+hh:mm", "-hhmm" or "+hh" after the clock time, cut off.
std::string_view WithoutZone(std::string_view text)
{
    // A trailing Z is cut first. Otherwise only a sign after the T or blank starts the zone, so
    // the date's own dashes stay: 2024-05-01T10:00+02:00 gives 2024-05-01T10:00.
    if (!text.empty() && (text.back() == 'Z' || text.back() == 'z'))
        return text.substr(0, text.size() - 1);
    const size_t time = text.find_first_of("Tt ");
    const size_t sign = text.find_last_of("+-");
    if (time != std::string_view::npos && sign != std::string_view::npos && sign > time)
        return text.substr(0, sign);
    return text;
}

// "hh:mm[:ss[.fraction]]" into the form the XML reader takes.
bool TakeClock(std::string_view& text, std::string& clock)
{
    int hours = 0, minutes = 0, seconds = 0;
    if (!TakeNumber(text, 2, hours) || !TakeOneOf(text, ":") || !TakeNumber(text, 2, minutes))
        return false;
    if (TakeOneOf(text, ":") && !TakeNumber(text, 2, seconds))
        return false;
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", hours, minutes, seconds);
    clock = buffer;
    // A fraction is copied as written, dot included, so 10:05:07.25 keeps its .25.
    if (!text.empty() && text.front() == '.') {
        size_t digits = 1;
        while (digits < text.size() && IsDigit(text[digits]))
            ++digits;
        clock.append(text.substr(0, digits));
        text.remove_prefix(digits);
    }
    return true;
}

bool ParseDayFirst(std::string_view text, double& oleDate)
{
    int day = 0, month = 0, year = 0;
    if (!TakeNumber(text, 2, day) || !TakeOneOf(text, "/-.") || !TakeNumber(text, 2, month) ||
        !TakeOneOf(text, "/-."))
        return false;
    const size_t before = text.size();
    if (!TakeNumber(text, 4, year))
        return false;
    const size_t yearDigits = before - text.size();
    // Two-digit years below 30 fall in the 2000s and the others in the 1900s: 05 gives 2005, 95
    // gives 1995. Three digits fail.
    if (yearDigits == 2)
        year += year < 30 ? 2000 : 1900;
    else if (yearDigits != 4)
        return false;
    std::string clock = "00:00:00";
    const std::string_view rest = TrimSpaces(text);
    if (!rest.empty()) {
        // Equal sizes mean nothing was trimmed before the clock, so 01/02/2024T10:00 fails.
        if (rest.size() == text.size()) // the clock must be set apart
            return false;
        std::string_view time = rest;
        if (!TakeClock(time, clock) || !time.empty())
            return false;
    }
    // Built as year-month-day, a blank and the clock, so 1/2/24 becomes 2024-02-01 00:00:00.
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d ", year, month, day);
    return ParseXmlDateTime(date + clock, oleDate);
}

} // namespace

bool ParseTimestampText(std::string_view text, double& oleDate)
{
    text = TrimSpaces(text);
    // Only the first five characters choose the form. 2024/05/01 has no dash at index 4, so it is
    // read day-first, where 20 is followed by a digit and the parse fails.
    const bool iso = text.size() > 4 && IsDigit(text[0]) && IsDigit(text[1]) && IsDigit(text[2]) &&
                     IsDigit(text[3]) && text[4] == '-';
    // Without a zone the XML form is read as it stands.
    return iso ? ParseXmlDateTime(WithoutZone(text), oleDate) : ParseDayFirst(text, oleDate);
}

} // namespace tarnwick
