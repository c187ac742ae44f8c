// The view's GPS commands on a running program against simulated Garmin
// units on pseudo-terminals: About connected GPS, the automatic port search,
// downloads into the import selection (answered as a user would), uploads,
// Cancel and a pulled cable, and the commands' update handlers.
#include "DialogDriving.h"
#include "FeatureEditFixture.h"
#include "ViewFixture.h"

#include "app/commands/CommandRouter.h"
#include "app/shell/QuillonDoc.h"
#include "editing/FullImportDialog.h"
#include "foundation/DatabaseObjectCollection.h"
#include "geodata/features/UserFeature.h"
#include "gps/BaseGarminCommunicatorDialog.h"
#include "gps/GarminPacket.h"
#include "gps/GarminWayPoint.h"
#include "platform/FileChooser.h"
#include "platform/SettingsStore.h"
#include "platform/devices/UsbTransport.h"
#include "support/GarminSimUnits.h"
#include "support/FakeLocationSensor.h"
#include "support/GarminUsbSimulator.h"
#include "support/MessageBoxRecorder.h"
#include "support/ModalDialogAnswerer.h"
#include "support/PseudoTerminal.h"
#include "support/TempFolder.h"

#include <QAbstractButton>
#include <QMenu>
#include <QProcess>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gps_commands_test {

using namespace tarnwick::test;
using namespace featuretest;

namespace {

// These are the router's command ids for the GPS actions. The same ids are used to fetch the
// QActions in the update-handler test.
constexpr int kImportFromGps = 31846;
constexpr int kImportFromFile = 31845;
constexpr int kExportToGps = 31819;
constexpr int kAboutGps = 31854;

// These are the full message-box lines as Boxes() formats them, caption then ": " then text.
const std::string kNoGps = "Error: Could not find GPS after searching all ports\nCheck GPS connected and turned on";
const std::string kHalted = "GPS: Communications halted";

// A track of n points walking east from Wellington, a second apart.
SimTrack LongTrack(int points)
{
    // Latitude wobbles through 7 steps of 1e-5 degrees, and longitude advances 2e-5 degrees each
    // point. The time rises by one per point, and the last value cycles from 20 to 69.
    SimTrack track{"LONG WALK", 3, {}};
    for (int i = 0; i < points; ++i)
        track.points.push_back({Semicircles(-41.29 + (i % 7) * 1e-5), Semicircles(174.70 + i * 2e-5),
                                1000000000u + static_cast<uint32_t>(i), 20.0f + static_cast<float>(i % 50)});
    return track;
}

// How often the host sent the command: Garmin's command packet (id 10) with
// the command's number, little-endian.
int CommandsSent(const GarminSimulator& unit, uint16_t command)
{
    // Only packets with id 10 and exactly two data bytes count. The low byte comes first, so
    // command 6 matches the bytes 06 00.
    int count = 0;
    for (const GarminSimPacket& packet : unit.HostPackets())
        if (packet.id == 10 && packet.data.size() == 2 && static_cast<uint8_t>(packet.data[0]) == (command & 0xFF) &&
            static_cast<uint8_t>(packet.data[1]) == command >> 8)
            ++count;
    return count;
}

// Presses the running communicator's Cancel once the condition holds of it.
class CancelWhen {
public:
    // The timer polls every 5 ms for the view's communicator dialog. It stops on the first poll
    // where the condition holds, so Cancel is clicked at most once. The button is found by its
    // object name "32002".
    CancelWhen(CQuillonView& view, std::function<bool(CBaseGarminCommunicatorDialog&)> condition)
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this, &view, condition] {
            auto* communicator = qobject_cast<CBaseGarminCommunicatorDialog*>(view.GetGpsDialog());
            if (!communicator || !condition(*communicator))
                return;
            m_timer.stop();
            // This is set even when no button of that name is found, so a test can tell that the
            // condition was reached.
            pressed = true;
            if (auto* button = communicator->findChild<QAbstractButton*>(QStringLiteral("32002")))
                button->click();
        });
        m_timer.start();
    }
    bool pressed = false;

private:
    QTimer m_timer;
};

// What the import selection listed; it is answered as asked.
struct Offered {
    // This is true once the import selection opened. The names and types are the selection's rows,
    // in the order the dialog lists them.
    bool opened = false;
    std::vector<std::string> names;
    std::vector<std::string> types;
};

class GpsCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every simulated unit gets an entry in the receiver table, so About can report any of
        // them as supported unless a test rewrites the table.
        world.Start();
        std::vector<ReceiverEntry> entries;
        for (const SimUnit& unit : SimUnits())
            entries.push_back(SimTableEntry(unit));
        WriteTable(entries);
        View().GetOptions().GPS = "Garmin";
        View().GetOptions().GPSComPort = 1;
        // Only the test's units: no volumes of this computer, no USB unit.
        ASSERT_TRUE(tarnwick::WriteSettingsText("DriveRoots", "", "Machine"));
        // Empty drive roots and an absent USB transport leave the serial ports as the only way to
        // a unit. TearDown clears the factory again.
        tarnwick::SetGarminUsbTransportFactory([] { return NewAbsentUsbTransport(); });
    }
    void TearDown() override
    {
        tarnwick::SetGarminUsbTransportFactory(nullptr);
        // The units stop before the world, so that no simulator is still talking on a port while
        // the program shuts down.
        for (auto& unit : units)
            unit->Stop();
        world.Stop();
    }

    CQuillonView& View() { return world.View(); }
    tarnwick::CommandRouter& Router() { return *world.Frame().GetRouter(); }

    void WriteTable(const std::vector<ReceiverEntry>& entries)
    {
        ASSERT_TRUE(WriteGpsProtocols(world.ProgramFolder(), entries));
    }

    // The simulators are owned by the unique_ptrs in units, so the returned reference stays valid
    // as more units are added. The unit's device path replaces the port's COM setting.
    GarminSimulator& AddUnit(const SimUnit& unit, int port = 1, bool withContent = true)
    {
        units.push_back(std::make_unique<GarminSimulator>(unit.profile));
        GarminSimulator& simulator = *units.back();
        if (withContent)
            LoadSampleContent(simulator, unit);
        SetPortDevice(port, simulator.DevicePath());
        return simulator;
    }

    static void SetPortDevice(int port, const std::string& path)
    {
        // The setting key is "COM" followed by the port number, for example "COM3" for port 3, and
        // it is written in the "Machine" scope.
        ASSERT_TRUE(tarnwick::WriteSettingsText("COM" + std::to_string(port), path, "Machine"));
    }

    std::vector<std::string> Boxes() const
    {
        // Each recorded request becomes "caption: text", so an error box reads "Error: Could not
        // find GPS…".
        std::vector<std::string> boxes;
        for (const tarnwick::MessageBoxRequest& request : recorder.Requests())
            boxes.push_back(request.caption + ": " + request.text);
        return boxes;
    }

    // Runs the command through the router; the import selection, when it
    // comes, gets Select all and Import when asked, then Close.
    Offered Run(int command, bool import = true)
    {
        Offered offered;
        // The answerer is set up before Execute because the selection is modal and Execute returns
        // only after it closes. reject() closes it both after an import and when nothing was
        // imported.
        ModalDialogAnswerer<CFullImportDialog> answer([&](CFullImportDialog* dialog) {
            offered.opened = true;
            for (int row = 0; row < dialog->GetRowCount(); ++row) {
                offered.names.push_back(dialog->GetRowText(row, CFullImportDialog::colName));
                offered.types.push_back(dialog->GetRowText(row, CFullImportDialog::colType));
            }
            if (import) {
                SelectAllIn(dialog, "candidateList");
                ClickButton(dialog, "importButton");
            }
            dialog->reject();
        });
        Router().Execute(command);
        return offered;
    }

    // The state every way out of a transfer leaves.
    void ExpectTransferStateReset()
    {
        // A transfer that ended in any way must leave the view not busy, closing allowed again,
        // and no GPS dialog open.
        EXPECT_FALSE(View().IsGpsBusy());
        EXPECT_TRUE(world.Frame().IsCloseAllowed());
        EXPECT_EQ(View().GetGpsDialog(), nullptr);
    }

    // The stored feature of each table row, by name.
    std::map<std::string, CUserFeature*> StoredByName()
    {
        std::map<std::string, CUserFeature*> features;
        CMemoryTable& table = View().GetUserFeaturesTable();
        const int id = table.GetColumnIndex("Id");
        for (int row = 0; row < table.GetRowCount(); ++row) {
            // Each row's Id is looked up in the document. When two rows share a name, the later
            // feature's reference is released and the first is kept. The caller releases the
            // features returned.
            auto* feature = dynamic_cast<CUserFeature*>(
                View().GetDocument()->GetObject(&CUserFeature::ClassInfo, static_cast<uint32_t>(table.GetInt(row, id))));
            if (!feature)
                continue;
            if (!features.emplace(feature->GetName(), feature).second)
                feature->Release();
        }
        return features;
    }

    // How many rows of the "User features" table carry the name.
    int RowsNamed(const std::string& name)
    {
        CMemoryTable& table = View().GetUserFeaturesTable();
        const int column = table.GetColumnIndex("Name");
        int count = 0;
        for (int row = 0; row < table.GetRowCount(); ++row)
            count += std::string(table.GetStringCell(row, column)) == name ? 1 : 0;
        return count;
    }

    // units keeps every simulator a test added alive until TearDown stops them.
    ViewWorld world;
    MessageBoxRecorder recorder;
    std::vector<std::unique_ptr<GarminSimulator>> units;
};

// ---- About connected GPS ----

TEST_F(GpsCommands, AboutSaysWhatTheUnitReportsAndWhetherItIsSupported)
{
    // Three units are used: one in the table, one with an unlisted product id and description, and
    // one with product id 0. The expected texts show the id in parentheses except when it is 0.
    // "Suppported" is spelled as the program's box spells it.
    SimUnit known = FindSimUnit("D108");
    SimUnit unlisted = FindSimUnit("D109");
    unlisted.profile.productId = 4321;
    unlisted.profile.description = "Nobody's receiver";
    SimUnit byDescription = FindSimUnit("D110");
    byDescription.profile.productId = 0;
    struct Case {
        const char* what;
        SimUnit unit;
        std::string expected;
    } cases[] = {
        {"listed", known, "GPS connected on COM 1: GPS: " + known.profile.description + "(9101)\nSuppported"},
        {"not in the table", unlisted, "GPS connected on COM 1: GPS: Nobody's receiver(4321)\nUnsupported"},
        {"product id 0, found by description", byDescription,
         "GPS connected on COM 1: GPS: " + byDescription.profile.description + "\nSuppported"},
    };
    for (const Case& c : cases) {
        // Each case adds a new unit on port 1, which replaces the COM1 setting. The unit is
        // stopped at the end of the case, so only one unit answers per case.
        GarminSimulator& unit = AddUnit(c.unit);
        unit.Start();
        // Counting the boxes beforehand makes each case check exactly the one box its own command
        // added.
        const size_t before = recorder.Count();
        Router().Execute(kAboutGps);
        const std::vector<std::string> boxes = Boxes();
        ASSERT_EQ(boxes.size(), before + 1) << c.what;
        EXPECT_EQ(boxes.back(), c.expected) << c.what;
        unit.Stop();
    }
}

