// Route and track packet sequences: headers, points and links byte by byte,
// the reading rules of D301 and D302 points, reduced uploads, and short or
// hostile packets.
#include "gps/GPS.h"
#include "gps/GarminPacketBaseArray.h"
#include "gps/GarminPacketIds.h"
#include "gps/GarminRoute.h"
#include "gps/GarminTrack.h"
#include "gps/GarminWayPoint.h"
#include "support/RecordBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>

namespace garmin_route_track_record_test {

namespace {

using tarnwick::test::RecordBytes;
namespace garmin = tarnwick::garmin;

// Copies a packet's data into a string so whole records can be compared with RecordBytes output;
// the length comes from the size, so embedded NUL bytes are kept.
std::string Bytes(const CGarminPacketBase& packet)
{
    return std::string(reinterpret_cast<const char*>(packet.m_Data.GetData()),
                       static_cast<size_t>(packet.m_Data.GetSize()));
}

// Appends a packet with the given id and bytes and rewinds it so a reader starts at its first
// byte; the truncated copies in the broken-record tests are built through here.
void AddPacket(CGarminPacketBaseArray& packets, uint32_t id, const std::string& bytes)
{
    CGarminPacketBase& packet = packets.AddNew(id);
    packet.m_Data.WriteText(bytes);
    packet.Rewind();
}

// The symbol 8246 is above 255, so a record with a one-byte symbol can only carry its low byte, as
// the D201 test checks.
std::unique_ptr<CGarminWayPoint> Point(const char* name, int32_t latitude, int32_t longitude)
{
    auto point = std::make_unique<CGarminWayPoint>();
    point->m_Name = name;
    point->m_Position.latitude = latitude;
    point->m_Position.longitude = longitude;
    point->m_Symbol = 8246;
    return point;
}

// Three points in order, each 100000 units south and east of the one before; the 25-character name
// is longer than the 20 characters the tests expect back.
CGarminRoute ThreePointRoute()
{
    CGarminRoute route;
    route.m_Name = "TONGARIRO CROSSING ALPINE";
    route.m_WayPoints.Add(Point("MANGA", -466000000, 2095000000));
    route.m_WayPoints.Add(Point("RED", -466100000, 2095100000));
    route.m_WayPoints.Add(Point("KETE", -466200000, 2095200000));
    return route;
}

// The route's array hands back the base type, so the point is cast to the waypoint type before the
// member writer runs; the bytes are what a route packet holding that point must equal.
std::string WaypointRecord(const CGarminObject& point, void (CGarminWayPoint::*write)(CGarminPacketBase&, const CGPS&) const,
                           const CGPS& unit)
{
    CGarminPacketBase packet;
    (static_cast<const CGarminWayPoint&>(point).*write)(packet, unit);
    return Bytes(packet);
}

TEST(GarminRouteRecord, D202RoutesWithLinks)
{
    const CGarminRoute route = ThreePointRoute();
    CGPS unit;
    unit.MaxRouteName = 20;
    unit.MaxPointName = 50;
    CGarminPacketBaseArray packets;
    // With a limit of 20 the header keeps "TONGARIRO CROSSING A"; the writer emits the header,
    // then each point with a link packet between consecutive points, so three points give 1 + 3 +
    // 2 = 6 packets.
    route.WriteD202D108(packets, unit);
    ASSERT_EQ(packets.GetSize(), 6);
    // Id 29 is the header, 30 the point packets (packet 3 is compared with the second point's D108
    // record) and 98 the links between them.
    const uint32_t ids[] = {29, 30, 98, 30, 98, 30};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(packets.GetAt(i).m_Id, ids[i]) << i;
    EXPECT_EQ(Bytes(packets.GetAt(0)), RecordBytes().Text("TONGARIRO CROSSING A").Bytes());
    // Both links hold these same bytes, whichever points they join, ending in the text "L-1".
    const std::string link = RecordBytes()
                                 .U16(3)
                                 .U16(0).U16(0).U16(0)
                                 .U16(0xFFFF).U16(0xFFFF).U16(0xFFFF).U16(0xFFFF).U16(0xFFFF).U16(0xFFFF)
                                 .Text("L-1")
                                 .Bytes();
    EXPECT_EQ(Bytes(packets.GetAt(2)), link);
    EXPECT_EQ(Bytes(packets.GetAt(4)), link);
    EXPECT_EQ(Bytes(packets.GetAt(3)), WaypointRecord(route.m_WayPoints.GetAt(1), &CGarminWayPoint::WriteD108, unit));

    CGarminRoute read;
    // Reading takes the header's name as written, the points in order, and the route's position
    // from the first point; ContainsName matches point names ignoring case, but not the route's
    // own name.
    ASSERT_TRUE(read.ReadD108Route(packets));
    EXPECT_EQ(read.m_Name, "TONGARIRO CROSSING A");
    ASSERT_EQ(read.m_WayPoints.GetSize(), 3);
    EXPECT_EQ(read.m_WayPoints.GetAt(2).m_Name, "KETE");
    EXPECT_EQ(read.m_Position.latitude, -466000000);
    EXPECT_EQ(read.m_Position.longitude, 2095000000);
    EXPECT_TRUE(read.ContainsName("red"));
    EXPECT_FALSE(read.ContainsName("TONGARIRO CROSSING A"));
}

TEST(GarminRouteRecord, D201RoutesNumbered)
{
    const CGarminRoute route = ThreePointRoute();
    CGPS unit;
    CGarminPacketBaseArray packets;
    // The D201 header is the route number as a byte, 2 here, then the name in a fixed 20-byte
    // field; there are no links, so three points give four packets.
    route.WriteD201D103(packets, unit, 2);
    ASSERT_EQ(packets.GetSize(), 4);
    EXPECT_EQ(packets.GetAt(0).m_Id, garmin::kPidRouteHeader);
    EXPECT_EQ(Bytes(packets.GetAt(0)), RecordBytes().U8(2).Fixed("TONGARIRO CROSSING A", 20).Bytes());
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(packets.GetAt(i).m_Id, garmin::kPidRouteWaypoint);
    EXPECT_EQ(Bytes(packets.GetAt(1)), WaypointRecord(route.m_WayPoints.GetAt(0), &CGarminWayPoint::WriteD103, unit));
    CGarminRoute read;
    ASSERT_TRUE(read.ReadD103Route(packets));
    EXPECT_EQ(read.m_Name, "TONGARIRO CROSSING A");
    ASSERT_EQ(read.m_WayPoints.GetSize(), 3);
    EXPECT_EQ(read.m_WayPoints.GetAt(1).m_Name, "RED");
    EXPECT_EQ(read.m_WayPoints.GetAt(1).m_Symbol, 8246 & 0xFF);
}

TEST(GarminRouteRecord, EveryPairRoundTrips)
{
    using Write = void (*)(const CGarminRoute&, CGarminPacketBaseArray&, const CGPS&);
    using Read = bool (CGarminRoute::*)(CGarminPacketBaseArray&);
    // Each entry pairs a writer with its reader and the packet count for three points: the D202
    // forms add two links and the D201 forms none; the captureless lambdas convert to Write
    // pointers.
    const struct {
        const char* pair;
        Write write;
        Read read;
        int packets;
    } pairs[] = {
        {"D202 D108", [](const CGarminRoute& r, CGarminPacketBaseArray& p, const CGPS& u) { r.WriteD202D108(p, u); },
         &CGarminRoute::ReadD108Route, 6},
        {"D202 D109", [](const CGarminRoute& r, CGarminPacketBaseArray& p, const CGPS& u) { r.WriteD202D109(p, u); },
         &CGarminRoute::ReadD109Route, 6},
        {"D202 D110", [](const CGarminRoute& r, CGarminPacketBaseArray& p, const CGPS& u) { r.WriteD202D110(p, u); },
         &CGarminRoute::ReadD110Route, 6},
        {"D201 D103", [](const CGarminRoute& r, CGarminPacketBaseArray& p, const CGPS& u) { r.WriteD201D103(p, u, 0); },
         &CGarminRoute::ReadD103Route, 4},
        {"D201 D154", [](const CGarminRoute& r, CGarminPacketBaseArray& p, const CGPS& u) { r.WriteD201D154(p, u, 0); },
         &CGarminRoute::ReadD154Route, 4},
    };
    CGPS unit;
    for (const auto& pair : pairs) {
        SCOPED_TRACE(pair.pair);
        CGarminPacketBaseArray packets;
        pair.write(ThreePointRoute(), packets, unit);
        EXPECT_EQ(packets.GetSize(), pair.packets);
        CGarminRoute read;
        // Every pair must keep the point order and positions, shown by the first name and the last
        // longitude.
        ASSERT_TRUE((read.*pair.read)(packets));
        ASSERT_EQ(read.m_WayPoints.GetSize(), 3);
        EXPECT_EQ(read.m_WayPoints.GetAt(0).m_Name, "MANGA");
        EXPECT_EQ(read.m_WayPoints.GetAt(2).m_Position.longitude, 2095200000);
    }
}

TEST(GarminRouteRecord, BrokenRoutesFailAndChangeNothing)
{
    CGPS unit;
    CGarminPacketBaseArray good;
    ThreePointRoute().WriteD201D103(good, unit, 0);
    // A header or any point cut short.
    for (int broken = 0; broken < good.GetSize(); ++broken) {
        const int whole = good.GetAt(broken).m_Data.GetSize();
        for (int length = 0; length < whole; ++length) {
            CGarminPacketBaseArray packets;
            for (int i = 0; i < good.GetSize(); ++i)
                AddPacket(packets, good.GetAt(i).m_Id, Bytes(good.GetAt(i)).substr(0, i == broken ? length : 1000));
            // The route is filled first, so a failed read can be seen to leave the name and points
            // as they were: a read takes the whole sequence or nothing.
            CGarminRoute route;
            route.m_Name = "KEPT";
            route.m_WayPoints.Add(Point("OLD", 1, 2));
            ASSERT_FALSE(route.ReadD103Route(packets)) << broken << " " << length;
            EXPECT_EQ(route.m_Name, "KEPT");
            ASSERT_EQ(route.m_WayPoints.GetSize(), 1);
            EXPECT_EQ(route.m_WayPoints.GetAt(0).m_Name, "OLD");
        }
    }
    // With no packets at all even the header is missing, and the reader fails.
    CGarminPacketBaseArray none;
    CGarminRoute route;
    EXPECT_FALSE(route.ReadD108Route(none));
    // A header alone: a route without points and without a position.
    AddPacket(none, 29, RecordBytes().Text("EMPTY").Bytes());
    // Setting a latitude first shows that a successful read with no points resets the position to
    // 0 instead of keeping the old value.
    route.m_Position.latitude = 5;
    ASSERT_TRUE(route.ReadD108Route(none));
    EXPECT_EQ(route.m_Name, "EMPTY");
    EXPECT_EQ(route.m_Position.latitude, 0);
}

// ---------------------------------------------------------------- tracks

CGarminTrack TrackOf(int points)
{
    // Points step 1000 units in latitude and 700 in longitude; every third point from the first
    // has altitude 0 and the rest -4 + i, so points 1 and 2 get -3 and -2; times advance by
    // 1/86400 per point.
    CGarminTrack track;
    track.m_Name = "Ohau to Mueller, day one of three";
    track.m_Colour = 16;
    CGeoPath path;
    for (int i = 0; i < points; ++i)
        path.GetPoints().push_back(CGeoPoint(-494000000 + i * 1000, 2084000000 + i * 700, i % 3 == 0 ? 0 : -4 + i,
                                             45000.0 + i / 86400.0));
    track.SetPoints(path);
    return track;
}

// Assembles a D301 point, or a D302 one when d302 is set, which has one more float of 1e25 before
// the final byte; the float after the altitude is written as 0.
std::string TrackPoint(int32_t latitude, int32_t longitude, uint32_t time, float altitude, bool d302 = false)
{
    RecordBytes bytes;
    bytes.I32(latitude).I32(longitude).U32(time).F32(altitude).F32(0);
    if (d302)
        bytes.F32(1.0e25f);
    return bytes.U8(0).Bytes();
}

TEST(GarminTrackRecord, WrittenPackets)
{
    const CGarminTrack track = TrackOf(3);
    CGPS unit;
    // A limit of 10 cuts the header name to "Ohau to Mu"; the header's second byte is the track's
    // colour, 16.
    unit.MaxTrackName = 10;
    CGarminPacketBaseArray d301;
    track.WriteD301(d301, unit);
    // One header packet and one packet per point.
    ASSERT_EQ(d301.GetSize(), 4);
    EXPECT_EQ(d301.GetAt(0).m_Id, garmin::kPidTrackHeader);
    EXPECT_EQ(Bytes(d301.GetAt(0)), RecordBytes().U8(1).U8(16).Text("Ohau to Mu").Bytes());
    EXPECT_EQ(d301.GetAt(1).m_Id, garmin::kPidTrackPoint);
    // Times go out as 0; an altitude of 0 as the unknown 1e25.
    EXPECT_EQ(Bytes(d301.GetAt(1)), TrackPoint(-494000000, 2084000000, 0, 1.0e25f));
    EXPECT_EQ(Bytes(d301.GetAt(2)), TrackPoint(-493999000, 2084000700, 0, -3.0f));

    CGarminPacketBaseArray d302;
    track.WriteD302(d302, unit);
    ASSERT_EQ(d302.GetSize(), 4);
    // The last D302 packet is point i = 2, altitude -2, with the extra 1e25 field.
    EXPECT_EQ(Bytes(d302.GetAt(3)), TrackPoint(-493998000, 2084001400, 0, -2.0f, true));

    CGarminPacketBaseArray d300;
    // D300 has no header packet and no altitude: latitude, longitude, time and a final byte, 13
    // bytes per point.
    track.WriteD300(d300, unit);
    ASSERT_EQ(d300.GetSize(), 3);
    EXPECT_EQ(Bytes(d300.GetAt(0)), RecordBytes().I32(-494000000).I32(2084000000).U32(0).U8(0).Bytes());
}

TEST(GarminTrackRecord, UploadsReducedToTheUnitsLimit)
{
    const CGarminTrack track = TrackOf(10000);
    CGPS unit;
    CGarminPacketBaseArray all;
    track.WriteD300(all, unit); // no limit given: every point
    EXPECT_EQ(all.GetSize(), 10000);
    // With a limit of 500 the D301 upload keeps between 451 and 502 packets counting the header,
    // and the first point must be kept unchanged.
    unit.MaxTrackPoints = 500;
    CGarminPacketBaseArray reduced;
    track.WriteD301(reduced, unit);
    EXPECT_LE(reduced.GetSize(), 1 + 501);
    EXPECT_GE(reduced.GetSize(), 1 + 450);
    EXPECT_EQ(Bytes(reduced.GetAt(1)).substr(0, 8), RecordBytes().I32(-494000000).I32(2084000000).Bytes());
}

TEST(GarminTrackRecord, D300Tracks)
{
    CGarminPacketBaseArray packets;
    // Only the first point's final byte is 1; the third packet has text after its 13 bytes, which
    // the reader ignores.
    AddPacket(packets, 34, RecordBytes().I32(10).I32(20).U32(0).U8(1).Bytes());
    AddPacket(packets, 34, RecordBytes().I32(30).I32(40).U32(86400).U8(0).Bytes());
    AddPacket(packets, 34, RecordBytes().I32(50).I32(60).U32(0x80000000).U8(0).Bytes() + "extra");
    CGarminTrack track;
    ASSERT_TRUE(track.ReadD300(packets));
    // D300 has no header, so the name is the reader's default.
    EXPECT_EQ(track.m_Name, "ACTIVE LOG");
    ASSERT_EQ(track.m_Path.GetCount(), 3);
    EXPECT_EQ(track.m_Path.GetAt(0).time, 0.0);          // 0: no time
    EXPECT_EQ(track.m_Path.GetAt(1).time, 32874.0);      // 1 January 1990 00:00:00
    EXPECT_EQ(track.m_Path.GetAt(2).time, 0.0);          // negative as a signed number: no time
    // D300 records carry no altitude, so it stays 0; the track's position comes from the first
    // point.
    EXPECT_EQ(track.m_Path.GetAt(1).altitude, 0);
    EXPECT_EQ(track.m_Position.latitude, 10);
}

// One input point for the keep-rule cases; all share one longitude, so only latitude shows
// movement.
struct D301Point {
    uint32_t time;
    int32_t latitude;
    float altitude;
};

TEST(GarminTrackRecord, D301KeepRules)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A point 1200 s after the last kept one within 9 units of latitude is dropped, while 300 or
    // 899 s keeps it; an earlier time drops it; altitudes of -500, 29995 and above, NaN or 1e25
    // take the last kept value (0 before any), while -99 stays and 29994.9 is cut to 29994.
    const struct {
        const char* what;
        std::vector<D301Point> points;
        std::vector<int> keptAltitudes;
    } cases[] = {
        {"20 minutes at the same place: the second dropped", {{1000, 0, 10}, {1000 + 1200, 0, 11}}, {10}},
        {"5 minutes: kept", {{1000, 0, 10}, {1000 + 300, 0, 11}}, {10, 11}},
        {"just under 15 minutes: kept", {{1000, 0, 10}, {1000 + 899, 0, 11}}, {10, 11}},
        {"20 minutes but moved 10 units: kept", {{1000, 0, 10}, {1000 + 1200, 10, 11}}, {10, 11}},
        {"20 minutes, moved 9 units: dropped", {{1000, 0, 10}, {1000 + 1200, -9, 11}}, {10}},
        {"earlier than the last kept: dropped", {{1000, 0, 10}, {999, 50, 11}, {1001, 60, 12}}, {10, 12}},
        {"unknown, too low and no-number altitudes take the last kept",
         {{1000, 0, 10}, {1001, 1, 1.0e25f}, {1002, 2, -500}, {1003, 3, nan}, {1004, 4, 1.0e30f}, {1005, 5, -99},
          {1006, 6, 29994.9f}, {1007, 7, 29995}},
         {10, 10, 10, 10, 10, -99, 29994, 29994}},
        {"an unknown first altitude is 0", {{1000, 0, 1.0e25f}, {1001, 1, -1.0e30f}}, {0, 0}},
        {"a dropped point's altitude is not the last kept", {{1000, 0, 10}, {500, 0, 99}, {1001, 1, 1.0e25f}}, {10, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both readers must apply the same rules to the same header, which sets colour 3 and name
        // "LOG".
        for (bool d302 : {false, true}) {
            CGarminPacketBaseArray packets;
            AddPacket(packets, 99, RecordBytes().U8(1).U8(3).Text("LOG").Bytes());
            for (const D301Point& point : c.points)
                AddPacket(packets, 34, TrackPoint(point.latitude, 2084000000, point.time, point.altitude, d302));
            CGarminTrack track;
            ASSERT_TRUE(d302 ? track.ReadD302(packets) : track.ReadD301(packets));
            EXPECT_EQ(track.m_Name, "LOG");
            EXPECT_EQ(track.m_Colour, 3);
            std::vector<int> altitudes;
            for (const CGeoPoint& point : track.m_Path.GetPoints())
                altitudes.push_back(point.altitude);
            EXPECT_EQ(altitudes, c.keptAltitudes);
        }
    }
}

TEST(GarminTrackRecord, BrokenTracksFailAndChangeNothing)
{
    CGPS unit;
    CGarminPacketBaseArray good;
    TrackOf(3).WriteD302(good, unit);
    for (int broken = 0; broken < good.GetSize(); ++broken) {
        // Any cut shorter than the fixed size the reader needs must fail: kD310HeaderSize for the
        // header, kD302Size for each point.
        const int needed = broken == 0 ? CGarminTrack::kD310HeaderSize : CGarminTrack::kD302Size;
        for (int length = 0; length < needed; ++length) {
            CGarminPacketBaseArray packets;
            for (int i = 0; i < good.GetSize(); ++i)
                AddPacket(packets, good.GetAt(i).m_Id, Bytes(good.GetAt(i)).substr(0, i == broken ? length : 1000));
            // A one-point track with colour 16 shows that a failed read keeps the old points and
            // colour.
            CGarminTrack track = TrackOf(1);
            ASSERT_FALSE(track.ReadD302(packets)) << broken << " " << length;
            EXPECT_EQ(track.m_Path.GetCount(), 1);
            EXPECT_EQ(track.m_Colour, 16);
        }
    }
    // D301 points are shorter than D302 points: a D302 reader refuses them.
    CGarminPacketBaseArray d301;
    TrackOf(2).WriteD301(d301, unit);
    CGarminTrack track;
    EXPECT_FALSE(track.ReadD302(d301));
    EXPECT_TRUE(track.ReadD301(d301));
    // A header without a name's NUL reads the name to the packet's end.
    CGarminPacketBaseArray unterminated;
    // Colour byte 40 is above 16 and reads back as 0.
    AddPacket(unterminated, 99, RecordBytes().U8(1).U8(40).Raw("NONUL").Bytes());
    ASSERT_TRUE(track.ReadD301(unterminated));
    EXPECT_EQ(track.m_Name, "NONUL");
    EXPECT_EQ(track.m_Colour, 0);
    // The track still holds the points of the D301 read above, so these checks show a successful
    // read replaces points and position even when the packets hold none.
    EXPECT_EQ(track.m_Path.GetCount(), 0);
    EXPECT_EQ(track.m_Position.latitude, 0);
}

TEST(GarminTrackRecord, RandomPacketsIntoEveryReader)
{
    // A fixed seed makes the 1000 rounds repeatable; each gives one to six packets of 0 to 39
    // random bytes under ids 0 to 255 to every track and route reader in turn.
    std::mt19937 random(3030);
    for (int round = 0; round < 1000; ++round) {
        CGarminPacketBaseArray packets;
        const int count = 1 + static_cast<int>(random() % 6);
        for (int i = 0; i < count; ++i) {
            std::string bytes(random() % 40, '\0');
            for (char& byte : bytes)
                byte = static_cast<char>(random());
            AddPacket(packets, random() % 256, bytes);
        }
        CGarminTrack track;
        track.ReadD300(packets);
        track.ReadD301(packets);
        track.ReadD302(packets);
        CGarminRoute route;
        route.ReadD108Route(packets);
        route.ReadD109Route(packets);
        route.ReadD110Route(packets);
        route.ReadD103Route(packets);
        route.ReadD154Route(packets);
        // The only value checked is the colour staying at or below 16; otherwise each round just
        // has to run through every reader.
        EXPECT_LE(track.m_Colour, 16);
    }
}

TEST(GarminPacket, RadianPositions)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Radians become semicircles scaled by 2^31 / pi: -0.7 gives about -0.2228 × 2^31 =
    // -478495692; a value that does not fit an int32, or is NaN or infinite, makes the read fail.
    const struct {
        double latitude, longitude;
        bool read;
        int32_t expectedLatitude, expectedLongitude;
    } cases[] = {
        {-0.7, 3.0, true, -478495692, 2050695826},
        {3.14159265, -3.14159265358979, true, 2147483645, -2147483648}, // -pi is just the int32 minimum
        {3.14159265358979, 0, false, 0, 0},                             // pi is 2^31 semicircles: beyond
        {3.2, 0, false, 0, 0},
        {nan, 0, false, 0, 0},
        {0, inf, false, 0, 0},
        {-inf, 0, false, 0, 0},
        {1e30, 0, false, 0, 0},
    };
    for (const auto& c : cases) {
        CGarminPacketBase packet;
        packet.WriteDouble(c.latitude);
        packet.WriteDouble(c.longitude);
        packet.Rewind();
        // The point starts at 7 and 8, so a failed read is seen to change neither field, even when
        // only the longitude is bad as in the {0, inf} case.
        CGeoPoint point(7, 8, 9, 10);
        EXPECT_EQ(packet.ReadRadianPosition(point), c.read) << c.latitude << " " << c.longitude;
        EXPECT_EQ(point.latitude, c.read ? c.expectedLatitude : 7);
        EXPECT_EQ(point.longitude, c.read ? c.expectedLongitude : 8);
    }
}

TEST(GarminPacket, FieldsNeverReadPastTheData)
{
    CGarminPacketBase packet;
    packet.m_Id = 35;
    // The data is EF BE 'A' 'B', least significant byte first, as the 0x41BE read after skipping
    // one byte shows.
    packet.m_Data.WriteText(RecordBytes().U16(0xBEEF).Raw("AB").Bytes());
    CGarminPacketBase copy;
    // CopyFrom takes the id and its own copy of the data, so clearing the copy later leaves the
    // source's 4 bytes.
    copy.CopyFrom(packet);
    EXPECT_EQ(copy.m_Id, 35u);
    EXPECT_EQ(copy.ReadUInt16(), 0xBEEF);
    EXPECT_EQ(copy.ReadString(), "AB"); // no NUL: ends at the data's end
    EXPECT_EQ(copy.Remaining(), 0);
    // Past the end every read gives 0 or an empty text and the position stays at the end.
    EXPECT_EQ(copy.ReadInt32(), 0);
    EXPECT_EQ(copy.ReadFloat(), 0.0f);
    EXPECT_EQ(copy.ReadDouble(), 0.0);
    EXPECT_EQ(copy.ReadFixedText(6), "");
    copy.Rewind();
    // Skip stops at the data's end instead of moving beyond it.
    copy.Skip(1000);
    EXPECT_EQ(copy.Remaining(), 0);
    copy.Rewind();
    copy.Skip(1);
    EXPECT_EQ(copy.ReadUInt16(), 0x41BE);
    EXPECT_EQ(copy.ReadUInt16(), 0); // one byte left: a value the data holds only partly reads as 0
    // The failed partial read still consumes the last byte.
    EXPECT_EQ(copy.Remaining(), 0);
    copy.Clear();
    EXPECT_EQ(copy.m_Id, 0u);
    EXPECT_EQ(copy.m_Data.GetSize(), 0);
    EXPECT_EQ(packet.m_Data.GetSize(), 4); // the copy was its own
}

} // namespace

} // namespace garmin_route_track_record_test
