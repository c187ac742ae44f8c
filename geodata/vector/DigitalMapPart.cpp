/*
 * Holds a part's points in storage from FeatureArena::Allocate, which the deleter hands back
 * through FeatureArena::Free, together with bounds and the smaller extent derived from them.
 * Copies and setters go through Assign, which fills a fresh part, recomputes its bounds and moves
 * it in. ForOverwrite and JoinReversed write raw storage directly and so depend on RecomputeBounds
 * afterwards. Contains, a crossing count, underlies CountPointsInside, ContainsAllPoints and
 * Overlaps.
 */
#include "geodata/vector/DigitalMapPart.h"

#include "geodata/geometry/RotatedRect.h"
#include "geodata/vector/FeatureArena.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>

CDigitalMapPart::PointStorage CDigitalMapPart::AllocatePoints(int32_t count)
{
    // Points sit in raw memory with no constructor or destructor run and are filled by memcpy,
    // which these traits permit.
    static_assert(std::is_trivially_copyable_v<CDigitalMapPoint> && std::is_trivially_destructible_v<CDigitalMapPoint>);
    return PointStorage(static_cast<CDigitalMapPoint*>(
        tarnwick::FeatureArena::Allocate(sizeof(CDigitalMapPoint) * static_cast<size_t>(count))));
}

void CDigitalMapPart::PointStorageDeleter::operator()(CDigitalMapPoint* points) const
{
    tarnwick::FeatureArena::Free(points);
}

CDigitalMapPart::CDigitalMapPart(int32_t count) : CDigitalMapPart(count, Uninitialised{})
{
    // The delegated constructor leaves the memory as it came; a count of zero or less allocated
    // nothing to clear.
    if (count > 0)
        std::memset(static_cast<void*>(m_pPoints.get()), 0, sizeof(CDigitalMapPoint) * static_cast<size_t>(count));
}

CDigitalMapPart::CDigitalMapPart(int32_t count, Uninitialised)
{
    if (count > 0) {
        m_pPoints = AllocatePoints(count);
        m_nPoints = count;
    }
}

CDigitalMapPart CDigitalMapPart::ForOverwrite(int32_t count)
{
    return CDigitalMapPart(count, Uninitialised{});
}

CDigitalMapPart::CDigitalMapPart(const CDigitalMapPart& other)
{
    Assign(other.GetPoints(), other.GetCount());
}

CDigitalMapPart& CDigitalMapPart::operator=(const CDigitalMapPart& other)
{
    if (this != &other)
        Assign(other.GetPoints(), other.GetCount());
    return *this;
}

void CDigitalMapPart::Assign(const CDigitalMapPoint* points, int32_t count)
{
    // Filling a separate part first means a failed allocation leaves this part unchanged, and the
    // source is copied in full before the move assignment frees the old storage.
    CDigitalMapPart copy(count, Uninitialised{});
    if (count > 0)
        std::memcpy(copy.m_pPoints.get(), points, sizeof(CDigitalMapPoint) * static_cast<size_t>(count));
    copy.RecomputeBounds();
    *this = std::move(copy);
}

void CDigitalMapPart::RecomputeBounds()
{
    if (m_nPoints <= 0) {
        m_rcBounds = CMapRect();
        m_nMinExtent = 0;
        return;
    }
    // Seeding from the first point needs no sentinels: points (3,5), (-2,9), (7,1) give left -2,
    // right 7, bottom 1, top 9.
    int32_t left = m_pPoints[0].x, right = left, bottom = m_pPoints[0].y, top = bottom;
    for (int32_t i = 1; i < m_nPoints; ++i) {
        const CDigitalMapPoint& p = m_pPoints[static_cast<size_t>(i)];
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        bottom = std::min(bottom, p.y);
        top = std::max(top, p.y);
    }
    SetBoundsFromPoints(left, top, right, bottom);
}

void CDigitalMapPart::SetBoundsFromPoints(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    m_rcBounds = CMapRect();
    m_rcBounds.left = left;
    m_rcBounds.top = top;
    m_rcBounds.right = right;
    m_rcBounds.bottom = bottom;
    // Extents across a whole grid overflow 32 bits.
    const int64_t extent = std::min(int64_t(right) - left, int64_t(top) - bottom);
    // For the example above the width is 9 and the height 8, so the extent is 8; a width and
    // height both past 2147483647 saturate to it.
    m_nMinExtent = static_cast<int32_t>(std::min<int64_t>(extent, std::numeric_limits<int32_t>::max()));
}

void CDigitalMapPart::SetFromQuad(const CRotatedRect& rect)
{
    CDigitalMapPoint corners[4];
    for (int i = 0; i < 4; ++i)
        corners[i] = {rect.GetX(i), rect.GetY(i)};
    Assign(corners, 4);
}