TEST_F(GpsCommands, AboutWithAMalformedTableEndsInTheParsersMessageWithThePortClosed)
{
    // A table cut off after an opening Unit tag makes About end in the no-GPS message with no
    // dialog left open.
    std::ofstream(world.ProgramFolder() + "/GPSProtocols.xml") << "<GPSProtocols><GarminProtocols><Unit>";
    GarminSimulator& unit = AddUnit(FindSimUnit("D108"));
    unit.Start();
    Router().Execute(kAboutGps);
    const std::vector<std::string> boxes = Boxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), kNoGps);
    EXPECT_EQ(View().GetGpsDialog(), nullptr);
    // The port was let go: the unit answers the next command.
    WriteTable({SimTableEntry(FindSimUnit("D108"))});
    Router().Execute(kAboutGps);
    EXPECT_NE(Boxes().back().find("Suppported"), std::string::npos);
}

TEST_F(GpsCommands, AboutWithoutAUnitOrWithTheInternalSensor)
{
    // A device path that does not exist gives the no-GPS box for a Garmin on port 1.
    SetPortDevice(1, "/nonexistent/tty-gps");
    Router().Execute(kAboutGps);
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back(), kNoGps);
    View().GetOptions().GPS = "Internal";
    // The real source where no system bus runs: no location service, no GPS.
    if (!std::filesystem::exists("/run/dbus/system_bus_socket")) {
        const size_t before = Boxes().size();
        Router().Execute(kAboutGps);
        ASSERT_EQ(Boxes().size(), before + 1);
        EXPECT_EQ(Boxes().back(), kNoGps);
    }
    // A computer without a location sensor, by the fake.
    FakeLocationSensor sensor;
    // With present false, the internal GPS option must give the same no-GPS box as a missing
    // serial unit.
    sensor.present = false;
    Router().Execute(kAboutGps);
    EXPECT_EQ(Boxes().back(), kNoGps);
}

// ---- The automatic search ----

TEST_F(GpsCommands, TheAutomaticSearchPassesOverMissingAndMutePortsToTheUnit)
{
    // Port -2 makes the program search the ports. Port 1 is missing, port 2 is a pseudo-terminal
    // that never answers, and port 3 holds the unit. The first 35 characters check that the unit
    // was found on COM 3.
    View().GetOptions().GPSComPort = -2;
    PseudoTerminal mute;
    SetPortDevice(1, "/nonexistent/tty-gps");
    SetPortDevice(2, mute.SlavePath());
    AddUnit(FindSimUnit("D108"), 3).Start();
    Router().Execute(kAboutGps);
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back().substr(0, 35), "GPS connected on COM 3: GPS: Simula");
    // No box from the ports passed over.
    EXPECT_EQ(Boxes().size(), 1u);
}

TEST_F(GpsCommands, TheAutomaticSearchReportsWhenNoPortAnswersAndStopsAtACancel)
{
    View().GetOptions().GPSComPort = -2;
    // All eight ports point at missing devices, so the search ends in exactly one no-GPS box.
    for (int port = 1; port <= 8; ++port)
        SetPortDevice(port, "/nonexistent/tty-gps" + std::to_string(port));
    Run(kImportFromGps);
    EXPECT_EQ(Boxes(), std::vector<std::string>{kNoGps});
    ExpectTransferStateReset();

    // A mute port, cancelled while it is probed: the search ends there.
    PseudoTerminal mute;
    SetPortDevice(1, mute.SlavePath());
    AddUnit(FindSimUnit("D108"), 2).Start();
    // The condition is always true, so Cancel is pressed on the first poll that finds the
    // communicator. That poll comes while the mute port 1 is being probed, before port 2's unit is
    // reached.
    CancelWhen cancel(View(), [](CBaseGarminCommunicatorDialog&) { return true; });
    const Offered offered = Run(kImportFromGps);
    EXPECT_TRUE(cancel.pressed);
    EXPECT_FALSE(offered.opened);
    EXPECT_EQ(Boxes().back(), kNoGps);
    ExpectTransferStateReset();
}

// ---- Download ----

