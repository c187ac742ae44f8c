// The communicator over USB against simulated units, each profile on both
// record paths (data available then the bulk pipe, or the interrupt pipe):
// the unit's description, every download and upload with the results the
// serial link gives, live position data, reads cut and merged; then the
// unit vanishing, falling silent, a damaged packet, and no unit at all.
#include "UsbCommunicatorFixture.h"

#include "gps/communicator/GarminExpectations.h"

#include "foundation/DebugLog.h"
#include "gps/GarminObjectArray.h"
#include "gps/GarminRoute.h"
#include "gps/GarminTrack.h"
#include "gps/GarminWayPoint.h"
#include "gps/UtcClock.h"
#include "platform/devices/UsbTransport.h"

#include <QAbstractButton>
#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>

namespace garminusb_communicator_test {

using namespace tarnwick::test;
using Clock = std::chrono::steady_clock;

namespace {

// The only message box these tests expect: both a vanished unit and a Cancel end with exactly this
// one box.
const char* const kHalted = "GPS: Communications halted";

// Reads the whole debug log in binary, so no line ends are translated; the tests search it for the
// lines the communicator wrote.
std::string ReadLog()
{
    std::ifstream file(tarnwick::DebugLogPath(), std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Each TEST_P on this fixture runs once for every UsbProfile in UsbProfiles(), as instantiated
// below.
class UsbTransfer : public UsbCommunicatorTest, public ::testing::WithParamInterface<UsbProfile> {};

// The waypoints to upload are built from the sample waypoints through ExpectedWaypoint as D108
// records.
CGarminObjectArray UploadWaypoints()
{
    CGarminObjectArray list;
    for (const SimWaypoint& sample : SampleWaypoints())
        list.Add(std::make_unique<CGarminWayPoint>(ExpectedWaypoint(sample, "D108")));
    return list;
}

// Each sample track keeps its name and colour, and its points get their altitude cast to int
// (truncating toward zero) and their Garmin time turned into an OLE date.
CGarminObjectArray UploadTracks()
{
    CGarminObjectArray list;
    for (const SimTrack& sample : SampleTracks()) {
        auto track = std::make_unique<CGarminTrack>();
        track->m_Name = sample.name;
        track->m_Colour = sample.colour;
        for (const SimTrackPoint& point : sample.points)
            track->m_Path.GetPoints().push_back(CGeoPoint(point.latitude, point.longitude,
                                                          static_cast<int>(point.altitude), GarminTimeToOle(point.time)));
        list.Add(std::move(track));
    }
    return list;
}

// Each route's points are built the same way as the uploaded waypoints, as D108 records.
CGarminObjectArray UploadRoutes()
{
    CGarminObjectArray list;
    for (const SimRoute& sample : SampleRoutes()) {
        auto route = std::make_unique<CGarminRoute>();
        route->m_Name = sample.name;
        for (const SimWaypoint& point : sample.points)
            route->m_WayPoints.Add(std::make_unique<CGarminWayPoint>(ExpectedWaypoint(point, "D108")));
        list.Add(std::move(route));
    }
    return list;
}

// Each id is followed by a space, so three packets of id 35 give "35 35 35 " and the expected
// strings end in a space.
std::string Ids(const std::vector<GarminSimPacket>& packets)
{
    std::string text;
    for (const GarminSimPacket& packet : packets)
        text += std::to_string(packet.id) + " ";
    return text;
}

} // namespace

TEST_P(UsbTransfer, DescribesTheUnit)
{
    const UsbProfile& profile = GetParam();
    AddUsbUnit(profile.unit, profile.path);
    auto communicator = NewUsbCommunicator();
    Watchdog watchdog(*communicator, 20);
    CGPS gps;
    ASSERT_TRUE(communicator->GetProductData(gps));
    EXPECT_EQ(gps.ProductId, profile.unit.profile.productId);
    EXPECT_EQ(gps.Description, profile.unit.profile.description);
    EXPECT_EQ(std::vector<std::string>(gps.ImportProtocols.begin(), gps.ImportProtocols.end()),
              profile.unit.profile.protocols);
    EXPECT_EQ(gps.MaxPointName, profile.unit.maxPointName);
    // The window stays open after GetProductData until CloseDialog.
    EXPECT_TRUE(communicator->IsWindowOpen());
    // The product request went after a session start, as every command does.
    ASSERT_FALSE(m_usb->HostPackets().empty());
    EXPECT_EQ(m_usb->HostPackets()[0].id, 254);
    communicator->ClosePort();
    communicator->CloseDialog();
    // After ClosePort and CloseDialog the USB link is closed, and a clean run shows no box.
    EXPECT_FALSE(communicator->m_USB.IsOpen());
    EXPECT_TRUE(Boxes().empty());
}

TEST_P(UsbTransfer, DownloadsWhatTheSerialLinkDownloads)
{
    const UsbProfile& profile = GetParam();
    AddUsbUnit(profile.unit, profile.path);
    auto communicator = NewUsbCommunicator();
    Watchdog watchdog(*communicator, 30);
    CGarminObjectArray routes, waypoints, tracks;
    communicator->ReceiveRoutes(routes, true);
    communicator->ReceiveWaypoints(waypoints, false);
    communicator->ReceiveTracks(tracks, true);
    communicator->ClosePort();
    communicator->CloseDialog();
    // The expected lists come from the same expectations the serial link is checked against.
    EXPECT_EQ(Describe(routes), ExpectedRoutes(profile.unit));
    EXPECT_EQ(Describe(waypoints), ExpectedWaypoints(profile.unit));
    EXPECT_EQ(Describe(tracks), ExpectedTracks(profile.unit));
    EXPECT_TRUE(Boxes().empty());
    // A clean download leaves the cancel flag clear; the fault tests below see it set.
    EXPECT_FALSE(communicator->m_bCancelled);
}

TEST_P(UsbTransfer, UploadsAreHeldByTheUnit)
{
    const UsbProfile& profile = GetParam();
    GarminUsbSimulator& unit = AddUsbUnit(profile.unit, profile.path, false);
    CGarminObjectArray waypoints = UploadWaypoints(), tracks = UploadTracks(), routes = UploadRoutes();
    auto communicator = NewUsbCommunicator();
    Watchdog watchdog(*communicator, 30);
    // Each send returns false here, and together with the clear cancel flag and no boxes this is
    // the clean result.
    EXPECT_FALSE(communicator->SendWaypoints(waypoints));
    EXPECT_FALSE(communicator->SendTracks(tracks));
    EXPECT_FALSE(communicator->SendRoutes(routes));
    communicator->ClosePort();
    communicator->CloseDialog();
    EXPECT_FALSE(communicator->m_bCancelled);
    EXPECT_TRUE(Boxes().empty());
    // The packets the unit keeps, in the order of their lists, as over the serial link.
    EXPECT_EQ(Ids(unit.Records(7)), "35 35 35 35 35 35 ");
    // With D202 route headers each route point is followed by a 98 packet; with D300 track points
    // no 99 packet comes before each track.
    EXPECT_EQ(Ids(unit.Records(4)), profile.unit.routeHeaderType == "D202" ? "29 30 98 30 98 30 29 30 98 30 98 30 "
                                                                         : "29 30 30 30 29 30 30 30 ");
    EXPECT_EQ(Ids(unit.Records(6)), profile.unit.trackPointType == "D300" ? "34 34 34 34 34 34 34 34 34 34 "
                                                                          : "99 34 34 34 34 34 34 99 34 34 34 34 ");

    // And they come back through the link as sent.
    auto again = NewUsbCommunicator();
    // A second communicator on the same simulated unit reads back what the first one sent.
    Watchdog againWatchdog(*again, 30);
    CGarminObjectArray gotWaypoints;
    again->ReceiveWaypoints(gotWaypoints, true);
    again->ClosePort();
    again->CloseDialog();
    EXPECT_EQ(gotWaypoints.GetSize(), 3); // the first three are the routes' points
}

TEST_P(UsbTransfer, LivePositionDataUntilCancel)
{
    const UsbProfile& profile = GetParam();
    GarminUsbSimulator& unit = AddUsbUnit(profile.unit, profile.path);
    SimPvt moving;
    moving.altitude = 30.6f;
    moving.seaLevel = 5;
    moving.timeOfWeek = 16;
    moving.leapSeconds = 18;
    moving.latitude = -41.2865 * M_PI / 180;
    moving.longitude = 174.7762 * M_PI / 180;
    // Velocities of 3 east and 4 north give a speed of sqrt(9 + 16) = 5, and a heading of atan2(3,
    // 4), about 36.87°, which is expected as 36.
    moving.east = 3;
    moving.north = 4;
    unit.SetPositionRecords({PvtRecord(moving)}, 20);
    unit.Start();
    auto communicator = NewUsbCommunicator();
    // A fixed UTC clock, so the time given to each fix does not depend on when the test runs.
    communicator->SetUtcClock([] { return tarnwick::UtcOleDate(2024, 3, 17, 5); });
    Watchdog watchdog(*communicator, 20);
    std::vector<LiveFix> fixes;
    CBaseGarminCommunicatorDialog* watched = communicator.get();
    // ReceivePvtPositions runs until Cancel is pressed, so the test presses Cancel once three
    // fixes have been collected; without this the call would not return.
    WhenTrue([&fixes] { return fixes.size() >= 3; }, [watched] { CancelAfter(*watched, 0); });
    communicator->ReceivePvtPositions(&fixes, CollectLiveFix);
    ASSERT_GE(fixes.size(), 3u);
    for (const LiveFix& fix : fixes) {
        EXPECT_DOUBLE_EQ(fix.speed, 5);
        EXPECT_EQ(fix.heading, 36);
        EXPECT_NEAR(Degrees(fix.point.latitude), -41.2865, 1e-6);
    }
    // Position data was started, and stopped when Cancel was pressed.
    std::vector<std::string> commands;
    // The first data byte of each id 10 packet, in order: one command to start the data and one to
    // stop it.
    for (const GarminSimPacket& packet : unit.HostPackets())
        if (packet.id == 10)
            commands.push_back(std::to_string(static_cast<uint8_t>(packet.data[0])));
    EXPECT_EQ(commands, (std::vector<std::string>{"49", "50"}));
    // Cancelling live data also ends with the halted box and a closed link.
    EXPECT_EQ(Boxes(), std::vector<std::string>{kHalted});
    EXPECT_FALSE(communicator->m_USB.IsOpen());
}

// UsbProfileName gives each instantiated profile its test name.
INSTANTIATE_TEST_SUITE_P(Profiles, UsbTransfer, ::testing::ValuesIn(UsbProfiles()), UsbProfileName);

// ---- Reads cut and merged ----

TEST_F(UsbCommunicatorTest, ReadsCutOrMergedByTheUnitGiveTheSamePackets)
{
    const SimUnit sim = FindSimUnit("D110");
    // All four combinations of path and cut or merged reads are run, each on a new unit and a new
    // communicator.
    for (GarminUsbPath path : {GarminUsbPath::Bulk, GarminUsbPath::Interrupt}) {
        for (bool split : {true, false}) {
            SCOPED_TRACE(std::string(path == GarminUsbPath::Bulk ? "bulk" : "interrupt") + (split ? " split" : " merged"));
            GarminUsbSimulator& unit = AddUsbUnit(sim, path);
            unit.SetSplitReads(split);
            // Split and merged reads are set as opposites, so each pass tests exactly one of them.
            unit.SetMergedReads(!split);
            auto communicator = NewUsbCommunicator();
            Watchdog watchdog(*communicator, 30);
            CGarminObjectArray routes, waypoints, tracks;
            communicator->ReceiveRoutes(routes, true);
            communicator->ReceiveWaypoints(waypoints, false);
            communicator->ReceiveTracks(tracks, false);
            communicator->ClosePort();
            communicator->CloseDialog();
            EXPECT_EQ(Describe(routes), ExpectedRoutes(sim));
            EXPECT_EQ(Describe(waypoints), ExpectedWaypoints(sim));
            EXPECT_EQ(Describe(tracks), ExpectedTracks(sim));
        }
    }
    EXPECT_TRUE(Boxes().empty());
}

// ---- Faults ----

// The unit's own packets in a download of routes, waypoints (which fetches
// the routes again) and tracks from the D108 unit: 1 product data, 2
// capabilities; routes 3 .. 16; routes again 17 .. 30; waypoints: 31 start,
// 32 .. 37 records, 38 complete; tracks 39 .. 52.
TEST_F(UsbCommunicatorTest, AUnitVanishingMidTransferHaltsItWithTheEarlierListsKept)
{
    const SimUnit sim = FindSimUnit("D108");
    for (GarminUsbPath path : {GarminUsbPath::Bulk, GarminUsbPath::Interrupt}) {
        SCOPED_TRACE(path == GarminUsbPath::Bulk ? "bulk" : "interrupt");
        // Boxes pile up across both paths, so only the boxes from this pass are compared.
        const size_t before = m_boxes.Count();
        GarminUsbSimulator& unit = AddUsbUnit(sim, path);
        // Packet 34 of the unit's falls among the waypoint records (32 .. 37), after both route
        // lists are complete.
        unit.AddFault({GarminSimFault::Vanish, false, 34});
        auto communicator = NewUsbCommunicator();
        Watchdog watchdog(*communicator, 30);
        CGarminObjectArray routes, waypoints, tracks;
        communicator->ReceiveRoutes(routes, true);
        ASSERT_FALSE(communicator->m_bCancelled);
        communicator->ReceiveWaypoints(waypoints, false);
        // Once the transfer is halted the tracks are not asked for, and both lists stay empty.
        if (!communicator->m_bCancelled)
            communicator->ReceiveTracks(tracks, false);
        communicator->ClosePort();
        communicator->CloseDialog();
        EXPECT_TRUE(unit.HasVanished());
        EXPECT_TRUE(communicator->m_bCancelled);
        EXPECT_EQ(Describe(routes), ExpectedRoutes(sim));
        EXPECT_TRUE(waypoints.IsEmpty());
        EXPECT_TRUE(tracks.IsEmpty());
        const std::vector<std::string> boxes = Boxes();
        EXPECT_EQ(std::vector<std::string>(boxes.begin() + static_cast<long>(before), boxes.end()),
                  std::vector<std::string>{kHalted});
    }
    // The log names the vanished unit by its bus and device.
    EXPECT_NE(ReadLog().find("The Garmin USB unit (bus 1 device 9) has gone"), std::string::npos);
}

TEST_F(UsbCommunicatorTest, AUnitVanishingInAnUploadHaltsItAndKeepsNothingOfThatList)
{
    // The host's packets: 1 product request; waypoints 2 start, 3 .. 8, 9 complete; tracks from 10.
    GarminUsbSimulator& unit = AddUsbUnit(FindSimUnit("D108"), GarminUsbPath::Bulk, false);
    // With true the count runs over the host's packets, so 12 falls in the tracks upload, after
    // the waypoint upload is complete.
    unit.AddFault({GarminSimFault::Vanish, true, 12});
    auto communicator = NewUsbCommunicator();
    Watchdog watchdog(*communicator, 30);
    CGarminObjectArray waypoints = UploadWaypoints(), tracks = UploadTracks();
    communicator->SendWaypoints(waypoints);
    ASSERT_FALSE(communicator->m_bCancelled);
    communicator->SendTracks(tracks);
    EXPECT_TRUE(communicator->m_bCancelled);
    // All six waypoints are kept, and of the tracks nothing at all.
    EXPECT_EQ(unit.Records(7).size(), 6u);
    EXPECT_TRUE(unit.Records(6).empty());
    EXPECT_EQ(Boxes(), std::vector<std::string>{kHalted});
}

TEST_F(UsbCommunicatorTest, ASilentUnitWaitsUntilCancel)
{
    // Silent from the waypoints' first record: USB reads have no time limit of their own.
    GarminUsbSimulator& unit = AddUsbUnit(FindSimUnit("D108"), GarminUsbPath::Interrupt);
    // Packet 32 of the unit's is the waypoints' first record.
    unit.AddFault({GarminSimFault::Silence, false, 32});
    auto communicator = NewUsbCommunicator();
    Watchdog watchdog(*communicator, 30);
    CGarminObjectArray routes, waypoints;
    communicator->ReceiveRoutes(routes, true);
    EXPECT_EQ(routes.GetSize(), 2);
    // The routes are asked for again first (a fifth of a second); then the unit says nothing.
    CancelAfter(*communicator, 1500);
    const Clock::time_point start = Clock::now();
    communicator->ReceiveWaypoints(waypoints, false);
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(), 1400);
    // That makes 30 packets in all: nothing after the start of the waypoints arrives.
    EXPECT_EQ(communicator->m_PacketsReceived, 1 + 14 + 14 + 1); // product data, routes twice, the start
    EXPECT_TRUE(waypoints.IsEmpty());
    EXPECT_TRUE(communicator->m_bCancelled);
    // Cancel closes both the USB link and the window.
    EXPECT_FALSE(communicator->m_USB.IsOpen());
    EXPECT_FALSE(communicator->IsWindowOpen());
    EXPECT_EQ(Boxes(), std::vector<std::string>{kHalted});
}

TEST_F(UsbCommunicatorTest, APacketDeclaringOver64KiBIsDroppedAndTheListAskedForAgain)
{
    const SimUnit sim = FindSimUnit("D108");
    for (GarminUsbPath path : {GarminUsbPath::Bulk, GarminUsbPath::Interrupt}) {
        SCOPED_TRACE(path == GarminUsbPath::Bulk ? "bulk" : "interrupt");
        GarminUsbSimulator& unit = AddUsbUnit(sim, path);
        // The unit's packets: product data, capabilities, routes 3 .. 16, waypoints from 17 (start).
        unit.AddFault({GarminSimFault::Oversize, false, 19});
        auto communicator = NewUsbCommunicator();
        Watchdog watchdog(*communicator, 30);
        CGarminObjectArray waypoints;
        communicator->ReceiveWaypoints(waypoints, true);
        communicator->ClosePort();
        communicator->CloseDialog();
        EXPECT_EQ(Describe(waypoints), ExpectedWaypoints(sim));
        EXPECT_FALSE(communicator->m_bCancelled);
        // Asked for the waypoints twice: the damaged list was dropped whole.
        int requests = 0;
        for (const GarminSimPacket& packet : unit.HostPackets())
            requests += packet.id == 10 && packet.data.size() == 2 && packet.data[0] == 7;
        EXPECT_EQ(requests, 2);
    }
    EXPECT_TRUE(Boxes().empty());
    EXPECT_NE(ReadLog().find("Damaged USB packet from GPS: type 20, id 35,"), std::string::npos);
}

TEST_F(UsbCommunicatorTest, NoUnitCannotConnectAndSaysWhyInTheLog)
{
    // Every transport made now finds no unit; the factory is reset at the end so that the later
    // tests get real transports again.
    tarnwick::SetGarminUsbTransportFactory([] { return NewAbsentUsbTransport(); });
    auto communicator = NewUsbCommunicator();
    CGPS gps;
    EXPECT_FALSE(communicator->GetProductData(gps));
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(m_boxes.Requests()[0].caption, "Error");
    // rfind with a start of 0 tests that the text begins with this sentence.
    EXPECT_EQ(m_boxes.Requests()[0].text.rfind("Could not connect to GPS.", 0), 0u);
    EXPECT_TRUE(communicator->m_bCancelled);
    EXPECT_NE(ReadLog().find("Could not open the Garmin USB unit: no Garmin unit (091e:0003) on USB"),
              std::string::npos);
    tarnwick::SetGarminUsbTransportFactory(nullptr);
}

TEST_F(UsbCommunicatorTest, ProbeFindsAUsbUnitAndASilentOneEndsQuietly)
{
    AddUsbUnit(FindSimUnit("D110"));
    auto communicator = NewUsbCommunicator();
    QPointer<QWidget> window;
    // The probe finds the unit and leaves the port closed.
    EXPECT_TRUE(communicator->ProbePort(-1, &window));
    EXPECT_FALSE(communicator->m_USB.IsOpen());

    GarminUsbSimulator& silent = AddUsbUnit(FindSimUnit("D110"));
    // Silent from the host's first packet, so the probe gets no reply at all.
    silent.AddFault({GarminSimFault::Silence, true, 1});
    auto second = NewUsbCommunicator();
    const Clock::time_point start = Clock::now();
    EXPECT_FALSE(second->ProbePort(-1, &window));
    const long long spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    // The silent probe gives up after a time-out of at least about 3 s and well under 8 s.
    EXPECT_GE(spent, 2900);
    EXPECT_LT(spent, 8000);
    // A time-out lets the caller go on to the serial ports.
    EXPECT_FALSE(second->m_bCancelled);
    EXPECT_TRUE(Boxes().empty());
}

} // namespace garminusb_communicator_test
