// The GPS commands with units reached as files, on a running program: a
// Garmin unit in mass-storage mode and a phone holding the companion
// description, both mounted folders named by "Machine/DriveRoots"; imports
// from them (a GPX file held twice gives its features once, sub-folders,
// files that are links leading off the unit and pipes left out, the fitness
// history and FIT activities, long tracks thinned), "About
// connected GPS", a description that is not well formed, and the
// mass-storage setting with nothing attached. Then the automatic search over
// USB first, and uploads onto both kinds of unit: the folder they go into,
// the name they take beside entries that are not files, a unit unplugged
// while its question is up, and why a portable device took none.
#include "DialogDriving.h"
#include "FeatureEditFixture.h"
#include "ViewFixture.h"

#include "app/commands/CommandRouter.h"
#include "app/shell/QuillonDoc.h"
#include "app/windows/ProgressDialog.h"
#include "editing/DeletePreviousFeaturesDialog.h"
#include "editing/FullImportDialog.h"
#include "foundation/DatabaseObjectCollection.h"
#include "geodata/features/UserFeature.h"
#include "platform/SettingsStore.h"
#include "platform/devices/UsbTransport.h"
#include "support/DeviceFileWriter.h"
#include "support/FitFileWriter.h"
#include "support/GarminSimUnits.h"
#include "support/GarminUsbSimulator.h"
#include "support/GpsProtocolsWriter.h"
#include "support/MessageBoxRecorder.h"
#include "support/ModalDialogAnswerer.h"
#include "support/TcxFileWriter.h"
#include "support/TempFolder.h"

#include <QAction>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace unit_files_test {

using namespace tarnwick::test;
using namespace featuretest;

