// AltitudeSmoothing: the smoothed altitudes of a path's points, as the rise
// and fall of a track are counted from them. A point's window starts at the
// point and grows one point on each side at a time (clamped to the path)
// for as long as its two ends stay at most 80 m apart, however many points
// that takes; the smoothed altitude is the window's whole-metre mean, so a
// point with no neighbour that close keeps its own.
#pragma once

#include "geodata/geometry/GeoPoint.h"

#include <cstdint>
#include <vector>

namespace tarnwick {

class AltitudeSmoothing {
public:
    // The points are read, not copied: they must outlive this object.
    explicit AltitudeSmoothing(const std::vector<CGeoPoint>& points);

    int At(int index) const;

private:
    struct Box {
        int32_t minEast;
        int32_t maxEast;
        int32_t minNorth;
        int32_t maxNorth;
    };
    static Box Join(const Box& a, const Box& b);
    Box PointBox(int index) const;
    // The grid box of the points first..last (inclusive).
    Box RangeBox(int first, int last) const;
    // Whether the window's ends lie within 80 m in every round from first
    // to last: sure when the boxes the ends move through are that close.
    bool RoundsStayClose(int index, int first, int last) const;
    // The rounds the point's window grows: past the first few, a run of
    // rounds that stay close is taken whole, doubling while it lasts, so that
    // a track standing still is not read point by point for every point.
    int WindowRounds(int index) const;

    const std::vector<CGeoPoint>& m_points;
    // m_altitudeSums[i]: the altitudes of the first i points summed.
    std::vector<int64_t> m_altitudeSums;
    // A segment tree of the boxes of whole blocks of points.
    std::vector<Box> m_blockTree;
    int m_blockCount = 0;
};

} // namespace tarnwick
