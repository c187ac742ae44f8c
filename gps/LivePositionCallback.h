// LivePositionCallback: how every live position source (Garmin position data,
// an NMEA receiver, the computer's location sensor) hands each fix it accepts
// to its caller, on the UI thread.
#pragma once

#include "geodata/geometry/GeoPoint.h"

// The caller's context, the fix (latitude and longitude, altitude in whole
// metres, the fix time as an OLE date in UTC), the speed in metres per second
// and the heading in whole degrees clockwise from north, 0..359.
using LivePositionCallback = void (*)(void* context, CGeoPoint fix, double speed, int heading);
