// Presses of Import on a running view with a real file: what one press
// stores, a second import of the same file replacing what the first made,
// one undo step per press, and a press that fails midway leaving the file,
// the table and both stacks as they were.
#include "FeatureEditFixture.h"

#include "app/commands/CommandRouter.h"
#include "app/shell/MainFrame.h"
#include "app/shell/QuillonDoc.h"
#include "editing/UndoItem.h"
#include "editing/UndoStack.h"
#include "editing/FullImportDialog.h"
#include "foundation/DatabaseObjectCollection.h"
#include "foundation/SQLiteDatabase.h"
#include "foundation/SQLiteDatabaseManager.h"
#include "geodata/coords/Projections.h"
#include "geodata/features/QuillonDatabaseManager.h"
#include "platform/FileChooser.h"
#include "support/MessageBoxRecorder.h"
#include "support/ModalDialogAnswerer.h"
#include "support/SqliteCommandLine.h"
#include "support/TempFolder.h"

#include <QAction>
#include <QLabel>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

namespace import_store_test {

using namespace featuretest;
using tarnwick::MessageAnswer;

namespace {

constexpr int kImportFromFileCommand = 31845;

// Places about the fixture map's saved place, in degrees.
std::string At(double north, double east)
{
    return "lat=\"" + std::to_string(kSavedLatitude + north) + "\" lon=\"" + std::to_string(kSavedLongitude + east) +
           "\"";
}

std::string Gpx(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n" +
           body + "</gpx>\n";
}

std::string Waypoint(const std::string& name, double north, double east, const std::string& comment = "")
{
    return "<wpt " + At(north, east) + "><name>" + name + "</name>" +
           (comment.empty() ? "" : "<cmt>" + comment + "</cmt>") + "</wpt>\n";
}

// Three waypoints, a route through one of them and two points of its own
// (one without a name), and a track.
std::string Sample()
{
    return Gpx(Waypoint("HUT", 0, 0) + Waypoint("BIVVY", 0.002, 0.001) + Waypoint("TARN", -0.002, 0.003) +
               "<rte><name>Loop</name>"
               "<rtept " + At(0, 0) + "><name>HUT</name></rtept>"
               "<rtept " + At(0.001, 0.002) + "><name>SADDLE</name></rtept>"
               "<rtept " + At(0.003, 0.002) + "><cmt>no name here</cmt></rtept>"
               "</rte>\n"
               "<trk><name>Walk in</name><trkseg>"
               "<trkpt " + At(0, 0) + "/><trkpt " + At(0.001, 0.001) + "/><trkpt " + At(0.002, 0.001) + "/>"
               "</trkseg></trk>\n");
}

class ImportStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = DatabasePath(world.Environment());
        world.Start();
        ASSERT_TRUE(WaitUntil([&] { return View().GetUserFeaturesTable().GetColumnCount() == 18; }));
    }
    void TearDown() override { world.Stop(); }

