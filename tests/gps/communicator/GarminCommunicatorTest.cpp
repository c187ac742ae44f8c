// The communicator's own rules around the transfers: name collisions, the
// track limit, Cancel, units it cannot serve, no device, the probe, the
// status window, live position data.
#include "CommunicatorFixture.h"

#include "foundation/DebugLog.h"
#include "foundation/ParameterStreamer.h"
#include "foundation/WinAppX.h"
#include "gps/GarminObjectArray.h"
#include "gps/GarminTrack.h"
#include "gps/GarminWayPoint.h"
#include "gps/UtcClock.h"
#include "platform/SettingsStore.h"

#include "support/PseudoTerminal.h"

#include <QAbstractButton>
#include <QLabel>
#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>

namespace garmin_communicator_test {

using namespace tarnwick::test;
using Clock = std::chrono::steady_clock;

namespace {

// Measured on the steady clock, so changes to the wall clock do not affect the time limits below.
long long MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Every waypoint gets this same position and symbol; the tests tell them apart only by name.
std::unique_ptr<CGarminWayPoint> Waypoint(const std::string& name)
{
    auto point = std::make_unique<CGarminWayPoint>();
    point->m_Name = name;
    point->m_Position = CGeoPoint(Semicircles(-41.3), Semicircles(174.8), 10, 0);
    point->m_Symbol = 18;
    return point;
}

// Takes the entry by value and returns the changed copy; a column not yet present is appended at
// the end.
ReceiverEntry WithColumn(ReceiverEntry entry, const std::string& column, const std::string& value)
{
    for (auto& [name, text] : entry.columns) {
        if (name == column) {
            text = value;
            return entry;
        }
    }
    entry.columns.emplace_back(column, value);
    return entry;
}

// Reads the whole debug log as one string, so tests can check for lines the communicator wrote.
std::string ReadLog()
{
    std::ifstream file(tarnwick::DebugLogPath(), std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Boxes() joins caption and text with ": ", so this matches the box with caption GPS and text
// Communications halted that a halted transfer shows.
const char* const kHalted = "GPS: Communications halted";

} // namespace

TEST_F(CommunicatorTest, NamesThatCollideOnTheUnitAreReported)
{
    const SimUnit unit = FindSimUnit("D108");
    // With MaxPointName at 10, the collision check compares names on their first ten characters,
    // ignoring case: "Tarnwick H" and "TARNWICK h" match.
    WriteTable({WithColumn(SimTableEntry(unit), "MaxPointName", "10")});
    AddUnit(unit, 1, false).Start();
    auto communicator = NewCommunicator();
    Watchdog watchdog(*communicator, 20);
    // Twelve characters, differing in case within the first ten and in the last.
    CGarminObjectArray colliding;
    colliding.Add(Waypoint("Tarnwick HuA"));
    colliding.Add(Waypoint("TARNWICK hUB"));
    // True reports the collision, yet the waypoints are still sent: the four records of kind 7
    // counted below hold both pairs, and no box appears.
    EXPECT_TRUE(communicator->SendWaypoints(colliding));
    CGarminObjectArray apart;
    apart.Add(Waypoint("KIWA"));
    apart.Add(Waypoint("KIWI"));
    // KIWA and KIWI differ within the first ten characters, so there is no collision.
    EXPECT_FALSE(communicator->SendWaypoints(apart));
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(m_units[0]->Records(7).size(), 4u);
}

TEST_F(CommunicatorTest, MoreTracksThanTheUnitTakesWarnOnceAndAllGo)
{
    const SimUnit unit = FindSimUnit("D108");
    // A limit of ten, set against the eleven tracks built below.
    WriteTable({WithColumn(SimTableEntry(unit), "MaxTracks", "10")});
    GarminSimulator& simulator = AddUnit(unit, 1, false);
    simulator.Start();
    CGarminObjectArray tracks;
    for (int i = 0; i < 11; ++i) {
        auto track = std::make_unique<CGarminTrack>();
        track->m_Name = "T" + std::to_string(i);
        track->m_Path.GetPoints().push_back(CGeoPoint(Semicircles(-41.3), Semicircles(174.8 + i * 0.01), 5, 0));
        track->m_Path.GetPoints().push_back(CGeoPoint(Semicircles(-41.31), Semicircles(174.8 + i * 0.01), 6, 0));
        tracks.Add(std::move(track));
    }
    auto communicator = NewCommunicator();
    Watchdog watchdog(*communicator, 30);
    // Returns false here, and every one of the eleven tracks still goes out after a single warning
    // box. Each track sends one header packet of id 99, which is counted below.
    EXPECT_FALSE(communicator->SendTracks(tracks));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Warning: Sending more tracks than this GPS supports"});
    int headers = 0;
    for (const GarminSimPacket& packet : simulator.Records(6))
        headers += packet.id == 99;
    EXPECT_EQ(headers, 11);
}

TEST_F(CommunicatorTest, CancelDuringAWaypointDownloadAppendsNothing)
{
    const SimUnit unit = FindSimUnit("D108");
    GarminSimulator& simulator = AddUnit(unit, 1, false);
    std::vector<SimWaypoint> many;
    // Three hundred waypoints at 9600 baud keep the download running long enough for the cancel to
    // land in the middle of it.
    for (int i = 0; i < 300; ++i)
        many.push_back({"W" + std::to_string(i), Semicircles(-41 - i * 0.001), Semicircles(174), 5, 18, 0, 1.0e25f, ""});
    simulator.SetRecords(7, WaypointPackets(unit, many));
    simulator.SetBaudRate(9600);
    simulator.Start();
    auto communicator = NewCommunicator();
    Watchdog watchdog(*communicator, 30);
    CGarminObjectArray waypoints;
    CBaseGarminCommunicatorDialog* watched = communicator.get();
    // Once more than ten packets have arrived, Cancel is pressed from a timer on the UI thread
    // while ReceiveWaypoints serves events. The waypoints read so far must not be appended.
    WhenTrue([watched] { return watched->m_PacketsReceived > 10; }, [watched] { CancelAfter(*watched, 0); });
    const Clock::time_point start = Clock::now();
    communicator->ReceiveWaypoints(waypoints, true);
    // This is well inside the watchdog's 30 s, so the cancel itself is what ended the transfer.
    EXPECT_LT(MillisecondsSince(start), 15000);
    EXPECT_TRUE(waypoints.IsEmpty());
    EXPECT_TRUE(communicator->m_bCancelled);
    EXPECT_FALSE(communicator->IsWindowOpen());
    EXPECT_FALSE(communicator->m_SerialPort.IsOpen());
    EXPECT_EQ(Boxes(), std::vector<std::string>{kHalted});
    // Closing again after the caller's steps does nothing more.
    communicator->ClosePort();
    communicator->CloseDialog();
    EXPECT_EQ(Boxes().size(), 1u);
}

TEST_F(CommunicatorTest, UnitsItCannotServe)
{
    SimUnit stranger = FindSimUnit("D108");
    // A product ID that is absent from the table written in SetUp.
    stranger.profile.productId = 4321;
    stranger.profile.description = "Not in the table";
    AddUnit(stranger).Start();
    auto communicator = NewCommunicator();
    Watchdog watchdog(*communicator, 20);
    CGarminObjectArray waypoints, tracks;
    communicator->ReceiveWaypoints(waypoints, true);
    communicator->ReceiveTracks(tracks, true);
    EXPECT_TRUE(waypoints.IsEmpty());
    // Both transfers together leave only these two boxes.
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Error: Unsupported GPS (ID: 4321)", kHalted}));

    // A unit whose table entry lists no track records cannot take tracks.
    const SimUnit unit = FindSimUnit("D108");
    ReceiverEntry entry = SimTableEntry(unit);
    entry.exportTags = {"A100", "D108"};
    WriteTable({entry});
    AddUnit(unit, 2, false).Start();
    auto second = NewCommunicator(2);
    Watchdog secondWatchdog(*second, 20);
    CGarminObjectArray sent;
    auto track = std::make_unique<CGarminTrack>();
    track->m_Path.GetPoints().resize(2);
    sent.Add(std::move(track));
    EXPECT_FALSE(second->SendTracks(sent));
    // Indexes 2 and 3, because the two boxes from the first half come first.
    EXPECT_EQ(Boxes().at(2), "Error: Unsupported feature (ID: 9101)");
    EXPECT_EQ(Boxes().at(3), kHalted);
    EXPECT_TRUE(m_units[1]->Records(6).empty());
}

TEST_F(CommunicatorTest, RecordsTheReadersRefuseCountAsMissingTypes)
{
    const SimUnit unit = FindSimUnit("D108");
    GarminSimulator& simulator = AddUnit(unit);
    std::vector<GarminSimPacket> waypoints = WaypointPackets(unit, SampleWaypoints());
    // Cutting the fifth waypoint packet to 30 bytes and the last track packet to 12 bytes makes
    // the readers refuse them.
    waypoints[4].data.resize(30);
    simulator.SetRecords(7, waypoints);
    std::vector<GarminSimPacket> tracks = TrackPackets(unit, SampleTracks());
    tracks.back().data.resize(12);
    simulator.SetRecords(6, tracks);
    simulator.Start();

    auto communicator = NewCommunicator();
    Watchdog watchdog(*communicator, 20);
    CGarminObjectArray gotWaypoints;
    communicator->ReceiveWaypoints(gotWaypoints, true);
    // One refused waypoint record discards the whole download.
    EXPECT_TRUE(gotWaypoints.IsEmpty());
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Error: Unsupported feature (ID: 9101)", kHalted}));
    EXPECT_NE(ReadLog().find("Refused waypoint records from GPS (ID: 9101)"), std::string::npos);

    auto again = NewCommunicator();
    Watchdog againWatchdog(*again, 20);
    CGarminObjectArray gotTracks;
    again->ReceiveTracks(gotTracks, true);
    // The track before the refused one is kept.
    ASSERT_EQ(gotTracks.GetSize(), 1);
    EXPECT_EQ(gotTracks.GetAt(0).m_Name, "MORNING WALK");
    EXPECT_EQ(Boxes().at(2), "Error: Unsupported GPS (ID: 9101)");
    EXPECT_NE(ReadLog().find("Refused track records from GPS (ID: 9101)"), std::string::npos);
}

TEST_F(CommunicatorTest, NoDeviceCannotConnect)
{
    // A path inside the temporary folder that does not exist, so opening the port fails.
    const std::string missing = m_folder.File("no-such-port");
    SetPortDevice(3, missing);
    auto communicator = NewCommunicator(3);
    CGPS gps;
    EXPECT_FALSE(communicator->GetProductData(gps));
    const std::vector<tarnwick::MessageBoxRequest> boxes = m_boxes.Requests();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_EQ(boxes[0].text, "Could not connect to GPS.\nCheck that it is connected and turned on.\n"
                             "Select  File / Options to check the port settings are correct");
    EXPECT_EQ(boxes[0].icon, tarnwick::MessageIcon::Error);
    EXPECT_TRUE(communicator->m_bCancelled);
    EXPECT_FALSE(communicator->IsWindowOpen());
    // The log line holds the port name, the device path and the system's error text.
    EXPECT_NE(ReadLog().find("Could not open COM3 (" + missing + "): No such file or directory"), std::string::npos);
    // Each transfer that finds no connection tries again, and says so again.
    CGarminObjectArray waypoints;
    communicator->ReceiveWaypoints(waypoints, true);
    EXPECT_EQ(m_boxes.Count(), 2u);
    EXPECT_TRUE(waypoints.IsEmpty());
}

TEST_F(CommunicatorTest, ProbeFindsTheUnitAndAMutePortEndsQuietly)
{
    PseudoTerminal mute;
    // The slave end of a pseudo-terminal opens but never answers, unlike a missing device.
    SetPortDevice(2, mute.SlavePath());
    AddUnit(FindSimUnit("D110"), 3).Start();

    auto first = NewCommunicator(2);
    QPointer<QWidget> window;
    Clock::time_point start = Clock::now();
    EXPECT_FALSE(first->ProbePort(2, &window));
    const long long spent = MillisecondsSince(start);
    // The probe gives up only after waiting: no sooner than 2900 ms, and before 8000 ms.
    EXPECT_GE(spent, 2900);
    EXPECT_LT(spent, 8000);
    // A time-out lets the caller go on to the next port.
    EXPECT_FALSE(first->m_bCancelled);
    EXPECT_TRUE(first->m_bTimedOut);
    // The window pointer is set to the communicator even though that window is closed again
    // afterwards.
    EXPECT_EQ(window.data(), first.get());
    EXPECT_FALSE(first->IsWindowOpen());
    EXPECT_FALSE(first->m_bShowStatus);

    auto second = NewCommunicator(3);
    start = Clock::now();
    EXPECT_TRUE(second->ProbePort(3, &window));
    // A unit that answers is found faster than a mute port times out, and the port is closed again
    // after the probe.
    EXPECT_LT(MillisecondsSince(start), 2500);
    EXPECT_FALSE(second->m_SerialPort.IsOpen());
    EXPECT_TRUE(Boxes().empty());

    // A port without a device is no unit either, and says nothing.
    SetPortDevice(4, m_folder.File("missing"));
    auto third = NewCommunicator(4);
    EXPECT_FALSE(third->ProbePort(4, &window));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(CommunicatorTest, ProbeOfAUnitThatVanishesEndsQuietly)
{
    GarminSimulator& simulator = AddUnit(FindSimUnit("D108"), 5);
    simulator.AddFault({GarminSimFault::Vanish, true, 1});
    simulator.Start();
    auto communicator = NewCommunicator(5);
    const Clock::time_point start = Clock::now();
    EXPECT_FALSE(communicator->ProbePort(5, nullptr));
    // This is under a mute port's 2900 ms floor, so the probe ends without waiting for the
    // time-out, and it is not counted as a cancel.
    EXPECT_LT(MillisecondsSince(start), 2900);
    EXPECT_FALSE(communicator->m_bCancelled);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(CommunicatorTest, StatusWindowShowsCountersAndKeepsItsPlace)
{
    CWinAppX app;
    AddUnit(FindSimUnit("D108")).Start();
    auto communicator = NewCommunicator();
    Watchdog watchdog(*communicator, 20);
    CGPS gps;
    ASSERT_TRUE(communicator->GetProductData(gps));
    // One packet sent to the unit and one reply so far.
    EXPECT_EQ(communicator->GetStatusText(), "1 packets sent; \n1 packets received\n");
    // The Cancel button and a label are found by these object names; CancelAfter uses the same
    // button name.
    auto* button = communicator->findChild<QAbstractButton*>(QStringLiteral("32002"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "Cancel");
    ASSERT_NE(communicator->findChild<QLabel*>(QStringLiteral("32003")), nullptr);
    // A distinct place, so the test can check that the next window opens there.
    communicator->move(123, 145);

    // Cancel: halted once, the port closed, the window gone and its place kept.
    button->click();
    EXPECT_EQ(Boxes(), std::vector<std::string>{kHalted});
    EXPECT_FALSE(communicator->IsWindowOpen());
    EXPECT_FALSE(communicator->m_SerialPort.IsOpen());
    // Cancelling stored the window's place in the settings under this name.
    const std::vector<uint8_t> saved = tarnwick::ReadSettingsBytes("GarminCommunicator");
    ASSERT_FALSE(saved.empty());

    auto next = NewCommunicator();
    Watchdog nextWatchdog(*next, 20);
    ASSERT_TRUE(next->GetProductData(gps));
    // The next window opens where the cancelled one was left.
    EXPECT_EQ(next->pos(), communicator->pos());
    next->ClosePort();
    next->CloseDialog();
    // Closing a window whose transfer ended normally adds no halted box, so the count stays at
    // one.
    EXPECT_EQ(Boxes().size(), 1u);
}

TEST_F(CommunicatorTest, EscapeHaltsTheTransfer)
{
    AddUnit(FindSimUnit("D108")).Start();
    auto communicator = NewCommunicator();
    Watchdog watchdog(*communicator, 20);
    CGPS gps;
    ASSERT_TRUE(communicator->GetProductData(gps));
    // Qt dialogs call reject() on Escape, and here it halts the transfer just as Cancel does.
    communicator->reject();
    EXPECT_TRUE(communicator->m_bCancelled);
    EXPECT_FALSE(communicator->m_SerialPort.IsOpen());
    EXPECT_EQ(Boxes(), std::vector<std::string>{kHalted});
}

TEST_F(CommunicatorTest, LivePositionDataUntilCancel)
{
    GarminSimulator& simulator = AddUnit(FindSimUnit("D108"));
    // Saturday 16 March 2024 23:59:58 UTC, which is 16 s into the next week by
    // the unit's GPS time; the computer's clock is in the new week already.
    SimPvt moving;
    moving.altitude = 30.6f;
    moving.seaLevel = 5;
    // A time of week of 16 s minus 18 leap seconds is 2 s before the week began, which is the
    // Saturday's 23:59:58 UTC.
    moving.timeOfWeek = 16;
    moving.leapSeconds = 18;
    moving.latitude = -41.2865 * M_PI / 180;
    moving.longitude = 174.7762 * M_PI / 180;
    moving.east = 3;
    moving.north = 4;
    SimPvt broken = moving;
    broken.latitude = std::numeric_limits<double>::quiet_NaN();
    // Every collected fix is checked for the good latitude below, so the record with the NaN
    // latitude must give no fix.
    simulator.SetPositionRecords({PvtRecord(moving), PvtRecord(broken)}, 50);
    simulator.Start();

    auto communicator = NewCommunicator();
    communicator->m_StatusPeriod = 4000;
    // Set to 00:00:05 on 17 March: the computer is in the new week, while the unit's time, 2 s
    // earlier, falls in the old one.
    communicator->SetUtcClock([] { return tarnwick::UtcOleDate(2024, 3, 17, 5); });
    Watchdog watchdog(*communicator, 20);
    std::vector<LiveFix> fixes;
    CBaseGarminCommunicatorDialog* watched = communicator.get();
    WhenTrue([&fixes] { return fixes.size() >= 3; }, [watched] { CancelAfter(*watched, 0); });
    communicator->ReceivePvtPositions(&fixes, CollectLiveFix);

    ASSERT_GE(fixes.size(), 3u);
    for (const LiveFix& fix : fixes) {
        // Speed is the length of the east and north components: sqrt(3*3 + 4*4) = 5.
        EXPECT_DOUBLE_EQ(fix.speed, 5);
        // Heading is measured from north toward east: atan2(3, 4) is 36.87 degrees, and the whole
        // 36 is kept.
        EXPECT_EQ(fix.heading, 36);
        // Altitude plus sea level gives 30.6 + 5 = 35.6, and the whole 35 is kept.
        EXPECT_EQ(fix.point.altitude, 35);
        EXPECT_NEAR(fix.point.time, tarnwick::UtcOleDate(2024, 3, 16, 86398), 1e-7);
        EXPECT_NEAR(Degrees(fix.point.latitude), -41.2865, 1e-6);
    }
    EXPECT_EQ(communicator->m_Heading, 36);
    // Position data was started, and stopped when Cancel was pressed.
    std::vector<std::string> commands;
    for (const GarminSimPacket& packet : simulator.HostPackets()) {
        // Packets of id 10 are commands from the host. Their first byte is the command, so exactly
        // two commands were sent.
        if (packet.id == 10)
            commands.push_back(std::to_string(static_cast<uint8_t>(packet.data[0])));
    }
    EXPECT_EQ(commands, (std::vector<std::string>{"49", "50"}));
    EXPECT_EQ(Boxes(), std::vector<std::string>{kHalted});
}

} // namespace garmin_communicator_test
