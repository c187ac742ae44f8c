// Simulated Garmin units for the link's tests: capability profiles in
// Garmin's documented A001 form with the matching entries of a table of
// supported receivers, and content (waypoints, routes, tracks) as records
// laid out from Garmin's public description of its data types.
#pragma once

#include "support/GarminSimulator.h"
#include "support/GpsProtocolsWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick::test {

struct SimWaypoint {
    std::string name;
    int32_t latitude = 0;  // semicircles
    int32_t longitude = 0;
    float altitude = 0;    // metres; 1.0e25 is unknown
    uint16_t symbol = 0;
    uint8_t colour = 0;    // Garmin's colour number
    float proximity = 0;   // metres; 1.0e25 is none
    std::string comment;
};

struct SimTrackPoint {
    int32_t latitude = 0;
    int32_t longitude = 0;
    uint32_t time = 0;     // seconds since 31 December 1989 00:00 UTC
    float altitude = 0;
};

struct SimTrack {
    std::string name;
    uint8_t colour = 0;
    std::vector<SimTrackPoint> points;
};

struct SimRoute {
    std::string name;
    std::vector<SimWaypoint> points;
};

// A unit: what it answers to a product request, and the data types it uses.
struct SimUnit {
    GarminSimProfile profile;
    std::string waypointType;     // D103, D108, D109, D110, D154
    std::string routeHeaderType;  // D201 or D202
    std::string trackPointType;   // D300, D301, D302
    bool proximity = false;       // lists A400 with its waypoint type
    int maxPointName = 50;
};

// One unit for each waypoint type: "D108" (D202 routes, D301 tracks),
// "D109" (D202, D301), "D110" (D202, D302, A400), "D103" (D201, D300),
// "D154" (D201, D300). Product ids 9101 .. 9105.
std::vector<SimUnit> SimUnits();
SimUnit FindSimUnit(const std::string& waypointType);
// Its entry in "GPSProtocols.xml": id, description, name, name limits and the
// profile's tags as both import and export lists.
ReceiverEntry SimTableEntry(const SimUnit& unit);

// The records of the types.
std::string WaypointRecord(const SimWaypoint& waypoint, const std::string& type);
std::string TrackPointRecord(const SimTrackPoint& point, const std::string& type);

// The packets a unit sends for its waypoints (35 or 19), routes (29, 30 and
// 98 links for D202) and tracks (99 headers unless D300, then 34 points).
std::vector<GarminSimPacket> WaypointPackets(const SimUnit& unit, const std::vector<SimWaypoint>& waypoints,
                                             uint8_t id = 35);
std::vector<GarminSimPacket> RoutePackets(const SimUnit& unit, const std::vector<SimRoute>& routes);
std::vector<GarminSimPacket> TrackPackets(const SimUnit& unit, const std::vector<SimTrack>& tracks);

// Content in New Zealand: waypoints whose names fit every unit (the first
// ones are also the points of the routes), two routes of three points, two
// tracks of a few timed points.
std::vector<SimWaypoint> SampleWaypoints();
std::vector<SimRoute> SampleRoutes();
std::vector<SimTrack> SampleTracks();
std::vector<SimWaypoint> SampleProximityWaypoints();
// Fills the unit's records with the sample content.
void LoadSampleContent(GarminSimApplication& unit, const SimUnit& sim);
void LoadSampleContent(GarminSimulator& simulator, const SimUnit& unit);

// A position, velocity and time record (D800, 64 bytes).
struct SimPvt {
    float altitude = 0;       // above the WGS84 ellipsoid
    double timeOfWeek = 0;    // seconds since Sunday 00:00 (GPS time)
    double latitude = 0;      // radians
    double longitude = 0;
    float east = 0, north = 0, up = 0;
    float seaLevel = 0;       // height of the ellipsoid above sea level
    int16_t leapSeconds = 0;
    uint32_t weekDays = 0;    // days from 31 December 1989 to the week's start
};
std::string PvtRecord(const SimPvt& pvt);

// Degrees as semicircles, truncated.
int32_t Semicircles(double degrees);

} // namespace tarnwick::test
