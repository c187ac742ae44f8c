// The device description files: Garmin's "GarminDevice.xml" (written on
// Garmin's published device schema by the fixture writer) and the companion
// device's "Quillon.xml", read into a unit description; one table of their
// edge cases. Then reading them from a unit mounted as a drive, the join of a
// unit's folders to its drive root, and the names of the program's uploads.
#include "gps/GPS.h"
#include "gps/devices/DriveRootJoin.h"
#include "gps/devices/GarminDeviceFileParser.h"
#include "gps/devices/OwnUploadName.h"
#include "gps/devices/QuillonDeviceFileParser.h"

#include "support/CaseNames.h"
#include "support/DeviceFileWriter.h"
#include "support/GpsProtocolsWriter.h"
#include "support/MessageBoxRecorder.h"
#include "support/TempFolder.h"

#include "foundation/UserException.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace device_file_test {

using namespace tarnwick::test;

namespace {

// Every field the readers fill, one per line, so that a difference reads plainly.
std::string Describe(const CGPS& unit)
{
    // The fields come in the same order and layout as Expected builds them, so the two strings are
    // equal only when every field agrees; a field added here must be added there too.
    std::ostringstream text;
    text << "description=" << unit.Description << "\nversion=" << unit.SoftwareVersion << "\nid=" << unit.ProductId
         << "\nin=" << unit.InputToUnitPath << "\ninout=" << unit.InputOutputPath
         << "\nhistory=" << unit.FitnessHistoryPath << "\nfit=" << unit.FitType4Path << "\nmaps=" << unit.MapsPath
         << "\nout=";
    // Each output path is followed by ";", so no paths leave "out=" bare and two paths read e.g.
    // "B\\;D\\;".
    for (const CStringX& path : unit.OutputFromUnitPaths)
        text << path << ";";
    return text.str();
}

// Builds the layout of Describe from separate values; out must already hold its trailing
// semicolons.
std::string Expected(const std::string& description, const std::string& version, const std::string& id,
                     const std::string& in, const std::string& inout, const std::string& history,
                     const std::string& fit, const std::string& maps, const std::string& out)
{
    return "description=" + description + "\nversion=" + version + "\nid=" + id + "\nin=" + in + "\ninout=" + inout +
           "\nhistory=" + history + "\nfit=" + fit + "\nmaps=" + maps + "\nout=" + out;
}

// A Garmin description with only the given data types and id; every other field is the
// GarminDeviceFile default, which the cases below expect to read as "eTrex Test" and "320".
GarminDeviceFile WithTypes(std::vector<GarminDeviceFile::DataType> types, std::string id = "3403247847")
{
    GarminDeviceFile device;
    device.dataTypes = std::move(types);
    device.id = std::move(id);
    return device;
}

// garmin picks the reader: CGarminDeviceFileParser when true, CQuillonDeviceFileParser otherwise;
// expected is the Expected text of every field after the read.
struct FileCase {
    const char* name;
    bool garmin;
    std::string xml;
    std::string expected;
};

// The readers' edge cases, each with every field the reader fills.
std::vector<FileCase> FileCases()
{
    // The description and id that the fixture defaults produce; id matches the default of
    // WithTypes.
    const std::string unit = "eTrex Test";
    const std::string id = "3403247847";
    using File = GarminDeviceFile::File;
    // Worked results: Garmin folders turn slashes into backslashes and gain a trailing one, while
    // companion folders keep slashes and gain "/". In the last-wins case GPSData's A and B are
    // overwritten by FitnessHistory's C and D, yet both InputOutput folders, B and D, join the
    // output list. Output folders equal but for letter case are kept once, the first spelling
    // winning. An id that is no number or exceeds 64 bits reads as "0", and blanks around a good
    // id are dropped.
    return {
        {"a typical unit", true, GarminDeviceXml(TypicalGarminUnit()),
         Expected(unit, "320", id, "Garmin\\NewFiles\\", "Garmin\\GPX\\", "Garmin\\History\\", "Garmin\\Activities\\",
                  "", "Garmin\\GPX\\;")},
        {"UserDataSync reads its files but takes nothing from OutputFromUnit", true,
         GarminDeviceXml(WithTypes({{"UserDataSync", {{"Garmin/Sync", "GPX", "OutputFromUnit"},
                                                       {"Garmin/SyncIn", "GPX", "InputToUnit"}}}})),
         Expected(unit, "320", id, "Garmin\\SyncIn\\", "", "", "", "", "")},
        {"another data type contributes nothing", true,
         GarminDeviceXml(WithTypes({{"FitnessCourses", {{"Garmin/Courses", "TCX", "InputToUnit"},
                                                         {"Garmin/Courses", "TCX", "InputOutput"}}}})),
         Expected(unit, "320", id, "", "", "", "", "", "")},
        {"the last InputToUnit and InputOutput win", true,
         GarminDeviceXml(WithTypes({{"GPSData", {{"A", "GPX", "InputToUnit"}, {"B", "GPX", "InputOutput"}}},
                                    {"FitnessHistory", {{"C", "TCX", "InputToUnit"}, {"D", "TCX", "InputOutput"}}}})),
         Expected(unit, "320", id, "C\\", "D\\", "", "", "", "B\\;D\\;")},
        {"two names joined by a slash become a folder of backslashes", true,
         GarminDeviceXml(WithTypes({{"GPSData", {{"Garmin/GPX", "GPX", "InputOutput"}}}})),
         Expected(unit, "320", id, "", "Garmin\\GPX\\", "", "", "", "Garmin\\GPX\\;")},
        {"two output folders, and one again in other letter case", true,
         GarminDeviceXml(WithTypes({{"GPSData", {{"Garmin/GPX", "GPX", "OutputFromUnit"},
                                                  {"Garmin/GPX/Archive", "GPX", "OutputFromUnit"},
                                                  {"GARMIN/gpx", "GPX", "OutputFromUnit"}}}})),
         Expected(unit, "320", id, "", "", "", "", "", "Garmin\\GPX\\;Garmin\\GPX\\Archive\\;")},
        {"a data type name in other case is accepted, a direction is not", true,
         GarminDeviceXml(WithTypes({{"gpsdata", {{"Garmin/GPX", "GPX", "OutputFromUnit"},
                                                  {"Garmin/New", "GPX", "inputtounit"}}}})),
         Expected(unit, "320", id, "", "", "", "", "", "Garmin\\GPX\\;")},
        {"a file before the data type's name is skipped", true,
         GarminDeviceXml(WithTypes({{"GPSData", {{"Garmin/GPX", "GPX", "InputOutput"}}, true}})),
         Expected(unit, "320", id, "", "", "", "", "", "")},
        {"a location after its direction has no effect", true,
         GarminDeviceXml(WithTypes({{"GPSData", {File{"Garmin/GPX", "GPX", "InputToUnit", true}}}})),
         Expected(unit, "320", id, "\\", "", "", "", "", "")},
        {"an id that is no number is 0", true, GarminDeviceXml(WithTypes({}, "12ab")),
         Expected(unit, "320", "0", "", "", "", "", "", "")},
        {"an id beyond 64 bits is 0", true, GarminDeviceXml(WithTypes({}, "99999999999999999999")),
         Expected(unit, "320", "0", "", "", "", "", "", "")},
        {"an id with blanks around it", true, GarminDeviceXml(WithTypes({}, " 3835327190\n")),
         Expected(unit, "320", "3835327190", "", "", "", "", "", "")},
        {"element names are compared with their case", true,
         "<Device><model><Description>x</Description></model><ID>5</ID><Model><Description>Edge</Description>"
         "</Model></Device>",
         Expected("Edge", "", "0", "", "", "", "", "", "")},
        {"CDATA text is lost", true,
         "<Device><Model><Description><![CDATA[Hidden]]></Description></Model><Id>7</Id></Device>",
         Expected("", "", "7", "", "", "", "", "", "")},
        {"a typical companion", false,
         QuillonDeviceXml({"Phone", "2.1", {"Tarnwick/Inbox"}, {"Tarnwick/Outbox", "Download"}, "Maps", true}),
         Expected("Phone", "2.1", "0", "Tarnwick/Inbox/", "", "", "", "Maps/", "Tarnwick/Outbox/;Download/;")},
        {"an input folder without a path is the root", false, QuillonDeviceXml({"Phone", "2.1", {""}, {}, "", false}),
         Expected("Phone", "2.1", "0", "/", "", "", "", "", "")},
        {"the same output folder in other letter case is kept once", false,
         QuillonDeviceXml({"Phone", "2.1", {}, {"Tarnwick/Out", "TARNWICK/out"}, "", false}),
         Expected("Phone", "2.1", "0", "", "", "", "", "", "Tarnwick/Out/;")},
    };
}

// A parameterized fixture with no state of its own; each FileCase runs as a test of its own.
class DeviceFile : public ::testing::TestWithParam<FileCase> {};

// gtest names each instance by this, so two cases must not yield the same name.
std::string CaseName(const ::testing::TestParamInfo<FileCase>& info)
{
    return CaseNameOf(info.param.name);
}

} // namespace