namespace {

constexpr int kImportFromGps = 31846;
constexpr int kExportToGps = 31819;
constexpr int kAboutGps = 31854;
constexpr int kPortMassStorage = -3;
constexpr int kPortAutomatic = -2;

std::string Gpx(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n" +
           body + "</gpx>\n";
}

std::string Waypoint(const std::string& name, double lat, double lon)
{
    return "<wpt lat=\"" + std::to_string(lat) + "\" lon=\"" + std::to_string(lon) + "\"><name>" + name +
           "</name></wpt>\n";
}

// A track of points a metre apart along a line: thinning at 20 m keeps few.
std::string StraightTrack(const std::string& name, int points)
{
    std::string body = "<trk><name>" + name + "</name><trkseg>\n";
    for (int i = 0; i < points; ++i)
        body += "<trkpt lat=\"-41.03\" lon=\"" + std::to_string(174.71 + i * 0.0000119) + "\"></trkpt>\n";
    return body + "</trkseg></trk>\n";
}

struct Offered {
    bool opened = false;
    std::vector<std::string> names;
};

class UnitFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        world.Start();
        ASSERT_TRUE(WaitUntil([&] { return View().GetUserFeaturesTable().GetColumnCount() == 18; }));
        View().GetOptions().GPS = "Garmin";
        View().GetOptions().GPSComPort = kPortMassStorage;
        // Nothing of this computer's: no volumes but the test's, no USB unit, no serial port.
        UseVolumes({});
        tarnwick::SetGarminUsbTransportFactory([] { return NewAbsentUsbTransport(); });
        for (int port = 1; port <= 8; ++port)
            ASSERT_TRUE(tarnwick::WriteSettingsText("COM" + std::to_string(port), "/nonexistent/tty", "Machine"));
    }
    void TearDown() override
    {
        tarnwick::SetGarminUsbTransportFactory(nullptr);
        world.Stop();
    }

    CQuillonView& View() { return world.View(); }
    tarnwick::CommandRouter& Router() { return *world.Frame().GetRouter(); }

    static void UseVolumes(const std::vector<std::string>& folders)
    {
        std::string text;
        for (const std::string& folder : folders)
            text += (text.empty() ? "" : ";") + folder;
        ASSERT_TRUE(tarnwick::WriteSettingsText("DriveRoots", text, "Machine"));
    }

    std::vector<std::string> Boxes() const
    {
        std::vector<std::string> boxes;
        for (const tarnwick::MessageBoxRequest& request : recorder.Requests())
            boxes.push_back(request.caption + ": " + request.text);
        return boxes;
    }

    // Chooses the command from its menu, as a user does.
    void Trigger(int command)
    {
        QAction* action = Router().GetAction(command);
        ASSERT_NE(action, nullptr);
        Router().UpdateAction(action);
        ASSERT_TRUE(action->isEnabled()) << command;
        action->trigger();
    }

    // Runs the command; the import selection, when it comes, is answered
    // with Select all and Import when asked, then closed.
    Offered Run(int command, bool import = false)
    {
        Offered offered;
        ModalDialogAnswerer<CFullImportDialog> answer([&](CFullImportDialog* dialog) {
            offered.opened = true;
            for (int row = 0; row < dialog->GetRowCount(); ++row)
                offered.names.push_back(dialog->GetRowText(row, CFullImportDialog::colName));
            if (import) {
                SelectAllIn(dialog, "candidateList");
                ClickButton(dialog, "importButton");
            }
            dialog->reject();
        });
        Trigger(command);
        std::sort(offered.names.begin(), offered.names.end());
        return offered;
    }

    // A Garmin unit mounted as a drive: its description and GPS files.
    void MountGarmin(int trackPoints = 200)
    {
        const std::string root = drive.Path().string();
        ASSERT_TRUE(WriteUnitFile(root, "Garmin/GarminDevice.xml", GarminDeviceXml(TypicalGarminUnit())));
        const std::string current = Gpx(Waypoint("HUT", -41.03, 174.71) + Waypoint("CAMP", -41.031, 174.712) +
                                        StraightTrack("WALK", trackPoints));
        ASSERT_TRUE(WriteUnitFile(root, "Garmin/GPX/Current.gpx", current));
        // The same file in a sub-folder, and another one there.
        ASSERT_TRUE(WriteUnitFile(root, "Garmin/GPX/Archive/Current copy.GPX", current));
        ASSERT_TRUE(WriteUnitFile(root, "Garmin/GPX/Archive/Old.gpx", Gpx(Waypoint("BRIDGE", -41.032, 174.711))));
        ASSERT_TRUE(WriteUnitFile(root, "Garmin/GPX/notes.txt", "not GPX"));
        UseVolumes({root});
    }

    // A phone holding the companion description below its storage.
    void MountPhone()
    {
        const std::string root = phone.Path().string();
        ASSERT_TRUE(WriteUnitFile(root, "Internal storage/Quillon/Quillon.xml",
                                  QuillonDeviceXml({"Phone", "2", {"Tarnwick/In"}, {"Tarnwick/Out"}, "", false})));
        const std::string file = Gpx(Waypoint("LOOKOUT", -41.03, 174.71) + Waypoint("SPRING", -41.031, 174.712));
        ASSERT_TRUE(WriteUnitFile(root, "Internal storage/Tarnwick/Out/a.gpx", file));
        ASSERT_TRUE(WriteUnitFile(root, "Internal storage/Tarnwick/Out/b.gpx", file));
        // The receiving folder the description names is there, as on a real phone.
        std::filesystem::create_directories(phone.Path() / "Internal storage/Tarnwick/In");
        UseVolumes({root});
    }

    // Uploads one point and expects the message of a good write.
    void SendOnePoint();

    int StoredPathPoints(const std::string& name)
    {
        CMemoryTable& table = View().GetUserFeaturesTable();
        const int idColumn = table.GetColumnIndex("Id");
        const int nameColumn = table.GetColumnIndex("Name");
        for (int row = 0; row < table.GetRowCount(); ++row) {
            if (std::string(table.GetStringCell(row, nameColumn)) != name)
                continue;
            auto* feature = dynamic_cast<CUserFeature*>(
                View().GetDocument()->GetObject(&CUserFeature::ClassInfo, static_cast<uint32_t>(table.GetInt(row, idColumn))));
            if (!feature)
                return -1;
            const int count = feature->PathRef().GetCount();
            feature->Release();
            return count;
        }
        return -1;
    }

    ViewWorld world;
    MessageBoxRecorder recorder;
    TempFolder drive;
    TempFolder phone;
};

} // namespace

TEST_F(UnitFiles, ADrivesGpxFilesAreOfferedOnceWithSubFolders)
{
    MountGarmin();
    const Offered offered = Run(kImportFromGps);
    ASSERT_TRUE(offered.opened);
    EXPECT_EQ(offered.names, (std::vector<std::string>{"BRIDGE", "CAMP", "HUT", "WALK"}));
    EXPECT_TRUE(Boxes().empty());
}

// GPX files that are links beside the real ones: one to a file elsewhere on
// the unit is read, one leading off the unit or nowhere is not.
TEST_F(UnitFiles, AGpxFileLinkedFromOffTheUnitIsNotImported)
{
    MountGarmin();
    namespace fs = std::filesystem;
    TempFolder elsewhere;
    const std::string outside = elsewhere.Write("secret.gpx", Gpx(Waypoint("SECRET", -41.03, 174.71)));
    ASSERT_TRUE(WriteUnitFile(drive.Path().string(), "Garmin/Kept/inside.gpx", Gpx(Waypoint("INSIDE", -41.03, 174.71))));
    fs::create_symlink(outside, drive.File("Garmin/GPX/Linked.gpx"));
    fs::create_symlink(outside, drive.File("Garmin/GPX/Archive/Deeper.gpx"));
    fs::create_symlink("../Kept/inside.gpx", drive.File("Garmin/GPX/Inside.gpx"));
    fs::create_symlink(elsewhere.File("gone.gpx"), drive.File("Garmin/GPX/Gone.gpx"));
    const Offered offered = Run(kImportFromGps);
    ASSERT_TRUE(offered.opened);
    EXPECT_EQ(offered.names, (std::vector<std::string>{"BRIDGE", "CAMP", "HUT", "INSIDE", "WALK"}));
    EXPECT_TRUE(Boxes().empty());
}