TEST_F(GpsCommands, DownloadOffersRoutesWaypointsAndTracksAndStoresThemAsOneStep)
{
    // The loop runs once for each waypoint type. D103 cuts names to 6 characters and drops the
    // comment, which the expectations below account for.
    for (const char* type : {"D110", "D103"}) {
        SCOPED_TRACE(type);
        const SimUnit sim = FindSimUnit(type);
        GarminSimulator& unit = AddUnit(sim);
        std::vector<SimTrack> tracks = SampleTracks();
        // The 10000-point track is added so the stored track's point count can be checked below.
        tracks.push_back(LongTrack(10000));
        unit.SetRecords(6, TrackPackets(sim, tracks));
        unit.Start();
        const int rowsBefore = View().GetUserFeaturesTable().GetRowCount();
        // The rows and undo steps are counted before the download, so the checks after it can tell
        // that the download adds exactly one step.
        const int stepsBefore = View().GetUndoStack().GetCount();

        const Offered offered = Run(kImportFromGps);
        ASSERT_TRUE(offered.opened);
        ExpectTransferStateReset();
        // Routes (4), waypoints (7) and tracks (6), each asked for once: the
        // waypoints are told from the routes' points without a second transfer.
        EXPECT_EQ(CommandsSent(unit, 4), 1);
        EXPECT_EQ(CommandsSent(unit, 7), 1);
        EXPECT_EQ(CommandsSent(unit, 6), 1);
        // Routes first, then the waypoints that are no route's points, then the tracks.
        std::vector<std::string> expected = {"HARBOUR", "DOWN SOUTH"};
        for (const SimWaypoint& waypoint : SampleWaypoints())
            if (waypoint.name != "KIWI" && waypoint.name != "TUI" && waypoint.name != "WEKA")
                expected.push_back(sim.waypointType == "D103" ? waypoint.name.substr(0, 6) : waypoint.name);
        if (sim.proximity)
            for (const SimWaypoint& waypoint : SampleProximityWaypoints())
                expected.push_back(waypoint.name);
        for (const SimTrack& track : tracks)
            expected.push_back(sim.trackPointType == "D300" ? "ACTIVE LOG" : track.name);
        std::vector<std::string> sortedOffered = offered.names;
        std::sort(sortedOffered.begin(), sortedOffered.end());
        std::sort(expected.begin(), expected.end());
        if (sim.trackPointType == "D300") // D300 sends one log without headers
            expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
        EXPECT_EQ(sortedOffered, expected);

        // Stored: a route's points are its children (in order, names hidden), not rows of their own.
        std::map<std::string, CUserFeature*> stored = StoredByName();
        ASSERT_TRUE(stored.count("HARBOUR"));
        CUserFeature* harbour = stored["HARBOUR"];
        EXPECT_EQ(harbour->GetType(), uftNavigationRoute);
        CDatabaseObjectCollection* children = harbour->GetChildren();
        // HARBOUR's three children are the first three sample waypoints, in the unit's order.
        ASSERT_EQ(children->GetCount(), 3);
        const std::vector<SimWaypoint> waypoints = SampleWaypoints();
        for (int i = 0; i < 3; ++i) {
            auto* child = dynamic_cast<CUserFeature*>(children->GetAt(i));
            ASSERT_NE(child, nullptr);
            EXPECT_EQ(child->GetName(), waypoints[static_cast<size_t>(i)].name);
            EXPECT_TRUE(child->GetDontShowName());
            EXPECT_EQ(child->GetType(), uftPlace);
            // The receiver's semicircles exactly.
            EXPECT_EQ(child->RootRef().latitude, waypoints[static_cast<size_t>(i)].latitude);
            EXPECT_EQ(child->RootRef().longitude, waypoints[static_cast<size_t>(i)].longitude);
        }
        // KIWI is one of HARBOUR's points, so it must not also be stored as a separate row.
        EXPECT_LE(RowsNamed("KIWI"), 1) << "a route's point stored twice";
        const std::string hut = "HUT 1";
        ASSERT_TRUE(stored.count(hut));
        EXPECT_EQ(stored[hut]->GetType(), uftPlace);
        EXPECT_EQ(stored[hut]->GetSymbol(), 150);
        if (sim.waypointType != "D103") // D103 does not carry the comment
            EXPECT_EQ(stored[hut]->GetDescription(), "Bunks 12");
        EXPECT_EQ(stored[hut]->RootRef().latitude, waypoints[3].latitude);
        if (sim.proximity) {
            ASSERT_TRUE(stored.count("ALARM"));
            EXPECT_EQ(stored["ALARM"]->GetGpsProximity(), 500);
        }
        const std::string trackName = sim.trackPointType == "D300" ? "ACTIVE LOG" : "LONG WALK";
        ASSERT_TRUE(stored.count(trackName));
        EXPECT_EQ(stored[trackName]->GetType(), uftRoute);
        if (sim.trackPointType != "D300")
            EXPECT_EQ(stored[trackName]->PathRef().GetCount(), 10000);
        // This releases the references StoredByName handed out.
        for (auto& [name, feature] : stored)
            feature->Release();

        // The file holds a record for each row (a route's points among them), read by a connection of our own.
        const std::string database = DatabasePath(world.Environment());
        // Only the row count is compared here, so every stored feature, a route's points included,
        // must have exactly one record.
        EXPECT_EQ(StoredRecords(database).size(), static_cast<size_t>(View().GetUserFeaturesTable().GetRowCount()));

        // One step, and one Undo removes it all.
        EXPECT_EQ(View().GetUndoStack().GetCount(), stepsBefore + 1);
        // A single Undo must remove the rows from the table and the records from the database
        // file.
        View().OnUndo();
        EXPECT_EQ(View().GetUserFeaturesTable().GetRowCount(), rowsBefore);
        EXPECT_TRUE(StoredRecords(database).empty());
        unit.Stop();
    }
}

