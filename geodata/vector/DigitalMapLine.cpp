/*
 * Builds polylines point by point while keeping their bounding rectangle, compares line ends
 * within a tolerance, and sums squared segment lengths. A line starts empty, comes from an open
 * part, or comes from a part closed back to its first point. Every point passes through AddPoint,
 * so the bounds always match the points. EndsTouch and GetSquaredLengthSum work on the finished
 * points and form their differences in wider integers, so extreme coordinates do not overflow.
 */
#include "geodata/vector/DigitalMapLine.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace tarnwick {

bool PointsNear(const CDigitalMapPoint& a, const CDigitalMapPoint& b, int tolerance)
{
    // Differences are taken in 64 bits, so coordinates near the int limits cannot overflow; for
    // example (0, 0) and (1, -1) are near with tolerance 1.
    return std::llabs(int64_t(a.x) - b.x) <= tolerance && std::llabs(int64_t(a.y) - b.y) <= tolerance;
}

} // namespace tarnwick

CDigitalMapLine::CDigitalMapLine(int growBy)
{
    if (growBy > 0)
        m_points.reserve(static_cast<size_t>(growBy));
}

// Delegates to FromOpenPart, whose reserve of count + 1 leaves room for the closing point appended
// here.
CDigitalMapLine::CDigitalMapLine(const CDigitalMapPart& part) : CDigitalMapLine(FromOpenPart(part))
{
    // A part whose last point already equals its first is left as it is, so a closed ring never
    // gets a doubled end point.
    if (!m_points.empty() && !(m_points.back() == m_points.front()))
        AddPoint(m_points.front().x, m_points.front().y);
}

CDigitalMapLine CDigitalMapLine::FromOpenPart(const CDigitalMapPart& part)
{
    CDigitalMapLine line(part.GetCount() + 1);
    for (int32_t i = 0; i < part.GetCount(); ++i)
        line.AddPoint(part[i].x, part[i].y);
    return line;
}

void CDigitalMapLine::AddPoint(int x, int y)
{
    // The first point sets a rectangle of zero size on itself and resets gridKind to 0; later
    // points only widen it.
    if (m_points.empty()) {
        m_bounds.left = m_bounds.right = x;
        m_bounds.top = m_bounds.bottom = y;
        m_bounds.gridKind = 0;
    } else {
        m_bounds.Widen(x, y);
    }
    m_points.push_back({x, y});
}

bool CDigitalMapLine::EndsTouch(const CDigitalMapLine& other, int tolerance) const
{
    if (m_points.empty() || other.m_points.empty())
        return false;
    using tarnwick::PointsNear;
    // All four pairings of ends are tried, so lines running the same way or opposite ways both
    // count.
    return PointsNear(First(), other.First(), tolerance) || PointsNear(First(), other.Last(), tolerance) ||
           PointsNear(Last(), other.First(), tolerance) || PointsNear(Last(), other.Last(), tolerance);
}

int64_t CDigitalMapLine::GetSquaredLengthSum() const
{
    // A square of a 33-bit difference already passes the int64 range.
    __int128 sum = 0;
    for (size_t i = 1; i < m_points.size(); ++i) {
        const __int128 dx = int64_t(m_points[i].x) - m_points[i - 1].x;
        const __int128 dy = int64_t(m_points[i].y) - m_points[i - 1].y;
        sum += dx * dx + dy * dy;
    }
    const __int128 limit = std::numeric_limits<int64_t>::max();
    // The sum is formed in 128 bits and clamped to the int64 maximum; points (0, 0), (3, 4), (3,
    // 5) give 25 + 1 = 26.
    return static_cast<int64_t>(sum > limit ? limit : sum);
}
