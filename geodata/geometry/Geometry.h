// Ground points and the small numeric helpers shared by the rectangle,
// point and path geometry.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

// A position on one grid, in metres: y (north) first, as the map code stores it.
struct CGroundPoint {
    int32_t north = 0;
    int32_t east = 0;

    bool operator==(const CGroundPoint&) const = default;
};

// True when the segments (x1, y1)-(x2, y2) and (x3, y3)-(x4, y4) cross or touch;
// parallel segments never do.
bool SegmentsIntersect(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);

namespace tarnwick {

// Truncates toward zero into an int32, saturating at its limits and giving 0 for
// NaN, so that garbage coordinates never reach undefined conversions.
inline int32_t TruncateToInt(double value)
{
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= 2147483647.0) {
        return std::numeric_limits<int32_t>::max();
    }
    if (value <= -2147483648.0) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(value);
}

// Products of two coordinate differences (each up to 2^32) need 65 bits, and
// their sums one more: exact comparisons of such values are made in 128 bits.
using WideInt = __int128;

// The value, or the largest int64 when it is larger.
inline int64_t SaturateToInt64(WideInt value)
{
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    return value > kMax ? kMax : value < kMin ? kMin : static_cast<int64_t>(value);
}

// Exact dot product of two vectors whose parts are coordinate differences.
inline WideInt DotWide(int64_t ax, int64_t ay, int64_t bx, int64_t by)
{
    return static_cast<WideInt>(ax) * bx + static_cast<WideInt>(ay) * by;
}

// Exact squared Euclidean distance of two grid positions, for any int32 values.
inline WideInt SquaredDistanceWide(int32_t north1, int32_t east1, int32_t north2, int32_t east2)
{
    const int64_t dn = static_cast<int64_t>(north1) - north2;
    const int64_t de = static_cast<int64_t>(east1) - east2;
    return static_cast<WideInt>(dn) * dn + static_cast<WideInt>(de) * de;
}

// Squared Euclidean distance of two grid positions in 64 bits. Positions more
// than about 3 million km apart (damaged coordinates only) give the largest int64.
inline int64_t SquaredDistance64(int32_t north1, int32_t east1, int32_t north2, int32_t east2)
{
    return SaturateToInt64(SquaredDistanceWide(north1, east1, north2, east2));
}

} // namespace tarnwick
