// The first update's choice of map, zoom step and centre, with the records
// kept between runs: a first start, a remembered map gone, a map never shown,
// a saved centre in a missing segment, hidden series, series of one class,
// damaged and missing table files, no series.
#include "ViewFixture.h"

#include "foundation/ByteStream.h"
#include "foundation/Printer.h"
#include "geodata/coords/Projections.h"
#include "platform/SettingsStore.h"
#include "render/BaseQuillonViewPort.h"
#include "support/MessageBoxRecorder.h"
#include "support/TableFileWriter.h"

#include <QAction>
#include <QMenu>
#include <QProcess>
#include <QProcessEnvironment>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace first_update_map_test {

using namespace tarnwick;
namespace fs = std::filesystem;

namespace {

// Inside NZTM's grid but beyond the fixture's segments:
//   echo "5440000 1790000" | cs2cs -f "%.9f" EPSG:2193 EPSG:4167
//   -41.169083715	175.264892365 0.000000000
constexpr double kEmptyLatitude = -41.169083715;
// Together with kEmptyLatitude, this is a place the projection accepts but where no fixture
// segment lies. A saved centre there must give way to the sample segment's centre.
constexpr double kEmptyLongitude = 175.264892365;

// Used as the whole contents of Sheets.dat or Series.dat. The cases below expect an empty table
// from it, not a failed start.
std::string Garbage()
{
    // A column count far beyond the bytes that follow.
    return std::string("\xff\xff\xff\x7f", 4) + "junk";
}

} // namespace

// Each case starts a fresh world holding only its stored records and its arguments. It then checks
// the map, zoom step and centre chosen, and the history left behind, and expects no message box.
TEST(FirstUpdateMap, ChoiceOfMapZoomAndCentre)
{
    // The records are named blobs as the settings store keeps them: the view's record holds
    // CurrentMap, each series has its own record holding MapScale, and the series class has a
    // MapCenter record.
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::vector<uint8_t>>> records;
        QStringList arguments;
        const char* map;
        // The expected zoom index. When nothing usable is saved it is 3. MapScale is stored
        // unsigned, so 4294967294 (2^32 - 2) must be read back as -2. A value such as 1000, which
        // is not a step of the table, falls back to 3.
        int step;
        // The centre: the saved place, or else the sample segment's centre.
        bool atSavedPlace;
    } cases[] = {
        {"first start: the first available series", {}, {"tarnwick"}, "Topo 1km", 3, false},
        {"remembered map gone: the last series that is neither android nor garmin",
         {{"QuillonView", TextBlock({{"CurrentMap", "Gone series"}})}},
         {"tarnwick"},
         "Aerial",
         3,
         false},
        {"a map never shown: step 3 at its sample segment",
         {{"QuillonView", TextBlock({{"CurrentMap", "Topo 500m"}})}},
         {"tarnwick"},
         "Topo 500m",
         3,
         false},
        {"saved scale and centre",
         {{"QuillonView", TextBlock({{"CurrentMap", "Topo 1km"}})},
          {"Topo 1km", UIntBlock({{"MapScale", 5}})},
          {"MapCenterTopo", CentreBlock(kSavedLatitude, kSavedLongitude)}},
         {"tarnwick"},
         "Topo 1km",
         5,
         true},
        {"a negative step, stored as its complement",
         {{"QuillonView", TextBlock({{"CurrentMap", "Topo 500m"}})},
          {"Topo 500m", UIntBlock({{"MapScale", 4294967294u}})},
          {"MapCenterTopo", CentreBlock(kSavedLatitude, kSavedLongitude)}},
         {"tarnwick"},
         "Topo 500m",
         -2,
         true},
        {"a damaged scale record, no step of the table: step 3",
         {{"QuillonView", TextBlock({{"CurrentMap", "Aerial"}})}, {"Aerial", UIntBlock({{"MapScale", 1000}})}},
         {"tarnwick"},
         "Aerial",
         3,
         false},
        {"saved centre in a missing segment: the sample segment",
         {{"QuillonView", TextBlock({{"CurrentMap", "Topo 1km"}})},
          {"Topo 1km", UIntBlock({{"MapScale", 4}})},
          {"MapCenterTopo", CentreBlock(kEmptyLatitude, kEmptyLongitude)}},
         {"tarnwick"},
         "Topo 1km",
         4,
         false},
        {"a saved scale without a saved centre: the saved scale",
         {{"QuillonView", TextBlock({{"CurrentMap", "Aerial"}})}, {"Aerial", UIntBlock({{"MapScale", 6}})}},
         {"tarnwick"},
         "Aerial",
         6,
         false},
        {"two series of one class share the centre",
         {{"QuillonView", TextBlock({{"CurrentMap", "Topo 500m"}})},
          {"MapCenterTopo", CentreBlock(kSavedLatitude, kSavedLongitude)}},
         {"tarnwick"},
         "Topo 500m",
         3,
         true},
        {"a hidden series remembered, without the switch",
         {{"QuillonView", TextBlock({{"CurrentMap", "Hidden series"}})}},
         {"tarnwick"},
         "Aerial",
         3,
         false},
        {"a hidden series remembered, with the switch",
         {{"QuillonView", TextBlock({{"CurrentMap", "Hidden series"}})},
          {"MapCenterTopo", CentreBlock(kSavedLatitude, kSavedLongitude)}},
         {"tarnwick", "/HiddenSeries"},
         "Hidden series",
         3,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Created before the world, so any box raised while starting is counted by the last check.
        MessageBoxRecorder boxes;
        ViewWorld world;
        // The records must be in place before Start, because the first update reads them while
        // starting.
        StoreRecords(c.records);
        world.Start(c.arguments);
        CQuillonView& view = world.View();
        ASSERT_TRUE(view.IsMapLoaded());
        EXPECT_EQ(view.GetCurrentMap(), c.map);
        EXPECT_EQ(view.GetZoomIndex(), c.step);
        // The viewport's own percentage must match the table's percentage for the step, which
        // shows the step reached the viewport and not only the view.
        EXPECT_DOUBLE_EQ(view.GetViewPort()->GetZoomPercentShown(), CBaseQuillonViewPort::GetZoomPercent(c.step));
        CSourceMap* series = view.GetCurrentSourceMap();
        // The sample segment is taken from the series actually chosen, so a fallback series is
        // checked against its own sample.
        const CGroundPoint expected = c.atSavedPlace ? kSavedPlace : series->GetSampleSegmentCentre();
        EXPECT_TRUE(NearGround(view.GetCentre(), expected, 2)) << DescribeGround(view.GetCentre()) << " not " << DescribeGround(expected);
        // The place arrived at is the one entry of the back history.
        ASSERT_EQ(view.GetBackHistory().GetCount(), 1);
        // The place reached by the first update is recorded as the only back entry and sits at the
        // centre.
        EXPECT_TRUE(NearGround({view.GetBackHistory().GetAt(0).north, view.GetBackHistory().GetAt(0).east},
                         view.GetCentre(), 2));
        // Nothing can be moved forward to after a fresh start.
        EXPECT_TRUE(view.GetForwardHistory().IsEmpty());
        EXPECT_EQ(boxes.Count(), 0u);
    }
}

