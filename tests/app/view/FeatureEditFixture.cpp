/*
 * Test helpers for user-feature editing: they build features at NZTM grid places, store them into
 * the database file before the program starts, and read or rewrite the file's rows through a
 * separate SQLite connection. The fixture methods then compare that file with the view's table,
 * the document's cache and the undo stacks. StoreBeforeStart must run before world.Start, which
 * StartWithStoredFeatures does in that order. A test takes Capture before an edit and calls
 * ExpectUndoRedo after it.
 */
#include "FeatureEditFixture.h"

#include "app/shell/QuillonDoc.h"
#include "foundation/ByteStream.h"
#include "foundation/SQLiteDatabase.h"
#include "foundation/SQLiteDatabaseManager.h"
#include "editing/UndoItem.h"
#include "foundation/DatabaseObjectCollection.h"
#include "geodata/coords/Projections.h"
#include "geodata/tables/MemoryTable.h"
#include "support/UserFeatureRows.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace featuretest {

namespace {

CGeoPoint GridPoint(CGroundPoint at)
{
    CGeoPoint point;
    point.SetFromGrid(at.east, at.north, 0, 0, csNZTM);
    return point;
}

} // namespace

std::string DatabasePath(const ShellEnvironment& world)
{
    return world.Documents() + "/Tarnwick/UserFeatures.mdb";
}

// An empty list stores nothing, so the program starts over whatever file is already there. The
// result is WaitUntil's, which becomes true once the table reports 18 columns.
bool StartWithStoredFeatures(ViewWorld& world, const std::vector<CUserFeature*>& features, std::string& path)
{
    path = DatabasePath(world.Environment());
    if (!features.empty())
        StoreBeforeStart(path, features);
    world.Start();
    return WaitUntil([&] { return world.View().GetUserFeaturesTable().GetColumnCount() == 18; });
}

// The name also serves as the short name. The single AddRef is the caller's reference to release.
CUserFeature* MakePoint(const std::string& name, CGroundPoint at, int type)
{
    auto* feature = new CUserFeature;
    feature->SetType(type);
    feature->SetName(name);
    feature->SetShortName(name);
    feature->SetRoot(GridPoint(at));
    feature->AddRef();
    return feature;
}

// The root is the first place, so points must not be empty; every place, the first included, also
// goes into the path.
CUserFeature* MakeTrack(const std::string& name, const std::vector<CGroundPoint>& points, int type)
{
    CUserFeature* feature = MakePoint(name, points.front(), type);
    CGeoPath path(csNZTM);
    for (CGroundPoint at : points) {
        CGeoPoint point = GridPoint(at);
        path.AddPointInKind(point);
    }
    feature->SetPath(path);
    return feature;
}

CUserFeature* MakeNavRoute(const std::string& name, const std::vector<CUserFeature*>& points)
{
    // CGroundPoint is filled as {north, east}, so the root sits 100 m north of the first point;
    // points must not be empty.
    CUserFeature* route = MakePoint(name, {points.front()->RootRef().north + 100, points.front()->RootRef().east},
                                    uftNavigationRoute);
    for (CUserFeature* point : points)
        route->AddChild(point);
    return route;
}

// The document lives only in this function. Removing the features from its cache and clearing
// their manager means nothing refers to it once it is destroyed.
void StoreBeforeStart(const std::string& path, const std::vector<CUserFeature*>& features)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    CQuillonDoc document;
    ASSERT_TRUE(document.OpenDatabase(path)) << document.GetOpenError();
    for (CUserFeature* feature : features) {
        // Features that already have an id keep it; only id 0 draws a new one from the manager.
        if (feature->GetId() == 0)
            feature->SetId(document.GetDatabaseManager()->NextId(1));
        feature->SetManager(&document);
        ASSERT_TRUE(document.OnObjectEvent(feature, ObjectInserted));
    }
    // The document lets go of its cache; the callers keep their features.
    for (CUserFeature* feature : features)
        document.RemoveFromCache(feature);
    for (CUserFeature* feature : features)
        feature->SetManager(nullptr);
}

