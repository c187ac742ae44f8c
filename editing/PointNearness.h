// How near a stored point is to the point an import brings: which of several
// stored points of one name (a hut as a waypoint file gave it, and again as
// a route's point of its own with a height), or which of two imported
// points alike, is the one meant.
#pragma once

#include <compare>

class CUserFeature;

namespace tarnwick {

// Ordered nearest first: a point at the same place (within a metre) before
// one elsewhere; of those at the same place, one holding the same height,
// symbol and comment first, then one holding every one of them the point
// brings; then the nearer.
struct PointNearness {
    enum class Values { Same, HoldsWhatItBrings, Other };

    bool elsewhere = false;
    Values values = Values::Same;
    double distance = 0; // squared metres

    auto operator<=>(const PointNearness&) const = default;

    // At the point's place, holding every height, symbol and comment it
    // brings: a replacement by the point would change none of them.
    bool HoldsItsValues() const { return !elsewhere && values != Values::Other; }
};

PointNearness NearnessOf(const CUserFeature& stored, const CUserFeature& point);

} // namespace tarnwick