// Pipes named like the unit's files, in each folder an import reads and
// behind a link: none is listed, so none is opened (reading one would wait
// for a writer), and the import ends with the real files and no message.
TEST_F(UnitFiles, PipesAmongAUnitsFilesAreLeftOut)
{
    MountGarmin();
    namespace fs = std::filesystem;
    for (const char* folder : {"Garmin/History", "Garmin/Activities", "Garmin/NewFiles"})
        fs::create_directories(drive.Path() / folder);
    for (const char* pipe : {"Garmin/GPX/pipe.gpx", "Garmin/GPX/Archive/deeper.gpx", "Garmin/History/pipe.tcx",
                             "Garmin/Activities/pipe.fit"})
        ASSERT_EQ(::mkfifo(drive.File(pipe).c_str(), 0644), 0) << pipe;
    fs::create_symlink("pipe.gpx", drive.File("Garmin/GPX/linked.gpx"));
    const Offered offered = Run(kImportFromGps);
    ASSERT_TRUE(offered.opened);
    EXPECT_EQ(offered.names, (std::vector<std::string>{"BRIDGE", "CAMP", "HUT", "WALK"}));
    EXPECT_TRUE(Boxes().empty()) << Boxes().front();

    // An upload counts a pipe of an upload's name as no earlier upload, and
    // leaves it as it is: the new file takes the next name.
    ASSERT_EQ(::mkfifo(drive.File("Garmin/NewFiles/Z1.gpx").c_str(), 0644), 0);
    View().GetOptions().AgeMargin = 0;
    world.Access().ContextFeature() = MakePoint("SEND", {kViewNorthOrigin - 1000, kViewEastOrigin + 1000});
    bool asked = false;
    ModalDialogAnswerer<CDeletePreviousFeaturesDialog> answerer([&](CDeletePreviousFeaturesDialog* dialog) {
        asked = true;
        dialog->done(CDeletePreviousFeaturesDialog::kDeletePrevious);
    });
    Trigger(kExportToGps);
    EXPECT_FALSE(asked);
    EXPECT_EQ(Boxes(), std::vector<std::string>{": 1 feature exported to eTrex Test"});
    EXPECT_TRUE(fs::is_fifo(drive.File("Garmin/NewFiles/Z1.gpx")));
    EXPECT_TRUE(fs::is_regular_file(drive.File("Garmin/NewFiles/Z2.gpx")));
}

TEST_F(UnitFiles, AUnitsFitnessHistoryAndActivitiesAreOfferedWithoutSubFolders)
{
    MountGarmin();
    const std::string root = drive.Path().string();
    TcxTrack run;
    for (const char* time : {"2024-01-15T01:00:00Z", "2024-01-15T01:00:09Z"}) {
        TcxPoint point;
        point.time = time;
        point.latitude = "-41.03";
        point.longitude = "174.72";
        run.points.push_back(point);
    }
    const std::string tcx = MakeTcx({TcxActivity{{TcxLap{{run}}}}});
    ASSERT_TRUE(WriteUnitFile(root, "Garmin/History/run.tcx", tcx));
    ASSERT_TRUE(WriteUnitFile(root, "Garmin/History/Old/earlier.tcx", tcx)); // below the folder: not read
    FitRecord first;
    first.latitude = -489500000;
    first.longitude = 2084500000;
    first.timestamp = 1073001600;
    FitRecord second = first;
    second.timestamp = *first.timestamp + 5;
    ASSERT_TRUE(WriteUnitFile(root, "Garmin/Activities/ride.fit", MakeActivityFit({first, second})));

    const Offered offered = Run(kImportFromGps);
    ASSERT_TRUE(offered.opened);
    // The four features of the GPX files, the run and the ride.
    EXPECT_EQ(offered.names.size(), 6u);
    for (const char* name : {"BRIDGE", "CAMP", "HUT", "WALK"})
        EXPECT_NE(std::find(offered.names.begin(), offered.names.end(), name), offered.names.end()) << name;
    EXPECT_TRUE(Boxes().empty());
}

