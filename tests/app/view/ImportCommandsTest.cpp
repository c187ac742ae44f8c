// The view's import commands on a running program: files read into the
// import selection (answered as a user would), the start-up file, another
// database opened read-only, and the matchers over the "User features" table.
#include "ImportFixture.h"

#include "app/commands/CommandRouter.h"
#include "app/shell/QuillonDoc.h"
#include "editing/FullImportDialog.h"
#include "foundation/DatabaseObjectCollection.h"
#include "foundation/ObjectManager.h"
#include "foundation/XmlObjectCollection.h"
#include "foundation/XmlObjectDocument.h"
#include "geodata/features/FeatureTestSupport.h"
#include "geodata/features/QuillonDatabaseManager.h"
#include "geodata/features/UserFeature.h"
#include "platform/FileChooser.h"
#include "support/MessageBoxRecorder.h"
#include "support/ModalDialogAnswerer.h"
#include "support/SqliteCommandLine.h"
#include "support/FitFileWriter.h"
#include "support/TempFolder.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace import_commands_test {

namespace fs = std::filesystem;
using tarnwick::MessageBoxRequest;
using tarnwick::test::FitRecord;
using tarnwick::test::Ground;
using tarnwick::test::MakeActivityFit;

namespace {

TEST_F(ImportCommands, TheFileKindFollowsTheEndOfTheNameAndTheFolderIsRemembered)
{
    const std::string gpx = folder.File("UPPER.GPX");
    WriteText(gpx, Gpx(Waypoint("Kime", -40.9, 175.1)));
    Shown shown = Run([&] { View().ImportFile(gpx); });
    EXPECT_TRUE(shown.opened);
    EXPECT_EQ(shown.names, std::vector<std::string>{"Kime"});
    EXPECT_EQ(world.Access().ImportDirectory(), folder.Path().string());

    for (const char* name : {"a.gpx.bak", "walk.tcx.txt", "notes.txt"}) {
        const std::string path = folder.File(name);
        WriteText(path, Gpx(Waypoint("X", -41, 175)));
        const size_t before = boxes.Count();
        shown = Run([&] { View().ImportFile(path); });
        EXPECT_FALSE(shown.opened) << name;
        ASSERT_EQ(boxes.Count(), before + 1) << name;
        EXPECT_EQ(boxes.Requests().back().text, "Invalid import file type");
        EXPECT_EQ(boxes.Requests().back().caption, "Error");
    }
}

TEST_F(ImportCommands, AWaypointWithOnlyANameIsNamedByItAndDedupDropsARepeat)
{
    const std::string twice = Gpx(Waypoint("TWICE", -41, 175) + Waypoint("TWICE", -41, 175) + Waypoint("OTHER", -41, 175));
    CDatabaseObjectCollection candidates(&CUserFeature::ClassInfo, nullptr);
    View().ParseGpxBuffer(twice.data(), twice.size(), false, candidates, true);
    ASSERT_EQ(candidates.GetCount(), 2);
    auto* first = dynamic_cast<CUserFeature*>(candidates.GetAt(0));
    EXPECT_EQ(first->GetName(), "TWICE");
    EXPECT_EQ(first->GetShortName(), "TWICE");
    EXPECT_TRUE(CQuillonView::IsDuplicateFeature(candidates, *first));

    // The same text again, as a second file on a unit: nothing new.
    View().ParseGpxBuffer(twice.data(), twice.size(), false, candidates, true);
    EXPECT_EQ(candidates.GetCount(), 2);
    // Without dedup, what the user picks twice comes twice.
    View().ParseGpxBuffer(twice.data(), twice.size(), false, candidates, false);
    EXPECT_EQ(candidates.GetCount(), 5);
    const std::string path = folder.File("twice.gpx");
    WriteText(path, twice);
    CDatabaseObjectCollection fromFile(&CUserFeature::ClassInfo, nullptr);
    View().ParseGpxFile(path, false, fromFile, true);
    EXPECT_EQ(fromFile.GetCount(), 2);
}

// A malformed GPX is said once, with the parser's reason on a second line,
// and none of its features are offered: no import window opens.
TEST_F(ImportCommands, AMalformedGpxIsReportedOnceAndNoneOfItsFeaturesAreListed)
{
    const std::string path = folder.File("broken.gpx");
    WriteText(path, Gpx(Waypoint("Fine", -41, 175) + "<wpt lat=\"-41\" lon=\"175\"><name>Cut</wpt>\n"));
    Shown shown = Run([&] { View().ImportGpxFile(path, false); });
    EXPECT_FALSE(shown.opened);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Requests().back().text, "Import failed for file " + path +
                                                " due to file corruption or incorrect format\nInvalid xml document - "
                                                "Mismatched end tag \"wpt\"");

