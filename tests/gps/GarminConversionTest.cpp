// Features to Garmin objects, records and back to features, per record type:
// what survives each record and how; the download's features from received
// objects; the objects from feature-file rows.
#include "foundation/DatabaseObjectCollection.h"
#include "foundation/QuillonOptions.h"
#include "foundation/XmlObject.h"
#include "foundation/XmlObjectCollection.h"
#include "geodata/coords/Projections.h"
#include "geodata/features/FeatureTestSupport.h"
#include "gps/GPS.h"
#include "gps/GarminObjectArray.h"
#include "gps/GarminPacketBaseArray.h"
#include "gps/GarminRoute.h"
#include "gps/GarminToUserFeature.h"
#include "gps/GarminTrack.h"
#include "gps/GarminWayPoint.h"

#include <gtest/gtest.h>

namespace garmin_conversion_test {

namespace {

using namespace tarnwick::test;

// Checks what survives when hut, route and track features are converted to Garmin objects, written
// into packets by one record writer, read back by the matching reader and turned into features
// again. The row tables give, per record, what each field should come back as. Other tests build
// raw packets, set up downloaded objects directly, or build objects from feature-file rows. The
// last test covers the short-name duplicate check and name lookup on object arrays.
const std::string kHutName = kOhau + " Hut Number 12"; // 18 characters

// Builds the hut most tests use. Only the short name is sent, so the name set here never returns,
// and the root altitude of -12 is what the waypoint rows expect back.
std::unique_ptr<CUserFeature> Hut(int symbol, int colour, int proximity)
{
    auto hut = std::make_unique<CUserFeature>();
    hut->SetType(uftHut);
    hut->SetName("the name shown, not sent");
    hut->SetShortName(kHutName);
    hut->SetDescription("Bunks & stove");
    hut->SetSymbol(symbol);
    hut->SetGpsColor(colour);
    hut->SetGpsProximity(proximity);
    hut->SetRoot(PointAt(-44.23456, 169.87654, -12));
    return hut;
}

// Returns one shared unit whose three name limits are set again on every call, so each use sees
// them as here. These limits give the cuts in the rows: 10 gives "Ohau Hut N", 12 gives "Tongariro
// Al" and 9 gives "Routeburn".
CGPS& Unit()
{
    static CGPS unit;
    unit.MaxPointName = 10;
    unit.MaxRouteName = 12;
    unit.MaxTrackName = 9;
    return unit;
}

using Writer = void (CGarminWayPoint::*)(CGarminPacketBase&, const CGPS&) const;
using Reader = bool (CGarminWayPoint::*)(CGarminPacketBase&);

// One record case: the writer and reader to pair, the symbol, colour and proximity put on the hut,
// and the values expected after the waypoint has been turned back into a place.
struct WaypointRow {
    const char* type;
    Writer write;
    Reader read;
    int symbol, colour, proximity;           // the feature's
    const char* name;                        // what comes back
    const char* description;
    int symbolBack, colourBack, proximityBack, altitudeBack;
};

// Each record is tried with symbol 0 and with symbol 8200, colour 31 and proximity 150000, and
// D108 also with colour -1. For example, D108 keeps 8200 whole, while D103 keeps only its low
// byte, 8.
const WaypointRow kWaypointRows[] = {
    // Fixed 6-character identifiers, no comment, the symbol's low byte, 0 sent as 18.
    {"D103", &CGarminWayPoint::WriteD103, &CGarminWayPoint::ReadD103, 0, 16, 12, "Ohau H", "", 18, 0, 0, 0},
    {"D103", &CGarminWayPoint::WriteD103, &CGarminWayPoint::ReadD103, 8200, 31, 150000, "Ohau H", "", 8, 0, 0, 0},
    {"D108", &CGarminWayPoint::WriteD108, &CGarminWayPoint::ReadD108, 0, 16, 12, "Ohau Hut N", "Bunks & stove", 18,
     16, 12, -12},
    // Colours outside 0..16 go as 0; 150000 m is beyond a unit's proximities and reads back 0.
    {"D108", &CGarminWayPoint::WriteD108, &CGarminWayPoint::ReadD108, 8200, 31, 150000, "Ohau Hut N",
     "Bunks & stove", 8200, 0, 0, -12},
    {"D108", &CGarminWayPoint::WriteD108, &CGarminWayPoint::ReadD108, 8200, -1, 12, "Ohau Hut N", "Bunks & stove",
     8200, 0, 12, -12},
    {"D109", &CGarminWayPoint::WriteD109, &CGarminWayPoint::ReadD109, 0, 16, 12, "Ohau Hut N", "Bunks & stove", 0, 16,
     12, -12},
    {"D109", &CGarminWayPoint::WriteD109, &CGarminWayPoint::ReadD109, 8200, 31, 150000, "Ohau Hut N",
     "Bunks & stove", 8200, 0, 0, -12},
    {"D110", &CGarminWayPoint::WriteD110, &CGarminWayPoint::ReadD110, 0, 16, 12, "Ohau Hut N", "Bunks & stove", 0, 16,
     12, -12},
    {"D110", &CGarminWayPoint::WriteD110, &CGarminWayPoint::ReadD110, 8200, 31, 150000, "Ohau Hut N",
     "Bunks & stove", 8200, 0, 0, -12},
    // A 40-character comment, a proximity, an altitude of its own that features leave 0.
    {"D154", &CGarminWayPoint::WriteD154, &CGarminWayPoint::ReadD154, 0, 16, 12, "Ohau H", "Bunks & stove", 18, 0, 12,
     0},
    {"D154", &CGarminWayPoint::WriteD154, &CGarminWayPoint::ReadD154, 8200, 31, 150000, "Ohau H", "Bunks & stove",
     8200, 0, 0, 0},
};

// For each row: hut to waypoint, waypoint to packet, packet to a fresh waypoint, and that waypoint
// to a place, compared field by field with the row.
TEST(GarminConversion, WaypointsThroughEveryRecord)
{
    CQuillonOptions options;
    for (const WaypointRow& row : kWaypointRows) {
        SCOPED_TRACE(std::string(row.type) + " symbol " + std::to_string(row.symbol));
        const auto hut = Hut(row.symbol, row.colour, row.proximity);
        CGarminWayPoint sent;
        // The conversion marks the waypoint's name to be shown, whatever the record later keeps.
        hut->ToGarminWayPoint(sent);
        EXPECT_TRUE(sent.m_bShowName);
        CGarminPacketBase packet;
        (sent.*row.write)(packet, Unit());
        // Rewind moves the packet back to its start so the reader sees what the writer put in;
        // otherwise the read would begin where writing stopped.
        packet.Rewind();
        CGarminWayPoint received;
        ASSERT_TRUE((received.*row.read)(packet));
        // With grid 0, latitude and longitude are expected back exactly as the hut had them.
        const auto back = tarnwick::PlaceFromGarmin(received, options, 0);
        // A hut comes back as a plain place, because no record carries the feature type.
        EXPECT_EQ(back->GetType(), uftPlace);
        EXPECT_EQ(back->GetShortName(), row.name);
        // Both the name and the short name come back as the one name the record held.
        EXPECT_EQ(back->GetName(), row.name);
        EXPECT_EQ(back->GetDescription(), row.description);
        EXPECT_EQ(back->GetSymbol(), row.symbolBack);
        EXPECT_EQ(back->GetGpsColor(), row.colourBack);
        EXPECT_EQ(back->GetGpsProximity(), row.proximityBack);
        EXPECT_EQ(back->RootRef().altitude, row.altitudeBack);
        EXPECT_EQ(back->RootRef().latitude, hut->RootRef().latitude);
        EXPECT_EQ(back->RootRef().longitude, hut->RootRef().longitude);
        // Waypoint records carry no time, so the returned root's time is 0.
        EXPECT_EQ(back->RootRef().time, 0.0);
    }
}

// The unit's own limit is set far above 50 so that only the record's cap can cut the name.
TEST(GarminConversion, LongNamesAreCutAtFifty)
{
    auto hut = Hut(0, 0, 0);
    hut->SetShortName(std::string(200, 'W'));
    CGarminWayPoint sent;
    hut->ToGarminWayPoint(sent);
    CGPS unit;
    unit.MaxPointName = 1000;
    CGarminPacketBase packet;
    sent.WriteD110(packet, unit);
    packet.Rewind();
    CGarminWayPoint received;
    ASSERT_TRUE(received.ReadD110(packet));
    // D110 cuts the 200-character name to 50 even though the unit allows 1000.
    EXPECT_EQ(received.m_Name, std::string(50, 'W'));
}

// A navigation route whose third child cannot be had: its waypoints go out
// through every route record pair and come back as a navigation route.
TEST(GarminConversion, RoutesThroughEveryPair)
{
    // The manager can only hand out cached children, so an id that was never loaded cannot be
    // turned into a waypoint.
    CacheOnlyManager manager;
    auto route = std::make_unique<CUserFeature>();
    route->SetType(uftNavigationRoute);
    route->SetShortName("Tongariro Alpine Crossing");
    route->SetGpsColor(5);
    route->SetRoot(PointAt(-39.13, 175.64));
    route->AddChild(Hut(8233, 0, 0).release());
    auto second = Hut(18, 0, 0);
    second->SetShortName("K\xC4\x93tetahi");
    second->SetRoot(PointAt(-39.0845, 175.6552, 760));
    route->AddChild(second.release());
    route->GetChildren()->SetManager(&manager);
    // This makes a third child that exists only as an id.
    route->GetChildren()->AddId(424242); // stored, but nowhere to be had

    CGarminRoute sent;
    route->ToGarminRoute(sent);
    // Only the two loaded huts become waypoints; the child that cannot be had is left out rather
    // than failing the conversion.
    ASSERT_EQ(sent.m_WayPoints.GetSize(), 2);
    EXPECT_EQ(sent.m_Colour, 5);

    using Send = void (*)(const CGarminRoute&, CGarminPacketBaseArray&);
    using Receive = bool (CGarminRoute::*)(CGarminPacketBaseArray&);
    // Each pair names a route header record and its waypoint record. The expected names show the
    // cuts: D202 uses the unit's 12-character route limit, while D201 gives 20 characters and
    // 6-character points, without altitude.
    const struct {
        const char* pair;
        Send send;
        Receive receive;
        const char* routeName;
        const char* secondName;
        int secondAltitude;
    } pairs[] = {
        {"D202 D108", [](const CGarminRoute& r, CGarminPacketBaseArray& p) { r.WriteD202D108(p, Unit()); },
         &CGarminRoute::ReadD108Route, "Tongariro Al", "Ketetahi", 760},
        {"D202 D109", [](const CGarminRoute& r, CGarminPacketBaseArray& p) { r.WriteD202D109(p, Unit()); },
         &CGarminRoute::ReadD109Route, "Tongariro Al", "Ketetahi", 760},
        {"D202 D110", [](const CGarminRoute& r, CGarminPacketBaseArray& p) { r.WriteD202D110(p, Unit()); },
         &CGarminRoute::ReadD110Route, "Tongariro Al", "Ketetahi", 760},
        {"D201 D103", [](const CGarminRoute& r, CGarminPacketBaseArray& p) { r.WriteD201D103(p, Unit(), 0); },
         &CGarminRoute::ReadD103Route, "Tongariro Alpine Cro", "Keteta", 0},
        {"D201 D154", [](const CGarminRoute& r, CGarminPacketBaseArray& p) { r.WriteD201D154(p, Unit(), 0); },
         &CGarminRoute::ReadD154Route, "Tongariro Alpine Cro", "Keteta", 0},
    };
    CQuillonOptions options;
    // These colours are set so the test can tell which option was applied to the route and which
    // to its points.
    options.RouteColor = 0x0000FF;
    options.PointColor = 0x00FF00;
    for (const auto& pair : pairs) {
        SCOPED_TRACE(pair.pair);
        CGarminPacketBaseArray packets;
        // The writers are captureless lambdas so that both writer signatures fit one function
        // pointer type.
        pair.send(sent, packets);
        CGarminRoute received;
        ASSERT_TRUE((received.*pair.receive)(packets));
        const auto back = tarnwick::NavigationRouteFromGarmin(received, options, 0);
        EXPECT_EQ(back->GetType(), uftNavigationRoute);
        EXPECT_EQ(back->GetShortName(), pair.routeName);
        // The route's Garmin colour 5 comes back as the route's layout, while its track colour
        // comes from the options.
        EXPECT_EQ(back->GetLayout(), 5);
        EXPECT_EQ(back->GetTrackColor(), 0x0000FF);
        ASSERT_EQ(back->GetChildren()->GetCount(), 2);
        auto* child = dynamic_cast<CUserFeature*>(back->GetChildren()->GetAt(1));
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->GetShortName(), pair.secondName);
        EXPECT_EQ(child->GetName(), pair.secondName);
        EXPECT_EQ(child->GetType(), uftPlace);
        // Points read inside a route have their names hidden and take the options' point colour.
        EXPECT_TRUE(child->GetDontShowName());
        EXPECT_EQ(child->GetTrackColor(), 0x00FF00);
        // Symbol 18 survives every pair, including the 6-character records.
        EXPECT_EQ(child->GetSymbol(), 18);
        EXPECT_EQ(child->RootRef().altitude, pair.secondAltitude);
        // The returned route's root is its first child's position, not the root the route was sent
        // with.
        EXPECT_EQ(back->RootRef().latitude, dynamic_cast<CUserFeature*>(back->GetChildren()->GetAt(0))->RootRef().latitude);
    }
}

// Builds a track with one point per second of time, starting at 45000 days.
std::unique_ptr<CUserFeature> TimedTrack(int points)
{
    auto track = std::make_unique<CUserFeature>();
    track->SetType(uftTrack);
    track->SetShortName("Routeburn day 1");
    track->SetGpsColor(9);
    CGeoPath path;
    // Each point steps 1e-5 degrees in both directions. Altitude is -20 + i % 50, except that
    // every fourth point (i % 4 == 3) has 0. For example, i = 1 gives -19, i = 2 gives -18 and i =
    // 3 gives 0.
    for (int i = 0; i < points; ++i)
        path.GetPoints().push_back(PointAt(-44.7 + i * 1e-5, 168.2 + i * 1e-5, i % 4 == 3 ? 0 : -20 + i % 50,
                                           45000.0 + i / 86400.0));
    track->SetPath(path);
    track->SetRoot(path.GetAt(0));
    return track;
}

// Sends the 10000-point track through each track record, one unit per row, and checks what
// returns.
TEST(GarminConversion, TracksThroughEveryRecord)
{
    const auto track = TimedTrack(10000);
    CGarminTrack sent;
    track->ToGarminTrack(sent);
    // Every point of the path goes into the Garmin track.
    ASSERT_EQ(sent.m_Path.GetCount(), 10000);
    EXPECT_EQ(sent.m_Colour, 9);

    using Send = void (CGarminTrack::*)(CGarminPacketBaseArray&, const CGPS&) const;
    using Receive = bool (CGarminTrack::*)(CGarminPacketBaseArray&);
    const struct {
        const char* type;
        Send send;
        Receive receive;
        // A maxPoints of 0 leaves the track whole; 500 asks for it to be reduced.
        int maxPoints;
        const char* name;
        int colour;
        bool altitudes;
    } rows[] = {
        {"D300", &CGarminTrack::WriteD300, &CGarminTrack::ReadD300, 0, "ACTIVE LOG", 0, false},
        {"D301", &CGarminTrack::WriteD301, &CGarminTrack::ReadD301, 0, "Routeburn", 9, true},
        {"D302", &CGarminTrack::WriteD302, &CGarminTrack::ReadD302, 0, "Routeburn", 9, true},
        {"D301 reduced", &CGarminTrack::WriteD301, &CGarminTrack::ReadD301, 500, "Routeburn", 9, true},
    };
    CQuillonOptions options;
    options.TrackColor = 0x123456;
    options.LineStyle = 3;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type);
        CGPS unit;
        unit.MaxTrackName = 9;
        unit.MaxTrackPoints = row.maxPoints;
        CGarminPacketBaseArray packets;
        (sent.*row.send)(packets, unit);
        CGarminTrack received;
        ASSERT_TRUE((received.*row.receive)(packets));
        // A received track becomes a feature of type uftRoute, with its track colour and line
        // style taken from the options.
        const auto back = tarnwick::TrackFromGarmin(received, options, 0);
        EXPECT_EQ(back->GetType(), uftRoute);
        EXPECT_EQ(back->GetShortName(), row.name);
        EXPECT_EQ(back->GetGpsColor(), row.colour);
        EXPECT_EQ(back->GetTrackColor(), 0x123456);
        EXPECT_EQ(back->GetLineStyle(), 3);
        const CGeoPath& path = back->PathRef();
        // A reduced track may have one point more than the limit, which is 501 for this row.
        if (row.maxPoints == 0)
            ASSERT_EQ(path.GetCount(), 10000);
        else
            EXPECT_LE(path.GetCount(), row.maxPoints + 1);
        // Times are not sent, so none come back.
        for (const CGeoPoint& point : path.GetPoints())
            ASSERT_EQ(point.time, 0.0);
        // Reduction keeps the first and last points, so both ends still match the sent track.
        EXPECT_EQ(path.GetAt(0).latitude, track->PathRef().GetAt(0).latitude);
        EXPECT_EQ(path.GetAt(path.GetCount() - 1).longitude, track->PathRef().GetAt(9999).longitude);
        if (row.maxPoints == 0) {
            // A negative altitude survives; 0 goes out as unknown and takes the one before.
            EXPECT_EQ(path.GetAt(1).altitude, row.altitudes ? -19 : 0);
            // Point 3 had altitude 0, so it takes point 2's -18.
            EXPECT_EQ(path.GetAt(3).altitude, row.altitudes ? -18 : 0);
        }
        // The feature's root is placed at the first point of the path.
        EXPECT_EQ(back->RootRef().latitude, path.GetAt(0).latitude);
    }
}

