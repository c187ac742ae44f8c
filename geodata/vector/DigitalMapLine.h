// CDigitalMapLine: a polyline of vector map points with its bounds, the unit
// that the series clips to segment rectangles and joins end to end again.
#pragma once

#include "geodata/geometry/MapRect.h"
#include "geodata/vector/DigitalMapPart.h"
#include "geodata/vector/DigitalMapPoint.h"

#include <cstdint>
#include <vector>

class CDigitalMapLine {
public:
    // An empty line; growBy reserves room for that many points.
    explicit CDigitalMapLine(int growBy = 0);
    // The part's points, closed with a copy of the first point when the last
    // differs from it; an empty part gives an empty line.
    explicit CDigitalMapLine(const CDigitalMapPart& part);
    // The part's points as they are (an open polyline).
    static CDigitalMapLine FromOpenPart(const CDigitalMapPart& part);
    CDigitalMapLine(const CDigitalMapLine&) = default;
    CDigitalMapLine& operator=(const CDigitalMapLine&) = default;
    CDigitalMapLine(CDigitalMapLine&&) noexcept = default;
    CDigitalMapLine& operator=(CDigitalMapLine&&) noexcept = default;
    virtual ~CDigitalMapLine() = default;

    // The first point sets the bounds; later ones widen them.
    void AddPoint(int x, int y);
    const CMapRect& GetBounds() const { return m_bounds; }
    int32_t GetCount() const { return static_cast<int32_t>(m_points.size()); }
    bool IsEmpty() const { return m_points.empty(); }
    const CDigitalMapPoint& GetAt(int32_t i) const { return m_points.at(static_cast<size_t>(i)); }
    const CDigitalMapPoint& First() const { return m_points.front(); }
    const CDigitalMapPoint& Last() const { return m_points.back(); }
    const std::vector<CDigitalMapPoint>& Points() const { return m_points; }

    // Whether an end of this line lies within tolerance (in x and in y) of an
    // end of other; false when either line has no point.
    bool EndsTouch(const CDigitalMapLine& other, int tolerance) const;
    // Sum of dx^2 + dy^2 over consecutive points, saturated at the int64 range.
    int64_t GetSquaredLengthSum() const;

private:
    std::vector<CDigitalMapPoint> m_points;
    CMapRect m_bounds;
};

namespace tarnwick {

// Whether two points lie within tolerance of each other in x and in y
// (differences formed in 64 bits).
bool PointsNear(const CDigitalMapPoint& a, const CDigitalMapPoint& b, int tolerance);

} // namespace tarnwick
