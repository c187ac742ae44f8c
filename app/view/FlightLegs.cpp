// The legs of a flight along a path.
#include "app/view/FlightLegs.h"

#include "geodata/geometry/GeoPath.h"

namespace tarnwick {

namespace {

// Both limits are squared, matching squared deviations and chord lengths.
constexpr int64_t kBendDeviation = 200 * 200;
constexpr double kShortestBendChord = 300.0 * 300.0;

} // namespace

std::vector<std::pair<int, int>> FlightLegs(const CGeoPath& path, bool navigationRoute)
{
    std::vector<std::pair<int, int>> legs;
    if (!(path.GetGridLength() > kShortestFlight))
        return legs;
    const int last = path.GetCount() - 1;
    int start = 0;
    // Each point ends a navigation route's leg, so four points give (0,1), (1,2), (2,3); a track's
    // leg ends only at a bend or the last point, and the next starts there.
    for (int end = 1; end <= last; ++end) {
        const bool bend =
            path.MaxDeviation(start, end) >= kBendDeviation && path.SquaredDistanceBetween(start, end) >= kShortestBendChord;
        if (end == last || navigationRoute || bend) {
            legs.emplace_back(start, end);
            start = end;
        }
    }
    return legs;
}

} // namespace tarnwick
