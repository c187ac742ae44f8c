// A large GPX file made in memory: 2,000 waypoints, then one track of as many
// points as fill the size asked for, each with elevation, time and a heart
// rate extension. Shared by the XML and GPX benchmarks and the reader's
// large-file test.
#pragma once

#include <cstddef>
#include <string>

namespace tarnwick::test {

struct LargeGpx {
    std::string text;
    int waypoints = 0;
    int trackPoints = 0;
};

// Stops adding track points once the text reaches the size.
LargeGpx MakeLargeGpx(size_t bytes);

// The values the file writes for its index-th track point.
struct LargeGpxTrackPoint {
    double latitude;
    double longitude;
    double elevation;
    int day, hour, minute, second; // of January 2024, UTC
};
LargeGpxTrackPoint LargeGpxTrackPointAt(int index);

} // namespace tarnwick::test
