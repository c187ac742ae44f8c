// CRotatedRect: a rectangle at any angle with integer corners, prepared once
// so that label placement can test millions of containments and overlaps.
#pragma once

#include "geodata/geometry/Geometry.h"
#include "geodata/geometry/MapRect.h"

#include <array>
#include <cstdint>
#include <vector>

class CRotatedRect {
public:
    CRotatedRect() = default;
    CRotatedRect(int x, int y, double dirY, double dirX, int length, int height)
    {
        SetOriented(x, y, dirY, dirX, length, height);
    }
    ~CRotatedRect() = default;

    // Corners (left, top), (right, top), (right, bottom), (left, bottom).
    void SetRect(int left, int top, int right, int bottom);
    // x0, y0, x1, y1, x2, y2, x3, y3.
    void SetFromCorners(const int corners[8]);
    // Corner i = (east, north) of point i; fewer than four points throw std::out_of_range.
    void SetFromPointArray(const std::vector<CGroundPoint>& points);
    void CopyCorners(const CRotatedRect& other);
    // (dirX, dirY) is the unit direction of the first side; the second side runs
    // clockwise at right angles to it.
    void SetOriented(int x, int y, double dirY, double dirX, int length, int height);
    void Prepare();

    // Points on the edges are inside.
    bool Contains(int x, int y) const;
    CMapRect GetBounds();
    bool IntersectsRect(int left, int top, int right, int bottom) const;
    bool Intersects(const CRotatedRect& other) const;
    bool AllCornersInside(const CRotatedRect& other) const;
    int CountCornersInside(const CRotatedRect& other) const;
    // Moves every side outwards by distance.
    void Inflate(double distance);

    int GetX(int i) const { return m_corners.at(static_cast<size_t>(i)).x; }
    int GetY(int i) const { return m_corners.at(static_cast<size_t>(i)).y; }
    double GetLength() const { return m_length; }
    double GetHeight() const { return m_height; }
    int GetMinSide() const;
    const CGroundPoint* GetCentre() const { return &m_centre; }
    bool IsPrepared() const { return m_prepared; }

private:
    struct Corner {
        int32_t x = 0;
        int32_t y = 0;
    };
    // Projections on the axes: products of two coordinate differences, which
    // need more than 64 bits at the limits of int32.
    struct Range {
        tarnwick::WideInt min = 0;
        tarnwick::WideInt max = 0;
    };

    void ComputeBounds();
    bool BoundsOverlap(int left, int top, int right, int bottom) const;
    bool AnyEdgeCrosses(const std::array<Corner, 4>& other) const;

    std::array<Corner, 4> m_corners;
    CMapRect m_bounds;
    double m_length = 0;
    double m_height = 0;
    bool m_prepared = false;
    int64_t m_axisN[2] = {0, 0};
    int64_t m_axisU[2] = {0, 0};
    Range m_rangeN;
    Range m_rangeU;
    Corner m_origin;
    CGroundPoint m_centre;
};
