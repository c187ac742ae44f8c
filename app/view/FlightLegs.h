// The legs a flight along a track, route or navigation route is flown in.
#pragma once

#include <utility>
#include <vector>

class CGeoPath;

namespace tarnwick {

// Paths up to this grid length are not flown.
inline constexpr double kShortestFlight = 100.0;

// The legs (first, last point index) of the path in grid coordinates, in
// order: a navigation route leg by leg; a track or route from one bend to
// the next, where the points between the ends stray 200 m or more from a
// chord of at least 300 m, and always to the last point. None for paths of
// at most kShortestFlight metres.
std::vector<std::pair<int, int>> FlightLegs(const CGeoPath& path, bool navigationRoute);

} // namespace tarnwick