TEST(FirstUpdateMap, MapMenuListsWhatIsOnDiskAndHiddenSeriesOnlyWithTheSwitch)
{
    for (bool showHidden : {false, true}) {
        SCOPED_TRACE(showHidden ? "/HiddenSeries" : "no switch");
        ViewWorld world;
        world.Start(showHidden ? QStringList{"tarnwick", "/HiddenSeries"} : QStringList{"tarnwick"});
        // The series on disk are listed in table order, with the hidden series after Aerial only
        // under the switch. The Android and Garmin series come last.
        QStringList expected{"Topo 1km", "Topo 500m", "Aerial"};
        if (showHidden)
            expected << "Hidden series";
        expected << "Android maps" << "1:50,000 [Garmin]";
        // The placeholder is gone; "Later series" has no folder.
        EXPECT_EQ(MapMenuItems(world.Frame()), expected);
        // The Garmin series is kept aside for its exports.
        EXPECT_EQ(world.View().GetGarminMap().GetSeriesName(), "1:50,000 [Garmin]");
    }
}

TEST(FirstUpdateMap, LegendSeriesAreKeptApartAndSeriesPathsListWhatIsInAFolder)
{
    // The legend row is a copy of the Topo 1km row with a new name, ID and folder. The second copy
    // points at "NoLegend", which is never created, so exactly one legend should load.
    SeriesRow legend = FixtureSeriesRows()[kTopo1k];
    legend.sSeriesName = "Topo legend";
    legend.sSeriesID = "Legend";
    legend.sSeriesPath = "Legend";
    SeriesRow legendGone = legend;
    legendGone.sSeriesName = "Legend not installed";
    legendGone.sSeriesPath = "NoLegend";
    // ChangedTables edits the fixture's tables before their files are written for this world.
    ViewWorld world(ChangedTables([&](auto& t) {
        t.series.push_back(legend);
        t.series.push_back(legendGone);
    }));
    // Legends live in the program folder, whatever the maps folders are.
    fs::create_directories(world.ProgramFolder() + "/Legend");
    world.Start();
    CQuillonView& view = world.View();
    ASSERT_EQ(view.GetLegendMaps().size(), 1u);
    EXPECT_EQ(view.GetLegendMaps()[0]->GetSeriesName(), "Topo legend");
    // A legend must not appear among the source maps, nor in the Map menu below.
    for (const auto& series : view.GetSourceMaps())
        EXPECT_NE(series->GetSeriesID(), "Legend") << series->GetSeriesName();
    EXPECT_FALSE(MapMenuItems(world.Frame()).contains("Topo legend"));

    // Every row whose folder is in the folder given, hidden ones too; the
    // legend and the series not made are not there.
    CSourceMaps found;
    // GetSeriesPaths fills found from the table rows whose folder exists under the folder given.
    // This is why "Later series" is absent as well as the legend.
    view.GetSeriesPaths(FixtureMapsFolder(), found);
    std::vector<std::string> names;
    for (const auto& series : found)
        names.push_back(series->GetSeriesName());
    EXPECT_EQ(names, (std::vector<std::string>{"Topo 1km", "Topo 500m", "Aerial", "Hidden series", "Android maps",
                                               "1:50,000 [Garmin]"}));
    // A series' primary path is the folder given joined with the row's series path.
    EXPECT_EQ(found[0]->sPrimaryPath, FixtureMapsFolder() + "/Topo1k");

    // A reload keeps one legend, not two.
    view.ReloadMaps();
    // The reload finishes later, so the test waits until the viewport exists with a non-empty
    // rectangle before counting legends.
    ASSERT_TRUE(WaitUntil([&] { return view.GetViewPort() && !view.GetViewPort()->GetViewRect().isEmpty(); }));
    EXPECT_EQ(view.GetLegendMaps().size(), 1u);
}

