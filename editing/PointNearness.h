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
// symbol and comment first; then the nearer.
struct PointNearness {
    bool elsewhere = false;
    bool otherValues = false;
    double distance = 0; // squared metres

    auto operator<=>(const PointNearness&) const = default;
};

PointNearness NearnessOf(const CUserFeature& stored, const CUserFeature& point);

} // namespace tarnwick