void CDigitalMapPart::SetRect(int left, int top, int right, int bottom)
{
    // Top and bottom are taken as given; bounds are recomputed from the corners, so swapped
    // arguments still give ordered bounds.
    const CDigitalMapPoint corners[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    Assign(corners, 4);
}

void CDigitalMapPart::SetFromPart(const CDigitalMapPart& other)
{
    if (this != &other)
        Assign(other.GetPoints(), other.GetCount());
}

void CDigitalMapPart::SetFromPointArray(const std::vector<CGroundPoint>& points)
{
    std::vector<CDigitalMapPoint> converted;
    converted.reserve(points.size());
    for (const CGroundPoint& p : points)
        converted.push_back({p.east, p.north});
    Assign(converted.data(), static_cast<int32_t>(converted.size()));
}

bool CDigitalMapPart::Contains(int x, int y) const
{
    const int32_t n = m_nPoints;
    if (n < 3)
        return false;
    const CDigitalMapPoint* p = m_pPoints.get();
    int32_t start = 0;
    // The walk starts at a vertex off the ray's line, and d stays off it throughout, so every run
    // of vertices on the line is entered from a known side.
    while (start < n && p[start].y == y)
        ++start;
    if (start == n)
        return false; // every point lies on the ray's line
    auto next = [n](int32_t i) { return i + 1 == n ? 0 : i + 1; };

    int crossings = 0;
    int32_t d = start;
    do {
        const int32_t g = next(d);
        if (p[g].y == y) {
            if (p[g].x == x)
                return true;
            // A run along the ray's line counts once, when the walk passes
            // from one side of the line to the other across it.
            int32_t m = g;
            while (p[m].y == y)
                m = next(m);
            // Example: d below the line, a run from (5, y) to (8, y), then m above, x = 3: the
            // sides differ and 5 >= 3, so one crossing; with m below too, the ring only touches
            // the line and nothing counts.
            if ((p[d].y < y) != (p[m].y < y) && p[g].x >= x)
                ++crossings;
            d = m;
        } else {
            if ((p[d].y < y) != (p[g].y < y)) {
                // Both ends lie off the line on opposite sides, so the divisor is nonzero.
                // Example: d (0,0), g (10,10), y 5 gives crossX 5.
                const double crossX = p[d].x + (static_cast<double>(p[g].x) - p[d].x) *
                                                   (static_cast<double>(y) - p[d].y) /
                                                   (static_cast<double>(p[g].y) - p[d].y);
                if (crossX >= x)
                    ++crossings;
            }
            d = g;
        }
    } while (d != start);
    return (crossings & 1) != 0;
}

int CDigitalMapPart::CountPointsInside(const CDigitalMapPart& other) const
{
    int count = 0;
    for (int32_t i = 0; i < m_nPoints; ++i)
        if (other.Contains(m_pPoints[static_cast<size_t>(i)].x, m_pPoints[static_cast<size_t>(i)].y))
            ++count;
    return count;
}

bool CDigitalMapPart::ContainsAllPoints(const CDigitalMapPart& other) const
{
    for (int32_t i = 0; i < other.m_nPoints; ++i)
        if (!Contains(other[i].x, other[i].y))
            return false;
    return true;
}

bool CDigitalMapPart::Overlaps(const CDigitalMapPart& other) const
{
    const CMapRect& a = m_rcBounds;
    const CMapRect& b = other.m_rcBounds;
    // Disjoint bounds rule out overlap without reading the points; points written through
    // MutablePoints must have their bounds recomputed before this.
    if (a.left > b.right || b.left > a.right || a.bottom > b.top || b.bottom > a.top)
        return false;
    for (int32_t i = 0; i < m_nPoints; ++i)
        if (other.Contains((*this)[i].x, (*this)[i].y))
            return true;
    for (int32_t i = 0; i < other.m_nPoints; ++i)
        if (Contains(other[i].x, other[i].y))
            return true;
    for (int32_t i = 0; i < m_nPoints; ++i) {
        const CDigitalMapPoint& p1 = (*this)[i];
        const CDigitalMapPoint& p2 = (*this)[i + 1 == m_nPoints ? 0 : i + 1];
        for (int32_t j = 0; j < other.m_nPoints; ++j) {
            const CDigitalMapPoint& q1 = other[j];
            const CDigitalMapPoint& q2 = other[j + 1 == other.m_nPoints ? 0 : j + 1];
            if (SegmentsIntersect(p1.x, p1.y, p2.x, p2.y, q1.x, q1.y, q2.x, q2.y))
                return true;
        }
    }
    return false;
}

CGroundPoint CDigitalMapPart::GetCentroid() const
{
    if (m_nPoints <= 0)
        return {};
    // Sums in 64 bits so many large coordinates cannot overflow; the result gives the y mean
    // first, then the x mean. Example: x values -1 and 0 sum to -1, and -1 / 2 gives 0.
    int64_t sumX = 0, sumY = 0;
    for (int32_t i = 0; i < m_nPoints; ++i) {
        sumX += (*this)[i].x;
        sumY += (*this)[i].y;
    }
    // Integer division truncates toward zero, as truncating the exact mean does.
    return {static_cast<int32_t>(sumY / m_nPoints), static_cast<int32_t>(sumX / m_nPoints)};
}

CDigitalMapPart CDigitalMapPart::JoinReversed(const CDigitalMapPart& a, const CDigitalMapPart& b)
{
    // Counted in 64 bits and capped at the int32 range; the loops stop at that capacity, dropping
    // any points past it. Example: a = A0 A1 A2 and b = B0 B1 give A0 A1 A2 B1 B0.
    const int64_t total = int64_t(a.m_nPoints) + b.m_nPoints;
    CDigitalMapPart joined(static_cast<int32_t>(std::min<int64_t>(total, std::numeric_limits<int32_t>::max())),
                           Uninitialised{});
    int32_t k = 0;
    for (int32_t i = 0; i < a.m_nPoints && k < joined.m_nPoints; ++i)
        joined.m_pPoints[static_cast<size_t>(k++)] = a[i];
    for (int32_t i = b.m_nPoints - 1; i >= 0 && k < joined.m_nPoints; --i)
        joined.m_pPoints[static_cast<size_t>(k++)] = b[i];
    joined.RecomputeBounds();
    return joined;
}