// What a GPX file stored before a download: the unit's KIWI with the
// height, comment and symbol the unit holds, whose <desc> "Kiwi spot" (9
// letters) became its name, and a navigation route named
// HUT 1 that starts where the unit's waypoint HUT 1 lies. The download
// offers the unit's HUT 1 as new, not as that route, and stores it as a
// point beside the route; its route HARBOUR names the stored KIWI, and no
// second KIWI is stored. The rows are read by the test's own connection.
TEST_F(GpsCommands, ADownloadNamesStoredPointsByShortNameAndTakesNoRouteForAPoint)
{
    GarminSimulator& unit = AddUnit(FindSimUnit("D110"));
    unit.Start();
    // The places of SampleWaypoints, in the degrees they are given in.
    TempFolder folder;
    const std::string file = folder.File("before.gpx");
    // The GPX file holds KIWI with a description, and a navigation route named HUT 1 that starts
    // where the unit's waypoint HUT 1 lies.
    std::ofstream(file, std::ios::binary)
        << "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
           "<wpt lat=\"-41.2865\" lon=\"174.7762\"><ele>12</ele><name>KIWI</name><cmt>Near the wharf</cmt>"
           "<desc>Kiwi spot</desc><sym>Waypoint</sym></wpt>\n"
           "<rte><name>HUT 1</name><rtept lat=\"-39.2968\" lon=\"175.5600\"><name>ROAD END</name></rtept>"
           "<rtept lat=\"-39.2900\" lon=\"175.5600\"><name>TOPS</name></rtept></rte>\n</gpx>\n";
    // The open-file hook answers the file chooser with the GPX path. The previous hook is restored
    // right after the import.
    const tarnwick::OpenFileHook previous =
        tarnwick::SetOpenFileHook([&](const tarnwick::OpenFileRequest&) { return std::optional<std::string>(file); });
    ASSERT_TRUE(Run(kImportFromFile).opened);
    tarnwick::SetOpenFileHook(previous);
    const std::string database = DatabasePath(world.Environment());
    uint32_t kiwi = 0;
    uint32_t route = 0;
    // The ids are found by KIWI's short name and by the route's name. The route's record is kept
    // so it can be compared byte for byte after the download.
    for (const auto& [id, feature] : StoredFeatures(database)) {
        if (feature->GetShortName() == "KIWI")
            kiwi = id;
        if (feature->GetName() == "HUT 1")
            route = id;
    }
    ASSERT_TRUE(kiwi != 0 && route != 0);
    const std::string routeRecord = StoredRecords(database)[route];

    const Offered offered = Run(kImportFromGps);
    ASSERT_TRUE(offered.opened);
    EXPECT_NE(std::find(offered.names.begin(), offered.names.end(), "HUT 1"), offered.names.end());
    int kiwis = 0;
    int hutPoints = 0;
    std::vector<uint32_t> harbour;
    for (const auto& [id, feature] : StoredFeatures(database)) {
        kiwis += feature->GetShortName() == "KIWI";
        // hutPoints counts the features named HUT 1 whose GetKind() is 0, and exactly one such
        // feature is expected.
        hutPoints += feature->GetName() == "HUT 1" && feature->GetKind() == 0;
        if (feature->GetName() == "HARBOUR")
            for (int i = 0; i < feature->GetChildren()->GetCount(); ++i)
                harbour.push_back(feature->GetChildren()->GetIdAt(i));
    }
    EXPECT_EQ(kiwis, 1);
    ASSERT_EQ(harbour.size(), 3u);
    // HARBOUR's first point must reuse the KIWI stored from the GPX file, not a new copy.
    EXPECT_EQ(harbour.front(), kiwi);
    EXPECT_EQ(hutPoints, 1);
    EXPECT_EQ(StoredRecords(database)[route], routeRecord);
}

TEST_F(GpsCommands, CancelDuringTheRoutesOffersNothing)
{
    GarminSimulator& unit = AddUnit(FindSimUnit("D108"));
    // 9600 baud slows the transfer enough for the 5 ms poll to catch it mid-route.
    unit.SetBaudRate(9600);
    unit.Start();
    // Product data and its array are two packets; the routes come next.
    CancelWhen cancel(View(), [](CBaseGarminCommunicatorDialog& c) { return c.m_PacketsReceived >= 5; });
    const Offered offered = Run(kImportFromGps);
    EXPECT_TRUE(cancel.pressed);
    EXPECT_FALSE(offered.opened);
    EXPECT_EQ(Boxes(), std::vector<std::string>{kHalted});
    EXPECT_EQ(View().GetUserFeaturesTable().GetRowCount(), 0);
    ExpectTransferStateReset();

    // A new transfer works.
    unit.SetBaudRate(0);
    // The second run passes import as false, so it only checks that the selection opens again
    // after a cancelled transfer.
    const Offered again = Run(kImportFromGps, false);
    EXPECT_TRUE(again.opened);
}

TEST_F(GpsCommands, AProgramThatIsClosingEndsTheDownload)
{
    GarminSimulator& unit = AddUnit(FindSimUnit("D108"));
    unit.SetBaudRate(9600);
    unit.Start();
    QTimer closing;
    closing.setInterval(5);
    // Once five packets have been received, the app is marked as closing. The mark is cleared
    // after Run so the rest of the test and TearDown see a normal app.
    QObject::connect(&closing, &QTimer::timeout, [&] {
        auto* communicator = qobject_cast<CBaseGarminCommunicatorDialog*>(View().GetGpsDialog());
        if (communicator && communicator->m_PacketsReceived >= 5) {
            closing.stop();
            world.App().SetClosing(true);
        }
    });
    closing.start();
    const Offered offered = Run(kImportFromGps);
    world.App().SetClosing(false);
    EXPECT_FALSE(offered.opened);
    EXPECT_EQ(Boxes(), std::vector<std::string>{kHalted});
    ExpectTransferStateReset();
}

