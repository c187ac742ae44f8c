/*
 * Builds the text a test compares against for what the communicator downloads from a simulated
 * unit. ExpectedWaypoint applies each record type's reading rules to a sample waypoint.
 * ExpectedRoutes, ExpectedWaypoints and ExpectedTracks assemble objects from the shared sample
 * content and hand them to Describe. Describe turns each object into one string, with each route
 * point or track point on its own indented line after the object. Tests then compare vectors of
 * these strings, so any difference shows as a whole line that reads plainly.
 */
#include "GarminExpectations.h"

#include "CommunicatorFixture.h"

#include "gps/GarminRoute.h"
#include "gps/GarminTrack.h"

#include <cmath>
#include <sstream>

using namespace tarnwick::test;

// One line per object, with every field a record type carries.
std::string Describe(const CGarminObject& object)
{
    std::ostringstream text;
    // Prints every base field, even those a record type leaves at its default, so a field set by
    // mistake also shows as a difference.
    text << "'" << object.m_Name << "' " << object.m_Position.latitude << " " << object.m_Position.longitude
         << " alt " << object.m_Position.altitude << " sym " << object.m_Symbol << " col " << object.m_Colour
         << " prox " << object.m_Proximity << " alt154 " << object.m_Altitude << " '" << object.m_Comment << "'";
    // A route recurses into Describe for each of its waypoints, giving one indented line per point
    // in route order.
    if (const auto* route = dynamic_cast<const CGarminRoute*>(&object)) {
        for (int i = 0; i < route->m_WayPoints.GetSize(); ++i)
            text << "\n  " << Describe(route->m_WayPoints.GetAt(i));
    }
    // Track times are multiplied by 86400 and rounded, so they compare to the whole second rather
    // than as raw floating-point day fractions.
    if (const auto* track = dynamic_cast<const CGarminTrack*>(&object)) {
        for (const CGeoPoint& point : track->m_Path.GetPoints())
            text << "\n  " << point.latitude << " " << point.longitude << " alt " << point.altitude << " t "
                 << std::llround(point.time * 86400);
    }
    return text.str();
}

std::vector<std::string> Describe(const CGarminObjectArray& objects)
{
    std::vector<std::string> lines;
    for (int i = 0; i < objects.GetSize(); ++i)
        lines.push_back(Describe(objects.GetAt(i)));
    return lines;
}

static int ProximityRead(float metres)
{
    // Rounds to the nearest metre: 12.4 gives 12 and 12.5 gives 13. Any value at or above 1.0e24
    // reads as 0.
    return metres < 1.0e24f ? static_cast<int>(metres + 0.5f) : 0;
}

// A waypoint as the record type carries it (the reading rules of each type).
CGarminWayPoint ExpectedWaypoint(const SimWaypoint& sample, const std::string& type)
{
    CGarminWayPoint point;
    point.m_Name = sample.name;
    point.m_Position.latitude = sample.latitude;
    point.m_Position.longitude = sample.longitude;
    point.m_Symbol = sample.symbol;
    // D103 keeps only the low byte of the symbol, so 0x1A2 reads as 0xA2; proximity, comment,
    // colour and altitude stay at their defaults.
    if (type == "D103") {
        point.m_Symbol = sample.symbol & 0xFF;
        return point;
    }
    point.m_Proximity = ProximityRead(sample.proximity);
    point.m_Comment = sample.comment;
    // D154 fills m_Altitude rounded, and leaves the position's altitude and the colour at their
    // defaults.
    if (type == "D154") {
        point.m_Altitude = static_cast<int>(std::lround(sample.altitude));
        return point;
    }
    // Colours above 16 read as 0.
    point.m_Colour = sample.colour <= 16 ? sample.colour : 0;
    // D108 and D110 truncate the altitude while the other types round it: 12.6 gives 12 for D108
    // but 13 for D109.
    if (type == "D108" || type == "D110")
        point.m_Position.altitude = static_cast<int>(std::trunc(sample.altitude));
    else
        point.m_Position.altitude = static_cast<int>(std::round(sample.altitude));
    return point;
}

std::vector<std::string> ExpectedWaypoints(const SimUnit& unit)
{
    std::vector<std::string> lines;
    // The first three are the routes' points: they come with the routes.
    const std::vector<SimWaypoint> samples = SampleWaypoints();
    for (size_t i = 3; i < samples.size(); ++i)
        lines.push_back(Describe(ExpectedWaypoint(samples[i], unit.waypointType)));
    if (unit.proximity) {
        for (const SimWaypoint& sample : SampleProximityWaypoints())
            lines.push_back(Describe(ExpectedWaypoint(sample, unit.waypointType)));
    }
    return lines;
}

std::vector<std::string> ExpectedRoutes(const SimUnit& unit)
{
    std::vector<std::string> lines;
    for (const SimRoute& sample : SampleRoutes()) {
        CGarminRoute route;
        route.m_Name = sample.name;
        for (const SimWaypoint& point : sample.points)
            route.m_WayPoints.Add(std::make_unique<CGarminWayPoint>(ExpectedWaypoint(point, unit.waypointType)));
        // The route takes its first point's position, so every sample route needs at least one
        // point.
        route.m_Position = route.m_WayPoints.GetAt(0).m_Position;
        lines.push_back(Describe(route));
    }
    return lines;
}

std::vector<std::string> ExpectedTracks(const SimUnit& unit)
{
    std::vector<std::string> lines;
    // Collects every track's points in order into one log, with altitudes zeroed and no colour.
    CGarminTrack activeLog;
    activeLog.m_Name = "ACTIVE LOG";
    for (const SimTrack& sample : SampleTracks()) {
        CGarminTrack track;
        track.m_Name = sample.name;
        track.m_Colour = sample.colour;
        for (const SimTrackPoint& point : sample.points) {
            CGeoPoint kept(point.latitude, point.longitude, static_cast<int>(std::trunc(point.altitude)),
                           GarminTimeToOle(point.time));
            track.m_Path.GetPoints().push_back(kept);
            // The copy in the track keeps its truncated altitude; only the log's copy gets 0.
            kept.altitude = 0;
            activeLog.m_Path.GetPoints().push_back(kept);
        }
        track.m_Position = track.m_Path.GetAt(0);
        lines.push_back(Describe(track));
    }
    // A D300 unit yields a single track named "ACTIVE LOG" holding all the samples' points. Other
    // units yield one line per sample track, and the log is dropped.
    if (unit.trackPointType == "D300") {
        activeLog.m_Position = activeLog.m_Path.GetAt(0);
        return {Describe(activeLog)};
    }
    return lines;
}