TEST_P(DeviceFile, IsReadIntoTheUnitsDescription)
{
    const FileCase& c = GetParam();
    // A fresh unit per case, so no field filled by one case shows up in another.
    CGPS unit;
    bool parsed;
    // Both readers take a pointer and a byte count, not a terminated string.
    if (c.garmin)
        parsed = CGarminDeviceFileParser(&unit).Parse(c.xml.data(), c.xml.size());
    else
        parsed = CQuillonDeviceFileParser(&unit).Parse(c.xml.data(), c.xml.size());
    // Parse returns true in every case, even where the file fills nothing, as in the case whose
    // element names differ in letter case.
    EXPECT_TRUE(parsed);
    EXPECT_EQ(Describe(unit), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, DeviceFile, ::testing::ValuesIn(FileCases()), CaseName);

TEST(DeviceFileErrors, MalformedXmlIsTheParsersToReport)
{
    // Records the message boxes instead of showing them, so they can be counted and read.
    MessageBoxRecorder boxes;
    CGPS unit;
    const std::string broken = "<Device><Model><Description>eTrex</Model></Device>";
    // A broken document both throws CUserException and puts up exactly one box.
    EXPECT_THROW(CGarminDeviceFileParser(&unit).Parse(broken.data(), broken.size()), CUserException);
    ASSERT_EQ(boxes.Count(), 1u);
    // rfind from position 0 only matches at the start, so this checks the box text is a prefix
    // followed by the parser's own message.
    EXPECT_EQ(boxes.Requests()[0].text.rfind("Invalid xml document - ", 0), 0u);
    // No text at all: nothing filled, and no box.
    EXPECT_FALSE(CQuillonDeviceFileParser(&unit).Parse(nullptr, 0));
    // The count still being 1 shows the empty read put up no box.
    EXPECT_EQ(boxes.Count(), 1u);
}

// ---- Read from a unit mounted as a drive ----

class MountedUnit : public ::testing::Test {
protected:
    // Points TARNWICK_DATA_DIR at this test's own program folder, where the protocols table is
    // written, after keeping the earlier value to restore.
    void SetUp() override
    {
        if (const char* old = std::getenv("TARNWICK_DATA_DIR"))
            m_oldData = old;
        setenv("TARNWICK_DATA_DIR", m_program.Path().c_str(), 1);
    }
    void TearDown() override
    {
        // An empty saved value counts as unset, so a variable that was set but empty comes back
        // unset.
        if (m_oldData.empty())
            unsetenv("TARNWICK_DATA_DIR");
        else
            setenv("TARNWICK_DATA_DIR", m_oldData.c_str(), 1);
    }

    // m_program holds the program's data such as the protocols table; m_drive is the root of the
    // mounted unit.
    TempFolder m_program;
    TempFolder m_drive;
    std::string m_oldData;
};

TEST_F(MountedUnit, AGarminDescriptionInAnyLetterCaseIsReadAndCompletedFromTheTable)
{
    ReceiverEntry entry;
    // The row has the typical unit's id, so the read completes the unit from it: Name and CmtBug
    // come from the table, and the two import tags give two import protocols.
    entry.columns = {{"ID", "3403247847"}, {"Description", "Other"}, {"Name", "eTrex Vista HCx"}, {"CmtBug", "T"}};
    entry.importTags = {"A100", "D108"};
    entry.exportTags = {"A100", "D108"};
    ASSERT_TRUE(WriteGpsProtocols(m_program.Path().string(), {entry}));
    // The folder and file names differ in letter case from "Garmin/GarminDevice.xml", so the read
    // must match names in any case.
    ASSERT_TRUE(WriteUnitFile(m_drive.Path().string(), "GARMIN/garmindevice.XML", GarminDeviceXml(TypicalGarminUnit())));
    CGPS unit;
    EXPECT_TRUE(unit.ReadGarminDeviceFile(m_drive.Path().string()));
    // DriveRoot is set to the folder the read was given.
    EXPECT_EQ(unit.DriveRoot, m_drive.Path().string());
    EXPECT_EQ(unit.Name, "eTrex Vista HCx");
    EXPECT_TRUE(unit.CmtBug);
    EXPECT_EQ(unit.ImportProtocols.size(), 2u);
    // InputOutputPath still comes from the description file, not the table.
    EXPECT_EQ(unit.InputOutputPath, "Garmin\\GPX\\");
}

TEST_F(MountedUnit, ACompanionDescriptionIsReadFromItsFolder)
{
    ASSERT_TRUE(WriteUnitFile(m_drive.Path().string(), "Quillon/Quillon.xml",
                              QuillonDeviceXml({"Tablet", "3", {"In"}, {"Out"}, "", false})));
    CGPS unit;
    EXPECT_TRUE(unit.ReadQuillonDeviceFile(m_drive.Path().string()));
    EXPECT_EQ(unit.Description, "Tablet");
    EXPECT_EQ(unit.InputToUnitPath, "In/");
    // No description at all: nothing read.
    CGPS none;
    // The drive holds only the companion description, so a Garmin read of it finds nothing and
    // leaves the unit untouched.
    EXPECT_FALSE(none.ReadGarminDeviceFile(m_drive.Path().string()));
    EXPECT_TRUE(none.Description.IsEmpty());
}

// ---- The join of a unit's folders to its drive root ----

TEST(DriveRootJoin, MatchesNamesInAnyCaseAndRefusesPathsOffTheUnit)
{
    // The unit is a folder beside another one, which links on it lead to.
    TempFolder drive;
    // The unit is a subfolder, so its sibling "outside" is on disk but off the unit, a place for
    // links to lead to.
    const std::string root = drive.File("unit");
    ASSERT_TRUE(WriteUnitFile(root, "GARMIN/gpx/Current.gpx", ""));
    ASSERT_TRUE(WriteUnitFile(root, "GARMIN/GarminDevice.XML", ""));
    ASSERT_TRUE(WriteUnitFile(drive.Path().string(), "outside/Z1.gpx", ""));
    namespace fs = std::filesystem;
    // Linked leads up two levels to outside, Absolute names outside by its full path, Inside stays
    // on the unit at gpx, Nowhere leads to nothing, and Z2.gpx is a file link to outside.
    fs::create_directory_symlink("../../outside", root + "/GARMIN/Linked");
    fs::create_directory_symlink(drive.File("outside"), root + "/GARMIN/Absolute");
    fs::create_directory_symlink("gpx", root + "/GARMIN/Inside");
    fs::create_directory_symlink("../../missing", root + "/GARMIN/Nowhere");
    fs::create_symlink("../../outside/Z1.gpx", root + "/GARMIN/gpx/Z2.gpx");
    struct Case {
        const char* relative;
        // nullopt means the join must refuse the path.
        std::optional<std::string> expected; // below the root
    } cases[] = {
        {"Garmin\\GPX\\", "/GARMIN/gpx/"},
        {"Garmin\\GarminDevice.xml", "/GARMIN/GarminDevice.XML"},
        {"garmin/gpx/current.GPX", "/GARMIN/gpx/Current.gpx"},
        {"Garmin\\NewFiles\\Z1.gpx", "/GARMIN/NewFiles/Z1.gpx"},
        {"\\Garmin\\GPX", "/GARMIN/gpx"},
        {"./Garmin//GPX/", "/GARMIN/gpx/"},
        {"", "/"},
        {"..\\Windows", std::nullopt},
        {"Garmin\\..\\..\\home", std::nullopt},
        {"Garmin/GPX/..", std::nullopt},
        {"C:\\Garmin\\GPX\\", std::nullopt},
        {"Garmin\\GPX:stream", std::nullopt},
        // Links are followed where they lead, which must be on the unit.
        {"Garmin\\Inside\\", "/GARMIN/Inside/"},
        {"Garmin\\Inside\\current.gpx", "/GARMIN/Inside/Current.gpx"},
        {"Garmin\\Linked\\", std::nullopt},
        {"garmin\\LINKED\\NewFiles\\", std::nullopt},
        {"Garmin\\Absolute\\Z1.gpx", std::nullopt},
        {"Garmin\\Nowhere\\", std::nullopt},
        {"Garmin\\GPX\\Z2.gpx", std::nullopt},
    };
    // Traced results: each name matches the one on disk in any letter case and the disk's spelling
    // is returned, with the trailing separator kept; names that don't exist, like NewFiles, are
    // kept as given. A leading separator, "./" and doubled separators are dropped, and "" gives
    // root plus "/". Any "..", a drive letter or a ":" is refused, even "Garmin/GPX/.." which
    // would stay on the unit. A link is followed and accepted only if it ends on the unit; a
    // dangling one is refused.
    for (const Case& c : cases) {
        // The root is given here without a trailing separator.
        const std::optional<std::string> joined = tarnwick::JoinDriveRoot(root, c.relative);
        if (!c.expected)
            EXPECT_FALSE(joined.has_value()) << c.relative;
        else
            EXPECT_EQ(joined.value_or("(refused)"), root + *c.expected) << c.relative;
    }
    // A root given with its trailing separator joins the same, and so does a root that is itself a link.
    EXPECT_EQ(tarnwick::JoinDriveRoot(root + "/", "Garmin\\GPX\\"), root + "/GARMIN/gpx/");
    // The root itself is now a relative link to "unit"; the result keeps the link's name, not the
    // folder it resolves to.
    fs::create_directory_symlink("unit", drive.File("mounted"));
    EXPECT_EQ(tarnwick::JoinDriveRoot(drive.File("mounted"), "Garmin\\Inside\\"), drive.File("mounted") + "/GARMIN/Inside/");
}

TEST(OwnUploadName, IsZANumberAndGpxInAnyCase)
{
    // "Z4294967296.gpx" carries one more than the largest 32-bit unsigned value, so the number is
    // not limited to 32 bits.
    for (const char* name : {"Z1.gpx", "z12.GPX", "Z007.Gpx", "Z4294967296.gpx"})
        EXPECT_TRUE(tarnwick::IsOwnUploadName(name)) << name;
    // Refused: no digits, a letter after the digits, another first letter, something after ".gpx",
    // another extension, no extension, no name, a blank or dash before the digits, and an empty
    // name.
    for (const char* name : {"Z.gpx", "Z1a.gpx", "Y1.gpx", "Z1.gpx.bak", "Z1.tcx", "Z1", ".gpx", "Current.gpx",
                             "Z 1.gpx", "Z-1.gpx", ""})
        EXPECT_FALSE(tarnwick::IsOwnUploadName(name)) << name;
}

} // namespace device_file_test
