// Garmin's position, velocity and time record (D800) as a live fix.
#pragma once

#include "geodata/geometry/GeoPoint.h"

class CGarminPacketBase;

namespace tarnwick {

struct PvtFix {
    CGeoPoint point;  // latitude, longitude, altitude above sea level, UTC time
    double speed = 0; // metres per second, in three dimensions
    int heading = 0;  // whole degrees clockwise from north, 0..359
};

// The bytes of a record up to its leap seconds; shorter ones give no fix.
constexpr int kD800Size = 60;

// Reads the record from the packet's first byte. The time of week counts from
// a Sunday 00:00 UTC: the one that puts the fix nearest the computer's clock
// (utcNow, an OLE date). False, and no fix, for a short record or values that
// are not finite or out of range.
bool ReadD800(CGarminPacketBase& packet, double utcNow, PvtFix& fix);

// The OLE date of the Sunday 00:00 from which secondsIntoWeek lands nearest utcNow.
double NearestWeekStart(double utcNow, double secondsIntoWeek);

} // namespace tarnwick
