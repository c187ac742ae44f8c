// Each simulated unit through the serial communicator: its description and
// the records chosen for it, downloads of routes, waypoints and tracks object
// by object, and uploads read back from the unit.
#include "CommunicatorFixture.h"
#include "GarminExpectations.h"

#include "gps/GarminObjectArray.h"
#include "gps/GarminRoute.h"
#include "gps/GarminTrack.h"
#include "gps/GarminWayPoint.h"

#include <cmath>

namespace garmin_transfer_test {

using namespace tarnwick::test;

namespace {

// Runs each test once for every simulated unit that SimUnits lists.
class GarminTransfer : public CommunicatorTest, public ::testing::WithParamInterface<SimUnit> {};

// Names each case by its waypoint type. googletest rejects duplicate parameter names, so each unit
// needs its own waypoint type.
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
    // The ASSERT stops the test when no product data comes back, because every later check reads
    // gps.
    ASSERT_TRUE(communicator->GetProductData(gps));
    EXPECT_EQ(gps.ProductId, unit.profile.productId);
    EXPECT_EQ(gps.Description, unit.profile.description);
    EXPECT_EQ(std::vector<std::string>(gps.ImportProtocols.begin(), gps.ImportProtocols.end()), unit.profile.protocols);
    EXPECT_EQ(gps.MaxPointName, unit.maxPointName);
    EXPECT_TRUE(communicator->IsWindowOpen());
    EXPECT_EQ(communicator->windowTitle(), "Communicating");

    // Gives "protocol type" for the pair chosen from the unit's reported protocols, or "none".
    const auto chosen = [&](tarnwick::GarminTransfer transfer) {
        const tarnwick::GarminRecordChoice choice = tarnwick::ChooseGarminRecords(transfer, gps.ImportProtocols);
        return choice ? std::string(choice.protocol) + " " + choice.dataType : std::string("none");
    };
    EXPECT_EQ(chosen(tarnwick::GarminTransfer::ReceiveWaypoints), "A100 " + unit.waypointType);
    // Units whose route header is D202 expect A201; the others expect A200, with the unit's
    // waypoint type in both cases.
    EXPECT_EQ(chosen(tarnwick::GarminTransfer::ReceiveRoutes),
              (unit.routeHeaderType == "D202" ? "A201 " : "A200 ") + unit.waypointType);
    // Units with D300 track points expect A300; the others expect A301 with their own point type.
    EXPECT_EQ(chosen(tarnwick::GarminTransfer::ReceiveTracks),
              (unit.trackPointType == "D300" ? "A300 " : "A301 ") + unit.trackPointType);
    EXPECT_EQ(chosen(tarnwick::GarminTransfer::ReceiveProximityWaypoints),
              unit.proximity ? "A400 " + unit.waypointType : "none");

    communicator->ClosePort();
    communicator->CloseDialog();
    EXPECT_FALSE(communicator->IsWindowOpen());
    EXPECT_TRUE(Boxes().empty());
}

// Downloads routes, then waypoints, then tracks in a single session, then checks each against the
// expectations built from the samples.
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
    // Shows that the session counted its packets, which the fault tests' status watch relies on.
    EXPECT_GT(communicator->m_PacketsReceived, 20);
}

TEST_P(GarminTransfer, UploadsAreHeldByTheUnitAndComeBack)
{
    const SimUnit unit = GetParam();
    GarminSimulator& simulator = AddUnit(unit, 1, false);
    simulator.Start();

    // Every upload is built with D108 rules whatever the unit is, so the read-back below has to
    // apply the unit's own type to those values.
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
        // In this fault-free run each send is expected to return false.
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
    // For each of the two routes, a D202 unit holds a header (29) followed by three points (30)
    // with a link (98) between each pair of points. Other units hold the header and the points
    // only.
    EXPECT_EQ(ids(4), unit.routeHeaderType == "D202" ? "29 30 98 30 98 30 29 30 98 30 98 30 " : "29 30 30 30 29 30 30 30 ");
    // A D300 unit holds the ten track points with no headers. Other units hold a header (99)
    // before each track's six and four points.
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
    // Starts at index 3 because the first three samples are the routes' points, which arrive with
    // the routes rather than as waypoints.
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
    // A D300 unit gives back one "ACTIVE LOG" with all ten points. Other units give two tracks,
    // the first with six points.
    ASSERT_EQ(gotTracks.GetSize(), unit.trackPointType == "D300" ? 1 : 2);
    const auto& first = dynamic_cast<const CGarminTrack&>(gotTracks.GetAt(0));
    EXPECT_EQ(first.m_Name, unit.trackPointType == "D300" ? "ACTIVE LOG" : "MORNING WALK");
    ASSERT_EQ(first.m_Path.GetCount(), unit.trackPointType == "D300" ? 10 : 6);
    for (int i = 0; i < first.m_Path.GetCount(); ++i) {
        // Indices 0 to 5 map to the first sample track; index 6 onward maps to the second, offset
        // by 6.
        const SimTrackPoint& sent = i < 6 ? sampleTracks[0].points[static_cast<size_t>(i)]
                                          : sampleTracks[1].points[static_cast<size_t>(i - 6)];
        EXPECT_EQ(first.m_Path.GetAt(i).latitude, sent.latitude);
        EXPECT_EQ(first.m_Path.GetAt(i).longitude, sent.longitude);
        EXPECT_EQ(first.m_Path.GetAt(i).time, 0);
        EXPECT_EQ(first.m_Path.GetAt(i).altitude, unit.trackPointType == "D300" ? 0 : static_cast<int>(sent.altitude));
    }
}

INSTANTIATE_TEST_SUITE_P(Units, GarminTransfer, ::testing::ValuesIn(SimUnits()), UnitName);

} // namespace garmin_transfer_test
