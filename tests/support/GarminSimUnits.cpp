/*
 * Builds five simulated units and their sample content as raw Garmin records. MakeUnit fills a
 * unit's profile and its A001 tag list from its waypoint, route header and track point types, and
 * SimTableEntry turns that profile into a receiver table entry. The record functions lay out each
 * type's fields with RecordBytes. The packet functions wrap those records in packet ids, so
 * LoadSampleContent can hand each list to the application layer under the command that sends it.
 */
#include "support/GarminSimUnits.h"

#include "support/RecordBytes.h"

#include <cmath>
#include <stdexcept>

namespace tarnwick::test {

namespace {

// Written into float fields the records leave without a value; the samples also use it for a
// waypoint with no proximity distance.
constexpr float kUnknown = 1.0e25f;

// Writes nine 16-bit words, 18 bytes in all, and returns the same builder so the caller can chain
// the fields that follow.
RecordBytes& Subclass(RecordBytes& bytes)
{
    // The default subclass: three zero words, then six words of 0xFFFF.
    for (int i = 0; i < 3; ++i)
        bytes.U16(0);
    for (int i = 0; i < 6; ++i)
        bytes.U16(0xFFFF);
    return bytes;
}

// A copy of the profile's tag list, used unchanged as both the import and the export list of the
// table entry.
std::vector<std::string> Tags(const SimUnit& unit)
{
    return unit.profile.protocols;
}

// Every unit reports software version 310, and its description names the waypoint type, so no two
// units share a description.
SimUnit MakeUnit(uint16_t id, const std::string& waypoint, const std::string& routeHeader,
                 const std::string& trackPoint, bool proximity)
{
    SimUnit unit;
    unit.waypointType = waypoint;
    unit.routeHeaderType = routeHeader;
    unit.trackPointType = trackPoint;
    unit.proximity = proximity;
    // D103 and D154 records hold the name in a fixed 6-byte field, so those units get a
    // 6-character limit; the other types get 50.
    unit.maxPointName = waypoint == "D103" || waypoint == "D154" ? 6 : 50;
    unit.profile.productId = id;
    unit.profile.softwareVersion = 310;
    unit.profile.description = "Simulated " + waypoint + " Software Version 3.10";
    // Garmin's documented form: each application protocol followed by its data types.
    std::vector<std::string>& tags = unit.profile.protocols;
    // For D103 waypoints, D201 routes, D300 tracks and no proximity, the list comes out as P000
    // L001 A010 A100 D103 A200 D201 D103 A300 D300.
    tags = {"P000", "L001", "A010", "A100", waypoint};
    // A D202 route lists its link type D210 after the point type; D201 routes carry no link
    // records, so A200 lists only a header and a point type.
    if (routeHeader == "D202")
        tags.insert(tags.end(), {"A201", "D202", waypoint, "D210"});
    else
        tags.insert(tags.end(), {"A200", "D201", waypoint});
    // D300 tracks have no header record, so A300 lists one type; A301 lists the D310 header and
    // then the point type.
    if (trackPoint == "D300")
        tags.insert(tags.end(), {"A300", "D300"});
    else
        tags.insert(tags.end(), {"A301", "D310", trackPoint});
    // The proximity list uses the unit's own waypoint type.
    if (proximity)
        tags.insert(tags.end(), {"A400", waypoint});
    return unit;
}

} // namespace

// Scales by 2^31/180, so 90 degrees gives 1073741824 and 45 gives 536870912; the cast drops any
// fraction toward zero.
int32_t Semicircles(double degrees)
{
    return static_cast<int32_t>(degrees * 2147483648.0 / 180.0);
}

// Builds a fresh list on every call, and each waypoint type appears in it once.
std::vector<SimUnit> SimUnits()
{
    return {MakeUnit(9101, "D108", "D202", "D301", false), MakeUnit(9102, "D109", "D202", "D301", false),
            MakeUnit(9103, "D110", "D202", "D302", true), MakeUnit(9104, "D103", "D201", "D300", false),
            MakeUnit(9105, "D154", "D201", "D300", false)};
}

// Returns the first unit with that waypoint type, or throws std::invalid_argument when none uses
// it.
SimUnit FindSimUnit(const std::string& waypointType)
{
    for (const SimUnit& unit : SimUnits()) {
        if (unit.waypointType == waypointType)
            return unit;
    }
    throw std::invalid_argument("no simulated unit " + waypointType);
}

ReceiverEntry SimTableEntry(const SimUnit& unit)
{
    ReceiverEntry entry;
    // D201 headers hold the route name in a fixed 20-byte field, so their limit is 20; D202 names
    // get 50.
    entry.columns = {{"ID", std::to_string(unit.profile.productId)},
                     {"Description", unit.profile.description},
                     {"Name", "Simulated " + unit.waypointType},
                     {"MaxPointName", std::to_string(unit.maxPointName)},
                     {"MaxRouteName", unit.routeHeaderType == "D201" ? "20" : "50"},
                     {"MaxTrackName", "50"}};
    entry.importTags = Tags(unit);
    entry.exportTags = Tags(unit);
    return entry;
}

std::string WaypointRecord(const SimWaypoint& waypoint, const std::string& type)
{
    RecordBytes bytes;
    // Each branch writes one type's fields in order; an unknown type throws rather than returning
    // an empty record.
    if (type == "D103") {
        bytes.Fixed(waypoint.name, 6).I32(waypoint.latitude).I32(waypoint.longitude).U32(0);
        bytes.Fixed(waypoint.comment, 40).U8(static_cast<uint8_t>(waypoint.symbol)).U8(0);
    } else if (type == "D154") {
        bytes.Fixed(waypoint.name, 6).I32(waypoint.latitude).I32(waypoint.longitude).U32(0);
        bytes.Fixed(waypoint.comment, 40).F32(waypoint.proximity).Fixed("", 30).Fixed("", 24).Fixed("", 2);
        // The altitude is rounded to whole metres, half away from zero: 12.5 becomes 13 and -3.7
        // becomes -4.
        bytes.I16(static_cast<int16_t>(std::lround(waypoint.altitude))).Fixed("", 2).U8(0).U8(4).U16(waypoint.symbol);
    } else if (type == "D108") {
        bytes.U8(0).U8(waypoint.colour).U8(0).U8(0x60).U16(waypoint.symbol);
        Subclass(bytes).I32(waypoint.latitude).I32(waypoint.longitude);
        bytes.F32(waypoint.altitude).F32(kUnknown).F32(waypoint.proximity).Fixed("", 2).Fixed("", 2);
        bytes.Text(waypoint.name).Text(waypoint.comment).Text("").Text("").Text("").Text("");
    } else if (type == "D109" || type == "D110") {
        // The colour in bits 0-4 of the display byte, the display option in bits 5-6.
        bytes.U8(1).U8(0).U8(waypoint.colour).U8(type == "D109" ? 0x70 : 0x80).U16(waypoint.symbol);
        Subclass(bytes).I32(waypoint.latitude).I32(waypoint.longitude);
        bytes.F32(waypoint.altitude).F32(kUnknown).F32(waypoint.proximity).Fixed("", 2).Fixed("", 2);
        // D109 and D110 add this field after the shared position and proximity block; D110 then
        // adds three more fields before the strings.
        bytes.U32(0xFFFFFFFF);
        if (type == "D110")
            bytes.F32(kUnknown).U32(0xFFFFFFFF).U16(0);
        bytes.Text(waypoint.name).Text(waypoint.comment).Text("").Text("").Text("").Text("");
    } else {
        throw std::invalid_argument("no waypoint type " + type);
    }
    return bytes.Bytes();
}

std::string TrackPointRecord(const SimTrackPoint& point, const std::string& type)
{
    RecordBytes bytes;
    bytes.I32(point.latitude).I32(point.longitude).U32(point.time);
    // D300 ends after the time and the final zero byte, 13 bytes; D301 adds the altitude and one
    // unknown float for 21 bytes, and D302 adds another for 25.
    if (type != "D300") {
        bytes.F32(point.altitude).F32(kUnknown);
        if (type == "D302")
            bytes.F32(kUnknown);
    }
    return bytes.U8(0).Bytes();
}

std::vector<GarminSimPacket> WaypointPackets(const SimUnit& unit, const std::vector<SimWaypoint>& waypoints, uint8_t id)
{
    std::vector<GarminSimPacket> packets;
    // One packet per waypoint, all with the same id: the default 35 for the waypoint list, or 19
    // for the proximity list.
    for (const SimWaypoint& waypoint : waypoints)
        packets.push_back(GarminSimPacket{id, WaypointRecord(waypoint, unit.waypointType)});
    return packets;
}

std::vector<GarminSimPacket> RoutePackets(const SimUnit& unit, const std::vector<SimRoute>& routes)
{
    std::vector<GarminSimPacket> packets;
    // A route's index in the list is its number in a D201 header, cast to a byte.
    for (size_t number = 0; number < routes.size(); ++number) {
        const SimRoute& route = routes[number];
        RecordBytes header;
        if (unit.routeHeaderType == "D201")
            header.U8(static_cast<uint8_t>(number)).Fixed(route.name, 20);
        else
            header.Text(route.name);
        // Each route starts with a header packet (29) and then its points (30). A D202 route also
        // puts a link packet (98) between each two points, so three points give six packets under
        // D202 and four under D201.
        packets.push_back(GarminSimPacket{29, header.Bytes()});
        for (size_t i = 0; i < route.points.size(); ++i) {
            if (i > 0 && unit.routeHeaderType == "D202") {
                RecordBytes link;
                link.U16(3);
                Subclass(link).Text("");
                packets.push_back(GarminSimPacket{98, link.Bytes()});
            }
            packets.push_back(GarminSimPacket{30, WaypointRecord(route.points[i], unit.waypointType)});
        }
    }
    return packets;
}

std::vector<GarminSimPacket> TrackPackets(const SimUnit& unit, const std::vector<SimTrack>& tracks)
{
    std::vector<GarminSimPacket> packets;
    for (const SimTrack& track : tracks) {
        // D300 tracks go out as bare point packets (34). Other types start each track with a
        // header packet (99) holding a byte 1, the colour and the name.
        if (unit.trackPointType != "D300") {
            RecordBytes header;
            header.U8(1).U8(track.colour).Text(track.name);
            packets.push_back(GarminSimPacket{99, header.Bytes()});
        }
        for (const SimTrackPoint& point : track.points)
            packets.push_back(GarminSimPacket{34, TrackPointRecord(point, unit.trackPointType)});
    }
    return packets;
}

std::vector<SimWaypoint> SampleWaypoints()
{
    return {
        {"KIWI", Semicircles(-41.2865), Semicircles(174.7762), 12.5f, 18, 3, kUnknown, "Near the wharf"},
        {"TUI", Semicircles(-41.2900), Semicircles(174.7800), 40.0f, 150, 5, kUnknown, ""},
        {"WEKA", Semicircles(-41.3000), Semicircles(174.7900), -3.7f, 8, 0, kUnknown, "Below sea level"},
        {"HUT 1", Semicircles(-39.2968), Semicircles(175.5600), 1180.4f, 150, 12, 250.0f, "Bunks 12"},
        {"CAMP", Semicircles(-45.0312), Semicircles(168.6626), 310.0f, 18, 1, kUnknown, "Lakeside"},
        {"T1610", Semicircles(-43.5321), Semicircles(172.6362), 20.0f, 8, 7, kUnknown, "Ten, sixteen"},
    };
}

std::vector<SimRoute> SampleRoutes()
{
    const std::vector<SimWaypoint> waypoints = SampleWaypoints();
    // Both routes reuse the first three sample waypoints, HARBOUR in order and DOWN SOUTH
    // reversed, so every route point is also in the waypoint list.
    return {{"HARBOUR", {waypoints[0], waypoints[1], waypoints[2]}},
            {"DOWN SOUTH", {waypoints[2], waypoints[1], waypoints[0]}}};
}

std::vector<SimTrack> SampleTracks()
{
    // Each step moves 0.001 degrees of latitude and -0.0007 of longitude, comes 60 seconds later
    // and sits 2.5 metres higher. MORNING WALK's six points run from time 1000000000 to 1000000300
    // and from 10 to 22.5 metres.
    const auto walk = [](double latitude, double longitude, uint32_t start, int count, float altitude) {
        std::vector<SimTrackPoint> points;
        for (int i = 0; i < count; ++i)
            points.push_back({Semicircles(latitude + i * 0.001), Semicircles(longitude - i * 0.0007),
                              start + static_cast<uint32_t>(i) * 60, altitude + i * 2.5f});
        return points;
    };
    // Times in 2021 (Garmin counts from the end of 1989).
    return {{"MORNING WALK", 2, walk(-41.29, 174.78, 1000000000u, 6, 10.0f)},
            {"AFTERNOON", 5, walk(-41.31, 174.80, 1000020000u, 4, 150.0f)}};
}

std::vector<SimWaypoint> SampleProximityWaypoints()
{
    return {{"ALARM", Semicircles(-41.25), Semicircles(174.70), 0.0f, 18, 0, 500.0f, "Keep clear"}};
}

void LoadSampleContent(GarminSimApplication& simulator, const SimUnit& unit)
{
    // The unit's waypoint list holds the points of its routes and its proximity waypoints too.
    std::vector<SimWaypoint> waypoints = SampleWaypoints();
    if (unit.proximity) {
        const std::vector<SimWaypoint> proximity = SampleProximityWaypoints();
        // The proximity waypoint goes second, after KIWI and before TUI, so the route points keep
        // their places in the list.
        waypoints.insert(waypoints.begin() + 1, proximity.begin(), proximity.end());
    }
    // Commands 7, 4 and 6 get the waypoints, routes and tracks; only units with proximity get a
    // command 3 list, sent as packets with id 19.
    simulator.SetRecords(7, WaypointPackets(unit, waypoints));
    simulator.SetRecords(4, RoutePackets(unit, SampleRoutes()));
    simulator.SetRecords(6, TrackPackets(unit, SampleTracks()));
    if (unit.proximity)
        simulator.SetRecords(3, WaypointPackets(unit, SampleProximityWaypoints(), 19));
}

std::string PvtRecord(const SimPvt& pvt)
{
    RecordBytes bytes;
    // Fixed values fill the fields between the altitude and the time of week. The fields add up to
    // 64 bytes: 16 of floats, 2, 24 of doubles, 16 of floats, 2 and 4.
    bytes.F32(pvt.altitude).F32(3).F32(2).F32(2).I16(3).F64(pvt.timeOfWeek).F64(pvt.latitude).F64(pvt.longitude);
    bytes.F32(pvt.east).F32(pvt.north).F32(pvt.up).F32(pvt.seaLevel).I16(pvt.leapSeconds).U32(pvt.weekDays);
    return bytes.Bytes();
}

void LoadSampleContent(GarminSimulator& simulator, const SimUnit& unit)
{
    // Loads into the application layer that the simulator owns.
    LoadSampleContent(simulator.App(), unit);
}

} // namespace tarnwick::test