TEST_F(GpsCommands, CancelDuringTheTrackOffersTheRoutesAndWaypointsAndStoresNothingUntilImport)
{
    const SimUnit sim = FindSimUnit("D108");
    GarminSimulator& unit = AddUnit(sim);
    unit.SetRecords(6, TrackPackets(sim, {LongTrack(10000)}));
    unit.Start();
    const std::string database = DatabasePath(world.Environment());
    const std::map<uint32_t, std::string> before = StoredRecords(database);
    // 2 product packets, 14 of routes, 14 + 8 of waypoints (routes asked again): then the track.
    CancelWhen cancel(View(), [](CBaseGarminCommunicatorDialog& c) { return c.m_PacketsReceived >= 38 + 300; });
    bool storedBeforeImport = true;
    // The database is compared while the selection is still open, which shows nothing is stored
    // before Import. The dialog is rejected, so nothing is stored afterwards either.
    ModalDialogAnswerer<CFullImportDialog> answer([&](CFullImportDialog* dialog) {
        storedBeforeImport = StoredRecords(database) != before;
        EXPECT_EQ(dialog->GetRowCount(), 2 + 3); // two routes, three waypoints; no track
        dialog->reject();
    });
    Router().Execute(kImportFromGps);
    EXPECT_TRUE(cancel.pressed);
    EXPECT_FALSE(storedBeforeImport);
    EXPECT_EQ(StoredRecords(database), before);
    EXPECT_EQ(Boxes(), std::vector<std::string>{kHalted});
    ExpectTransferStateReset();
}

TEST_F(GpsCommands, APulledCableEndsTheDownloadWithNothingStored)
{
    GarminSimulator& unit = AddUnit(FindSimUnit("D108"));
    // The unit is set to vanish with the Vanish fault, configured with false and 6.
    unit.AddFault({GarminSimFault::Vanish, false, 6});
    unit.Start();
    const Offered offered = Run(kImportFromGps);
    EXPECT_TRUE(unit.HasVanished());
    EXPECT_FALSE(offered.opened);
    EXPECT_EQ(Boxes(), std::vector<std::string>{kHalted});
    EXPECT_EQ(View().GetUserFeaturesTable().GetRowCount(), 0);
    ExpectTransferStateReset();
}

// ---- Upload ----

class GpsUpload : public GpsCommands {
protected:
    // The D110 unit with room for 500 track points and 10 tracks, holding nothing.
    GarminSimulator& StartUnit(const std::string& type = "D110")
    {
        // The table entry gains limits of 500 track points and 10 tracks. The unit starts with no
        // content, so the records it holds afterwards come only from the upload.
        SimUnit sim = FindSimUnit(type);
        ReceiverEntry entry = SimTableEntry(sim);
        entry.columns.push_back({"MaxTrackPoints", "500"});
        entry.columns.push_back({"MaxTracks", "10"});
        WriteTable({entry});
        GarminSimulator& unit = AddUnit(sim, 1, false);
        unit.Start();
        return unit;
    }

    bool Upload(const std::vector<CUserFeature*>& features)
    {
        // Each feature goes into the collection before the test releases its reference, so the
        // collection keeps the features the upload reads.
        CDatabaseObjectCollection collection(&CUserFeature::ClassInfo, nullptr);
        for (CUserFeature* feature : features) {
            collection.Add(feature);
            feature->Release();
        }
        return View().ExportFeaturesToGps(&View(), &collection);
    }
};

// Points step 3 m east and zig-zag south through 13 steps of 10 m, 2 km south and 1 km east of the
// view origin. 3000 points make a track about 9 km long.
std::vector<CGroundPoint> Walk(int points)
{
    std::vector<CGroundPoint> walk;
    for (int i = 0; i < points; ++i)
        walk.push_back({kViewNorthOrigin - 2000 - (i % 13) * 10, kViewEastOrigin + 1000 + i * 3});
    return walk;
}

TEST_F(GpsUpload, SendsEachKindInItsListAndNothingForTooShortFeatures)
{
    GarminSimulator& unit = StartUnit();
    // The 60-character name checks the cut to the unit's 50-character name limit.
    CUserFeature* plain = MakePoint(std::string(60, 'P'), {kViewNorthOrigin - 1000, kViewEastOrigin + 1000});
    CUserFeature* near = MakePoint("NEAR", {kViewNorthOrigin - 1100, kViewEastOrigin + 1000});
    near->SetGpsProximity(250);
    CUserFeature* track = MakeTrack("LONG", Walk(3000));
    CUserFeature* single = MakeTrack("SINGLE", Walk(1));
    CUserFeature* a = MakePoint("RA", {kViewNorthOrigin - 1200, kViewEastOrigin + 1000});
    CUserFeature* b = MakePoint("RB", {kViewNorthOrigin - 1300, kViewEastOrigin + 1100});
    CUserFeature* c = MakePoint("RC", {kViewNorthOrigin - 1400, kViewEastOrigin + 1200});
    CUserFeature* route = MakeNavRoute("ROUTE", {a, b, c});
    // EMPTY is a feature of navigation-route type with no points, so nothing is sent for it.
    CUserFeature* empty = MakePoint("EMPTY", {kViewNorthOrigin - 1500, kViewEastOrigin + 1000}, uftNavigationRoute);
    const CGeoPoint plainRoot = plain->GetRoot();
    EXPECT_TRUE(Upload({plain, near, track, single, route, empty}));
    for (CUserFeature* point : {a, b, c})
        point->Release();
    EXPECT_TRUE(Boxes().empty()) << Boxes().front();
    ExpectTransferStateReset();

    const std::vector<GarminSimPacket> waypoints = unit.Records(7);
    ASSERT_EQ(waypoints.size(), 1u);
    // The simulator's raw record is rebuilt as a packet and read back as D110, so the name and the
    // exact semicircle position can be checked.
    CGarminPacket packet;
    packet.m_Id = waypoints[0].id;
    packet.m_Data.Write(waypoints[0].data.data(), static_cast<int32_t>(waypoints[0].data.size()));
    packet.Rewind();
    CGarminWayPoint received;
    ASSERT_TRUE(received.ReadD110(packet));
    EXPECT_EQ(received.m_Name, std::string(50, 'P')); // cut to the unit's MaxPointName
    EXPECT_EQ(received.m_Position.latitude, plainRoot.latitude);
    EXPECT_EQ(received.m_Position.longitude, plainRoot.longitude);
    const std::vector<GarminSimPacket> proximity = unit.Records(3);
    ASSERT_EQ(proximity.size(), 1u);
    EXPECT_EQ(proximity[0].id, 19);
    // The track resampled to 500 points after its header; the one-point track not sent.
    const std::vector<GarminSimPacket> tracks = unit.Records(6);
    // 501 records are the track header plus the 500 points the track was resampled to.
    ASSERT_EQ(tracks.size(), 501u);
    EXPECT_EQ(tracks[0].id, 99);
    // Three points and two links after the header; the empty route not sent.
    const std::vector<GarminSimPacket> routes = unit.Records(4);
    // 6 records are the route header, the three points and the two links between them.
    ASSERT_EQ(routes.size(), 6u);
    EXPECT_EQ(routes[0].id, 29);
}