// Builds D301 packets by hand to check how a received time in seconds becomes a time in days.
TEST(GarminConversion, ReceivedTimesToTheSecond)
{
    CGarminPacketBaseArray packets;
    // Header packet: two bytes, then the track name in a 50-byte field.
    CGarminPacketBase& header = packets.AddNew(99);
    header.WriteByte(1);
    header.WriteByte(0);
    header.WriteString("T", 50);
    // Point packet: position, time in seconds, then two floats and a byte. The first float comes
    // back as the altitude.
    CGarminPacketBase& point = packets.AddNew(34);
    point.WritePosition(PointAt(-41.0, 174.0));
    point.WriteUInt32(12419u * 86400 + 1); // 2024-01-01 00:00:01: 12,419 days after 31 December 1989
    point.WriteFloat(100.0f);
    point.WriteFloat(0.0f);
    point.WriteByte(0);
    CGarminTrack received;
    ASSERT_TRUE(received.ReadD301(packets));
    const auto back = tarnwick::TrackFromGarmin(received, CQuillonOptions(), 0);
    ASSERT_EQ(back->PathRef().GetCount(), 1);
    // 12419 days and 1 second come back as 45292 days plus 1/86400 of a day. That is an offset of
    // 32873 days, checked to 1e-9 of a day, which is well under one second.
    EXPECT_NEAR(back->PathRef().GetAt(0).time, 45292.0 + 1.0 / 86400, 1e-9);
    EXPECT_EQ(back->PathRef().GetAt(0).altitude, 100);
}

