#include "gps/NmeaSentenceReader.h"

#include "foundation/Utilities.h"
#include "geodata/features/CoordinateText.h"
#include "gps/UtcClock.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

namespace tarnwick {

namespace {

constexpr double kKnotsToMetresPerSecond = 0.51443;
// Altitudes beyond this many metres are garbage, not heights.
constexpr double kAltitudeLimit = 1.0e6;
// Semicircles of 90 degrees.
constexpr int64_t kQuarterCircle = int64_t(1) << 30;

int HexDigit(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

// A whole field that is a finite decimal number.
bool ParseNumber(std::string_view text, double& value)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    if (text.empty())
        return false;
    double parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

bool ParseDigits(std::string_view text, int& value)
{
    value = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9')
            return false;
        value = value * 10 + (ch - '0');
    }
    return !text.empty();
}

// Seconds into the day from "hhmmss" (anything after six characters is not
// read); false for a time of day that does not exist.
bool ParseTimeOfDay(const CStringX& field, double& seconds)
{
    int hours, minutes, wholeSeconds;
    if (field.size() < 6 || !ParseDigits(std::string_view(field).substr(0, 2), hours) ||
        !ParseDigits(std::string_view(field).substr(2, 2), minutes) ||
        !ParseDigits(std::string_view(field).substr(4, 2), wholeSeconds) || hours > 23 || minutes > 59 ||
        wholeSeconds > 59)
        return false;
    seconds = hours * 3600.0 + minutes * 60.0 + wholeSeconds;
    return true;
}

// The fix time: the sentence's time of day on the given day, or the clock's
// time when the sentence carries none it can give.
double FixTime(const CStringX& timeField, double day, double utcNow)
{
    double seconds;
    if (timeField.size() > 5 && ParseTimeOfDay(timeField, seconds))
        return day + seconds / kSecondsPerDay;
    return utcNow;
}

// An RMC date "ddmmyy" as an OLE day; the clock's day for anything else.
double FixDay(const CStringX& dateField, double utcNow)
{
    int day, month, year;
    if (dateField.size() == 6 && ParseDigits(std::string_view(dateField).substr(0, 2), day) &&
        ParseDigits(std::string_view(dateField).substr(2, 2), month) &&
        ParseDigits(std::string_view(dateField).substr(4, 2), year)) {
        const double date = UtcOleDate(2000 + year, month, day, 0);
        if (std::isfinite(date))
            return date;
    }
    return OleDayOf(utcNow);
}

// The name of a standard sentence of the type from any talker: "$", two
// capital letters, the type ("$GPGGA", "$GNGGA" from a receiver that
// combines satellite systems, "$BDGGA"). "$P" starts a maker's own sentence.
bool IsSentence(std::string_view name, std::string_view type)
{
    const auto capital = [](char ch) { return ch >= 'A' && ch <= 'Z'; };
    return name.size() == 3 + type.size() && name[0] == '$' && name[1] != 'P' && capital(name[1]) &&
           capital(name[2]) && name.substr(3) == type;
}

// Degrees in exactly that many digits, whole minutes in two below 60, and
// decimal minutes after a point or none: "4117.5000", "17446.25", "4117".
// Anything else ("41 0.000", "175 10 00", "-4117.5") is a damaged field,
// however a reader of typed coordinates would take it.
bool IsDegreesAndMinutes(std::string_view field, size_t degreeDigits)
{
    const size_t whole = degreeDigits + 2;
    if (field.size() < whole || !AllDigits(field.substr(0, whole)) || field[degreeDigits] > '5')
        return false;
    const std::string_view fraction = field.substr(whole);
    return fraction.empty() || (fraction.size() > 1 && fraction[0] == '.' && AllDigits(fraction.substr(1)));
}

// Latitude "ddmm.mmmm" with N or S, then longitude "dddmm.mmmm" with E or W.
bool HasPositionFields(const CStringXVector& fields, size_t first)
{
    return IsDegreesAndMinutes(fields[first], 2) && (fields[first + 1] == "N" || fields[first + 1] == "S") &&
           IsDegreesAndMinutes(fields[first + 2], 3) && (fields[first + 3] == "E" || fields[first + 3] == "W");
}

// Latitude from the hemisphere letter and "ddmm.mmmm", longitude from its
// letter and "dddmm.mmmm" (fields in the form HasPositionFields asks); false
// when either is no position on the globe.
bool ParsePosition(const CStringXVector& fields, size_t first, CGeoPoint& point)
{
    bool latitudeValid = false, longitudeValid = false;
    const int latitude = ParseDDMMToSemicircles((fields[first + 1] + fields[first]).c_str(), &latitudeValid);
    const int longitude = ParseDDMMToSemicircles((fields[first + 3] + fields[first + 2]).c_str(), &longitudeValid);
    if (!latitudeValid || !longitudeValid || std::llabs(int64_t(latitude)) > kQuarterCircle)
        return false;
    point.latitude = latitude;
    point.longitude = longitude;
    return true;
}

} // namespace

bool IsValidNmeaSentence(const CByteStream& line)
{
    const char* text = reinterpret_cast<const char*>(line.GetData());
    const int32_t size = line.GetSize();
    // The line end and a closing NUL make four bytes of even the shortest sentence.
    if (size + 1 < 4 || text[0] != '$')
        return false;
    unsigned sum = 0;
    int32_t star = 1;
    for (; star < size && text[star] != '*'; ++star)
        sum ^= static_cast<unsigned char>(text[star]);
    // Both digits must be there: a line cut after '*' is not read beyond its end.
    if (star + 2 >= size)
        return false;
    const int high = HexDigit(text[star + 1]), low = HexDigit(text[star + 2]);
    return high >= 0 && low >= 0 && static_cast<unsigned>(high * 16 + low) == sum;
}

void NmeaSentenceReader::Start(uint32_t tick)
{
    m_NmeaAltitude = 0;
    m_Speed = 0;
    m_SpeedTick = tick;
    m_Heading = 0;
    m_Fixes.Clear();
}

bool NmeaSentenceReader::Read(const CByteStream& line, uint32_t tick, double utcNow, CGeoPoint& fix)
{
    if (!IsValidNmeaSentence(line))
        return false;
    CStringXVector fields;
    fields.SplitCsv(std::string_view(reinterpret_cast<const char*>(line.GetData()), static_cast<size_t>(line.GetSize())));
    if (fields.size() < 10)
        return false;
    if (IsSentence(fields[0], "GGA"))
        return ReadGga(fields, tick, utcNow, fix);
    if (IsSentence(fields[0], "RMC"))
        return ReadRmc(fields, tick, utcNow, fix);
    return false;
}

bool NmeaSentenceReader::ReadGga(const CStringXVector& fields, uint32_t tick, double utcNow, CGeoPoint& fix)
{
    // Quality 2 is a differential fix: a plain fix of better accuracy.
    if (fields[6] != "1" && fields[6] != "2")
        return false;
    CGeoPoint point;
    if (!HasPositionFields(fields, 2) || !ParsePosition(fields, 2, point))
        return false;
    // Only now: a sentence refused for its position would otherwise give its
    // height to the next fix.
    double altitude;
    if (ParseNumber(fields[9], altitude) && std::fabs(altitude) < kAltitudeLimit)
        m_NmeaAltitude = static_cast<int>(std::round(altitude));
    point.time = FixTime(fields[1], OleDayOf(utcNow), utcNow);
    point.altitude = m_NmeaAltitude;
    Keep(point);
    EstimateSpeed(tick);
    fix = point;
    return true;
}

bool NmeaSentenceReader::ReadRmc(const CStringXVector& fields, uint32_t tick, double utcNow, CGeoPoint& fix)
{
    if (fields[2] != "A" || !HasPositionFields(fields, 3))
        return false;
    CGeoPoint point;
    if (!ParsePosition(fields, 3, point))
        return false;
    point.time = FixTime(fields[1], FixDay(fields[9], utcNow), utcNow);
    double knots;
    if (!fields[7].empty() && ParseNumber(fields[7], knots) && knots >= 0 && knots < kAltitudeLimit) {
        m_Speed = knots * kKnotsToMetresPerSecond;
        m_SpeedTick = tick;
    }
    double course;
    if (!fields[8].empty() && ParseNumber(fields[8], course) && course >= 0 && course <= 360)
        m_Heading = static_cast<int>(course + 0.5) % 360;
    point.altitude = m_NmeaAltitude;
    Keep(point);
    fix = point;
    return true;
}

void NmeaSentenceReader::Keep(const CGeoPoint& fix)
{
    std::vector<CGeoPoint>& points = m_Fixes.GetPoints();
    points.push_back(fix);
    if (points.size() > static_cast<size_t>(kKeptFixes))
        points.erase(points.begin());
}

void NmeaSentenceReader::EstimateSpeed(uint32_t tick)
{
    const std::vector<CGeoPoint>& points = m_Fixes.GetPoints();
    if (static_cast<uint32_t>(tick - m_SpeedTick) <= kSpeedEstimateAfterMs || points.size() < 3)
        return;
    const double days = points.back().time - points.front().time;
    if (!(days > 0))
        return;
    double kilometresPerHour = points.front().DistanceTo(points.back()) / (days * 24000.0);
    if (kilometresPerHour < 1)
        kilometresPerHour = 0;
    m_Speed = (3 * m_Speed + kilometresPerHour / 3.6) / 4;
}

} // namespace tarnwick