    CQuillonView& View() { return world.View(); }
    sqlite3* Connection()
    {
        return world.App().GetDocument()->GetDatabaseManager()->GetEngine()->GetDatabase()->GetConnection();
    }
    void Sql(const std::string& sql)
    {
        ASSERT_EQ(sqlite3_exec(Connection(), sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    }
    std::string File(const std::string& text)
    {
        const std::string file = folder.File("import" + std::to_string(++files) + ".gpx");
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }
    // Imports the file, the dialog driven by the test's hand, then closed.
    void Import(const std::string& file, const std::function<void(CFullImportDialog&)>& hand)
    {
        bool opened = false;
        ModalDialogAnswerer<CFullImportDialog> answer([&](CFullImportDialog* dialog) {
            opened = true;
            hand(*dialog);
            dialog->reject();
        });
        View().ImportGpxFile(file, false);
        EXPECT_TRUE(opened);
    }
    static void ImportAll(CFullImportDialog& dialog)
    {
        dialog.OnSelectAll();
        dialog.ExecuteCommand(CFullImportDialog::kImportButton);
    }
    std::vector<std::string> Names(CFullImportDialog& dialog)
    {
        std::vector<std::string> names;
        for (int row = 0; row < dialog.GetRowCount(); ++row)
            names.push_back(dialog.GetRowText(row, CFullImportDialog::colName));
        return names;
    }
    std::map<std::string, CUserFeature*> ByName(std::vector<std::unique_ptr<CUserFeature>>& keep)
    {
        std::map<std::string, CUserFeature*> byName;
        for (const auto& [id, record] : StoredRecords(path)) {
            CByteStream stream;
            stream.Write(record.data(), static_cast<int32_t>(record.size()));
            stream.SetPosition(0);
            keep.push_back(std::make_unique<CUserFeature>());
            keep.back()->Read(stream);
            keep.back()->SetId(id);
            byName[keep.back()->GetName()] = keep.back().get();
        }
        return byName;
    }

    ViewWorld world;
    TempFolder folder;
    MessageBoxRecorder boxes;
    std::string path;
    int files = 0;
};

TEST_F(ImportStore, OnePressStoresThePickAsOneStepAndASecondImportReplacesIt)
{
    const std::string file = File(Sample());
    Import(file, ImportAll);
    ASSERT_FALSE(boxes.Requests().empty());
    EXPECT_EQ(boxes.Requests().back().text, "5 new feature(s) imported");
    const std::map<uint32_t, std::string> first = StoredRecords(path);
    // Three waypoints, the route, the track and two route points of their own:
    // the route's first point is the waypoint HUT stored in the same press.
    EXPECT_EQ(first.size(), 7u);
    std::vector<std::unique_ptr<CUserFeature>> keep;
    auto stored = ByName(keep);
    ASSERT_TRUE(stored.count("Loop") && stored.count("HUT") && stored.count("SADDLE"));
    // The live route holds its points by id (its record holds their records).
    FeatureRef route(dynamic_cast<CUserFeature*>(
        world.App().GetDocument()->GetObject(&CUserFeature::ClassInfo, stored["Loop"]->GetId())));
    ASSERT_NE(route.get(), nullptr);
    CDatabaseObjectCollection* children = route->GetChildren();
    ASSERT_EQ(children->GetCount(), 3);
    EXPECT_EQ(children->GetIdAt(0), stored["HUT"]->GetId());
    EXPECT_EQ(children->GetIdAt(1), stored["SADDLE"]->GetId());
    EXPECT_TRUE(stored.count("no name here") == 0);
    ASSERT_EQ(View().GetUndoStack().GetCount(), 1);
    EXPECT_EQ(View().GetUndoStack().GetTop()->GetKind(), ukImport);
    EXPECT_EQ(View().GetUserFeaturesTable().GetRowCount(), 7);

    // The same file again: every row matches, none is new, and Yes replaces
    // each stored feature with what it already holds.
    Import(file, [&](CFullImportDialog& dialog) {
        for (const std::string& name : Names(dialog))
            EXPECT_EQ(name.substr(0, 2), "**") << name;
        dialog.OnSelectNew();
        EXPECT_TRUE(dialog.GetSelectedRows().empty());
        boxes.SetAnswer(MessageAnswer::Yes);
        ImportAll(dialog);
    });
    EXPECT_EQ(boxes.Requests().back().text, "5 replacement feature(s) imported");
    EXPECT_EQ(StoredRecords(path), first);
    EXPECT_EQ(View().GetUndoStack().GetCount(), 2);

    // One undo per press: the second changed nothing, the first goes whole.
    View().OnUndo();
    EXPECT_EQ(StoredRecords(path), first);
    View().OnUndo();
    EXPECT_TRUE(StoredRecords(path).empty());
    EXPECT_EQ(View().GetUserFeaturesTable().GetRowCount(), 0);
    View().OnRedo();
    EXPECT_EQ(StoredRecords(path).size(), 7u);
}

TEST_F(ImportStore, APressThatFailsMidwayLeavesEverythingAndSucceedsOnceThereIsRoom)
{
    // A stored waypoint that the import replaces, and an earlier step on each stack.
    Import(File(Gpx(Waypoint("HUT", 0, 0, "as it was"))), ImportAll);
    View().PushUndoItem("earlier", ukEdit);
    View().PushUndoItem("redone", ukEdit);
    View().OnUndo();
    const std::map<uint32_t, std::string> before = StoredRecords(path);
    const int rows = View().GetUserFeaturesTable().GetRowCount();
    const int undo = View().GetUndoStack().GetCount();

    std::string body = Waypoint("HUT", 0, 0, "replaced");
    for (int i = 0; i < 60; ++i)
        body += Waypoint("P" + std::to_string(i), 0.0001 * i, 0.001, std::string(900, static_cast<char>('a' + i % 26)));
    const std::string file = File(Gpx(body));
    boxes.SetAnswer(MessageAnswer::Yes);
    Import(file, [&](CFullImportDialog& dialog) {
        // Room for a few records only.
        Sql("VACUUM;");
        const std::string pages = RunSqlite3(path, "PRAGMA page_count;");
        Sql("PRAGMA max_page_count = " + std::to_string(std::stoi(pages) + 4) + ";");
        ImportAll(dialog);
        EXPECT_EQ(boxes.Requests().back().caption, "Error");
        EXPECT_EQ(boxes.Requests().back().text.rfind("The change could not be saved:\n", 0), 0u);
        EXPECT_EQ(StoredRecords(path), before);
        EXPECT_EQ(RunSqlite3(path, "PRAGMA integrity_check;"), "ok\n");
        EXPECT_EQ(View().GetUserFeaturesTable().GetRowCount(), rows);
        EXPECT_EQ(View().GetUndoStack().GetCount(), undo);
        ASSERT_EQ(View().GetRedoStack().GetCount(), 1);
        EXPECT_EQ(View().GetRedoStack().GetTop()->GetDescription(), "redone");
        for (int row = 0; row < dialog.GetRowCount(); ++row) {
            CUserFeature* candidate = dialog.GetRowCandidate(row);
            EXPECT_EQ(candidate->IsImportMatch(), candidate->GetName() == "HUT");
            EXPECT_EQ(candidate->GetId() != 0, candidate->GetName() == "HUT");
        }
        // The same press with room to spare.
        Sql("PRAGMA max_page_count = 1000000;");
        ImportAll(dialog);
        EXPECT_EQ(boxes.Requests().back().text, "60 new feature(s) imported\n1 replacement feature(s) imported");
    });
    EXPECT_EQ(StoredRecords(path).size(), 61u);
    EXPECT_EQ(View().GetUndoStack().GetCount(), undo + 1);
    EXPECT_EQ(View().GetRedoStack().GetCount(), 0);

    View().OnUndo();
    EXPECT_EQ(StoredRecords(path), before);
    EXPECT_EQ(View().GetUserFeaturesTable().GetRowCount(), rows);
    View().OnRedo();
    EXPECT_EQ(StoredRecords(path).size(), 61u);
}

// The shared reference files (whose reading the GPX reader's tests check
// against gpsbabel's), each imported whole into an empty database: what is
// stored is what the reader read, route points in order, then one Undo
// empties the file again.
TEST_F(ImportStore, EveryReferenceGpxIsStoredAsTheReaderReadsIt)
{
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(ExternalTestData() / "gpsbabel-reference"))
        if (entry.is_regular_file() && entry.path().extension() == ".gpx")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 37u);
    auto sameRoot = [](const CUserFeature& a, const CUserFeature& b) {
        return a.RootRef().latitude == b.RootRef().latitude && a.RootRef().longitude == b.RootRef().longitude;
    };
    auto samePath = [](const CUserFeature& a, const CUserFeature& b) {
        const CGeoPath& x = a.PathRef();
        const CGeoPath& y = b.PathRef();
        if (x.GetCount() != y.GetCount())
            return false;
        for (int i = 0; i < x.GetCount(); ++i)
            if (x.GetAt(i).latitude != y.GetAt(i).latitude || x.GetAt(i).longitude != y.GetAt(i).longitude)
                return false;
        return true;
    };
    auto nameOf = [](const CUserFeature& f) { return f.GetName().IsEmpty() ? f.GetShortName() : f.GetName(); };
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        CDatabaseObjectCollection read(&CUserFeature::ClassInfo, nullptr);
        View().ParseGpxFile(file.string(), false, read, false);
        const size_t boxesBefore = boxes.Count();
        Import(file.string(), ImportAll);
        std::vector<std::unique_ptr<CUserFeature>> keep;
        std::vector<CUserFeature*> stored;
        std::map<uint32_t, CUserFeature*> storedById;
        for (const auto& [id, record] : StoredRecords(path)) {
            CByteStream stream;
            stream.Write(record.data(), static_cast<int32_t>(record.size()));
            stream.SetPosition(0);
            keep.push_back(std::make_unique<CUserFeature>());
            keep.back()->Read(stream);
            stored.push_back(keep.back().get());
            storedById[id] = keep.back().get();
        }
        int paths = 0;
        for (int i = 0; i < read.GetCount(); ++i) {
            auto* expected = dynamic_cast<CUserFeature*>(read.GetAt(i));
            ASSERT_NE(expected, nullptr);
            const auto found = std::find_if(stored.begin(), stored.end(), [&](CUserFeature* feature) {
                if (!feature || feature->GetType() != expected->GetType() || nameOf(*feature) != nameOf(*expected))
                    return false;
                // A route's place and path are its points', compared below.
                return expected->GetType() == uftNavigationRoute ||
                       (sameRoot(*feature, *expected) && samePath(*feature, *expected));
            });
            ASSERT_NE(found, stored.end()) << "not stored: " << nameOf(*expected);
            if (expected->GetKind() != 0)
                ++paths;
            if (expected->GetType() == uftNavigationRoute) {
                CDatabaseObjectCollection* want = expected->GetChildren();
                CDatabaseObjectCollection* have = (*found)->GetChildren();
                ASSERT_EQ(have->GetCount(), want->GetCount());
                for (int c = 0; c < want->GetCount(); ++c) {
                    // The route's record names its stored points, which are rows of their own.
                    auto* w = dynamic_cast<CUserFeature*>(want->GetAt(c));
                    const auto point = storedById.find(have->GetIdAt(c));
                    ASSERT_TRUE(w && point != storedById.end());
                    CUserFeature* h = point->second;
                    EXPECT_EQ(nameOf(*h), nameOf(*w)) << "route point " << c;
                    EXPECT_TRUE(sameRoot(*h, *w)) << "route point " << c;
                }
            }
            *found = nullptr; // each stored feature stands for one read
        }
        const auto storedPaths = std::count_if(keep.begin(), keep.end(), [](const auto& f) { return f->GetKind() != 0; });
        EXPECT_EQ(storedPaths, paths);
        EXPECT_EQ(boxes.Count(), boxesBefore + 1); // the report of the press, nothing else