TEST_F(GpsUpload, ReportsCollidingNamesAfterTheTransferAndTooManyTracksOnce)
{
    // Six-character names make Lookout1 and LOOKOUT2 collide. Eleven tracks against MaxTracks 10
    // give one warning, not one per extra track, and the collision is reported after the transfer.
    GarminSimulator& unit = StartUnit("D103"); // names of 6 characters
    std::vector<CUserFeature*> features = {MakePoint("Lookout1", {kViewNorthOrigin - 1000, kViewEastOrigin + 1000}),
                                           MakePoint("LOOKOUT2", {kViewNorthOrigin - 1100, kViewEastOrigin + 1000})};
    for (int i = 0; i < 11; ++i)
        features.push_back(MakeTrack("T" + std::to_string(i), Walk(3)));
    EXPECT_TRUE(Upload(features));
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Warning: Sending more tracks than this GPS supports",
                                                 "Warning: Duplicate short named features sent\nProbably overwritten by GPS"}));
    EXPECT_EQ(unit.Records(7).size(), 2u);
}

TEST_F(GpsUpload, AUnitWithoutTrackTagsRefusesTheTracksAndTheRoutesAreNotSent)
{
    SimUnit sim = FindSimUnit("D108");
    ReceiverEntry entry = SimTableEntry(sim);
    // The export tags name no track protocol, so the upload fails on the track with the
    // unsupported-feature box and halts before the route is sent.
    entry.exportTags = {"A100", "D108", "A201", "D202", "D108", "D210"};
    WriteTable({entry});
    GarminSimulator& unit = AddUnit(sim, 1, false);
    unit.Start();
    CUserFeature* a = MakePoint("RA", {kViewNorthOrigin - 1200, kViewEastOrigin + 1000});
    CUserFeature* b = MakePoint("RB", {kViewNorthOrigin - 1300, kViewEastOrigin + 1100});
    CUserFeature* route = MakeNavRoute("ROUTE", {a, b});
    EXPECT_FALSE(Upload({MakeTrack("TRACK", Walk(5)), route}));
    a->Release();
    b->Release();
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Error: Unsupported feature (ID: 9101)", kHalted}));
    EXPECT_TRUE(unit.Records(4).empty());
    ExpectTransferStateReset();
}

TEST_F(GpsUpload, ARefusedRecordOrAPulledCableHaltsAndLaterListsAreNotSent)
{
    for (GarminSimFault fault : {GarminSimFault::Nak, GarminSimFault::Vanish}) {
        SCOPED_TRACE(fault == GarminSimFault::Nak ? "refused" : "vanished");
        // Boxes are answered with Ok, and only the boxes added in this iteration are compared
        // below.
        recorder.SetAnswer(tarnwick::MessageAnswer::Ok);
        const size_t before = recorder.Count();
        GarminSimulator& unit = StartUnit();
        // Every sending of the second waypoint is refused (the list is tried three times).
        for (int packet = 3; packet <= 30; packet += 1)
            unit.AddFault({fault, true, packet, 1});
        EXPECT_FALSE(Upload({MakePoint("ONE", {kViewNorthOrigin - 1000, kViewEastOrigin + 1000}),
                             MakePoint("TWO", {kViewNorthOrigin - 1100, kViewEastOrigin + 1000}),
                             MakeTrack("TRACK", Walk(5))}));
        const std::vector<std::string> boxes = Boxes();
        EXPECT_EQ(std::vector<std::string>(boxes.begin() + static_cast<long>(before), boxes.end()),
                  std::vector<std::string>{kHalted});
        EXPECT_TRUE(unit.Records(6).empty());
        ExpectTransferStateReset();
        unit.Stop();
    }
}

