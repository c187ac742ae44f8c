#include "FeatureEditFixture.h"

#include "app/shell/QuillonDoc.h"
#include "foundation/ByteStream.h"
#include "foundation/DatabaseObjectCollection.h"
#include "geodata/coords/Projections.h"
#include "geodata/tables/MemoryTable.h"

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

bool StartWithStoredFeatures(ViewWorld& world, const std::vector<CUserFeature*>& features, std::string& path)
{
    path = DatabasePath(world.Environment());
    if (!features.empty())
        StoreBeforeStart(path, features);
    world.Start();
    return WaitUntil([&] { return world.View().GetUserFeaturesTable().GetColumnCount() == 18; });
}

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
    CUserFeature* route = MakePoint(name, {points.front()->RootRef().north + 100, points.front()->RootRef().east},
                                    uftNavigationRoute);
    for (CUserFeature* point : points)
        route->AddChild(point);
    return route;
}

void StoreBeforeStart(const std::string& path, const std::vector<CUserFeature*>& features)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    CQuillonDoc document;
    ASSERT_TRUE(document.OpenDatabase(path)) << document.GetOpenError();
    for (CUserFeature* feature : features) {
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
    std::map<uint32_t, std::string> rows;
    sqlite3* connection = nullptr;
    if (sqlite3_open_v2(path.c_str(), &connection, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(connection);
        ADD_FAILURE() << "cannot open " << path;
        return rows;
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(connection, "SELECT * FROM UserFeatures", -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, 1));
            rows[static_cast<uint32_t>(sqlite3_column_int64(statement, 0))] =
                std::string(bytes ? bytes : "", static_cast<size_t>(sqlite3_column_bytes(statement, 1)));
        }
    } else {
        ADD_FAILURE() << sqlite3_errmsg(connection);
    }
    sqlite3_finalize(statement);
    sqlite3_close(connection);
    return rows;
}

std::string RecordOf(const CUserFeature& feature)
{
    CByteStream stream;
    feature.SaveToStream(stream);
    return std::string(reinterpret_cast<const char*>(stream.GetData()), static_cast<size_t>(stream.GetSize()));
}

std::vector<std::string> RowTexts(const CMemoryTable& table, uint32_t id)
{
    const int idColumn = table.GetColumnIndex("Id");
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

} // namespace featuretest