// A downloaded waypoint and track take their display values from the options and their positions
// in the requested grid.
TEST(GarminConversion, DownloadedFeaturesTakeTheOptionsAndTheGrid)
{
    CQuillonOptions options;
    options.FeatureFontColor = 0x010203;
    options.FeatureFontHeight = 140;
    options.PointColor = 0x00AA00;
    options.FlyClearance = 1234;
    CGarminWayPoint waypoint;
    waypoint.m_Name = "HUT";
    waypoint.m_Comment = "Six bunks";
    waypoint.m_Position = PointAt(-41.2865, 174.7762, 35);
    waypoint.m_Symbol = 8233;
    waypoint.m_Colour = 4;
    waypoint.m_Proximity = 80;
    // Passing csNZTM converts the position to that grid. The root must then report csNZTM and a
    // northing within 10 km of 5427000.
    const auto place = tarnwick::PlaceFromGarmin(waypoint, options, csNZTM);
    EXPECT_EQ(place->GetFontColor(), 0x010203);
    EXPECT_EQ(place->GetFontSize(), 140);
    EXPECT_EQ(place->GetTrackColor(), 0x00AA00);
    // For a lone waypoint the Garmin colour goes to the GPS colour, and the layout stays 0.
    EXPECT_EQ(place->GetLayout(), 0);
    EXPECT_EQ(place->GetDescription(), "Six bunks");
    EXPECT_EQ(place->GetGpsColor(), 4);
    EXPECT_EQ(place->GetGpsProximity(), 80);
    // A waypoint received on its own keeps its name shown.
    EXPECT_FALSE(place->GetDontShowName());
    EXPECT_EQ(place->GetGridKind(), csNZTM);
    EXPECT_EQ(place->RootRef().gridKind, csNZTM);
    EXPECT_NEAR(place->RootRef().north, 5427000, 10000);

    // Points that do not convert to the grid are left out of a track.
    CGarminTrack track;
    track.m_Name = "T";
    CGeoPath path;
    path.GetPoints().push_back(PointAt(-41.2865, 174.7762));
    // This point lies far outside the grid and cannot be converted.
    path.GetPoints().push_back(PointAt(10.0, 10.0));
    path.GetPoints().push_back(PointAt(-41.29, 174.78));
    track.SetPoints(path);
    track.m_Position = path.GetAt(0);
    const auto feature = tarnwick::TrackFromGarmin(track, options, csNZTM);
    // Of three points only the two that convert remain, and the path reports the grid it is in.
    EXPECT_EQ(feature->PathRef().GetCount(), 2);
    EXPECT_EQ(feature->PathRef().GetGridKind(), csNZTM);
    // The track also takes the fly clearance from the options.
    EXPECT_EQ(feature->GetFlyClearance(), 1234);
}