std::map<uint32_t, std::string> StoredRecords(const std::string& path)
{
    sqlite3* connection = nullptr;
    // The handle is closed even when opening fails. The empty map lets the test carry on after the
    // recorded failure.
    if (sqlite3_open_v2(path.c_str(), &connection, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(connection);
        ADD_FAILURE() << "cannot open " << path;
        return {};
    }
    std::map<uint32_t, std::string> rows = tarnwick::test::ReadUserFeatureRows(connection);
    sqlite3_close(connection);
    return rows;
}

std::map<uint32_t, std::unique_ptr<CUserFeature>> StoredFeatures(const std::string& path)
{
    std::map<uint32_t, std::unique_ptr<CUserFeature>> features;
    for (const auto& [id, record] : StoredRecords(path)) {
        // The bytes are written and then rewound to position 0 so Read starts at the record's
        // beginning. The id comes from the row key, not the record.
        CByteStream stream;
        stream.Write(record.data(), static_cast<int32_t>(record.size()));
        stream.SetPosition(0);
        auto feature = std::make_unique<CUserFeature>();
        feature->Read(stream);
        feature->SetId(id);
        features[id] = std::move(feature);
    }
    return features;
}

void WriteStoredRecords(const std::string& path, const std::map<uint32_t, std::string>& rows)
{
    sqlite3* connection = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &connection, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // The delete and the inserts share one transaction, so the file ends holding exactly rows. The
    // ASSERT on open returns early without touching the file.
    EXPECT_EQ(sqlite3_exec(connection, "BEGIN; DELETE FROM UserFeatures;", nullptr, nullptr, nullptr), SQLITE_OK);
    tarnwick::test::InsertUserFeatureRows(connection, rows);
    EXPECT_EQ(sqlite3_exec(connection, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(connection);
}

std::string RecordOf(const CUserFeature& feature)
{
    CByteStream stream;
    feature.SaveToStream(stream);
    // These are the same bytes StoredRecords yields, so the two compare directly with ==.
    return std::string(reinterpret_cast<const char*>(stream.GetData()), static_cast<size_t>(stream.GetSize()));
}

std::vector<CGroundPoint> Line(CGroundPoint from, int count, int stepEast, int stepNorth)
{
    std::vector<CGroundPoint> points;
    for (int i = 0; i < count; ++i)
        points.push_back({from.north + i * stepNorth, from.east + i * stepEast});
    return points;
}

CUserFeature* TimedTrack(const std::string& name)
{
    // 40 points 50 m apart give 39 steps, which makes 1950 m.
    CUserFeature* track = MakeTrack(name, Line({5456000, 1743000}, 40, 50));
    CGeoPath& path = track->GetPath();
    for (int i = 0; i < path.GetCount(); ++i)
        path.GetAt(i).time = 45000.0 + i / 1440.0 + (i >= 15 ? 0.125 : 0) + (i >= 30 ? 0.125 : 0);
    return track;
}

std::vector<CGroundPoint> GridOf(const CUserFeature& feature)
{
    std::vector<CGroundPoint> points;
    // The path is a copy, so converting it to the grid leaves the feature's own path unchanged.
    CGeoPath path = feature.PathRef();
    path.SetGridKind(csNZTM);
    for (const CGeoPoint& point : path.GetPoints())
        points.push_back({point.north, point.east});
    return points;
}

std::vector<std::string> RowTexts(const CMemoryTable& table, uint32_t id)
{
    const int idColumn = table.GetColumnIndex("Id");
    // This is a linear scan on the Id column; the first matching row wins.
    for (int row = 0; row < table.GetRowCount(); ++row) {
        if (static_cast<uint32_t>(table.GetInt(row, idColumn)) != id)
            continue;
        std::vector<std::string> cells;
        for (int column = 0; column < table.GetColumnCount(); ++column)
            cells.push_back(table.FormatCell(row, column));
        return cells;
    }
    return {};
}

std::vector<std::string> StepNames(CUndoStack& stack)
{
    std::vector<std::string> names;
    for (int i = 0; i < stack.GetCount(); ++i)
        names.push_back(std::to_string(stack.GetAt(i)->GetKind()) + ":" + std::string(stack.GetAt(i)->GetDescription()));
    return names;
}

void FeatureEditTest::Start(const std::vector<CUserFeature*>& stored)
{
    // A fatal failure here ends only Start, so the calling test body keeps running unless it
    // checks for failures.
    ASSERT_TRUE(StartWithStoredFeatures(world, stored, path));
}

CQuillonDoc& FeatureEditTest::Document()
{
    return *world.App().GetDocument();
}

sqlite3* FeatureEditTest::Connection()
{
    return Document().GetDatabaseManager()->GetEngine()->GetDatabase()->GetConnection();
}

void FeatureEditTest::Sql(const std::string& sql)
{
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(Connection(), sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
}

int64_t FeatureEditTest::SqlNumber(const std::string& sql)
{
    sqlite3_stmt* statement = nullptr;
    int64_t value = -1;
    // The result is -1 when the statement fails to prepare or yields no row; otherwise it is the
    // first column of the first row.
    if (sqlite3_prepare_v2(Connection(), sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return value;
}

CUserFeature* FeatureEditTest::Live(uint32_t id)
{
    // The result is null when the cached object is not a CUserFeature.
    return dynamic_cast<CUserFeature*>(Document().GetObject(&CUserFeature::ClassInfo, id));
}

CUserFeature* FeatureEditTest::Hold(uint32_t id)
{
    CUserFeature* feature = Live(id);
    // The FeatureRef in held releases this reference when the fixture is destroyed.
    held.emplace_back(feature);
    return feature;
}

ViewState CaptureViewState(CQuillonView& view, const std::string& path)
{
    ViewState state;
    state.records = StoredRecords(path);
    const CMemoryTable& table = view.GetUserFeaturesTable();
    const int idColumn = table.GetColumnIndex("Id");
    for (int row = 0; row < table.GetRowCount(); ++row) {
        const auto id = static_cast<uint32_t>(table.GetInt(row, idColumn));
        // This also checks that the view's id index points at each table row.
        EXPECT_EQ(view.FindFeatureRow(id), row) << "the id index of " << id;
        state.rows[id] = RowTexts(table, id);
    }
    state.numbers = view.GetUsedNumbers();
    state.undo = StepNames(view.GetUndoStack());
    state.redo = StepNames(view.GetRedoStack());
    // 0 stands for no context feature.
    state.context = view.GetContextFeature() ? view.GetContextFeature()->GetId() : 0;
    return state;
}

ViewState FeatureEditTest::Capture()
{
    return CaptureViewState(View(), path);
}

void FeatureEditTest::ExpectCacheMatchesFile()
{
    // Only ids present in the file are checked. Each loop releases its reference through
    // FeatureRef.
    for (const auto& [id, bytes] : StoredRecords(path)) {
        FeatureRef live(Live(id));
        ASSERT_NE(live.get(), nullptr) << id;
        EXPECT_EQ(RecordOf(*live.get()), bytes) << "feature " << id;
    }
}

void FeatureEditTest::ExpectUndoRedo(const ViewState& before)
{
    // Call this right after the operation, with before captured just ahead of it. Only records,
    // rows and the undo stack are compared: numbers, redo and context are not.
    const ViewState after = Capture();
    View().OnUndo();
    ViewState undone = Capture();
    EXPECT_EQ(undone.records, before.records);
    EXPECT_EQ(undone.rows, before.rows);
    EXPECT_EQ(undone.undo, before.undo);
    ExpectCacheMatchesFile();
    View().OnRedo();
    ViewState redone = Capture();
    EXPECT_EQ(redone.records, after.records);
    EXPECT_EQ(redone.rows, after.rows);
    EXPECT_EQ(redone.undo, after.undo);
    ExpectCacheMatchesFile();
}

} // namespace featuretest