        // Again, every row replacing what it matches: the same records, except
        // where two same-named points lie within 50 m (expertgps.gpx's two
        // "6272", and two events of umsonstdraussen.gpx whose names agree in
        // the 100 characters a name keeps): both match the first, which takes
        // the second's data.
        const std::map<uint32_t, std::string> first = StoredRecords(path);
        boxes.SetAnswer(MessageAnswer::Yes);
        Import(file.string(), [&](CFullImportDialog& dialog) {
            dialog.OnSelectNew();
            EXPECT_TRUE(dialog.GetSelectedRows().empty());
            ImportAll(dialog);
        });
        boxes.SetAnswer(MessageAnswer::Ok);
        const std::map<uint32_t, std::string> again = StoredRecords(path);
        EXPECT_EQ(again.size(), first.size());
        if (file.filename() != "expertgps.gpx" && file.filename() != "umsonstdraussen.gpx")
            EXPECT_TRUE(again == first);
        View().OnUndo();
        View().OnUndo();
        EXPECT_TRUE(StoredRecords(path).empty());
    }
}

// "Import from file" on a GPX file with waypoints, route points and track
// points whose latitude or longitude is missing, not a number or off the
// globe: the import window lists the rest and says how many were left out;
// the route and the track keep their other points, and a track or route
// left with none is not offered; Import stores nothing out of place.
TEST_F(ImportStore, PointsWhosePositionsCannotBeAreLeftOutAndSaidSo)
{
    const std::string file = File(Gpx(
        Waypoint("HUT", 0, 0) + "<wpt lat=\"abc\" lon=\"174.7\"><name>NOTANUMBER</name></wpt>\n"
        "<wpt lat=\"95\" lon=\"174.7\"><name>OFFTHEGLOBE</name></wpt>\n"
        "<wpt lat=\"-41\" lon=\"-180.5\"><name>PASTTHEDATELINE</name></wpt>\n"
        "<wpt><name>NOPOSITION</name><ele>120</ele></wpt>\n"
        "<wpt lon=\"174.7\"><name>NOLATITUDE</name></wpt>\n"
        "<rte><name>Loop</name><rtept " + At(0.001, 0.002) + "><name>SADDLE</name></rtept>"
        "<rtept lat=\"-41\" lon=\"NaN\"><name>NOWHERE</name></rtept><rtept " + At(0.003, 0.002) +
        "><name>TARN</name></rtept></rte>\n"
        "<rte><name>Lost</name><rtept lat=\"-41\"><name>NOLONGITUDE</name></rtept></rte>\n"
        "<trk><name>Walk in</name><trkseg><trkpt " + At(0, 0) + "/><trkpt lat=\"-91\" lon=\"174.7\"/><trkpt " +
        At(0.002, 0.001) + "/><trkpt><ele>40</ele></trkpt></trkseg></trk>\n"
        "<trk><name>Empty</name><trkseg></trkseg></trk>\n"));
    world.Access().ImportDirectory() = folder.Path().string();
    tarnwick::OpenFileHook previous =
        tarnwick::SetOpenFileHook([&](const tarnwick::OpenFileRequest&) { return std::optional<std::string>(file); });
    std::vector<std::string> names;
    std::string leftOut;
    bool leftOutShown = false;
    ModalDialogAnswerer<CFullImportDialog> answer([&](CFullImportDialog* dialog) {
        names = Names(*dialog);
        std::sort(names.begin(), names.end());
        auto* label = dialog->findChild<QLabel*>(QStringLiteral("leftOutLabel"));
        if (label) {
            leftOut = label->text().toStdString();
            leftOutShown = label->isVisible();
        }
        ImportAll(*dialog);
        dialog->reject();
    });
    QAction* command = world.Frame().GetRouter()->GetAction(kImportFromFileCommand);
    world.Frame().GetRouter()->UpdateAction(command);
    ASSERT_TRUE(command->isEnabled());
    command->trigger();
    tarnwick::SetOpenFileHook(previous);

    EXPECT_EQ(names, (std::vector<std::string>{"HUT", "Loop", "Walk in"}));
    EXPECT_TRUE(leftOutShown);
    EXPECT_EQ(leftOut, "9 point(s) left out: latitude or longitude missing, not a number or off the globe");
    ASSERT_FALSE(boxes.Requests().empty());
    EXPECT_EQ(boxes.Requests().back().text, "3 new feature(s) imported");

    // Every stored position is one of the file's good ones, near the fixture's place.
    std::vector<std::unique_ptr<CUserFeature>> keep;
    std::map<std::string, CUserFeature*> stored = ByName(keep);
    EXPECT_EQ(stored.size(), 5u) << "HUT, Loop, its SADDLE and TARN, and Walk in";
    auto near = [](const CGeoPoint& point) {
        return std::fabs(tarnwick::SemicirclesToDegrees(point.latitude) - kSavedLatitude) < 0.01 &&
               std::fabs(tarnwick::SemicirclesToDegrees(point.longitude) - kSavedLongitude) < 0.01;
    };
    for (const auto& [name, feature] : stored) {
        EXPECT_TRUE(near(feature->RootRef())) << name;
        for (const CGeoPoint& point : feature->PathRef().GetPoints())
            EXPECT_TRUE(near(point)) << name;
    }
    ASSERT_TRUE(stored.count("Walk in"));
    EXPECT_EQ(stored["Walk in"]->PathRef().GetCount(), 2);
    ASSERT_TRUE(stored.count("Loop"));
    FeatureRef route(dynamic_cast<CUserFeature*>(
        world.App().GetDocument()->GetObject(&CUserFeature::ClassInfo, stored["Loop"]->GetId())));
    ASSERT_NE(route.get(), nullptr);
    EXPECT_EQ(route->GetChildren()->GetCount(), 2);
}

} // namespace

} // namespace import_store_test