// Writes a hut, a navigation route and a track as rows of one feature collection, then builds a
// Garmin object from each row.
TEST(GarminConversion, ObjectsFromFeatureFileRows)
{
    auto hut = Hut(8233, 7, 25);
    auto route = std::make_unique<CUserFeature>();
    route->SetType(uftNavigationRoute);
    route->SetShortName("NAV");
    route->SetRoot(PointAt(-39.1, 175.6));
    route->AddChild(Hut(18, 0, 0).release());
    route->AddChild(Hut(8246, 0, 0).release());
    const auto track = TimedTrack(5);
    CXmlObjectCollection rows;
    // The columns must be added before any row is written.
    CUserFeature::AddXmlColumns(rows);
    hut->WriteXml(*rows.AddRow());
    route->WriteXml(*rows.AddRow());
    track->WriteXml(*rows.AddRow());

    const CGarminWayPoint waypoint(*rows.GetAt(0));
    // Built from a row, the waypoint keeps the whole short name; cutting happens only when a
    // record is written.
    EXPECT_EQ(waypoint.m_Name, kHutName);
    EXPECT_EQ(waypoint.m_Comment, "Bunks & stove");
    EXPECT_EQ(waypoint.m_Symbol, 8233);
    EXPECT_EQ(waypoint.m_Colour, 7);
    EXPECT_EQ(waypoint.m_Proximity, 25);
    // Latitude is held in semicircles, so it is compared after conversion to degrees.
    EXPECT_NEAR(tarnwick::SemicirclesToDegrees(waypoint.m_Position.latitude), -44.23456, 1e-7);
    EXPECT_EQ(waypoint.m_Position.altitude, -12);

    const CGarminRoute garminRoute(*rows.GetAt(1));
    EXPECT_EQ(garminRoute.m_Name, "NAV");
    ASSERT_EQ(garminRoute.m_WayPoints.GetSize(), 2);
    // The route's children become its waypoints in order, each keeping its symbol.
    EXPECT_EQ(garminRoute.m_WayPoints.GetAt(1).m_Symbol, 8246);

    const CGarminTrack garminTrack(*rows.GetAt(2));
    EXPECT_EQ(garminTrack.m_Name, "Routeburn day 1");
    ASSERT_EQ(garminTrack.m_Path.GetCount(), 5);
    // Unlike a track sent through a record, a track built from a row keeps its times: point 4 is 4
    // seconds after 45000 days.
    EXPECT_NEAR(garminTrack.m_Path.GetAt(4).time, 45000.0 + 4 / 86400.0, 1e-9);
}

