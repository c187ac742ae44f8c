// Undo and redo of a large import on a running view with a real file, at
// 2,000 and 20,000 features: after the import and after every undo and redo
// the "User features" table holds exactly one row per feature the file holds
// (read by a connection of the test's own), with that feature's id, texts and
// place, and the row index finds each row where it is; an undo renumbers the
// rows once, however many it deletes.
#include "DialogDriving.h"
#include "FeatureEditFixture.h"

#include "editing/FullImportDialog.h"
#include "foundation/ByteStream.h"
#include "geodata/features/UserFeatureTypes.h"
#include "geodata/tables/MemoryTable.h"
#include "support/MessageBoxRecorder.h"
#include "support/ModalDialogAnswerer.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace large_import_undo_test {

using namespace featuretest;
using tarnwick::MessageAnswer;

namespace {

// The place of the index-th point: rows of 200 points 0.0004 degrees apart,
// running south and east of the fixture map's saved place.
std::string At(int index, double shift = 0)
{
    char text[80];
    std::snprintf(text, sizeof text, "lat=\"%.7f\" lon=\"%.7f\"", kSavedLatitude - (index / 200) * 0.0004 - shift,
                  kSavedLongitude + (index % 200) * 0.0004);
    return text;
}

std::string Name(const char* prefix, int index)
{
    char text[16];
    std::snprintf(text, sizeof text, "%s%05d", prefix, index);
    return text;
}

std::string Gpx(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n" +
           body + "</gpx>\n";
}

std::string Waypoint(int index)
{
    return "<wpt " + At(index) + "><name>" + Name("W", index) + "</name><cmt>Waypoint</cmt></wpt>\n";
}

// The file of n features: waypoints (the first tenth already stored, so that
// they are replaced), navigation routes of five points (three of them stored
// waypoints, two of their own) and tracks of ten points.
std::string LargeFile(int features)
{
    const int routes = features / 200;
    const int tracks = features / 100;
    const int waypoints = features - routes - tracks;
    std::string body;
    for (int i = 0; i < waypoints; ++i)
        body += Waypoint(i);
    for (int r = 0; r < routes; ++r) {
        body += "<rte><name>" + Name("R", r) + "</name>";
        for (int p = 0; p < 5; ++p) {
            const int stored = (r * 7 + p * 3) % (features / 10);
            body += p % 2 == 0 ? "<rtept " + At(stored) + "><name>" + Name("W", stored) + "</name></rtept>"
                               : "<rtept " + At(r * 5 + p, 0.00013) + "><name>" + Name("P", r * 5 + p) + "</name></rtept>";
        }
        body += "</rte>\n";
    }
    for (int t = 0; t < tracks; ++t) {
        body += "<trk><name>" + Name("T", t) + "</name><trkseg>";
        for (int p = 0; p < 10; ++p)
            body += "<trkpt " + At(t * 10 + p, 0.00007) + "/>";
        body += "</trkseg></trk>\n";
    }
    return Gpx(body);
}

std::string FirstWaypoints(int count)
{
    std::string body;
    for (int i = 0; i < count; ++i)
        body += Waypoint(i);
    return Gpx(body);
}

class LargeImportUndo : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { ASSERT_TRUE(StartWithStoredFeatures(world, {}, path)); }
    void TearDown() override { world.Stop(); }

    CQuillonView& View() { return world.View(); }

    // Imports the text with Select all and Import, Yes to replacing.
    void ImportAll(const std::string& text)
    {
        const std::string file = folder.File("import" + std::to_string(++files) + ".gpx");
        std::ofstream(file, std::ios::binary) << text;
        boxes.SetAnswer(MessageAnswer::Yes);
        bool opened = false;
        ModalDialogAnswerer<CFullImportDialog> answer([&](CFullImportDialog* dialog) {
            opened = true;
            SelectAllIn(dialog, "candidateList");
            ClickButton(dialog, "importButton");
            dialog->reject();
        });
        View().ImportGpxFile(file, false);
        EXPECT_TRUE(opened);
    }