// gpsbabel 1.8.0 as the host on the unit's line reads back the waypoints we sent:
//   gpsbabel -i garmin -f /dev/pts/N -o unicsv -F -
TEST_F(GpsUpload, GpsbabelReadsTheSentWaypointsBack)
{
    // The four points are placed 357 m apart in north and 211 m apart in east, which gives each
    // one a distinct position for gpsbabel to read back.
    GarminSimulator& unit = StartUnit("D108");
    std::vector<CUserFeature*> features;
    std::vector<CGeoPoint> roots;
    for (int i = 0; i < 4; ++i) {
        features.push_back(MakePoint("GPS" + std::to_string(i), {kViewNorthOrigin - 1000 - i * 357, kViewEastOrigin + 1000 + i * 211}));
        roots.push_back(features.back()->GetRoot());
    }
    ASSERT_TRUE(Upload(features));
    QProcess gpsbabel;
    gpsbabel.start(QStringLiteral("gpsbabel"), {"-i", "garmin", "-f", QString::fromStdString(unit.DevicePath()), "-o",
                                                "unicsv", "-F", "-"});
    ASSERT_TRUE(gpsbabel.waitForFinished(30000)) << "gpsbabel still ran after 30 s";
    // The output must be a header plus one line per waypoint. On a mismatch, gpsbabel's error
    // output is shown.
    const QStringList lines = QString::fromUtf8(gpsbabel.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5) << QString::fromUtf8(gpsbabel.readAllStandardError()).toStdString();
    const QStringList header = lines[0].trimmed().split(',');
    // Columns are found by header name, so their order does not matter. The min check fails if any
    // one of them is missing.
    const int name = static_cast<int>(header.indexOf("Name"));
    const int latitude = static_cast<int>(header.indexOf("Latitude"));
    const int longitude = static_cast<int>(header.indexOf("Longitude"));
    ASSERT_GE(std::min({name, latitude, longitude}), 0);
    for (int i = 0; i < 4; ++i) {
        const QStringList cells = lines[i + 1].trimmed().split(',');
        EXPECT_EQ(QString(cells[name]).remove(QLatin1Char('"')).toStdString(), "GPS" + std::to_string(i));
        // Semicircles become degrees as value × 180 / 2^31, and the result must match within 1e-6
        // degrees.
        EXPECT_NEAR(cells[latitude].toDouble(), roots[static_cast<size_t>(i)].latitude * 180.0 / 2147483648.0, 1e-6);
        EXPECT_NEAR(cells[longitude].toDouble(), roots[static_cast<size_t>(i)].longitude * 180.0 / 2147483648.0, 1e-6);
    }
}

TEST_F(GpsUpload, CancelDuringTheWaypointsLeavesTheLaterListsUnsent)
{
    GarminSimulator& unit = StartUnit();
    unit.SetBaudRate(9600);
    std::vector<CUserFeature*> features;
    for (int i = 0; i < 40; ++i)
        features.push_back(MakePoint("P" + std::to_string(i), {kViewNorthOrigin - 1000 - i * 10, kViewEastOrigin + 1000}));
    features.push_back(MakeTrack("TRACK", Walk(5)));
    // At 9600 baud, 10 packets sent falls inside the 40 waypoints, so the track is never reached.
    CancelWhen cancel(View(), [](CBaseGarminCommunicatorDialog& c) { return c.m_PacketsSent >= 10; });
    EXPECT_FALSE(Upload(features));
    EXPECT_TRUE(cancel.pressed);
    EXPECT_EQ(Boxes(), std::vector<std::string>{kHalted});
    EXPECT_TRUE(unit.Records(6).empty());
    EXPECT_TRUE(unit.Records(7).empty()); // a list cut short is not kept
    ExpectTransferStateReset();
    // A new transfer works.
    unit.SetBaudRate(0);
    // After the cancel, the same unit takes a single waypoint at full speed, which shows that a
    // new transfer works.
    EXPECT_TRUE(Upload({MakePoint("AGAIN", {kViewNorthOrigin - 1000, kViewEastOrigin + 1000})}));
    EXPECT_EQ(unit.Records(7).size(), 1u);
}

TEST_F(GpsUpload, ExportToGpsSendsTheContextFeature)
{
    GarminSimulator& unit = StartUnit();
    CUserFeature* point = MakePoint("CONTEXT", {kViewNorthOrigin - 1000, kViewEastOrigin + 1000});
    // The context feature is set through the view's reference, which the export command sends.
    world.Access().ContextFeature() = point; // the view's reference
    Router().Execute(kExportToGps);
    EXPECT_EQ(unit.Records(7).size(), 1u);
    ExpectTransferStateReset();
}

// ---- Update handlers ----

// Every port setting reaches a unit, the mass-storage setting too: a unit
// reached as files takes an upload as a GPX file.
TEST_F(GpsCommands, TheCommandsAreOfferedWhileTheViewIsFree)
{
    // The cases cover each port setting from 1 down to -3. "NMEA" disables import and export while
    // "nmea" enables them, so the type is matched with case. A busy view disables import and
    // export but leaves About enabled.
    CUserFeature* point = MakePoint("CONTEXT", {kViewNorthOrigin - 1000, kViewEastOrigin + 1000});
    world.Access().ContextFeature() = point;
    struct Case {
        const char* gps;
        int port;
        bool busy;
        std::vector<bool> expected; // import, export, about
    } cases[] = {
        {"Garmin", 1, false, {true, true, true}},     {"Garmin", -2, false, {true, true, true}},
        {"Garmin", -3, false, {true, true, true}},    {"Garmin", -1, false, {true, true, true}},
        {"Garmin", 0, false, {true, true, true}},     {"NMEA", 1, false, {false, false, true}},
        {"nmea", 1, false, {true, true, true}},       {"Garmin", 1, true, {false, false, true}},
    };
    for (const Case& c : cases) {
        View().GetOptions().GPS = c.gps;
        View().GetOptions().GPSComPort = c.port;
        world.Access().GpsBusy() = c.busy;
        std::vector<bool> state;
        for (int id : {kImportFromGps, kExportToGps, kAboutGps}) {
            QAction* action = Router().GetAction(id);
            Router().UpdateAction(action);
            state.push_back(action->isEnabled());
        }
        EXPECT_EQ(state, c.expected) << c.gps << " " << c.port << " " << c.busy;
    }
    world.Access().GpsBusy() = false;
    // Action 230 must be enabled once the view is no longer busy.
    QAction* supported = Router().GetAction(230);
    Router().UpdateAction(supported);
    EXPECT_TRUE(supported->isEnabled());
}

} // namespace

} // namespace gps_commands_test