TEST(FirstUpdateMap, PrinterSettingsSurviveARestartAndAnOlderRecordIsRead)
{
    ViewWorld world;
    world.Start();
    // The printers are changed on the running view, and Stop must save them for the second Start
    // to find.
    world.View().GetMapPrinter().m_leftMargin = 250;
    world.View().GetMapPrinter().m_landscape = true;
    world.View().GetReportPrinter().m_fontHeight = 14;
    world.Stop();
    world.Start();
    EXPECT_EQ(world.View().GetMapPrinter().m_leftMargin, 250);
    EXPECT_TRUE(world.View().GetMapPrinter().m_landscape);
    EXPECT_EQ(world.View().GetReportPrinter().m_fontHeight, 14);
    // The report printer keeps its default margin of 100 while its font height changes, which
    // shows the two printers are stored apart.
    EXPECT_EQ(world.View().GetReportPrinter().m_leftMargin, 100);
    world.Stop();

    // Without its settings value, a printer is read from a record of the
    // same name in the state blob, as an older version kept it.
    ViewWorld older;
    CPrinter printer;
    printer.m_topMargin = 333;
    CByteStream bytes;
    printer.Save(bytes);
    // Only a blob record named MapPrinter is stored, with no settings value, so the printer can
    // only come from this record.
    StoreRecords({{"MapPrinter", std::vector<uint8_t>(bytes.GetData(), bytes.GetData() + bytes.GetSize())}});
    older.Start();
    EXPECT_EQ(older.View().GetMapPrinter().m_topMargin, 333);
    // The report printer has no record at all, so it starts from its default of 100.
    EXPECT_EQ(older.View().GetReportPrinter().m_topMargin, 100);
}

TEST(FirstUpdateMap, GarminFolderIsWrittenOnlyWhereThatProgramKeepsItsSettings)
{
    for (bool groupExists : {false, true}) {
        SCOPED_TRACE(groupExists ? "group exists" : "no group");
        ViewWorld world;
        // Writing one value is enough to create the group that the start-up looks for.
        if (groupExists)
            WriteSettingsText("Version", "6.16", "Garmin/MapSource/Products/650");
        world.Start();
        // LOC is written only when the group already exists; without it, start-up must not even
        // create the group.
        const std::optional<std::string> folder = ReadSettingsText("LOC", "Garmin/MapSource/Products/650");
        if (groupExists) {
            ASSERT_TRUE(folder.has_value());
            EXPECT_EQ(*folder, FixtureMapsFolder() + "/Garmin50");
        } else {
            EXPECT_FALSE(folder.has_value());
            EXPECT_FALSE(SettingsGroupExists("Garmin/MapSource/Products/650"));
        }
    }
}

