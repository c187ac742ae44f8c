// The view's imports of activity and text files on a running program: TCX
// and FIT tracks named by the local time of their first point, a FIT that
// fails part-way, comma-separated points in the current series' coordinate
// columns, Quillon Pro's tracks and points, and the command's state.
#include "DialogDriving.h"
#include "ImportFixture.h"

#include "app/commands/CommandRouter.h"
#include "foundation/DatabaseObjectCollection.h"
#include "geodata/features/UserFeature.h"
#include "gps/text/ImportFile.h"
#include "platform/FileChooser.h"
#include "support/FitFileWriter.h"
#include "support/TcxFileWriter.h"

#include <QMenu>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace activity_imports_test {

using namespace tarnwick::test;

namespace {

// 2024-01-15 01:00:00 UTC: 14:00 in New Zealand summer time.
constexpr uint32_t kFitStart = 1074214800;
// The name expected for a track whose first point is kFitStart, written day first in the zone
// SetUp sets.
constexpr const char* kLocalName = "15/01/24 14:00:00";

// Fixes TZ to Pacific/Auckland for each test, so local-time names come out the same on any
// machine. The zone is set before the base SetUp starts the program, and restored after the base
// TearDown. tzset follows each change so that the C library's time conversions see it.
class ActivityImports : public ImportCommands {
protected:
    void SetUp() override
    {
        if (const char* zone = std::getenv("TZ"))
            m_zone = zone;
        setenv("TZ", "Pacific/Auckland", 1);
        tzset();
        ImportCommands::SetUp();
    }
    void TearDown() override
    {
        ImportCommands::TearDown();
        if (m_zone)
            setenv("TZ", m_zone->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    // Entries are read as user features; the readers under test fill the collections with
    // CUserFeature objects.
    CUserFeature& At(CDatabaseObjectCollection& candidates, int index)
    {
        return *dynamic_cast<CUserFeature*>(candidates.GetAt(index));
    }

private:
    // Holds the TZ value from before the test; empty means TZ was unset and is unset again in
    // TearDown.
    std::optional<std::string> m_zone;
};

std::string TcxText(const std::vector<std::string>& times)
{
    // Builds one activity with two laps. The first lap's track has a point per time, each moving
    // 0.001 degree south and east of the last (the second point is -41.031, 174.721). The second
    // lap holds a track with no points.
    tarnwick::test::TcxTrack track;
    for (size_t i = 0; i < times.size(); ++i) {
        TcxPoint point;
        point.time = times[i];
        point.latitude = std::to_string(-41.03 - 0.001 * i);
        point.longitude = std::to_string(174.72 + 0.001 * i);
        point.altitude = "25.7";
        track.points.push_back(point);
    }
    return MakeTcx({TcxActivity{{TcxLap{{track}}, TcxLap{{tarnwick::test::TcxTrack{}}}}}});
}

std::string Fit(int records)
{
    // Records one second apart from kFitStart. The integer latitude and longitude step by 1000
    // units per record.
    std::vector<FitRecord> list;
    for (int i = 0; i < records; ++i) {
        FitRecord record;
        record.latitude = -489500000 - i * 1000;
        record.longitude = 2084500000 + i * 1000;
        record.altitude = 30.0;
        record.timestamp = kFitStart + static_cast<uint32_t>(i);
        list.push_back(record);
    }
    return MakeActivityFit(list);
}

TEST_F(ActivityImports, ATcxTrackIsNamedByTheLocalTimeOfItsFirstPoint)
{
    // The upper-case extension is still recognised: ImportFile below treats the file as TCX.
    const std::string path = folder.Write("ride.TCX", TcxText({"2024-01-15T01:00:00Z", "2024-01-15T01:00:09Z"}));
    CDatabaseObjectCollection candidates(&CUserFeature::ClassInfo, nullptr);
    // The last argument false reads it as a file; fromUnit below passes true, and then a second
    // read of the same file adds no duplicates.
    View().ParseTcxFile(path, candidates, false);
    ASSERT_EQ(candidates.GetCount(), 2); // the empty lap's track too, which the import leaves out
    CUserFeature& ride = At(candidates, 0);
    EXPECT_EQ(ride.GetName(), kLocalName);
    // The short name is derived from the long one using the option-given length limit and
    // character set.
    EXPECT_EQ(ride.GetShortName(),
              CUserFeature::MakeGpsName(kLocalName, View().GetOptions().MaxPointName, View().GetOptions().GPSExtendedCharSet));
    EXPECT_EQ(ride.GetType(), uftRoute);
    EXPECT_EQ(ride.GetPath().GetCount(), 2);
    // The feature's root is a copy of its first path point, time included.
    EXPECT_EQ(ride.GetRoot().latitude, ride.GetPath().GetAt(0).latitude);
    EXPECT_EQ(ride.GetRoot().time, ride.GetPath().GetAt(0).time);
    // A track without points keeps the name the reader gave it: none.
    EXPECT_EQ(At(candidates, 1).GetName(), "");

    // From a unit the same file read twice gives its tracks once.
    CDatabaseObjectCollection fromUnit(&CUserFeature::ClassInfo, nullptr);
    View().ParseTcxFile(path, fromUnit, true);
    View().ParseTcxFile(path, fromUnit, true);
    EXPECT_EQ(fromUnit.GetCount(), 2);

    // A track without points is not offered.
    const Shown shown = Run([&] { View().ImportFile(path); });
    EXPECT_EQ(shown.names, std::vector<std::string>{kLocalName});
}

TEST_F(ActivityImports, AMalformedTcxIsReportedAndOffersNoneOfItsTracks)
{
    const std::string text = TcxText({"2024-01-15T01:00:00Z"});
    // Dropping the last 40 characters leaves the XML unterminated, so parsing fails and nothing is
    // offered.
    const std::string path = folder.Write("cut.tcx", text.substr(0, text.size() - 40));
    const Shown shown = Run([&] { View().ImportFile(path); });
    EXPECT_FALSE(shown.opened);
    ASSERT_EQ(boxes.Count(), 1u);
    // Only the prefix is compared, because the XML parser's own detail follows it.
    const std::string said = "Import failed for file " + path +
                             " due to file corruption or incorrect format\nInvalid xml document - ";
    EXPECT_EQ(boxes.Requests().back().text.substr(0, said.size()), said) << boxes.Requests().back().text;
}

TEST_F(ActivityImports, AFitTrackIsNamedInLocalTimeAndItsPointsKeepUtc)
{
    const std::string path = folder.Write("ride.fit", Fit(5));
    CDatabaseObjectCollection candidates(&CUserFeature::ClassInfo, nullptr);
    EXPECT_TRUE(View().ParseFitFile(path, candidates));
    ASSERT_EQ(candidates.GetCount(), 1);
    CUserFeature& ride = At(candidates, 0);
    EXPECT_EQ(ride.GetName(), kLocalName);
    EXPECT_EQ(ride.GetPath().GetCount(), 5);
    // Point times are kept in days. The first point lies one hour into its day in UTC, which gives
    // the 1/24 fraction, so the stored time is UTC even though the name uses local time.
    EXPECT_NEAR(ride.GetPath().GetAt(0).time, 45306.0 + 1.0 / 24, 1e-9);
    EXPECT_EQ(ride.GetTrackColor(), View().GetOptions().TrackColor);

    const Shown shown = Run([&] { View().ImportFile(path); });
    EXPECT_EQ(shown.names, std::vector<std::string>{kLocalName});
    EXPECT_EQ(shown.types, std::vector<std::string>{"Route"});
}

TEST_F(ActivityImports, AFitThatFailsPartWayOffersThePointsBeforeAndSaysWhere)
{
    // Three records, then a data message of a local type never defined.
    FitFileWriter writer;
    // Defines local message type 0 with three fields. The three records written next are timestamp
    // plus position, the negative latitude passed as its unsigned bit pattern.
    writer.Define(0, 20, {{253, 4, 0x86}, {0, 4, 0x85}, {1, 4, 0x85}});
    for (uint32_t i = 0; i < 3; ++i)
        writer.Data(0, {kFitStart + i, static_cast<uint32_t>(-489500000), 2084500000u});
    // The byte offset the error message is expected to name, where the stray byte written next
    // begins; it is 14 beyond the writer's data size.
    const size_t failure = 14 + writer.DataSize();
    writer.Raw("\x07");
    const std::string damaged = folder.Write("damaged.fit", writer.Finish());
    Shown shown = Run([&] { View().ImportFile(damaged); });
    // The points read before the failure are still offered as one track, and the box says where
    // reading stopped.
    EXPECT_EQ(shown.names, std::vector<std::string>{kLocalName});
    EXPECT_EQ(boxes.Requests().back().text,
              "Import failed for file " + damaged + " due to file corruption or incorrect format\nCould not parse file " +
                  damaged + " - at byte " + std::to_string(failure) +
                  ": a data message of local type 7, which has no definition");
    CDatabaseObjectCollection candidates(&CUserFeature::ClassInfo, nullptr);
    // ParseFitFile reports false yet keeps the partial track with its 3 points.
    EXPECT_FALSE(View().ParseFitFile(damaged, candidates));
    ASSERT_EQ(candidates.GetCount(), 1);
    EXPECT_EQ(At(candidates, 0).GetPath().GetCount(), 3);

    // A cut file offers nothing and says how long it is against its header.
    const std::string whole = Fit(5);
    // Only the first 50 bytes are kept, while the header still gives the whole file's length, so
    // the message compares the two.
    const std::string cut = folder.Write("cut.fit", whole.substr(0, 50));
    shown = Run([&] { View().ImportFile(cut); });
    EXPECT_FALSE(shown.opened);
    EXPECT_EQ(boxes.Requests().back().text, "Import failed for file " + cut +
                                                " due to file corruption or incorrect format\nCorrupt file " + cut +
                                                " - the file has 50 bytes where its header gives " +
                                                std::to_string(whole.size()));
    // A file that is not there.
    CDatabaseObjectCollection none(&CUserFeature::ClassInfo, nullptr);
    // A file that is not there fails, and the message says it could not be opened.
    EXPECT_FALSE(View().ParseFitFile(folder.File("missing.fit"), none));
    EXPECT_NE(boxes.Requests().back().text.find("\nCould not open " + folder.File("missing.fit")), std::string::npos);
}

TEST_F(ActivityImports, CommaSeparatedPointsComeFromTheSeriesCoordinateColumns)
{
    // The quoted description holds a comma and a line break, so the reader must keep it as one
    // field; the file then has two records, not three. NZTMEast and NZTMNorth are the current
    // series' coordinate columns.
    const std::string path = folder.Write(
        "points.csv", "Name,Short name,Description,Group 1,Group 2,Altitude,NZTMEast,NZTMNorth,Url\r\n"
                      "Taup\xC5\x8D Hut,TH,\"Bunks, water\r\nand a fire\",Huts,Tararua,512,1744500,5456500,http://x\r\n"
                      "\xC4\x80whitu,,,,,7,1745000,5457000,\r\n");
    const Shown shown = Run([&] { View().ImportFile(path); });
    ASSERT_TRUE(shown.opened);
    // After an import the import folder becomes the folder of the file that was read.
    EXPECT_EQ(world.Access().ImportDirectory(), folder.Path().string());
    ASSERT_EQ(shown.rows.size(), 2u);
    // In Name order, Ā beside A.
    EXPECT_EQ(shown.rows[0][CFullImportDialog::colName], "\xC4\x80whitu");
    const std::vector<std::string>& hut = shown.rows[1];
    EXPECT_EQ(hut[CFullImportDialog::colType], "Place");
    EXPECT_EQ(hut[CFullImportDialog::colName], "Taup\xC5\x8D Hut");
    EXPECT_EQ(hut[CFullImportDialog::colGroup1], "Huts");
    EXPECT_EQ(hut[CFullImportDialog::colGroup2], "Tararua");
    EXPECT_EQ(hut[CFullImportDialog::colEast], "1744500");
    EXPECT_EQ(hut[CFullImportDialog::colNorth], "5456500");
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(ActivityImports, LinesWithoutAPositionAreCountedAndAFileWithoutColumnsRefused)
{
    // B has text instead of numbers, C has empty fields and D has no position columns at all, so
    // three points are left out; A and E are kept.
    const std::string mixed = folder.Write("mixed.csv", "Name,NZTMEast,NZTMNorth\r\nA,1744500,5456500\r\nB,x,y\r\n"
                                                        "C,,\r\nD\r\nE,1745000,5457000\r\n");
    // Counted in the import window's line, as every reader's points without a position.
    std::vector<std::string> names;
    std::string leftOut;
    // Answers the modal import dialog when it appears. It collects the row names and the left-out
    // label, then rejects, so nothing is imported.
    ModalDialogAnswerer<CFullImportDialog> answer([&](CFullImportDialog* dialog) {
        for (int row = 0; row < dialog->GetRowCount(); ++row)
            names.push_back(dialog->GetRowText(row, CFullImportDialog::colName));
        leftOut = featuretest::ShownText(dialog, "leftOutLabel");
        dialog->reject();
    });
    View().ImportCsvFile(mixed);
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(leftOut, "3 point(s) left out: latitude or longitude missing, not a number or off the globe");
    EXPECT_EQ(names, (std::vector<std::string>{"A", "E"}));

    // Neither file has the series' coordinate columns: one names Lat and Lon, the other only Name.
    // Each is refused with one box and no dialog.
    for (const std::string& text : {std::string("Name,Lat,Lon\r\nA,-41,174\r\n"), std::string("Name\r\n")}) {
        const std::string path = folder.Write("refused.csv", text);
        const size_t before = boxes.Count();
        EXPECT_FALSE(Run([&] { View().ImportCsvFile(path); }).opened) << text;
        ASSERT_EQ(boxes.Count(), before + 1) << text;
        EXPECT_EQ(boxes.Requests().back().text, "Invalid import file");
        EXPECT_EQ(boxes.Requests().back().caption, "Error");
    }
}

// Series with a second projection and a datum, as the CSV export names their columns.
class DatumSeriesImports : public ImportCommands {
protected:
    // Gives every series row a second projection and a datum, so that the CSV can carry a WGS84
    // latitude and longitude pair beside the NZTM pair.
    DatumSeriesImports()
        : ImportCommands(ChangedTables([](ViewWorld::Tables& tables) {
              for (SeriesRow& row : tables.series) {
                  row.sProjection2 = "NZMG";
                  row.sDatum1 = "WGS84";
              }
          }))
    {
    }
};

TEST_F(DatumSeriesImports, ThePositionComesFromTheFirstPairThatReads)
{
    // The NZTM pair is empty on the first line: the WGS84 pair gives its place.
    //   echo "5456500 1744500" | cs2cs -f "%.9f" EPSG:2193 EPSG:4167 -> -41.029905680 174.718902379
    const std::string path = folder.Write("datums.csv", "Name,NZTMEast,NZTMNorth,WGS84Lat,WGS84Lon\r\n"
                                                        "A,,,-41.029905680,174.718902379\r\n"
                                                        "B,1745000,5457000,-40,170\r\n");
    // Row A has no NZTM values, so its WGS84 pair is converted to the easting and northing shown.
    // Row B's NZTM pair reads first, so its WGS84 values are not used.
    const Shown shown = Run([&] { View().ImportCsvFile(path); });
    ASSERT_EQ(shown.rows.size(), 2u);
    EXPECT_EQ(shown.rows[0][CFullImportDialog::colEast], "1744500");
    EXPECT_EQ(shown.rows[0][CFullImportDialog::colNorth], "5456500");
    EXPECT_EQ(shown.rows[1][CFullImportDialog::colEast], "1745000");
}

TEST_F(ActivityImports, QuillonProTracksComeOnePerRunOfLinesOfOneDescription)
{
    // NZMG metres (the old grid) of three places near Wellington.
    const std::string tracks = "sTrackDescr\tfAlt\tfEasting\tfNorthing\tsTimestamp\r\n"
                               "Ridge\t100\t2668000\t6000000\t15/01/2024 13:45:10\r\n"
                               "Ridge\t110.6\t2668100\t6000100\t2024-01-15T13:45:20\r\n"
                               "Valley\t50\t2668200\t6000200\t\r\n"
                               "Ridge\t120\t2668300\t6000300\tnot a time\r\n";
    const std::string path = folder.Write("tracks.txt", tracks);
    std::vector<tarnwick::OpenFileRequest> asked;
    // Stands in for the open-file dialog: the hook records the request and returns the file's
    // path. The previous hook is put back after the run.
    tarnwick::OpenFileHook previous = tarnwick::SetOpenFileHook([&](const tarnwick::OpenFileRequest& request) {
        asked.push_back(request);
        return std::optional<std::string>(path);
    });
    // Setting the import folder first shows that the dialog opens there, and that a successful
    // import moves it to the file's folder.
    world.Access().ImportDirectory() = "/start";
    const Shown shown = Run([&] { View().OnImportQuillonProFile(); });
    tarnwick::SetOpenFileHook(previous);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, "Open import file");
    EXPECT_EQ(asked[0].folder, "/start");
    EXPECT_EQ(asked[0].filters, std::vector<std::string>{"All Files (*)"});
    EXPECT_EQ(world.Access().ImportDirectory(), folder.Path().string());
    // The selection lists them by name; the candidates keep the file's order (below).
    EXPECT_EQ(shown.names, (std::vector<std::string>{"Ridge", "Ridge", "Valley"}));
    EXPECT_EQ(shown.types, (std::vector<std::string>{"Route", "Route", "Route"}));

    // Reading the file directly shows the candidates in file order, unlike the selection, which
    // sorts by name.
    CImportFile file;
    ASSERT_TRUE(file.Open(path));
    CDatabaseObjectCollection candidates(&CUserFeature::ClassInfo, nullptr);
    ASSERT_TRUE(View().ReadQuillonProFile(file, candidates));
    ASSERT_EQ(candidates.GetCount(), 3);
    EXPECT_EQ(At(candidates, 1).GetName(), "Valley");
    EXPECT_EQ(At(candidates, 2).GetName(), "Ridge");
    CUserFeature& ridge = At(candidates, 0);
    ASSERT_EQ(ridge.GetPath().GetCount(), 2);
    EXPECT_EQ(ridge.GetShortName(), "Ridge");
    // The second line's altitude of 110.6 comes back as 110.
    EXPECT_EQ(ridge.GetPath().GetAt(1).altitude, 110);
    // Day-first and ISO times, taken as written.
    EXPECT_NEAR(ridge.GetPath().GetAt(0).time, 45306.0 + (13 * 3600 + 45 * 60 + 10) / 86400.0, 1e-9);
    EXPECT_NEAR(ridge.GetPath().GetAt(1).time, 45306.0 + (13 * 3600 + 45 * 60 + 20) / 86400.0, 1e-9);
    // An empty time and "not a time" both leave the point's time at 0.
    EXPECT_EQ(At(candidates, 1).GetPath().GetAt(0).time, 0.0);
    EXPECT_EQ(At(candidates, 2).GetPath().GetAt(0).time, 0.0);
    // The points are in the series' grid, converted from NZMG.
    EXPECT_EQ(ridge.GetPath().GetGridKind(), kNztm);
    EXPECT_EQ(ridge.GetRoot().gridKind, kNztm);
}

TEST_F(ActivityImports, QuillonProPointsAndFilesOfNeither)
{
    // " Hut " is trimmed, and the extra trailing field on its line is ignored. Far lies where the
    // grid cannot hold it, and Saddle has an empty group.
    const std::string points = folder.Write("points.txt", "sID\tGroup\tfAlt\tfEasting\tfNorthing\r\n"
                                                          " Hut \tHuts\t300\t2668000\t6000000\t\r\n"
                                                          "Far\tNone\t0\t9999999\t9999999\r\n"
                                                          "Saddle\t\t800\t2668500\t6000500\r\n");
    CImportFile file;
    ASSERT_TRUE(file.Open(points));
    CDatabaseObjectCollection candidates(&CUserFeature::ClassInfo, nullptr);
    ASSERT_TRUE(View().ReadQuillonProFile(file, candidates));
    // A place the grid cannot hold is left out.
    ASSERT_EQ(candidates.GetCount(), 2);
    EXPECT_EQ(At(candidates, 0).GetName(), "Hut");
    EXPECT_EQ(At(candidates, 0).GetShortName(), "Hut");
    EXPECT_EQ(At(candidates, 0).GetGroup1(), "Huts");
    EXPECT_EQ(At(candidates, 0).GetType(), uftPlace);
    EXPECT_EQ(At(candidates, 0).GetRoot().altitude, 300);
    EXPECT_EQ(At(candidates, 1).GetName(), "Saddle");

    // The header matches neither the track layout nor the point layout, so the file is refused
    // with an "Invalid import file" box.
    const std::string neither = folder.Write("neither.txt", "sID\tfAlt\r\nx\t1\r\n");
    CImportFile other;
    ASSERT_TRUE(other.Open(neither));
    CDatabaseObjectCollection none(&CUserFeature::ClassInfo, nullptr);
    EXPECT_FALSE(View().ReadQuillonProFile(other, none));
    EXPECT_EQ(boxes.Requests().back().text, "Invalid import file");
    EXPECT_EQ(boxes.Requests().back().caption, "Error");

    // Cancel in the open dialog: nothing at all.
    tarnwick::OpenFileHook previous =
        tarnwick::SetOpenFileHook([](const tarnwick::OpenFileRequest&) { return std::optional<std::string>(); });
    // An empty answer from the hook is a cancel: no dialog opens and no box is shown.
    const size_t before = boxes.Count();
    EXPECT_FALSE(Run([&] { View().OnImportQuillonProFile(); }).opened);
    EXPECT_EQ(boxes.Count(), before);
    tarnwick::SetOpenFileHook(previous);
}

TEST_F(ActivityImports, TheWindowsCeRemoteApiIsNeverThere)
{
    // The library is never loaded, so the module and every entry point are null. ConnectRapi
    // fails, and DisconnectRapi can be called without a connection.
    const CRAPILibrary& library = View().GetRapiLibrary();
    EXPECT_EQ(library.GetModule(), nullptr);
    for (void* entry : {library.CeRapiInit, library.CeRapiUninit, library.CeRapiInvoke, library.CeGetLastError,
                        library.CeRapiInitEx, library.CeRegCreateKeyEx, library.CeRegCloseKey, library.CeRegSetValueEx,
                        library.CeRegOpenKeyEx, library.CeRegDeleteValue, library.CeDeleteFile, library.CeCreateFile,
                        library.CeWriteFile, library.CeCloseHandle, library.CeCreateProcess, library.CeGetVersionEx})
        EXPECT_EQ(entry, nullptr);
    EXPECT_FALSE(View().ConnectRapi());
    View().DisconnectRapi();
}

} // namespace

} // namespace activity_imports_test
