// How a report of the location sensor becomes a live fix: the position in
// semicircles, altitude in whole metres, the time in UTC, the speed in metres
// per second and the heading in whole degrees 0..359.
#pragma once

#include "geodata/geometry/GeoPoint.h"
#include "platform/LocationSource.h"

namespace tarnwick {

struct LiveFix {
    CGeoPoint point;
    double speed = 0;
    int heading = 0;
};

// False for a position no semicircle can hold. A report without a time
// takes utcNow (the computer's clock in UTC, as every other stored time).
bool LiveFixFromReport(const LocationReport& report, double utcNow, LiveFix& out);

} // namespace tarnwick
