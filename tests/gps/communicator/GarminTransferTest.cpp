// Each simulated unit through the serial communicator: its description and
// the records chosen for it, downloads of routes, waypoints and tracks object
// by object, and uploads read back from the unit.
#include "CommunicatorFixture.h"

#include "gps/GarminObjectArray.h"
#include "gps/GarminRoute.h"
#include "gps/GarminTrack.h"
#include "gps/GarminWayPoint.h"

#include <cmath>
#include <sstream>

using namespace tarnwick::test;

namespace {

// One line per object, with every field a record type carries.
std::string Describe(const CGarminObject& object)
{
    std::ostringstream text;
    text << "'" << object.m_Name << "' " << object.m_Position.latitude << " " << object.m_Position.longitude
         << " alt " << object.m_Position.altitude << " sym " << object.m_Symbol << " col " << object.m_Colour
         << " prox " << object.m_Proximity << " alt154 " << object.m_Altitude << " '" << object.m_Comment << "'";
    if (const auto* route = dynamic_cast<const CGarminRoute*>(&object)) {
        for (int i = 0; i < route->m_WayPoints.GetSize(); ++i)
            text << "\n  " << Describe(route->m_WayPoints.GetAt(i));
    }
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

int ProximityRead(float metres)
{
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
    if (type == "D103") {
        point.m_Symbol = sample.symbol & 0xFF;
        return point;
    }
    point.m_Proximity = ProximityRead(sample.proximity);
    point.m_Comment = sample.comment;
    if (type == "D154") {
        point.m_Altitude = static_cast<int>(std::lround(sample.altitude));
        return point;
    }
    point.m_Colour = sample.colour <= 16 ? sample.colour : 0;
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
        route.m_Position = route.m_WayPoints.GetAt(0).m_Position;
        lines.push_back(Describe(route));
    }
    return lines;
}

std::vector<std::string> ExpectedTracks(const SimUnit& unit)
{
    std::vector<std::string> lines;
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
            kept.altitude = 0;
            activeLog.m_Path.GetPoints().push_back(kept);
        }
        track.m_Position = track.m_Path.GetAt(0);
        lines.push_back(Describe(track));
    }
    if (unit.trackPointType == "D300") {
        activeLog.m_Position = activeLog.m_Path.GetAt(0);
        return {Describe(activeLog)};
    }
    return lines;
}

class GarminTransfer : public CommunicatorTest, public ::testing::WithParamInterface<SimUnit> {};

std::string UnitName(const ::testing::TestParamInfo<SimUnit>& info)
{
    return info.param.waypointType;
}

} // namespace

TEST_P(GarminTransfer, DescribesTheUnitAndChoosesItsRecords)
{
    const SimUnit unit = GetParam();
    AddUnit(unit).Start();
    auto communicator = NewCommunicator();
    Watchdog watchdog(*communicator, 20);
    CGPS gps;
    ASSERT_TRUE(communicator->GetProductData(gps));
    EXPECT_EQ(gps.ProductId, unit.profile.productId);
    EXPECT_EQ(gps.Description, unit.profile.description);
    EXPECT_EQ(std::vector<std::string>(gps.ImportProtocols.begin(), gps.ImportProtocols.end()), unit.profile.protocols);
    EXPECT_EQ(gps.MaxPointName, unit.maxPointName);
    EXPECT_TRUE(communicator->IsWindowOpen());
    EXPECT_EQ(communicator->windowTitle(), "Communicating");

    const auto chosen = [&](tarnwick::GarminTransfer transfer) {
        const tarnwick::GarminRecordChoice choice = tarnwick::ChooseGarminRecords(transfer, gps.ImportProtocols);
        return choice ? std::string(choice.protocol) + " " + choice.dataType : std::string("none");
    };
    EXPECT_EQ(chosen(tarnwick::GarminTransfer::ReceiveWaypoints), "A100 " + unit.waypointType);
    EXPECT_EQ(chosen(tarnwick::GarminTransfer::ReceiveRoutes),
              (unit.routeHeaderType == "D202" ? "A201 " : "A200 ") + unit.waypointType);
    EXPECT_EQ(chosen(tarnwick::GarminTransfer::ReceiveTracks),
              (unit.trackPointType == "D300" ? "A300 " : "A301 ") + unit.trackPointType);
    EXPECT_EQ(chosen(tarnwick::GarminTransfer::ReceiveProximityWaypoints),
              unit.proximity ? "A400 " + unit.waypointType : "none");

    communicator->ClosePort();
    communicator->CloseDialog();
    EXPECT_FALSE(communicator->IsWindowOpen());
    EXPECT_TRUE(Boxes().empty());
}

TEST_P(GarminTransfer, DownloadsRoutesWaypointsAndTracks)
{
    const SimUnit unit = GetParam();
    AddUnit(unit).Start();
    auto communicator = NewCommunicator();
    Watchdog watchdog(*communicator, 30);
    CGarminObjectArray routes, waypoints, tracks;
    communicator->ReceiveRoutes(routes, true);
    communicator->ReceiveWaypoints(waypoints, false);
    communicator->ReceiveTracks(tracks, true);
    communicator->ClosePort();
    communicator->CloseDialog();

    EXPECT_EQ(Describe(routes), ExpectedRoutes(unit));
    EXPECT_EQ(Describe(waypoints), ExpectedWaypoints(unit));
    EXPECT_EQ(Describe(tracks), ExpectedTracks(unit));
    EXPECT_TRUE(Boxes().empty());
    EXPECT_FALSE(communicator->m_bCancelled);
    EXPECT_GT(communicator->m_PacketsReceived, 20);
}