    // The reader's own refusal gives its reason the same way.
    const std::string noPosition = folder.File("noposition.gpx");
    WriteText(noPosition, Gpx("<rte><name>R</name><extensions><root><ele>5</ele></root></extensions></rte>\n"));
    shown = Run([&] { View().ImportGpxFile(noPosition, false); });
    EXPECT_FALSE(shown.opened);
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Requests().back().text, "Import failed for file " + noPosition +
                                                " due to file corruption or incorrect format\nan elevation for a "
                                                "point without a position");
}

// Bytes that are no file of any kind the import reads.
std::string Noise()
{
    std::mt19937 random(79);
    std::string bytes(4096, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random() & 0xFF);
    return bytes;
}

// Nine levels of entities, each ten of the one below: a milliard "lol"s
// should the parser expand them all.
std::string LaughingGpx()
{
    std::string text = "<?xml version=\"1.0\"?>\n<!DOCTYPE gpx [\n<!ENTITY lol0 \"lol\">\n";
    for (int level = 1; level <= 9; ++level) {
        text += "<!ENTITY lol" + std::to_string(level) + " \"";
        for (int i = 0; i < 10; ++i)
            text += "&lol" + std::to_string(level - 1) + ";";
        text += "\">\n";
    }
    return text + "]>\n<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">"
                  "<wpt lat=\"-41\" lon=\"175\"><name>&lol9;</name></wpt></gpx>\n";
}

// Files that cannot be read, picked in "Import from file": each is said once,
// with the reader's reason, and opens no import window, which could only
// have said "No features were selected for import".
TEST_F(ImportCommands, AFileThatCannotBeReadIsSaidOnceWithItsReasonAndOpensNoWindow)
{
    std::vector<FitRecord> records(2);
    for (size_t i = 0; i < records.size(); ++i) {
        records[i].latitude = -489500000;
        records[i].longitude = 2084500000;
        records[i].timestamp = 1074214800 + static_cast<uint32_t>(i);
    }
    std::string damagedFit = MakeActivityFit(records);
    damagedFit[20] = static_cast<char>(damagedFit[20] ^ 0x40);
    struct Case {
        const char* name;
        std::string bytes;
        std::string reason; // how the reader's reason starts
    };
    const Case cases[] = {
        {"noise.gpx", Noise(), "Invalid xml document - "},
        {"laughs.gpx", LaughingGpx(), "Invalid xml document - Entity expansion too large at byte "},
        {"noise.tcx", Noise(), "Invalid xml document - "},
        {"noise.xmlf", Noise(), "Invalid xml document - "},
        {"damaged.fit", damagedFit, "Corrupt file " + folder.File("damaged.fit") + " - "},
        // Empty: said to be so by the import alone, not by the file reader first.
        {"empty.gpx", "", "the file is empty"},
        {"empty.tcx", "", "the file is empty"},
        {"empty.xmlf", "", "the file is empty"},
        {"empty.fit", "", "Corrupt file " + folder.File("empty.fit") + " - the file is empty"},
    };
    std::string picked;
    const tarnwick::OpenFileHook previous =
        tarnwick::SetOpenFileHook([&](const tarnwick::OpenFileRequest&) { return std::optional<std::string>(picked); });
    tarnwick::CommandRouter& router = *world.Frame().GetRouter();
    QAction* command = router.GetAction(31845);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        picked = folder.File(c.name);
        WriteText(picked, c.bytes);
        const size_t before = boxes.Count();
        router.UpdateAction(command);
        ASSERT_TRUE(command->isEnabled());
        const Shown shown = Run([&] { command->trigger(); });
        EXPECT_FALSE(shown.opened);
        ASSERT_EQ(boxes.Count(), before + 1);
        const std::string said =
            "Import failed for file " + picked + " due to file corruption or incorrect format\n" + c.reason;
        const std::string text = boxes.Requests().back().text;
        EXPECT_EQ(text.substr(0, said.size()), said) << text;
    }
    tarnwick::SetOpenFileHook(previous);
}