TEST(GarminObjects, DuplicateShortNamesAsWritten)
{
    // Makes an array holding one waypoint per name, in order.
    const auto array = [](std::initializer_list<const char*> names) {
        CGarminObjectArray objects;
        for (const char* name : names) {
            auto point = std::make_unique<CGarminWayPoint>();
            point->m_Name = name;
            objects.Add(std::move(point));
        }
        return objects;
    };
    // Names are compared after cutting to the given length and without regard to case: both become
    // "MANGAT" at 6.
    EXPECT_TRUE(array({"Mangat", "MANGATEPOPO"}).HasDuplicateShortNames(6));
    EXPECT_FALSE(array({"Hut1", "Hut2"}).HasDuplicateShortNames(6));
    EXPECT_TRUE(array({"Tongariro1x", "TONGARIRO1y"}).HasDuplicateShortNames(10)); // 12 characters, cut to 10
    // At 11 the final x and y are kept, so the names differ.
    EXPECT_FALSE(array({"Tongariro1x", "TONGARIRO1y"}).HasDuplicateShortNames(11));
    EXPECT_TRUE(array({"\xC5\x8Chau", "Ohau"}).HasDuplicateShortNames(10));         // Ōhau as written
    EXPECT_TRUE(array({"A\xE2\x9C\x93", "A\xE2\x9C\x94"}).HasDuplicateShortNames(10)); // both "A?"
    // Even with a limit of 0, names of 60 and 55 characters count as duplicates, so they are still
    // cut to at most 55.
    EXPECT_TRUE(array({std::string(60, 'x').c_str(), std::string(55, 'x').c_str()}).HasDuplicateShortNames(0));
    // A single name can never be a duplicate.
    EXPECT_FALSE(array({"One"}).HasDuplicateShortNames(6));

    CGarminObjectArray mixed = array({"WPT"});
    auto route = std::make_unique<CGarminRoute>();
    route->m_Name = "ROUTE";
    route->m_WayPoints.Add(std::make_unique<CGarminWayPoint>());
    route->m_WayPoints.GetAt(0).m_Name = "InRoute";
    mixed.Add(std::move(route));
    // A waypoint inside a route is found by its name as well as the route's own name.
    EXPECT_TRUE(mixed.ContainsName("inroute")); // a route's points ignore case
    EXPECT_TRUE(mixed.ContainsName("ROUTE"));
    EXPECT_FALSE(mixed.ContainsName("route")); // the objects' own names do not
    EXPECT_TRUE(mixed.ContainsName("WPT"));
}

} // namespace

} // namespace garmin_conversion_test