// A unit's files with points without a position, as a watch keeps an indoor
// activity: from the GPX folders, the fitness history and the activities,
// the window lists what has a place and counts the rest under its list,
// with the course in the history, which is not read.
TEST_F(UnitFiles, AUnitsPointsWithoutAPositionAreLeftOutAndCountedInOneLine)
{
    MountGarmin();
    const std::string root = drive.Path().string();
    ASSERT_TRUE(WriteUnitFile(root, "Garmin/GPX/Lost.gpx", Gpx("<wpt><name>LOST</name></wpt>\n")));
    const auto trackpoint = [](const char* time, bool placed) {
        TcxPoint point;
        point.time = time;
        point.position = placed;
        if (placed) {
            point.latitude = "-41.03";
            point.longitude = "174.72";
        }
        return point;
    };
    const TcxTrack indoor{{trackpoint("2024-01-15T03:00:00Z", false), trackpoint("2024-01-15T03:00:05Z", false),
                           trackpoint("2024-01-15T03:00:10Z", false)}};
    const TcxTrack run{{trackpoint("2024-01-15T04:00:00Z", true), trackpoint("2024-01-15T04:00:05Z", false),
                        trackpoint("2024-01-15T04:00:10Z", true)}};
    ASSERT_TRUE(WriteUnitFile(root, "Garmin/History/indoor.tcx", MakeTcx({TcxActivity{{TcxLap{{indoor}}}}})));
    ASSERT_TRUE(WriteUnitFile(root, "Garmin/History/run.tcx", MakeTcx({TcxActivity{{TcxLap{{run}}}}})));
    ASSERT_TRUE(WriteUnitFile(root, "Garmin/History/course.tcx",
                              MakeTcx({}, "<Courses><Course><Name>LOOP</Name></Course></Courses>\n")));
    const auto record = [](uint32_t second, bool placed) {
        FitRecord fit;
        fit.timestamp = 1073001600 + second;
        if (placed) {
            fit.latitude = -489500000;
            fit.longitude = 2084500000;
        }
        return fit;
    };
    ASSERT_TRUE(WriteUnitFile(root, "Garmin/Activities/ride.fit",
                              MakeActivityFit({record(0, true), record(1, false), record(2, true)})));
    ASSERT_TRUE(WriteUnitFile(root, "Garmin/Activities/trainer.fit",
                              MakeActivityFit({record(600, false), record(601, false)})));
    std::vector<std::string> names;
    std::string leftOut;
    ModalDialogAnswerer<CFullImportDialog> answer([&](CFullImportDialog* dialog) {
        for (int row = 0; row < dialog->GetRowCount(); ++row)
            names.push_back(dialog->GetRowText(row, CFullImportDialog::colName));
        leftOut = ShownText(dialog, "leftOutLabel");
        dialog->reject();
    });
    Trigger(kImportFromGps);
    // The four features of the GPX files, the run and the ride; the indoor run and the trainer ride are not offered.
    EXPECT_EQ(names.size(), 6u);
    // LOST; the indoor run's 3 points and the run's 1; the ride's 1 and the trainer ride's 2.
    EXPECT_EQ(leftOut, "8 point(s) left out: latitude or longitude missing, not a number or off the globe\n"
                       "1 course(s) left out: courses are not read, only activities");
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(UnitFiles, LongTracksFromAUnitAreThinnedWhenTheOptionsAsk)
{
    for (bool thin : {true, false}) {
        SCOPED_TRACE(thin ? "thinned" : "as read");
        const std::string name = thin ? "THINNED" : "ASREAD";
        ASSERT_TRUE(WriteUnitFile(drive.Path().string(), "Garmin/GarminDevice.xml", GarminDeviceXml(TypicalGarminUnit())));
        ASSERT_TRUE(WriteUnitFile(drive.Path().string(), "Garmin/GPX/Current.gpx", Gpx(StraightTrack(name, 200))));
        UseVolumes({drive.Path().string()});
        View().GetOptions().AutoRemoveExcessPoints = thin;
        ASSERT_TRUE(Run(kImportFromGps, true).opened);
        const int points = StoredPathPoints(name);
        if (thin) {
            EXPECT_GE(points, 2);
            EXPECT_LT(points, 20);
        } else {
            EXPECT_EQ(points, 200);
        }
    }
}

TEST_F(UnitFiles, AnEmptyUnitStillOpensTheSelection)
{
    ASSERT_TRUE(WriteUnitFile(drive.Path().string(), "Garmin/GarminDevice.xml", GarminDeviceXml(TypicalGarminUnit())));
    UseVolumes({drive.Path().string()});
    const Offered offered = Run(kImportFromGps);
    EXPECT_TRUE(offered.opened);
    EXPECT_TRUE(offered.names.empty());
}

TEST_F(UnitFiles, APhonesFilesAreOfferedOnce)
{
    MountPhone();
    View().GetOptions().GPSComPort = kPortAutomatic;
    const Offered offered = Run(kImportFromGps);
    ASSERT_TRUE(offered.opened);
    EXPECT_EQ(offered.names, (std::vector<std::string>{"LOOKOUT", "SPRING"}));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(UnitFiles, APhonesFileThatIsNotGpxEndsTheImport)
{
    MountPhone();
    ASSERT_TRUE(WriteUnitFile(phone.Path().string(), "Internal storage/Tarnwick/Out/c.gpx", "<gpx><wpt"));
    const Offered offered = Run(kImportFromGps);
    EXPECT_FALSE(offered.opened);
    EXPECT_EQ(Boxes(), std::vector<std::string>{": Import failed for device import due to file corruption or "
                                                "incorrect format\nInvalid xml document - Unexpected end of file"});
}

// A unit's file that cannot be read is said once, with the reader's reason;
// what the other files hold is still offered, and what they left out still
// said, and a unit that gave nothing else opens no import window.
TEST_F(UnitFiles, AUnitsFileThatCannotBeReadIsSaidOnceWithItsReason)
{
    const std::string root = drive.Path().string();
    ASSERT_TRUE(WriteUnitFile(root, "Garmin/GarminDevice.xml", GarminDeviceXml(TypicalGarminUnit())));
    ASSERT_TRUE(WriteUnitFile(root, "Garmin/GPX/Broken.gpx", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)));
    UseVolumes({root});
    Offered offered = Run(kImportFromGps);
    EXPECT_FALSE(offered.opened);
    ASSERT_EQ(Boxes().size(), 1u);
    const std::string said = "Broken.gpx due to file corruption or incorrect format\nInvalid xml document - ";
    EXPECT_EQ(Boxes()[0].rfind(": Import failed for file ", 0), 0u) << Boxes()[0];
    EXPECT_NE(Boxes()[0].find(said), std::string::npos) << Boxes()[0];

    ASSERT_TRUE(WriteUnitFile(root, "Garmin/GPX/Archive/Old.gpx", Gpx(Waypoint("BRIDGE", -41.032, 174.711))));
    offered = Run(kImportFromGps);
    EXPECT_TRUE(offered.opened);
    EXPECT_EQ(offered.names, std::vector<std::string>{"BRIDGE"});
    EXPECT_EQ(Boxes().size(), 2u);

    // An empty file beside one whose only waypoint has no position: both are said.
    std::filesystem::remove(drive.File("Garmin/GPX/Broken.gpx"));
    std::filesystem::remove(drive.File("Garmin/GPX/Archive/Old.gpx"));
    ASSERT_TRUE(WriteUnitFile(root, "Garmin/GPX/Empty.gpx", ""));
    ASSERT_TRUE(WriteUnitFile(root, "Garmin/GPX/Lost.gpx", Gpx("<wpt><name>LOST</name></wpt>\n")));
    std::string leftOut;
    bool opened = false;
    {
        ModalDialogAnswerer<CFullImportDialog> answer([&](CFullImportDialog* dialog) {
            opened = true;
            EXPECT_EQ(dialog->GetRowCount(), 0);
            leftOut = ShownText(dialog, "leftOutLabel");
            dialog->reject();
        });
        Trigger(kImportFromGps);
    }
    EXPECT_TRUE(opened);
    EXPECT_EQ(leftOut, "1 point(s) left out: latitude or longitude missing, not a number or off the globe");
    ASSERT_EQ(Boxes().size(), 3u);
    EXPECT_EQ(Boxes()[2], ": Import failed for file " + drive.File("Garmin/GPX/Empty.gpx") +
                              " due to file corruption or incorrect format\nthe file is empty");
}

TEST_F(UnitFiles, AboutSaysHowTheUnitIsReached)
{
    ReceiverEntry entry;
    entry.columns = {{"ID", "3403247847"}, {"Name", "eTrex Test"}};
    entry.importTags = {"A100"};
    entry.exportTags = {"A100"};
    ASSERT_TRUE(WriteGpsProtocols(world.ProgramFolder(), {entry}));
    MountGarmin();
    Router().Execute(kAboutGps);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes().back(), "GPS connected on BULK: GPS: eTrex Test(3403247847)\nSuppported");
    MountPhone();
    Router().Execute(kAboutGps);
    EXPECT_EQ(Boxes().back(), "GPS connected on Media: GPS: Phone\nUnsupported");
}

