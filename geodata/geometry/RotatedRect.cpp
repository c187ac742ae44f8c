// Rotated rectangle geometry: every per-rectangle value is computed once in
// Prepare so that a containment test costs two dot products. Coordinate
// differences reach 2^32, so the products are formed in 128 bits.
#include "geodata/geometry/RotatedRect.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

using tarnwick::DotWide;
using tarnwick::TruncateToInt;
using Wide = tarnwick::WideInt;

namespace {

// The corner coordinate at an offset from another, kept within int32.
int32_t Offset(int32_t base, int64_t offset)
{
    return TruncateToInt(static_cast<double>(base + offset));
}

} // namespace

void CRotatedRect::SetRect(int left, int top, int right, int bottom)
{
    m_corners = {Corner{left, top}, Corner{right, top}, Corner{right, bottom}, Corner{left, bottom}};
    Prepare();
}

void CRotatedRect::SetFromCorners(const int corners[8])
{
    for (size_t i = 0; i < 4; ++i) {
        m_corners[i] = {corners[2 * i], corners[2 * i + 1]};
    }
    Prepare();
}

void CRotatedRect::SetFromPointArray(const std::vector<CGroundPoint>& points)
{
    m_bounds.Clear();
    m_centre = {};
    m_prepared = false;
    for (size_t i = 0; i < 4; ++i) {
        const CGroundPoint& point = points.at(i);
        m_corners[i] = {point.east, point.north};
    }
    // The ranges must follow the new corners, or every later test reads stale values.
    Prepare();
}

void CRotatedRect::CopyCorners(const CRotatedRect& other)
{
    m_corners = other.m_corners;
    Prepare();
}

void CRotatedRect::SetOriented(int x, int y, double dirY, double dirX, int length, int height)
{
    const int x1 = Offset(x, TruncateToInt(length * dirX));
    const int y1 = Offset(y, TruncateToInt(length * dirY));
    const int hx = TruncateToInt(height * dirY);
    const int hy = TruncateToInt(height * dirX);
    m_corners = {Corner{x, y}, Corner{x1, y1}, Corner{Offset(x1, hx), Offset(y1, -static_cast<int64_t>(hy))},
                 Corner{Offset(x, hx), Offset(y, -static_cast<int64_t>(hy))}};
    Prepare();
}

void CRotatedRect::Prepare()
{
    const Corner& c0 = m_corners[0];
    const Corner& c1 = m_corners[1];
    m_origin = c0;
    const int64_t ex = static_cast<int64_t>(c1.x) - c0.x;
    const int64_t ey = static_cast<int64_t>(c1.y) - c0.y;
    m_axisN[0] = -ey;
    m_axisN[1] = ex;
    m_axisU[0] = ex;
    m_axisU[1] = ey;

    const double hx = static_cast<double>(static_cast<int64_t>(m_corners[3].x) - c0.x);
    const double hy = static_cast<double>(static_cast<int64_t>(m_corners[3].y) - c0.y);
    m_length = std::sqrt(static_cast<double>(ex) * static_cast<double>(ex) + static_cast<double>(ey) * static_cast<double>(ey));
    m_height = std::sqrt(hx * hx + hy * hy);

    const Wide p3 = DotWide(static_cast<int64_t>(m_corners[3].x) - c0.x, static_cast<int64_t>(m_corners[3].y) - c0.y,
                        m_axisN[0], m_axisN[1]);
    m_rangeN = {std::min<Wide>(0, p3), std::max<Wide>(0, p3)};

    auto along = [&](const Corner& c) {
        return -DotWide(static_cast<int64_t>(c.x) - c0.x, static_cast<int64_t>(c.y) - c0.y, ex, ey);
    };
    const Wide q2 = along(m_corners[2]);
    const Wide q3 = along(m_corners[3]);
    m_rangeU = {std::min(q2, q3), std::max(q2, q3)};

    ComputeBounds();
    m_prepared = true;
}

void CRotatedRect::ComputeBounds()
{
    m_bounds.left = m_bounds.right = m_corners[0].x;
    m_bounds.top = m_bounds.bottom = m_corners[0].y;
    int64_t sumX = 0;
    int64_t sumY = 0;
    for (const Corner& c : m_corners) {
        m_bounds.left = std::min(m_bounds.left, c.x);
        m_bounds.right = std::max(m_bounds.right, c.x);
        m_bounds.bottom = std::min(m_bounds.bottom, c.y);
        m_bounds.top = std::max(m_bounds.top, c.y);
        sumX += c.x;
        sumY += c.y;
    }
    m_bounds.gridKind = 0;
    m_centre.north = TruncateToInt(static_cast<double>(sumY) * 0.25);
    m_centre.east = TruncateToInt(static_cast<double>(sumX) * 0.25);
}

