// CDigitalMapPart: one polyline or ring of a vector map feature, with its
// bounds and smaller extent kept up to date with its points, so that reading
// them never writes and threads may share a part.
#pragma once

#include "geodata/geometry/Geometry.h"
#include "geodata/geometry/MapRect.h"
#include "geodata/vector/DigitalMapPoint.h"

#include <cstdint>
#include <memory>
#include <vector>

class CRotatedRect;

class CDigitalMapPart {
public:
    CDigitalMapPart() = default;
    // count zeroed points, zero bounds.
    explicit CDigitalMapPart(int32_t count);
    CDigitalMapPart(const CDigitalMapPart& other);
    CDigitalMapPart& operator=(const CDigitalMapPart& other);
    CDigitalMapPart(CDigitalMapPart&&) noexcept = default;
    CDigitalMapPart& operator=(CDigitalMapPart&&) noexcept = default;
    ~CDigitalMapPart() = default;

    // A part of count points whose values the caller writes at once through
    // MutablePoints() before calling RecomputeBounds().
    static CDigitalMapPart ForOverwrite(int32_t count);

    int32_t GetCount() const { return m_nPoints; }
    const CDigitalMapPoint* GetPoints() const { return m_pPoints.get(); }
    const CDigitalMapPoint& operator[](int32_t i) const { return m_pPoints[static_cast<size_t>(i)]; }
    // Writers must call RecomputeBounds() when done.
    CDigitalMapPoint* MutablePoints() { return m_pPoints.get(); }

    // Bounds from the points: left = smallest x, top = largest y, right =
    // largest x, bottom = smallest y, grid kind 0; also the smaller extent.
    void RecomputeBounds();
    const CMapRect& GetBounds() const { return m_rcBounds; }
    // The smaller side of the bounds (saturated at the int32 range).
    int32_t GetMinExtent() const { return m_nMinExtent; }

    // The ring of a rotated rectangle's four corners.
    void SetFromQuad(const CRotatedRect& rect);
    // The ring (left, top), (right, top), (right, bottom), (left, bottom).
    void SetRect(int left, int top, int right, int bottom);
    void SetFromPart(const CDigitalMapPart& other);
    // Ground points (north, east) become (x = east, y = north).
    void SetFromPointArray(const std::vector<CGroundPoint>& points);

    // Point in ring by a crossing count along the ray towards +x; a point
    // equal to the vertex where the walk meets the ray's line is inside.
    bool Contains(int x, int y) const;
    // How many points of this part other contains.
    int CountPointsInside(const CDigitalMapPart& other) const;
    // Whether this part contains every point of other (true for an empty other).
    bool ContainsAllPoints(const CDigitalMapPart& other) const;
    // Whether the two rings share any area or edge crossing.
    bool Overlaps(const CDigitalMapPart& other) const;
    // Truncated means of the points; a zero point for an empty part.
    CGroundPoint GetCentroid() const;

    // The points of a in order, then those of b from last to first.
    static CDigitalMapPart JoinReversed(const CDigitalMapPart& a, const CDigitalMapPart& b);

    // Bounds when the caller has just computed them while writing the points
    // (the record reader does, in the same pass); RecomputeBounds otherwise.
    void SetBoundsFromPoints(int32_t left, int32_t top, int32_t right, int32_t bottom);

private:
    // Points are plain values: storage for them needs no zeroing first. It
    // comes from the feature arena (a body being read) or the heap.
    struct PointStorageDeleter {
        void operator()(CDigitalMapPoint* points) const;
    };
    using PointStorage = std::unique_ptr<CDigitalMapPoint[], PointStorageDeleter>;
    static PointStorage AllocatePoints(int32_t count);

    struct Uninitialised {};
    CDigitalMapPart(int32_t count, Uninitialised);
    void Assign(const CDigitalMapPoint* points, int32_t count);

    PointStorage m_pPoints;
    CMapRect m_rcBounds;
    int32_t m_nPoints = 0;
    int32_t m_nMinExtent = 0;
};