// Downloading and uploading alike: the parser's one message, and the command
// ends there (the drive is also searched as a portable device's folder).
TEST_F(UnitFiles, AMalformedDescriptionIsTheParsersToReport)
{
    ASSERT_TRUE(WriteUnitFile(drive.Path().string(), "Garmin/GarminDevice.xml", "<Device><Model></Device>"));
    UseVolumes({drive.Path().string()});
    world.Access().ContextFeature() = MakePoint("SEND", {kViewNorthOrigin - 1000, kViewEastOrigin + 1000});
    for (int command : {kImportFromGps, kExportToGps}) {
        SCOPED_TRACE(command);
        const size_t before = Boxes().size();
        const Offered offered = Run(command);
        EXPECT_FALSE(offered.opened);
        ASSERT_EQ(Boxes().size(), before + 1) << Boxes().back();
        EXPECT_NE(Boxes().back().find("Invalid xml document - "), std::string::npos);
        EXPECT_FALSE(View().IsGpsBusy());
    }
    EXPECT_EQ(FolderEntryNames(drive.File("Garmin")), std::vector<std::string>{"GarminDevice.xml"});
}

// With the mass-storage setting and nothing attached, an upload says so,
// and a download goes on over USB.
TEST_F(UnitFiles, TheMassStorageSettingWithNothingAttached)
{
    CUserFeature* point = MakePoint("SEND", {kViewNorthOrigin - 1000, kViewEastOrigin + 1000});
    CDatabaseObjectCollection collection(&CUserFeature::ClassInfo, nullptr);
    collection.Add(point);
    point->Release();
    EXPECT_FALSE(View().ExportFeaturesToGps(&View(), &collection));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Error: Could not find bulk mode GPS\nCheck GPS connected and turned on"});

    const SimUnit sim = FindSimUnit("D108");
    ASSERT_TRUE(WriteGpsProtocols(world.ProgramFolder(), {SimTableEntry(sim)}));
    GarminUsbSimulator unit(sim.profile);
    LoadSampleContent(unit.App(), sim);
    GarminUsbSimulator::LinkGuard link(unit);
    const Offered offered = Run(kImportFromGps);
    ASSERT_TRUE(offered.opened);
    EXPECT_EQ(offered.names.size(), 2u + 3u + 2u); // routes, the waypoints no route holds, tracks
    EXPECT_EQ(unit.OpenCount(), 1);
    EXPECT_FALSE(View().IsGpsBusy());
}