// A record of every feature read from the file through the import's reading.
std::vector<std::string> ImportedRecords(CQuillonView& view, const std::string& path)
{
    CDatabaseObjectCollection candidates(&CUserFeature::ClassInfo, nullptr);
    view.ParseGpxFile(path, false, candidates, false);
    std::vector<std::string> records;
    for (int i = 0; i < candidates.GetCount(); ++i) {
        auto* feature = dynamic_cast<CUserFeature*>(candidates.GetAt(i));
        CByteStream record;
        feature->Write(record);
        records.push_back(feature->GetName() + "|" + feature->GetDescription() + "|" +
                          std::string(reinterpret_cast<const char*>(record.GetData()),
                                      static_cast<size_t>(record.GetSize())));
    }
    return records;
}

TEST_F(ImportCommands, AGpxWhoseElementsCarryANamespacePrefixGivesTheRowsOfThePlainFile)
{
    const std::string body = "<wpt lat=\"-41.5\" lon=\"174.5\"><name>Hut</name><desc>Near</desc></wpt>\n"
                             "<trk><name>Walk</name><trkseg><trkpt lat=\"-41.5\" lon=\"174.5\"/>"
                             "<trkpt lat=\"-41.6\" lon=\"174.6\"/></trkseg></trk>\n"
                             "<rte><name>Way</name><rtept lat=\"-41.5\" lon=\"174.5\"><name>A</name></rtept></rte>\n";
    std::string prefixed = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<g:gpx version=\"1.1\" creator=\"test\" xmlns:g=\"http://www.topografix.com/GPX/1/1\">\n";
    for (size_t at = 0; at < body.size(); ++at) {
        prefixed += body[at];
        if (body[at] != '<')
            continue;
        if (body[at + 1] == '/')
            prefixed += body[++at];
        prefixed += "g:";
    }
    prefixed += "</g:gpx>\n";
    ASSERT_NE(prefixed.find("<g:trkpt lat"), std::string::npos) << prefixed;
    const std::string plainPath = folder.File("plain.gpx");
    const std::string prefixedPath = folder.File("prefixed.gpx");
    WriteText(plainPath, Gpx(body));
    WriteText(prefixedPath, prefixed);

    const std::vector<std::string> plain = ImportedRecords(View(), plainPath);
    ASSERT_EQ(plain.size(), 3u);
    EXPECT_EQ(ImportedRecords(View(), prefixedPath), plain);
    Shown shown = Run([&] { View().ImportGpxFile(prefixedPath, false); });
    EXPECT_EQ(shown.names, (std::vector<std::string>{"Near", "Walk", "Way"}));
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(ImportCommands, AnXmlFileThatIsNotGpxSaysSo)
{
    const std::string path = folder.File("places.gpx");
    WriteText(path, "<?xml version=\"1.0\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document>"
                    "<Placemark><name>A</name></Placemark></Document></kml>\n");
    Shown shown = Run([&] { View().ImportGpxFile(path, false); });
    EXPECT_TRUE(shown.names.empty());
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Requests().back().text,
              "Import failed for file " + path + " due to file corruption or incorrect format\nnot a GPX file");
}

TEST_F(ImportCommands, TheTextOfACrLfGpxHasLfLineEndsOnly)
{
    std::string file = Gpx("<wpt lat=\"-41.5\" lon=\"174.5\">\n<name>Hut</name>\n"
                           "<desc>Line 1\nLine 2</desc>\n<cmt>Bunks\nfor 6</cmt>\n</wpt>\n");
    std::string crlf;
    for (char ch : file)
        crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    const std::string path = folder.File("crlf.gpx");
    WriteText(path, crlf);
    CDatabaseObjectCollection candidates(&CUserFeature::ClassInfo, nullptr);
    View().ParseGpxFile(path, false, candidates, false);
    ASSERT_EQ(candidates.GetCount(), 1);
    auto* feature = dynamic_cast<CUserFeature*>(candidates.GetAt(0));
    EXPECT_EQ(feature->GetName(), "Line 1\nLine 2");
    EXPECT_EQ(feature->GetDescription(), "Bunks\nfor 6");
    EXPECT_EQ(feature->GetShortName(), "Hut");
}

