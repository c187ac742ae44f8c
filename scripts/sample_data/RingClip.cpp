/*
 * Turns ground points into integer rings and clips them with Sutherland-Hodgman passes, one
 * straight cut per pass. RingOfGround rounds to whole metres first. ClipRingAtX and ClipRingAtY
 * each run a single pass. ClipRingToRect chains four passes, each working on the output of the one
 * before.
 */
#include "RingClip.h"

#include <cmath>

namespace tarnwick::sample {

namespace {

// One Sutherland-Hodgman pass against the line coordinate(axis) = cut.
Ring ClipPass(const Ring& ring, int cut, bool keepHigh, bool alongX)
{
    Ring result;
    // An empty ring returns at once, because the loop below starts from ring.back().
    if (ring.empty())
        return result;
    const auto coordinate = [alongX](const CDigitalMapPoint& p) { return alongX ? p.x : p.y; };
    const auto inside = [&](const CDigitalMapPoint& p) { return keepHigh ? coordinate(p) >= cut : coordinate(p) <= cut; };
    const auto crossing = [&](const CDigitalMapPoint& a, const CDigitalMapPoint& b) {
        // The divisor is never zero. crossing is only called when one end is inside and the other
        // outside, so their coordinates differ. For example, a=(0,0), b=(10,10) and cut 4 along x
        // give t=0.4 and the point (4,4).
        const double t = static_cast<double>(cut - coordinate(a)) / (coordinate(b) - coordinate(a));
        CDigitalMapPoint p;
        if (alongX) {
            p.x = cut;
            p.y = static_cast<int32_t>(std::lround(a.y + t * (static_cast<double>(b.y) - a.y)));
        } else {
            p.y = cut;
            p.x = static_cast<int32_t>(std::lround(a.x + t * (static_cast<double>(b.x) - a.x)));
        }
        return p;
    };
    result.reserve(ring.size() + 8);
    // Starting from the last point makes the closing edge, from back to front, the first edge
    // tested. The ring needs no repeated first point.
    const CDigitalMapPoint* previous = &ring.back();
    for (const CDigitalMapPoint& current : ring) {
        const bool currentIn = inside(current);
        // A point lying exactly on the cut counts as inside, so an edge that only touches the cut
        // adds no crossing point.
        if (currentIn != inside(*previous))
            result.push_back(crossing(*previous, current));
        if (currentIn)
            result.push_back(current);
        previous = &current;
    }
    return result;
}

} // namespace

Ring RingOfGround(const std::vector<QPointF>& points)
{
    Ring ring;
    ring.reserve(points.size());
    for (const QPointF& p : points)
        ring.push_back({static_cast<int32_t>(std::lround(p.x())), static_cast<int32_t>(std::lround(p.y()))});
    return ring;
}

Ring ClipRingAtX(const Ring& ring, int cut, bool keepHigh)
{
    return ClipPass(ring, cut, keepHigh, true);
}

Ring ClipRingAtY(const Ring& ring, int cut, bool keepHigh)
{
    return ClipPass(ring, cut, keepHigh, false);
}

Ring ClipRingToRect(const Ring& ring, int left, int bottom, int right, int top)
{
    // The passes run left, right, bottom, top. When nothing survives, the result has fewer than 3
    // points.
    return ClipRingAtY(ClipRingAtY(ClipRingAtX(ClipRingAtX(ring, left, true), right, false), bottom, true), top,
                       false);
}

} // namespace tarnwick::sample
