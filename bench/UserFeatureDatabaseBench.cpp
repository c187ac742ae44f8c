// The user-feature database with 10,000 features (9,000 points, 900 tracks of
// 1,000 points, 100 navigation routes of 20 waypoints), each beside prepared
// sqlite3 statements on the same rows with the same record writing and
// reading, so that the ratio is the store's own: saving with ids from one
// NextId in one transaction, and loading by all ids and then every object.
// Files go to $TARNWICK_BENCH_DIR, else the temporary folder.
#include "TenThousandFeatures.h"
#include "foundation/ByteStream.h"
#include "foundation/DatabaseObjectCollection.h"
#include "geodata/coords/Projections.h"
#include "geodata/features/QuillonDatabaseManager.h"
#include "geodata/features/UserFeature.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <sqlite3.h>
#include <unistd.h>

namespace {

using bench::AssignIds;
using bench::Features;
constexpr int kFeatureCount = bench::kFeatureCount;

std::filesystem::path BenchFolder()
{
    const char* folder = std::getenv("TARNWICK_BENCH_DIR");
    std::filesystem::path path = folder ? std::filesystem::path(folder) : std::filesystem::temp_directory_path();
    path /= "tarnwick-feature-bench-" + std::to_string(getpid());
    std::filesystem::create_directories(path);
    return path;
}

// Removes the benchmark's files when the program ends.
struct FolderRemover {
    ~FolderRemover()
    {
        std::error_code error;
        std::filesystem::remove_all(BenchFolder(), error);
    }
} folderRemover;

std::string FreshPath(const std::string& name)
{
    const std::string path = (BenchFolder() / name).string();
    std::filesystem::remove(path);
    return path;
}

// ---- saving ----

void BM_SaveFeaturesThroughTheStore(benchmark::State& state)
{
    CDatabaseObjectCollection& features = Features();
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = FreshPath("store-save.mdb");
        CQuillonDatabaseManager manager(path);
        manager.Open();
        state.ResumeTiming();
        const uint32_t first = manager.NextId(kFeatureCount);
        AssignIds(features, first);
        if (first == 0 || !manager.GetEngine()->SaveCollection(&features, 1))
            state.SkipWithError("save failed");
    }
    state.SetItemsProcessed(state.iterations() * kFeatureCount);
}
BENCHMARK(BM_SaveFeaturesThroughTheStore)->Unit(benchmark::kMillisecond);

// Reference: one transaction of prepared inserts on the same table, the
// records written by the same Write.
void BM_SaveFeaturesWithPreparedStatements(benchmark::State& state)
{
    CDatabaseObjectCollection& features = Features();
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = FreshPath("reference-save.mdb");
        {
            CQuillonDatabaseManager manager(path); // the same file layout
            manager.Open();
        }
        sqlite3* connection = nullptr;
        sqlite3_open_v2(path.c_str(), &connection, SQLITE_OPEN_READWRITE, nullptr);
        state.ResumeTiming();
        sqlite3_exec(connection, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(connection, "INSERT OR REPLACE INTO UserFeatures (Id, Data) VALUES (?, ?)", -1, &insert,
                           nullptr);
        CByteStream record;
        for (int i = 0; i < kFeatureCount; ++i) {
            record.Clear();
            features.GetEntry(i).object->Write(record);
            sqlite3_bind_int64(insert, 1, i + 1);
            sqlite3_bind_blob(insert, 2, record.GetData(), record.GetSize(), SQLITE_TRANSIENT);
            if (sqlite3_step(insert) != SQLITE_DONE)
                state.SkipWithError("insert failed");
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(connection, "COMMIT", nullptr, nullptr, nullptr);
        state.PauseTiming();
        sqlite3_close(connection);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kFeatureCount);
}
BENCHMARK(BM_SaveFeaturesWithPreparedStatements)->Unit(benchmark::kMillisecond);

// ---- loading ----

const std::string& SavedDatabase()
{
    static const std::string path = [] {
        const std::string made = FreshPath("load.mdb");
        CQuillonDatabaseManager manager(made);
        manager.Open();
        CDatabaseObjectCollection& features = Features();
        AssignIds(features, manager.NextId(kFeatureCount));
        manager.GetEngine()->SaveCollection(&features, 1);
        return made;
    }();
    return path;
}

void BM_LoadFeaturesThroughTheStore(benchmark::State& state)
{
    CQuillonDatabaseManager manager(SavedDatabase());
    manager.Open();
    for (auto _ : state) {
        CDatabaseObjectCollection all(&CUserFeature::ClassInfo, nullptr);
        manager.LoadAllIds(&all);
        manager.LoadRange(&all, 0, -1);
        if (all.GetCount() != kFeatureCount || !all.GetEntry(kFeatureCount - 1).object)
            state.SkipWithError("not everything loaded");
    }
    state.SetItemsProcessed(state.iterations() * kFeatureCount);
}
BENCHMARK(BM_LoadFeaturesThroughTheStore)->Unit(benchmark::kMillisecond);

// Opening the file, as every start and map switch does: its check, its
// counter, and the look for routes whose waypoints are copies of stored
// points. The 100 routes here hold 2,000 copies that no stored point matches,
// so each opening reads the routes and looks for their 20 names again; the
// load of every feature above follows each opening.
void BM_OpenTheDatabase(benchmark::State& state)
{
    const std::string& path = SavedDatabase();
    for (auto _ : state) {
        CQuillonDatabaseManager manager(path);
        if (manager.Open() != CDatabaseManager::OpenedExisting)
            state.SkipWithError("open failed");
    }
}
BENCHMARK(BM_OpenTheDatabase)->Unit(benchmark::kMillisecond);

// Reference: the ids, then every row by a prepared statement, each record
// read by the same Read into a feature.
void BM_LoadFeaturesWithPreparedStatements(benchmark::State& state)
{
    sqlite3* connection = nullptr;
    sqlite3_open_v2(SavedDatabase().c_str(), &connection, SQLITE_OPEN_READONLY, nullptr);
    for (auto _ : state) {
        std::vector<uint32_t> ids;
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(connection, "SELECT Id FROM UserFeatures", -1, &statement, nullptr);
        while (sqlite3_step(statement) == SQLITE_ROW)
            ids.push_back(static_cast<uint32_t>(sqlite3_column_int64(statement, 0)));
        sqlite3_finalize(statement);
        CDatabaseObjectCollection all(&CUserFeature::ClassInfo, nullptr);
        sqlite3_prepare_v2(connection, "SELECT Id, Data FROM UserFeatures", -1, &statement, nullptr);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            auto* feature = new CUserFeature();
            CByteStream data;
            data.AttachData(sqlite3_column_blob(statement, 1), sqlite3_column_bytes(statement, 1));
            feature->LoadFromStream(data);
            feature->SetId(static_cast<uint32_t>(sqlite3_column_int64(statement, 0)));
            all.Add(feature);
        }
        sqlite3_finalize(statement);
        if (all.GetCount() != kFeatureCount || ids.size() != kFeatureCount)
            state.SkipWithError("not everything loaded");
    }
    sqlite3_close(connection);
    state.SetItemsProcessed(state.iterations() * kFeatureCount);
}
BENCHMARK(BM_LoadFeaturesWithPreparedStatements)->Unit(benchmark::kMillisecond);

} // namespace