    // One row per stored feature, with its texts and place; a failure names
    // the first row that differs and how many do.
    void ExpectTableEqualsFile(const std::map<uint32_t, std::string>& records)
    {
        const CMemoryTable& table = View().GetUserFeaturesTable();
        ASSERT_EQ(static_cast<size_t>(table.GetRowCount()), records.size());
        const int id = table.GetColumnIndex("Id");
        const int type = table.GetColumnIndex("Type");
        const int name = table.GetColumnIndex("Name");
        const int shortName = table.GetColumnIndex("Short name");
        const int group1 = table.GetColumnIndex("Group 1");
        const int east = table.GetColumnIndex("East");
        const int north = table.GetColumnIndex("North");
        std::set<uint32_t> seen;
        int differing = 0;
        std::string first;
        for (int row = 0; row < table.GetRowCount(); ++row) {
            const auto rowId = static_cast<uint32_t>(table.GetInt(row, id));
            const auto record = records.find(rowId);
            std::ostringstream why;
            if (record == records.end() || !seen.insert(rowId).second) {
                why << "row " << row << ": id " << rowId << " is not one stored feature's";
            } else {
                CUserFeature stored;
                CByteStream stream;
                stream.AttachData(record->second.data(), static_cast<int32_t>(record->second.size()));
                stored.LoadFromStream(stream);
                if (View().FindFeatureRow(rowId) != row)
                    why << "the index puts " << rowId << " at " << View().FindFeatureRow(rowId);
                else if (std::string(table.GetStringCell(row, name)) != std::string(stored.GetName()) ||
                         std::string(table.GetStringCell(row, shortName)) != std::string(stored.GetShortName()) ||
                         std::string(table.GetStringCell(row, group1)) != std::string(stored.GetGroup1()) ||
                         std::string(table.GetStringCell(row, type)) != UserFeatureTypeName(stored.GetType()))
                    why << "the texts of " << rowId << " (" << table.GetStringCell(row, name) << ") differ";
                else if (table.GetInt(row, east) != stored.RootRef().longitude ||
                         table.GetInt(row, north) != stored.RootRef().latitude)
                    why << "the place of " << rowId << " differs";
            }
            if (!why.str().empty() && differing++ == 0)
                first = why.str();
        }
        EXPECT_EQ(differing, 0) << first;
    }

    ViewWorld world;
    TempFolder folder;
    MessageBoxRecorder boxes;
    std::string path;
    int files = 0;
};

TEST_P(LargeImportUndo, TheTableEqualsTheFileAfterEveryStep)
{
    const int features = GetParam();
    // A tenth of the waypoints stored first, by an import of their own.
    ImportAll(FirstWaypoints(features / 10));
    View().GetUndoStack().Clear();
    const std::map<uint32_t, std::string> before = StoredRecords(path);
    ASSERT_EQ(before.size(), static_cast<size_t>(features / 10));
    ExpectTableEqualsFile(before);

    ImportAll(LargeFile(features));
    const std::map<uint32_t, std::string> imported = StoredRecords(path);
    // Every feature of the file, and the route points of their own.
    ASSERT_EQ(imported.size(), static_cast<size_t>(features + features / 200 * 2));
    ExpectTableEqualsFile(imported);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // The rows an undo deletes leave the table together: one renumbering.
        const int renumbered = View().GetFeatureRowIndex().GetRenumberCount();
        View().OnUndo();
        EXPECT_EQ(View().GetFeatureRowIndex().GetRenumberCount(), renumbered + 1);
        EXPECT_EQ(StoredRecords(path), before);
        ExpectTableEqualsFile(before);
        View().OnRedo();
        EXPECT_EQ(StoredRecords(path).size(), imported.size());
        ExpectTableEqualsFile(StoredRecords(path));
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, LargeImportUndo, ::testing::Values(2000, 20000));

} // namespace

} // namespace large_import_undo_test
