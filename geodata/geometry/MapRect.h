// CMapRect: an axis-aligned ground rectangle of one grid (viewport extents,
// segment rectangles, feature and path bounds, print pages).
#pragma once

#include "geodata/geometry/Geometry.h"

#include <cstdint>

class CMapRect {
public:
    int32_t left = 0;
    int32_t top = 0; // the northern edge: the larger northing
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t gridKind = 0;

    void Clear() { *this = CMapRect(); }
    // Integer halves truncated toward zero, as every caller of the centre expects.
    CGroundPoint GetCenter() const
    {
        return {static_cast<int32_t>((static_cast<int64_t>(top) + bottom) / 2),
                static_cast<int32_t>((static_cast<int64_t>(left) + right) / 2)};
    }
    CGroundPoint GetBottomLeft() const { return {bottom, left}; }
    // Moves the sides out to take in the point (x east, y north) or another rectangle.
    void Widen(int32_t x, int32_t y)
    {
        left = x < left ? x : left;
        right = x > right ? x : right;
        bottom = y < bottom ? y : bottom;
        top = y > top ? y : top;
    }
    void Widen(const CMapRect& other)
    {
        Widen(other.left, other.bottom);
        Widen(other.right, other.top);
    }

    // Whether the two share at least a point, edges included.
    bool Meets(const CMapRect& other) const
    {
        return left <= other.right && other.left <= right && bottom <= other.top && other.bottom <= top;
    }

    bool operator==(const CMapRect&) const = default;
};