TEST(FirstUpdateMap, DamagedAndMissingTableFiles)
{
    // A table file with the two column headers of Series.dat and no rows.
    TableFileWriter headerOnly({{1, "sSeriesName"}, {1, "sSeriesPath"}});
    struct Case {
        const char* name;
        ViewWorld::Tables tables;
        bool mapShown;
    } cases[] = {
        {"damaged Sheets.dat: an empty sheet table, the map shown", ChangedTables([](auto& t) { t.sheetsBytes = Garbage(); }), true},
        {"damaged Series.dat: an empty series table, no map", ChangedTables([](auto& t) { t.seriesBytes = Garbage(); }), false},
        {"no Sheets.dat: no map", ChangedTables([](auto& t) { t.writeSheets = false; }), false},
        {"no Series.dat: no map", ChangedTables([](auto& t) { t.writeSeries = false; }), false},
        {"no series in Series.dat: no map", ChangedTables([&](auto& t) { t.seriesBytes = headerOnly.Bytes(); }), false},
        {"no series available", ChangedTables([](auto& t) { t.series = {FixtureSeriesRows()[kLater]}; }), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageBoxRecorder boxes;
        ViewWorld world(c.tables);
        world.Start();
        CQuillonView& view = world.View();
        EXPECT_EQ(view.IsMapLoaded(), c.mapShown);
        // The first update finishes even when no map can be shown, rather than staying in its
        // initialising state.
        EXPECT_FALSE(view.IsInitialising());
        // Nothing is said; the housekeeping timer tries again.
        EXPECT_EQ(boxes.Count(), 0u);
        if (c.mapShown) {
            EXPECT_EQ(view.GetSheetsTable().GetRowCount(), 0);
            // With an empty sheets table, a sheet description is four spaces.
            EXPECT_EQ(view.GetSheetDescription(kSavedPlace.north, kSavedPlace.east), "    ");
        } else {
            // Without a map, no viewport is made.
            EXPECT_EQ(view.GetViewPort(), nullptr);
        }
    }
}

TEST(FirstUpdateMap, MissingTableArrivesAndTheTimerShowsTheMap)
{
    ViewWorld world(ChangedTables([](auto& t) { t.writeSheets = false; }));
    world.Start();
    CQuillonView& view = world.View();
    ASSERT_FALSE(view.IsMapLoaded());
    // The first tick finds Sheets.dat still missing and shows nothing.
    view.OnTimer(CQuillonView::kHousekeepingTimer);
    EXPECT_FALSE(view.IsMapLoaded());
    // The bytes of Series.dat serve here as a readable Sheets.dat; the map only needs a file that
    // loads.
    fs::copy_file(world.ProgramFolder() + "/Series.dat", world.ProgramFolder() + "/Sheets.dat");
    view.OnTimer(CQuillonView::kHousekeepingTimer);
    ASSERT_TRUE(view.IsMapLoaded());
    EXPECT_EQ(view.GetCurrentMap(), "Topo 1km");
    // Both housekeeping ticks count as start-up ticks: the one that failed and the one that loaded
    // the map.
    EXPECT_EQ(view.GetInitTicks(), 2);
}

TEST(FirstUpdateMap, RecordsWrittenAtExitOpenTheNextRunThere)
{
    CGroundPoint place;
    ViewWorld world;
    world.Start();
    {
        CQuillonView& view = world.View();
        view.SetZoom(5);
        // The centre is read back after the move, because the view may not land exactly on the
        // position asked for.
        view.GoToPosition(kSavedPlace.north, kSavedPlace.east, true);
        place = view.GetCentre();
    }
    world.Stop();

    // What a second process finds in the settings file.
    EXPECT_EQ(BlockText(StoredRecord("QuillonView"), "CurrentMap"), "Topo 1km");
    EXPECT_EQ(BlockUInt(StoredRecord("Topo 1km"), "MapScale"), 5u);
    const std::vector<uint8_t> centre = StoredRecord("MapCenterTopo");
    // The coordinates are stored as unsigned 32-bit semicircles. Reading them as int32 gives back
    // negative southern latitudes before they are scaled to degrees.
    const double latitude = static_cast<int32_t>(BlockUInt(centre, "WLatitude")) * kDegreesPerSemicircle;
    const double longitude = static_cast<int32_t>(BlockUInt(centre, "WLongitude")) * kDegreesPerSemicircle;
    EXPECT_NEAR(latitude, kSavedLatitude, 1e-5);
    EXPECT_NEAR(longitude, kSavedLongitude, 1e-5);

    // A second Start on the same world reads the records that Stop just wrote.
    world.Start();
    CQuillonView& view = world.View();
    EXPECT_EQ(view.GetCurrentMap(), "Topo 1km");
    EXPECT_EQ(view.GetZoomIndex(), 5);
    EXPECT_TRUE(NearGround(view.GetCentre(), place, 2)) << DescribeGround(view.GetCentre());
}

TEST(FirstUpdateMap, RealProgramLeavesItsRecordsForTheNextProcess)
{
    // The real program in a process of its own, on the fixture's program
    // folder and this test's settings file; it is asked over its socket to
    // show a place, then to close.
    ViewWorld world;
    ShellEnvironment& environment = world.Environment();
    // Every folder the child might use is pointed at this test's folders, so its settings file is
    // the one read below. The offscreen platform needs no display.
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    variables.insert("HOME", QString::fromStdString(environment.Home()));
    variables.insert("XDG_RUNTIME_DIR", QString::fromStdString(environment.Runtime()));
    variables.insert("XDG_CONFIG_HOME", QString::fromStdString(environment.SettingsFolder()));
    variables.insert("XDG_DATA_HOME", QString::fromStdString((environment.Root() / "data-home").string()));
    variables.insert("TARNWICK_DATA_DIR", QString::fromStdString(world.ProgramFolder()));
    variables.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess program;
    program.setProcessEnvironment(variables);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QString::fromUtf8(TARNWICK_PROGRAM), {});
    ASSERT_TRUE(program.waitForStarted(30000));
    // Unanswered until the program serves its socket (a sanitizer build starts slowly: up to 30 s).
    std::optional<InstanceAnswer> answer;
    // Up to 300 tries, each followed by a wait of at most 100 ms, gives about 30 s. The loop stops
    // early once an answer comes or the process ends.
    for (int tries = 0; tries < 300 && !answer && program.state() == QProcess::Running; ++tries) {
        answer = AskPosition(static_cast<float>(kSavedLatitude), static_cast<float>(kSavedLongitude));
        if (!answer)
            program.waitForFinished(100);
    }
    EXPECT_EQ(answer, InstanceAnswer::Done);
    // The program is asked to close over the same socket, so it writes its records on the way out.
    EXPECT_EQ(SingleInstance::SendClose(5000), InstanceAnswer::Done);
    ASSERT_TRUE(program.waitForFinished(30000));
    // Merged output is printed only if the exit code is not 0.
    EXPECT_EQ(program.exitCode(), 0) << program.readAll().toStdString();

    // This process reads what that one left in the settings file.
    EXPECT_EQ(BlockText(StoredRecord("QuillonView"), "CurrentMap"), "Topo 1km");
    // Nothing changed the zoom, so the default step 3 was saved.
    EXPECT_EQ(BlockUInt(StoredRecord("Topo 1km"), "MapScale"), 3u);
    const std::vector<uint8_t> centre = StoredRecord("MapCenterTopo");
    // Checked before reading, so an absent record fails here rather than in the lookups below.
    ASSERT_FALSE(centre.empty());
    // Centred to the pixel: 10 m, about 1e-4 degrees.
    EXPECT_NEAR(static_cast<int32_t>(BlockUInt(centre, "WLatitude")) * kDegreesPerSemicircle, kSavedLatitude, 2e-4);
    EXPECT_NEAR(static_cast<int32_t>(BlockUInt(centre, "WLongitude")) * kDegreesPerSemicircle, kSavedLongitude, 2e-4);
}

TEST(FirstUpdateMap, NegativeStepIsStoredAsItsComplement)
{
    ViewWorld world;
    // Choosing Aerial makes the step below land in Aerial's own record.
    StoreRecords({{"QuillonView", TextBlock({{"CurrentMap", "Aerial"}})}});
    world.Start();
    ASSERT_EQ(world.View().GetCurrentMap(), "Aerial");
    world.View().SetZoom(-4);
    EXPECT_EQ(world.View().GetZoomIndex(), -4);
    world.Stop();
    // -4 is stored as 2^32 - 4 = 4294967292.
    EXPECT_EQ(BlockUInt(StoredRecord("Aerial"), "MapScale"), 4294967292u);
}

} // namespace first_update_map_test