TEST_F(UnitFiles, TheAutomaticSearchTriesUsbFirst)
{
    View().GetOptions().GPSComPort = kPortAutomatic;
    const SimUnit sim = FindSimUnit("D110");
    ASSERT_TRUE(WriteGpsProtocols(world.ProgramFolder(), {SimTableEntry(sim)}));
    GarminUsbSimulator unit(sim.profile, GarminUsbPath::Interrupt);
    GarminUsbSimulator::LinkGuard link(unit);
    Router().Execute(kAboutGps);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], "GPS connected on USB: GPS: " + sim.profile.description + "(9103)\nSuppported");
    EXPECT_EQ(View().DetectGarminUsb(&View()), -1);
    // No USB unit and no serial port: nothing found, and nothing said but that.
    tarnwick::SetGarminUsbTransportFactory([] { return NewAbsentUsbTransport(); });
    EXPECT_EQ(View().DetectGarminUsb(&View()), -2);
    EXPECT_EQ(Boxes().size(), 1u);
}

namespace {

std::vector<std::string> UploadsBelow(const std::filesystem::path& root)
{
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.path().filename() == "Z1.gpx")
            found.push_back(std::filesystem::relative(entry.path(), root).string());
    return found;
}

} // namespace

void UnitFiles::SendOnePoint()
{
    CUserFeature* point = MakePoint("SEND", {kViewNorthOrigin - 1000, kViewEastOrigin + 1000});
    CDatabaseObjectCollection collection(&CUserFeature::ClassInfo, nullptr);
    collection.Add(point);
    point->Release();
    EXPECT_TRUE(View().ExportFeaturesToGps(&View(), &collection));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_TRUE(Boxes()[0].starts_with(": 1 feature exported to ")) << Boxes()[0];
}

// An upload with the mass-storage setting: a drive holding a Garmin
// description takes it as a GPX file in its receiving folder.
TEST_F(UnitFiles, AnUploadGoesOntoTheDriveAsAGpxFile)
{
    MountGarmin();
    SendOnePoint();
    const std::vector<std::string> uploads = UploadsBelow(drive.Path());
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_TRUE(uploads[0].starts_with("Garmin/")) << uploads[0];
}

// A unit whose description names "Garmin/GPX" both ways and no folder for
// files sent to it alone, reached as a drive and as a portable device:
// Export › to GPS writes into "Garmin/GPX", where an import from the same
// unit finds what it said it exported. A description naming neither is
// refused with a message, and nothing is written.
TEST_F(UnitFiles, AnUploadGoesIntoTheFolderTheUnitReadsAndWritesWhenItNamesNoOther)
{
    // The description at the root is a drive's; one below the storage is only found as a device's.
    struct Reached {
        const char* how;
        std::string below;
    };
    world.Access().ContextFeature() = MakePoint("SEND", {kViewNorthOrigin - 1000, kViewEastOrigin + 1000});
    for (const Reached& reached : {Reached{"drive", ""}, Reached{"portable device", "Internal storage/"}}) {
        SCOPED_TRACE(reached.how);
        TempFolder unitFolder;
        const std::string root = unitFolder.Path().string();
        GarminDeviceFile device;
        device.dataTypes = {{"GPSData", {{"Garmin/GPX", "GPX", "InputOutput"}}}};
        ASSERT_TRUE(WriteUnitFile(root, reached.below + "Garmin/GarminDevice.xml", GarminDeviceXml(device)));
        std::filesystem::create_directories(unitFolder.Path() / (reached.below + "Garmin/GPX"));
        UseVolumes({root});

        size_t before = Boxes().size();
        Trigger(kExportToGps);
        ASSERT_EQ(Boxes().size(), before + 1);
        EXPECT_EQ(Boxes().back(), ": 1 feature exported to eTrex Test");
        EXPECT_EQ(UploadsBelow(unitFolder.Path()), std::vector<std::string>{reached.below + "Garmin/GPX/Z1.gpx"});
        const Offered offered = Run(kImportFromGps);
        ASSERT_TRUE(offered.opened);
        EXPECT_EQ(offered.names, std::vector<std::string>{"SEND"});

        for (const std::string& upload : UploadsBelow(unitFolder.Path()))
            std::filesystem::remove(unitFolder.Path() / upload);
        device.dataTypes = {{"GPSData", {{"Garmin/GPX", "GPX", "OutputFromUnit"}}}};
        ASSERT_TRUE(WriteUnitFile(root, reached.below + "Garmin/GarminDevice.xml", GarminDeviceXml(device)));
        before = Boxes().size();
        Trigger(kExportToGps);
        ASSERT_EQ(Boxes().size(), before + 1);
        EXPECT_EQ(Boxes().back(), "Error: Export to eTrex Test failed\n"
                                  "The unit's description names no folder for the files it receives");
        EXPECT_TRUE(UploadsBelow(unitFolder.Path()).empty());
        EXPECT_EQ(FolderEntryNames(reached.below.empty() ? root : unitFolder.File(reached.below)),
                  std::vector<std::string>{"Garmin"});
    }
}