TEST_F(ImportCommands, AFeatureFileOfEveryTypeIsListed)
{
    CXmlObjectDocument document;
    document.SetRootName("Quillon");
    auto* collection = document.AddCollection(new CXmlObjectCollection);
    collection->SetTagName("UserFeatures");
    collection->SetRowName("UserFeature");
    CUserFeature::AddXmlColumns(*collection);
    std::vector<std::string> expected;
    for (int type = 0; type < kUserFeatureTypeCount; ++type) {
        CUserFeature feature;
        feature.SetType(type);
        feature.SetName("F" + std::to_string(type));
        CGeoPoint root = Ground(5430000, 1750000 + type * 100);
        feature.SetRoot(root);
        if (feature.IsTrackOrRoute()) {
            CGeoPath path(kNztm);
            path.GetPoints().push_back(root);
            path.GetPoints().push_back(Ground(5430050, 1750050 + type * 100));
            feature.SetPath(path);
        }
        if (type == uftNavigationRoute) {
            // A route of no waypoint would be nothing to offer.
            auto* waypoint = new CUserFeature;
            waypoint->AddRef();
            waypoint->SetName("W");
            waypoint->SetRoot(root);
            feature.AddChild(waypoint);
            waypoint->Release();
        }
        feature.WriteXml(*collection->AddRow());
        expected.push_back(UserFeatureTypeName(type));
    }
    const std::string path = folder.File("all.xmlf");
    ASSERT_TRUE(document.SaveToFile(path));
    Shown shown = Run([&] { View().ImportFile(path); });
    ASSERT_TRUE(shown.opened);
    std::vector<std::string> types = shown.types;
    std::sort(types.begin(), types.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(types, expected);
}

TEST_F(ImportCommands, TheStartUpFileIsImportedOnceAndForgotten)
{
    const std::string path = folder.File("walk.gpx");
    WriteText(path, Gpx(Waypoint("Start", -41, 175)));
    View().GetDocument()->SetPathName(path);
    Shown shown = Run([&] { View().OnImportDocumentFile(); });
    EXPECT_EQ(shown.names, std::vector<std::string>{"Start"});
    EXPECT_TRUE(View().GetDocument()->GetPathName().IsEmpty());
    shown = Run([&] { View().OnImportDocumentFile(); });
    EXPECT_FALSE(shown.opened);
}

TEST_F(ImportCommands, AnotherDatabaseIsReadWithoutBeingTouched)
{
    const std::string other = folder.File("other.mdb");
    {
        CQuillonDoc document;
        ASSERT_TRUE(document.OpenDatabase(other));
        for (const char* name : {"Hut A", "Hut B"}) {
            auto* feature = new CUserFeature;
            feature->SetName(name);
            feature->SetRoot(Ground(5430000, 1750000));
            feature->SetId(document.GetDatabaseManager()->NextId(1));
            feature->AddRef();
            ASSERT_TRUE(document.OnObjectEvent(feature, ObjectInserted));
            feature->Release();
        }
    }
    const auto before = fs::last_write_time(other);
    const auto size = fs::file_size(other);
    std::vector<uint32_t> ids;
    ModalDialogAnswerer<CFullImportDialog> answer([&](CFullImportDialog* dialog) {
        for (int row = 0; row < dialog->GetRowCount(); ++row)
            ids.push_back(dialog->GetRowCandidate(row)->GetId());
        dialog->reject();
    });
    View().ImportFromDatabase(other);
    EXPECT_EQ(ids, (std::vector<uint32_t>{0, 0}));
    EXPECT_EQ(fs::last_write_time(other), before);
    EXPECT_EQ(fs::file_size(other), size);
    EXPECT_EQ(boxes.Count(), 0u);

    // The program's own open database reads too.
    Store(uftHut, "Own hut", "OWNHUT", Ground(5430000, 1750000));
    Shown own = Run([&] { View().ImportFromDatabase(View().GetDocument()->GetDatabaseManager()->GetPath()); });
    EXPECT_TRUE(own.opened);
}

TEST_F(ImportCommands, WhatIsNotAUsableFeatureDatabaseIsRefused)
{
    const std::string text = folder.File("text.mdb");
    WriteText(text, "not a database at all, just some words\n");
    const std::string empty = folder.File("empty.mdb");
    WriteText(empty, "");
    const std::string foreign = folder.File("foreign.mdb");
    RunSqlite3(foreign, "CREATE TABLE Things(a INTEGER); INSERT INTO Things VALUES(1);");
    const std::string missing = folder.File("gone/missing.mdb");
    for (const std::string& path : {text, empty, foreign, missing}) {
        const size_t before = boxes.Count();
        Shown shown = Run([&] { View().ImportFromDatabase(path); });
        EXPECT_FALSE(shown.opened) << path;
        ASSERT_EQ(boxes.Count(), before + 1) << path;
        EXPECT_EQ(boxes.Requests().back().text, "Could not import from this database");
        EXPECT_EQ(boxes.Requests().back().caption, "Error");
    }
    EXPECT_EQ(fs::file_size(empty), 0u);
    EXPECT_FALSE(fs::exists(folder.File("gone")));
    EXPECT_EQ(RunSqlite3(foreign, "SELECT name FROM sqlite_master;"), "Things\n");

    // Held by another connection's write lock.
    const std::string locked = folder.File("locked.mdb");
    {
        CQuillonDoc document;
        ASSERT_TRUE(document.OpenDatabase(locked));
    }
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(locked.c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
    Shown shown = Run([&] { View().ImportFromDatabase(locked); });
    EXPECT_FALSE(shown.opened);
    EXPECT_EQ(boxes.Requests().back().text, "Could not import from this database");
    sqlite3_exec(holder, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
}

TEST_F(ImportCommands, MatchersFollowTheNameAndDistanceRules)
{
    const CGeoPoint base = Ground(5430000, 1750000);
    const uint32_t longName = Store(uftHut, "Kime Hut on the ridge", "KIMEHT", base); // 21 characters
    const uint32_t shortName = Store(uftHut, "Southern", "SOUTH", Ground(5430000, 1760000));
    const uint32_t track = Store(uftTrack, "Ridge", "RIDGE", base);
    const uint32_t route = Store(uftNavigationRoute, "Tour", "TOUR", base);
    const CGeoPoint elsewhere = Ground(5440000, 1750000);
    const uint32_t nameless = Store(uftPlace, "", "", elsewhere); // where the nameless candidates lie
    // Two points of one name 40 m apart, the southern stored first.
    const uint32_t viaSouth = Store(uftPlace, "Via", "Via", Ground(5450000, 1750000));
    const uint32_t viaNorth = Store(uftPlace, "Via", "Via", Ground(5450040, 1750000));
    // What a candidate row of the import window matches: the point whose
    // short name it is, whatever that point's name, within 50 m; of two, the
    // nearer. What a route's waypoint of that name and place names: the
    // point of that short name or name at its very place.
    struct Case {
        const char* what;
        std::string name;
        CGeoPoint at;
        uint32_t candidate;
        uint32_t waypoint;
    };
    const std::vector<Case> cases = {
        {"short name, long stored name, 49 m", "kimeht", Ground(5430000, 1750049), longName, 0},
        {"short name, long stored name, at its place", "kimeht", base, longName, longName},
        {"short name, long stored name, 51 m", "KIMEHT", Ground(5430000, 1750051), 0, 0},
        {"short name, 8 other characters, 10 m", "SOUTH", Ground(5430000, 1760010), 0, 0},
        {"short name, 8 other characters, at its place", "SOUTH", Ground(5430000, 1760000), 0, shortName},
        {"name itself, 49 m", "southern", Ground(5430049, 1760000), shortName, 0},
        {"a track is no point", "Ridge", base, 0, 0},
        {"a navigation route is no point", "Tour", base, 0, 0},
        {"of two namesakes in reach, the nearer", "Via", Ground(5450035, 1750000), viaNorth, 0},
        {"of two namesakes, the one at its place", "Via", Ground(5450040, 1750000), viaNorth, viaNorth},
        // A nameless candidate is the nameless point of its type at its very
        // place; a nameless route point is no stored point.
        {"no name, at the nameless place", "", elsewhere, nameless, 0},
        {"no name, 2 m from the nameless place", "", Ground(5440002, 1750000), 0, 0},
    };
    const auto idOf = [](CUserFeature* feature) {
        const uint32_t id = feature ? feature->GetId() : 0;
        if (feature)
            feature->Release();
        return id;
    };
    for (const Case& c : cases) {
        CUserFeature candidate;
        candidate.SetName(c.name);
        candidate.SetRoot(c.at);
        EXPECT_EQ(idOf(View().FindExistingPoint(candidate)), c.candidate) << c.what;
        EXPECT_EQ(idOf(View().FindExistingRoutePoint(candidate, [](const CUserFeature&) { return true; })),
                  c.waypoint)
            << c.what;
    }
    // A point the caller's test refuses is passed over, for the next nearest;
    // a nameless candidate of another type is not the nameless place.
    CUserFeature via;
    via.SetName("Via");
    via.SetRoot(Ground(5450035, 1750000));
    EXPECT_EQ(idOf(View().FindExistingPoint(via, [&](const CUserFeature& f) { return f.GetId() != viaNorth; })),
              viaSouth);
    CUserFeature hut;
    hut.SetType(uftHut);
    hut.SetRoot(elsewhere);
    EXPECT_EQ(idOf(View().FindExistingPoint(hut)), 0u);
    CUserFeature southern;
    southern.SetName("SOUTH");
    southern.SetRoot(Ground(5430000, 1760000));
    EXPECT_EQ(idOf(View().FindExistingRoutePoint(southern, [&](const CUserFeature& f) { return f.GetId() != shortName; })),
              0u);
    // A track or a route of the short name (as a GPX file's <name> gives
    // it), both without a path here; one that has only a name (a GPX
    // route's <desc>) is not a stored one that has a short name.
    const auto find = [&](int type, const std::string& shortName, const std::string& name) {
        CUserFeature candidate;
        candidate.SetType(type);
        candidate.SetShortName(shortName);
        candidate.SetName(name);
        return idOf(type == uftNavigationRoute ? View().FindExistingNavRoute(candidate)
                                               : View().FindExistingTrack(candidate));
    };
    EXPECT_EQ(find(uftTrack, "RIDGE", "RIDGE"), track);
    EXPECT_EQ(find(uftTrack, "", "Ridge"), 0u);
    EXPECT_EQ(find(uftTrack, "TOUR", "TOUR"), 0u);
    EXPECT_EQ(find(uftNavigationRoute, "tour", "tour"), route);
    EXPECT_EQ(find(uftNavigationRoute, "", "Tour"), 0u);
    EXPECT_EQ(find(uftNavigationRoute, "Ridge", "Ridge"), 0u);
}

TEST_F(ImportCommands, TheUserFeaturesMenuOffersTheImportsWhileTheViewIsFree)
{
    tarnwick::CommandRouter& router = *world.Frame().GetRouter();
    QMenu* menu = router.FindMenu("&User features");
    ASSERT_NE(menu, nullptr);
    auto state = [&] {
        emit menu->aboutToShow();
        return std::vector<bool>{router.GetAction(31845)->isEnabled(), router.GetAction(31843)->isEnabled(),
                                 router.GetAction(31831)->isEnabled(), router.GetAction(31846)->isEnabled()};
    };
    // Import from GPS is offered too: the options search the serial ports for a Garmin unit.
    EXPECT_EQ(state(), (std::vector<bool>{true, true, true, true}));
    world.Access().GpsBusy() = true;
    EXPECT_EQ(state(), (std::vector<bool>{false, false, false, false}));
    world.Access().GpsBusy() = false;
}

TEST_F(ImportCommands, TheOpenDialogsStartInTheImportFolderAndListTheReadableKinds)
{
    world.Access().ImportDirectory() = folder.Path().string();
    const std::string path = folder.File("picked.gpx");
    WriteText(path, Gpx(Waypoint("Picked", -41, 175)));
    std::vector<tarnwick::OpenFileRequest> asked;
    std::optional<std::string> answer = path;
    tarnwick::OpenFileHook previous = tarnwick::SetOpenFileHook([&](const tarnwick::OpenFileRequest& request) {
        asked.push_back(request);
        return answer;
    });
    Shown shown = Run([&] { View().OnImportFromFile(); });
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, "Open import file");
    EXPECT_EQ(asked[0].folder, folder.Path().string());
    EXPECT_EQ(asked[0].filters,
              (std::vector<std::string>{"GPX files (*.gpx)", "Tarnwick user feature files (*.xmlf)",
                                        "Garmin training files (*.tcx)", "CSV files (*.csv)",
                                        "Garmin fitness files (*.fit)"}));
    EXPECT_EQ(shown.names, std::vector<std::string>{"Picked"});

    world.Access().ImportExtension() = "xmlf";
    answer.reset();
    shown = Run([&] { View().OnImportFromFile(); });
    EXPECT_FALSE(shown.opened);
    EXPECT_EQ(asked.back().filters,
              (std::vector<std::string>{"Tarnwick user feature files (*.xmlf)", "GPX files (*.gpx)",
                                        "Garmin training files (*.tcx)", "CSV files (*.csv)",
                                        "Garmin fitness files (*.fit)"}));

    world.Access().ImportDirectory() = "/elsewhere";
    answer = folder.File("none.mdb");
    View().OnImportFromDatabase();
    EXPECT_EQ(asked.back().title, "Open import database");
    EXPECT_EQ(asked.back().folder, "/elsewhere");
    EXPECT_EQ(asked.back().filters, (std::vector<std::string>{"Database files (*.mdb)", "All Files (*)"}));
    EXPECT_EQ(asked.back().defaultSuffix, "mdb");
    EXPECT_EQ(world.Access().ImportDirectory(), folder.Path().string());
    EXPECT_EQ(boxes.Requests().back().text, "Could not import from this database");
    tarnwick::SetOpenFileHook(previous);
}

// Runs its function as an import window is shown, before the window's own
// handler of the show fills its list.
class OnImportWindowShown : public QObject {
public:
    explicit OnImportWindowShown(std::function<void(QWidget*)> onShow) : m_onShow(std::move(onShow))
    {
        QApplication::instance()->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The application hears of the show before the dialog's own handler fills the list.
        if (event->type() == QEvent::Show && qobject_cast<CFullImportDialog*>(watched))
            m_onShow(static_cast<QWidget*>(watched));
        return false;
    }

private:
    std::function<void(QWidget*)> m_onShow;
};

// "Import from file" on the real file dialog, driven as a desktop does: the
// file's name is typed and Enter goes down in the file dialog, which closes
// on it; the window manager gives the import window the focus as it comes
// up, and the key, still down, repeats there and comes up there. Neither
// presses Import, whether it arrives before the list is filled or after; an
// Enter pressed in the import window does.
TEST_F(ImportCommands, TheEnterThatChoseTheFilePressesNothingInTheImportWindow)
{
    world.Access().ImportDirectory() = folder.Path().string();
    struct Case {
        const char* name;
        bool beforeTheRows;
        // A repeat of the key that went down in the file dialog, or a second
        // press that came to the file dialog after it closed.
        bool repeat;
    };
    const Case cases[] = {
        {"a repeat and the release as the window comes up, before its rows", true, true},
        {"a second press and its release as the window comes up, before its rows", true, false},
        {"a repeat and the release once the rows are in", false, true},
    };
    auto enter = [](QWindow* window, QEvent::Type type, bool repeat) {
        qt_handleKeyEvent(window, type, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), repeat);
    };
    int walk = 0;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // A file of its own, whose features nothing stored matches yet.
        const std::string suffix = " " + std::to_string(++walk);
        const std::string file = "walk" + std::to_string(walk) + ".gpx";
        WriteText(folder.File(file), Gpx(Waypoint("Otaki" + suffix, -40.75, 175.15) +
                                         Waypoint("Kime" + suffix, -40.9, 175.1)));
        const size_t boxesBefore = boxes.Count();
        auto heldKeyArrives = [&](QWidget* importWindow) {
            enter(importWindow->windowHandle(), QEvent::KeyPress, test.repeat);
            enter(importWindow->windowHandle(), QEvent::KeyRelease, false);
        };
        ModalDialogAnswerer<QFileDialog> chooseFile([&](QFileDialog* dialog) {
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!name) {
                ADD_FAILURE() << "the file dialog has no name field";
                dialog->reject();
                return;
            }
            name->setFocus();
            QTest::keyClicks(name, QString::fromStdString(file));
            enter(dialog->windowHandle(), QEvent::KeyPress, false);
        });
        std::optional<OnImportWindowShown> asShown;
        if (test.beforeTheRows)
            asShown.emplace(heldKeyArrives);
        std::vector<std::string> names;
        std::vector<std::string> messages;
        std::vector<std::string> afterEnter;
        ModalDialogAnswerer<CFullImportDialog> look([&](CFullImportDialog* dialog) {
            if (!test.beforeTheRows)
                heldKeyArrives(dialog);
            for (int row = 0; row < dialog->GetRowCount(); ++row)
                names.push_back(dialog->GetRowText(row, CFullImportDialog::colName));
            for (size_t box = boxesBefore; box < boxes.Count(); ++box)
                messages.push_back(boxes.Requests()[box].text);
            // Enter pressed here stores the row selected when the list came up, the last.
            enter(dialog->windowHandle(), QEvent::KeyPress, false);
            enter(dialog->windowHandle(), QEvent::KeyRelease, false);
            for (size_t box = boxesBefore + messages.size(); box < boxes.Count(); ++box)
                afterEnter.push_back(boxes.Requests()[box].text);
            dialog->reject();
        });
        // The menu's items are brought up to date as it opens.
        emit world.Frame().GetRouter()->FindMenu("&User features")->aboutToShow();
        world.Frame().GetRouter()->GetAction(31845)->trigger();
        EXPECT_EQ(names, (std::vector<std::string>{"Kime" + suffix, "Otaki" + suffix}));
        EXPECT_EQ(messages, std::vector<std::string>{});
        EXPECT_EQ(afterEnter, std::vector<std::string>{"1 new feature(s) imported"});
    }
}

