// What the communicator should give for the simulated units' sample
// content: objects as each record type carries them, described one line per
// object so that differences read plainly.
#pragma once

#include "gps/GarminObjectArray.h"
#include "gps/GarminWayPoint.h"

#include "support/GarminSimUnits.h"

#include <string>
#include <vector>

// Every field a record type carries; routes and tracks with their points.
std::string Describe(const CGarminObject& object);
std::vector<std::string> Describe(const CGarminObjectArray& objects);

// A waypoint as the record type carries it (the reading rules of each type).
CGarminWayPoint ExpectedWaypoint(const tarnwick::test::SimWaypoint& sample, const std::string& type);
// The sample content as downloaded: routes, the waypoints that are not route
// points (then the proximity waypoints), and the tracks.
std::vector<std::string> ExpectedRoutes(const tarnwick::test::SimUnit& unit);
std::vector<std::string> ExpectedWaypoints(const tarnwick::test::SimUnit& unit);
std::vector<std::string> ExpectedTracks(const tarnwick::test::SimUnit& unit);
