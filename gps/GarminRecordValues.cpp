/*
 * Clamps and converts the values several records share, giving out-of-range input a fixed fallback
 * instead of failing.
 */
#include "gps/GarminRecordValues.h"

#include <cmath>
#include <limits>

namespace tarnwick::garmin {

int NameLimit(int unitLimit)
{
    return unitLimit >= 1 && unitLimit <= kLongestName ? unitLimit : kLongestName;
}

int ColourIndex(int value)
{
    return value >= 0 && value <= 16 ? value : 0;
}

int ProximityFromFloat(float metres)
{
    // The negated test also sends NaN and +infinity to 0; 12.5 becomes 13, and -0.6 truncates from
    // -0.1 to 0.
    if (!(metres < 1.0e24f))
        return 0;
    const std::optional<int> whole = Truncated(static_cast<double>(metres) + 0.5);
    return whole && *whole >= 0 && *whole <= 99999 ? *whole : 0;
}

double OleDateFromTime(uint32_t seconds)
{
    // The signed test makes values from 2^31 on mean no time; 86400 seconds gives 32874.0.
    return static_cast<int32_t>(seconds) >= 1 ? kTimeEpoch + seconds / 86400.0 : 0.0;
}

std::optional<int> Truncated(double value)
{
    const double whole = std::trunc(value);
    // Comparing the truncated double before the cast keeps the cast within int's range.
    if (!std::isfinite(whole) || whole < std::numeric_limits<int>::min() || whole > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(whole);
}

std::optional<int> Rounded(double value)
{
    return Truncated(std::round(value));
}

} // namespace tarnwick::garmin