// The unit goes away while the question about its earlier uploads is up,
// reached as a drive and as a portable device: once answered, the upload
// says the unit has gone, and nothing is made where it was.
TEST_F(UnitFiles, AUnitRemovedWhileTheQuestionIsUpIsNotMadeAgain)
{
    namespace fs = std::filesystem;
    View().GetOptions().AgeMargin = 0;
    world.Access().ContextFeature() = MakePoint("SEND", {kViewNorthOrigin - 1000, kViewEastOrigin + 1000});
    for (const std::string below : {"", "Internal storage/"}) {
        SCOPED_TRACE(below.empty() ? "drive" : "portable device");
        std::optional<TempFolder> unitFolder(std::in_place);
        const fs::path root = unitFolder->Path();
        ASSERT_TRUE(WriteUnitFile(root.string(), below + "Garmin/GarminDevice.xml", GarminDeviceXml(TypicalGarminUnit())));
        // An earlier upload, an hour old, so that the question comes.
        const std::string earlier = unitFolder->Write(below + "Garmin/NewFiles/Z1.gpx", Gpx(Waypoint("OLD", -41.03, 174.71)));
        fs::last_write_time(earlier, fs::file_time_type::clock::now() - std::chrono::hours(1));
        UseVolumes({root.string()});

        bool asked = false;
        const auto unplug = [&] {
            asked = true;
            unitFolder.reset();
            ASSERT_FALSE(fs::exists(root));
        };
        // The drive asks in its own dialog, the Garmin device in a Yes/No box.
        ModalDialogAnswerer<CDeletePreviousFeaturesDialog> answerer([&](CDeletePreviousFeaturesDialog* dialog) {
            unplug();
            dialog->done(CDeletePreviousFeaturesDialog::kKeepPrevious);
        });
        const tarnwick::MessageBoxHook recording = tarnwick::SetMessageBoxHook(nullptr);
        tarnwick::SetMessageBoxHook([&](const tarnwick::MessageBoxRequest& request) {
            if (request.buttons == tarnwick::MessageButtons::YesNo)
                unplug();
            return recording(request);
        });
        const size_t before = Boxes().size();
        Trigger(kExportToGps);
        tarnwick::SetMessageBoxHook(recording);
        EXPECT_TRUE(asked);
        EXPECT_FALSE(fs::exists(root));
        ASSERT_FALSE(Boxes().empty());
        EXPECT_EQ(Boxes().back(), "Error: Export to eTrex Test failed\nThe unit is no longer connected");
        EXPECT_EQ(Boxes().size(), before + (below.empty() ? 1 : 2)) << "the device's question, then the failure";
    }
}