TEST_P(GarminTransfer, UploadsAreHeldByTheUnitAndComeBack)
{
    const SimUnit unit = GetParam();
    GarminSimulator& simulator = AddUnit(unit, 1, false);
    simulator.Start();

    CGarminObjectArray waypoints, routes, tracks;
    for (const SimWaypoint& sample : SampleWaypoints())
        waypoints.Add(std::make_unique<CGarminWayPoint>(ExpectedWaypoint(sample, "D108")));
    for (const SimRoute& sample : SampleRoutes()) {
        auto route = std::make_unique<CGarminRoute>();
        route->m_Name = sample.name;
        for (const SimWaypoint& point : sample.points)
            route->m_WayPoints.Add(std::make_unique<CGarminWayPoint>(ExpectedWaypoint(point, "D108")));
        routes.Add(std::move(route));
    }
    for (const SimTrack& sample : SampleTracks()) {
        auto track = std::make_unique<CGarminTrack>();
        track->m_Name = sample.name;
        track->m_Colour = sample.colour;
        for (const SimTrackPoint& point : sample.points)
            track->m_Path.GetPoints().push_back(CGeoPoint(point.latitude, point.longitude,
                                                          static_cast<int>(point.altitude), GarminTimeToOle(point.time)));
        tracks.Add(std::move(track));
    }
    {
        auto communicator = NewCommunicator();
        Watchdog watchdog(*communicator, 30);
        EXPECT_FALSE(communicator->SendWaypoints(waypoints));
        EXPECT_FALSE(communicator->SendTracks(tracks));
        EXPECT_FALSE(communicator->SendRoutes(routes));
        communicator->ClosePort();
        communicator->CloseDialog();
        EXPECT_FALSE(communicator->m_bCancelled);
    }
    EXPECT_TRUE(Boxes().empty());

    // The packets the unit keeps, in the order of their lists.
    const auto ids = [&](uint16_t command) {
        std::string text;
        for (const GarminSimPacket& packet : simulator.Records(command))
            text += std::to_string(packet.id) + " ";
        return text;
    };
    EXPECT_EQ(ids(7), "35 35 35 35 35 35 ");
    EXPECT_EQ(ids(4), unit.routeHeaderType == "D202" ? "29 30 98 30 98 30 29 30 98 30 98 30 " : "29 30 30 30 29 30 30 30 ");
    EXPECT_EQ(ids(6), unit.trackPointType == "D300" ? "34 34 34 34 34 34 34 34 34 34 "
                                                    : "99 34 34 34 34 34 34 99 34 34 34 34 ");

    // Read back through the link: what the records carry survives.
    auto communicator = NewCommunicator();
    Watchdog watchdog(*communicator, 30);
    CGarminObjectArray gotRoutes, gotWaypoints, gotTracks;
    communicator->ReceiveRoutes(gotRoutes, true);
    communicator->ReceiveWaypoints(gotWaypoints, false);
    communicator->ReceiveTracks(gotTracks, false);
    communicator->ClosePort();
    communicator->CloseDialog();

    std::vector<std::string> expected;
    const std::vector<SimWaypoint> samples = SampleWaypoints();
    for (size_t i = 3; i < samples.size(); ++i) {
        SimWaypoint sent = samples[i];
        // Sent from the object: the altitude whole metres, no proximity where it had none.
        sent.altitude = std::trunc(sent.altitude);
        if (sent.proximity >= 1.0e24f)
            sent.proximity = 0;
        CGarminWayPoint back = ExpectedWaypoint(sent, unit.waypointType);
        if (unit.waypointType == "D154")
            back.m_Altitude = 0; // D154 carries its own altitude field, 0 in these objects
        expected.push_back(Describe(back));
    }
    EXPECT_EQ(Describe(gotWaypoints), expected);
    ASSERT_EQ(gotRoutes.GetSize(), 2);
    EXPECT_EQ(gotRoutes.GetAt(0).m_Name, "HARBOUR");
    EXPECT_EQ(gotRoutes.GetAt(1).m_Name, "DOWN SOUTH");
    EXPECT_EQ(dynamic_cast<CGarminRoute&>(gotRoutes.GetAt(1)).m_WayPoints.GetAt(2).m_Name, "KIWI");

    // Tracks go without times; D300 keeps neither altitudes nor names.
    const std::vector<SimTrack> sampleTracks = SampleTracks();
    ASSERT_EQ(gotTracks.GetSize(), unit.trackPointType == "D300" ? 1 : 2);
    const auto& first = dynamic_cast<const CGarminTrack&>(gotTracks.GetAt(0));
    EXPECT_EQ(first.m_Name, unit.trackPointType == "D300" ? "ACTIVE LOG" : "MORNING WALK");
    ASSERT_EQ(first.m_Path.GetCount(), unit.trackPointType == "D300" ? 10 : 6);
    for (int i = 0; i < first.m_Path.GetCount(); ++i) {
        const SimTrackPoint& sent = i < 6 ? sampleTracks[0].points[static_cast<size_t>(i)]
                                          : sampleTracks[1].points[static_cast<size_t>(i - 6)];
        EXPECT_EQ(first.m_Path.GetAt(i).latitude, sent.latitude);
        EXPECT_EQ(first.m_Path.GetAt(i).longitude, sent.longitude);
        EXPECT_EQ(first.m_Path.GetAt(i).time, 0);
        EXPECT_EQ(first.m_Path.GetAt(i).altitude, unit.trackPointType == "D300" ? 0 : static_cast<int>(sent.altitude));
    }
}

INSTANTIATE_TEST_SUITE_P(Units, GarminTransfer, ::testing::ValuesIn(SimUnits()), UnitName);