// Files named on the command line that give nothing to import, each said
// once and with no import window: one that cannot be read (with the
// reader's reason), a feature file whose one place has no position, and an
// empty GPX file.
TEST(ImportCommandsStart, AFileThatGivesNothingNamedOnTheCommandLineIsSaidOnce)
{
    TempFolder folder;
    const std::string noise = folder.File("noise.gpx");
    WriteText(noise, Noise());
    const std::string lost = folder.File("lost.xmlf");
    WriteText(lost, "<?xml version=\"1.0\" ?>\r\n<Quillon>\r\n<UserFeatures>\r\n<UserFeature><Name>GONE</Name>"
                    "<Type>Place</Type><Grid>WGS84</Grid></UserFeature>\r\n</UserFeatures>\r\n</Quillon>\r\n");
    const std::string empty = folder.File("empty.gpx");
    WriteText(empty, "");
    struct Case {
        std::string path;
        std::string said; // how the one message starts
    };
    const Case cases[] = {
        {noise,
         "Import failed for file " + noise + " due to file corruption or incorrect format\nInvalid xml document - "},
        {lost, "Nothing to import from file " + lost + ": it holds no feature with a position\n1 point(s) left out: "
               "latitude or longitude missing, not a number or off the globe"},
        {empty, "Import failed for file " + empty + " due to file corruption or incorrect format\nthe file is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        MessageBoxRecorder boxes;
        ViewWorld world;
        bool opened = false;
        ModalDialogAnswerer<CFullImportDialog> answer([&](CFullImportDialog* dialog) {
            opened = true;
            dialog->reject();
        });
        world.Start({"tarnwick", QString::fromStdString(c.path)});
        EXPECT_TRUE(WaitUntil([&] { return boxes.Count() > 0; }));
        ASSERT_EQ(boxes.Count(), 1u);
        const std::string text = boxes.Requests()[0].text;
        EXPECT_EQ(text.substr(0, c.said.size()), c.said) << text;
        EXPECT_FALSE(opened);
        EXPECT_TRUE(world.View().GetDocument()->GetPathName().IsEmpty());
        world.Stop();
    }
}

TEST(ImportCommandsStart, AGpxNamedOnTheCommandLineOpensTheSelectionAfterTheFirstUpdate)
{
    TempFolder folder;
    const std::string path = folder.File("walk.gpx");
    WriteText(path, Gpx(Waypoint("Walk start", -41, 175)));
    MessageBoxRecorder boxes;
    ViewWorld world;
    std::vector<std::string> names;
    ModalDialogAnswerer<CFullImportDialog> answer([&](CFullImportDialog* dialog) {
        for (int row = 0; row < dialog->GetRowCount(); ++row)
            names.push_back(dialog->GetRowText(row, CFullImportDialog::colName));
        dialog->reject();
    });
    world.Start({"tarnwick", QString::fromStdString(path)});
    EXPECT_TRUE(WaitUntil([&] { return !names.empty(); }));
    EXPECT_EQ(names, std::vector<std::string>{"Walk start"});
    EXPECT_TRUE(world.View().GetDocument()->GetPathName().IsEmpty());
    world.Stop();
}

} // namespace

} // namespace import_commands_test