bool CRotatedRect::Contains(int x, int y) const
{
    const int64_t dx = static_cast<int64_t>(x) - m_origin.x;
    const int64_t dy = static_cast<int64_t>(y) - m_origin.y;
    const Wide a = DotWide(dx, dy, m_axisN[0], m_axisN[1]);
    if (a < m_rangeN.min || a > m_rangeN.max) {
        return false;
    }
    const Wide b = -DotWide(dx, dy, m_axisU[0], m_axisU[1]);
    return b >= m_rangeU.min && b <= m_rangeU.max;
}

CMapRect CRotatedRect::GetBounds()
{
    if (m_bounds.top == m_bounds.bottom && m_bounds.left == m_bounds.right) {
        ComputeBounds();
    }
    return m_bounds;
}

bool CRotatedRect::BoundsOverlap(int left, int top, int right, int bottom) const
{
    return !(m_bounds.right < left || right < m_bounds.left || top < m_bounds.bottom || m_bounds.top < bottom);
}

bool CRotatedRect::AnyEdgeCrosses(const std::array<Corner, 4>& other) const
{
    for (size_t i = 0; i < 4; ++i) {
        const Corner& a = m_corners[i];
        const Corner& b = m_corners[(i + 1) % 4];
        for (size_t j = 0; j < 4; ++j) {
            const Corner& c = other[j];
            const Corner& d = other[(j + 1) % 4];
            if (SegmentsIntersect(a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y)) {
                return true;
            }
        }
    }
    return false;
}

bool CRotatedRect::IntersectsRect(int left, int top, int right, int bottom) const
{
    if (!BoundsOverlap(left, top, right, bottom)) {
        return false;
    }
    for (const Corner& c : m_corners) {
        if (left <= c.x && c.x < right && bottom < c.y && c.y <= top) {
            return true;
        }
    }
    const std::array<Corner, 4> rect = {Corner{left, top}, Corner{right, top}, Corner{right, bottom}, Corner{left, bottom}};
    for (const Corner& c : rect) {
        if (Contains(c.x, c.y)) {
            return true;
        }
    }
    return AnyEdgeCrosses(rect);
}

bool CRotatedRect::Intersects(const CRotatedRect& other) const
{
    const CMapRect& b = other.m_bounds;
    if (!BoundsOverlap(b.left, b.top, b.right, b.bottom)) {
        return false;
    }
    for (const Corner& c : m_corners) {
        if (other.Contains(c.x, c.y)) {
            return true;
        }
    }
    for (const Corner& c : other.m_corners) {
        if (Contains(c.x, c.y)) {
            return true;
        }
    }
    return AnyEdgeCrosses(other.m_corners);
}

bool CRotatedRect::AllCornersInside(const CRotatedRect& other) const
{
    return CountCornersInside(other) == 4;
}

int CRotatedRect::CountCornersInside(const CRotatedRect& other) const
{
    int count = 0;
    for (const Corner& c : other.m_corners) {
        if (Contains(c.x, c.y)) {
            ++count;
        }
    }
    return count;
}

void CRotatedRect::Inflate(double distance)
{
    // A degenerate first side has no direction to inflate along.
    if (!(m_length > 0)) {
        return;
    }
    const double ux = (static_cast<double>(m_corners[1].x) - m_corners[0].x) / m_length;
    const double uy = (static_cast<double>(m_corners[1].y) - m_corners[0].y) / m_length;
    const double nx = -uy;
    const double ny = ux;
    auto move = [&](Corner& c, double fx, double fy) {
        c.x = TruncateToInt(c.x + distance * fx);
        c.y = TruncateToInt(c.y + distance * fy);
    };
    move(m_corners[0], nx - ux, ny - uy);
    move(m_corners[1], ux + nx, uy + ny);
    move(m_corners[2], ux - nx, uy - ny);
    move(m_corners[3], -(ux + nx), -(uy + ny));
    Prepare();
}

int CRotatedRect::GetMinSide() const
{
    return TruncateToInt(std::min(m_length, m_height));
}