// Entries no listing of files shows hold the names an upload would take, in
// the receiving folder of a unit reached as a drive and as a portable device:
// a folder "Z1.gpx", a pipe "z2.GPX" (a name in other letters is the same
// name to a unit) and a link "Z3.gpx" leading nowhere. Each path takes the
// next name, "Z4.gpx", and leaves the three as they were.
TEST_F(UnitFiles, AnUploadTakesTheNextNameWhereAnEntryNotListedHoldsIt)
{
    namespace fs = std::filesystem;
    world.Access().ContextFeature() = MakePoint("SEND", {kViewNorthOrigin - 1000, kViewEastOrigin + 1000});
    for (const std::string below : {"", "Internal storage/"}) {
        SCOPED_TRACE(below.empty() ? "drive" : "portable device");
        TempFolder unitFolder;
        const std::string root = unitFolder.Path().string();
        ASSERT_TRUE(WriteUnitFile(root, below + "Garmin/GarminDevice.xml", GarminDeviceXml(TypicalGarminUnit())));
        const fs::path receiving = unitFolder.Path() / (below + "Garmin/NewFiles");
        fs::create_directories(receiving / "Z1.gpx");
        ASSERT_EQ(::mkfifo((receiving / "z2.GPX").c_str(), 0644), 0);
        fs::create_symlink("gone.gpx", receiving / "Z3.gpx");
        UseVolumes({root});

        const size_t before = Boxes().size();
        Trigger(kExportToGps);
        ASSERT_EQ(Boxes().size(), before + 1);
        EXPECT_EQ(Boxes().back(), ": 1 feature exported to eTrex Test");
        EXPECT_EQ(FolderEntryNames(receiving), (std::vector<std::string>{"Z1.gpx", "Z3.gpx", "Z4.gpx", "z2.GPX"}));
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(receiving / "Z4.gpx")));
        EXPECT_TRUE(fs::is_empty(receiving / "Z1.gpx"));
        EXPECT_TRUE(fs::is_fifo(receiving / "z2.GPX"));
        EXPECT_EQ(fs::read_symlink(receiving / "Z3.gpx"), "gone.gpx");
    }
}

// A portable device that takes no upload says why, after Export › to GPS:
// the folder its description names for uploads is not there (and its
// earlier uploads elsewhere are not offered for deletion), that folder goes
// while the question about its earlier uploads is up, or Cancel is clicked
// in the progress window.
TEST_F(UnitFiles, APortableDeviceThatTakesNoUploadSaysWhy)
{
    namespace fs = std::filesystem;
    world.Access().ContextFeature() = MakePoint("SEND", {kViewNorthOrigin - 1000, kViewEastOrigin + 1000});
    const std::string question = "Exporting features to Garmin media GPS: "
                                 "Delete previously loaded waypoints, tracks, routes from eTrex Test ?";
    struct Case {
        const char* what;
        const char* earlierUpload;
        std::function<void(const fs::path& receiving)> whileAsked;
        std::vector<std::string> said;
        std::vector<std::string> leftInReceiving;
    };
    const std::vector<Case> cases = {
        {"no receiving folder", "Garmin/GPX/Z1.gpx", nullptr,
         {"Error: Export to eTrex Test failed\nThe folder named for the files the unit receives is not on the "
          "unit: Garmin\\NewFiles\\"},
         {}},
        {"receiving folder gone", "Garmin/NewFiles/Z1.gpx",
         [](const fs::path& receiving) { fs::remove_all(receiving); },
         {question, "Error: Export to eTrex Test failed\nNo such file or directory"},
         {}},
        {"cancelled", "Garmin/NewFiles/Z1.gpx",
         [](const fs::path&) {
             CProgressDialog* progress = CProgressDialog::GetCurrent();
             ASSERT_NE(progress, nullptr);
             for (QPushButton* button : progress->findChildren<QPushButton*>())
                 if (button->text() == "Cancel")
                     QTest::mouseClick(button, Qt::LeftButton);
             ASSERT_TRUE(progress->IsCancelled());
         },
         {question, ": Export cancelled"},
         {"Z1.gpx"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        TempFolder unitFolder;
        const std::string root = unitFolder.Path().string();
        const std::string storage = "Internal storage/";
        ASSERT_TRUE(WriteUnitFile(root, storage + "Garmin/GarminDevice.xml", GarminDeviceXml(TypicalGarminUnit())));
        ASSERT_TRUE(WriteUnitFile(root, storage + test.earlierUpload, Gpx(Waypoint("OLD", -41.03, 174.71))));
        UseVolumes({root});
        const fs::path receiving = unitFolder.Path() / (storage + "Garmin/NewFiles");
        const std::vector<std::string> before = Boxes();

        const tarnwick::MessageBoxHook recording = tarnwick::SetMessageBoxHook(nullptr);
        tarnwick::SetMessageBoxHook([&](const tarnwick::MessageBoxRequest& request) {
            if (request.buttons == tarnwick::MessageButtons::YesNo && test.whileAsked)
                test.whileAsked(receiving);
            recording(request);
            return tarnwick::MessageAnswer::No;
        });
        Trigger(kExportToGps);
        tarnwick::SetMessageBoxHook(recording);
        const std::vector<std::string> boxes = Boxes();
        EXPECT_EQ(std::vector<std::string>(boxes.begin() + static_cast<long>(before.size()), boxes.end()), test.said);
        EXPECT_EQ(FolderEntryNames(receiving), test.leftInReceiving);
    }
}

// And a phone holding the companion description takes it in its receiving folder.
TEST_F(UnitFiles, AnUploadGoesOntoThePhone)
{
    MountPhone();
    SendOnePoint();
    EXPECT_EQ(UploadsBelow(phone.Path()), std::vector<std::string>{"Internal storage/Tarnwick/In/Z1.gpx"});
}

} // namespace unit_files_test
