// The object store on real SQLite files and in memory, each beside a
// reference: saving in one transaction against one per row, loading a whole
// database by ids against one plain table scan, merging loaded objects into
// the cache against inserting them one by one, and removing collection
// entries one by one against a plain vector.
// Files go to $TARNWICK_BENCH_DIR, else the temporary folder.
#include "foundation/ByteStream.h"
#include "foundation/DatabaseManager.h"
#include "foundation/DatabaseObject.h"
#include "foundation/DatabaseObjectCollection.h"
#include "foundation/ObjectManager.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <numeric>
#include <random>
#include <sqlite3.h>
#include <unistd.h>

namespace {

// Times the object store's saving, loading, cache merging and entry removal, each beside a
// reference that does the same work through plain SQLite calls or standard containers.
// CBenchRecord is the stored type: its id picks the payload's fill letter, its byte count sets the
// row size, and Write and Read stream the base fields and then the payload in that order.
// BenchDatabase makes a fresh file in a per-process folder, registers the record table and opens
// it, and on destruction releases the manager before deleting the file. The 50,000-record database
// is built on first use and shared by both loading benchmarks.
class CBenchRecord : public CDatabaseObject {
    TARNWICK_DECLARE_OBJECT_CLASS(CBenchRecord)

public:
    CBenchRecord() = default;
    // The payload is bytes copies of one letter from 'a' to 'z' chosen by id mod 26, so id 27
    // fills with 'b'.
    CBenchRecord(uint32_t id, size_t bytes) : payload(bytes, static_cast<char>('a' + id % 26)) { SetId(id); }
    void Read(IStreamReader& reader) override
    {
        CDatabaseObject::Read(reader);
        // Must read in the order Write wrote: base fields first, then the payload string.
        payload = reader.ReadString();
    }
    void Write(CByteStream& stream) const override
    {
        CDatabaseObject::Write(stream);
        stream.WriteString(payload);
    }

    std::string payload;
};

// The reference scan names this table in its SQL text, so the two must stay equal.
const char* const kTable = "BenchRecords";

std::filesystem::path BenchFolder()
{
    const char* folder = std::getenv("TARNWICK_BENCH_DIR");
    std::filesystem::path path = folder ? std::filesystem::path(folder) : std::filesystem::temp_directory_path();
    // The process id keeps simultaneous runs in separate folders; create_directories does nothing
    // when the folder already exists.
    path /= "tarnwick-store-bench-" + std::to_string(getpid());
    std::filesystem::create_directories(path);
    return path;
}

struct BenchDatabase {
    std::string path;
    std::unique_ptr<CDatabaseManager> manager;

    explicit BenchDatabase(const std::string& name)
        : path((BenchFolder() / name).string())
    {
        // Deleting any leftover file means every BenchDatabase starts with an empty table, which
        // the save benchmarks rely on in each iteration.
        std::filesystem::remove(path);
        manager = std::make_unique<CDatabaseManager>(path);
        manager->RegisterTable(kTable, &CBenchRecord::ClassInfo);
        manager->Open();
    }
    ~BenchDatabase()
    {
        // The manager goes first so the file is no longer held by it when it is removed.
        manager.reset();
        std::error_code error;
        std::filesystem::remove(path, error);
        // Removing a folder only succeeds once it is empty; the error code keeps the failure quiet
        // while other databases still have files there.
        std::filesystem::remove(std::filesystem::path(path).parent_path(), error); // once empty
    }
};

CDatabaseObjectCollection MakeRecords(uint32_t count, size_t bytes)
{
    CDatabaseObjectCollection records(&CBenchRecord::ClassInfo, nullptr);
    // Ids run from 1 to count without gaps, which the loading checks and the shuffled ids count
    // on.
    for (uint32_t id = 1; id <= count; ++id)
        records.Add(new CBenchRecord(id, bytes));
    return records;
}

// ---- saving 5,000 records of about 2 KB ----

void BM_SaveInOneTransaction(benchmark::State& state)
{
    // Built once; the same collection is saved into a new file on every iteration.
    CDatabaseObjectCollection records = MakeRecords(5000, 2000);
    for (auto _ : state) {
        state.PauseTiming();
        // Made with timing paused, but its destructor runs at the end of the loop body with timing
        // running, so deleting the file is counted.
        BenchDatabase database("save-one.mdb");
        state.ResumeTiming();
        if (!database.manager->GetEngine()->SaveCollection(&records, ObjectChanged))
            state.SkipWithError("save failed");
    }
    // Items are records saved: 5,000 per iteration.
    state.SetItemsProcessed(state.iterations() * records.GetCount());
}
BENCHMARK(BM_SaveInOneTransaction)->Unit(benchmark::kMillisecond);

// Reference: every record in a transaction of its own, as single changes are stored.
void BM_SaveOneTransactionPerRow(benchmark::State& state)
{
    CDatabaseObjectCollection records = MakeRecords(5000, 2000);
    for (auto _ : state) {
        state.PauseTiming();
        BenchDatabase database("save-rows.mdb");
        state.ResumeTiming();
        for (int i = 0; i < records.GetCount(); ++i)
            if (!database.manager->SaveObject(records.GetEntry(i).object, ObjectChanged))
                state.SkipWithError("save failed");
    }
    state.SetItemsProcessed(state.iterations() * records.GetCount());
}
// A single iteration, since 5,000 separate transactions take far longer than the one-transaction
// save.
BENCHMARK(BM_SaveOneTransactionPerRow)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- loading every id and then every object of a 50,000-record database ----

BenchDatabase& LargeDatabase()
{
    // The lambda runs once, on the first call; the static lives until program exit, when its
    // destructor deletes the file.
    static std::unique_ptr<BenchDatabase> database = [] {
        auto made = std::make_unique<BenchDatabase>("large.mdb");
        CDatabaseObjectCollection records = MakeRecords(50000, 200);
        made->manager->GetEngine()->SaveCollection(&records, ObjectChanged);
        return made;
    }();
    return *database;
}

void BM_LoadAllIdsThenAllObjects(benchmark::State& state)
{
    BenchDatabase& database = LargeDatabase();
    for (auto _ : state) {
        CDatabaseObjectCollection all(&CBenchRecord::ClassInfo, nullptr);
        // LoadAllIds gives the collection entries by id; LoadRange then loads their objects.
        database.manager->LoadAllIds(&all);
        database.manager->LoadRange(&all, 0, -1);
        // The last entry holding an object shows the range reached the end of the collection.
        if (all.GetCount() != 50000 || !all.GetEntry(all.GetCount() - 1).object)
            state.SkipWithError("not everything loaded");
    }
    state.SetItemsProcessed(state.iterations() * 50000);
}
BENCHMARK(BM_LoadAllIdsThenAllObjects)->Unit(benchmark::kMillisecond);

// Reference: one plain scan of the table through SQLite, decoding each record.
void BM_ReferenceTableScan(benchmark::State& state)
{
    BenchDatabase& database = LargeDatabase();
    sqlite3* connection = nullptr;
    // One read-only connection for all iterations; the statement is prepared inside the loop, so
    // preparing is part of the timed work.
    sqlite3_open_v2(database.path.c_str(), &connection, SQLITE_OPEN_READONLY, nullptr);
    for (auto _ : state) {
        std::vector<std::unique_ptr<CBenchRecord>> records;
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(connection, "SELECT Id, Data FROM BenchRecords", -1, &statement, nullptr);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            auto record = std::make_unique<CBenchRecord>();
            CByteStream data;
            data.AttachData(sqlite3_column_blob(statement, 1), sqlite3_column_bytes(statement, 1));
            record->LoadFromStream(data);
            // The id comes from the Id column, set after the record's data is loaded.
            record->SetId(static_cast<uint32_t>(sqlite3_column_int64(statement, 0)));
            records.push_back(std::move(record));
        }
        sqlite3_finalize(statement);
        if (records.size() != 50000)
            state.SkipWithError("not everything loaded");
    }
    sqlite3_close(connection);
    state.SetItemsProcessed(state.iterations() * 50000);
}
BENCHMARK(BM_ReferenceTableScan)->Unit(benchmark::kMillisecond);

// ---- merging 50,000 loaded objects in random id order into the cache ----

std::vector<uint32_t> ShuffledIds(uint32_t count)
{
    std::vector<uint32_t> ids(count);
    std::iota(ids.begin(), ids.end(), 1u);
    // The fixed seed gives the same order on every run and to both the merge and the map
    // benchmark.
    std::shuffle(ids.begin(), ids.end(), std::mt19937(5));
    return ids;
}

void BM_MergeIntoCache(benchmark::State& state)
{
    std::vector<uint32_t> ids = ShuffledIds(static_cast<uint32_t>(state.range(0)));
    for (auto _ : state) {
        // Building the manager and the collection is untimed, as is the teardown below, so only
        // MergeIntoCache is measured.
        state.PauseTiming();
        auto manager = std::make_unique<CObjectManager>();
        CDatabaseObjectCollection loaded(&CBenchRecord::ClassInfo, nullptr);
        for (uint32_t id : ids)
            loaded.Add(new CBenchRecord(id, 0));
        state.ResumeTiming();
        manager->MergeIntoCache(&loaded);
        state.PauseTiming();
        loaded.RemoveAll();
        manager.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MergeIntoCache)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);

// Reference: the same objects put into an ordered map one by one.
void BM_ReferenceMapInsert(benchmark::State& state)
{
    std::vector<uint32_t> ids = ShuffledIds(static_cast<uint32_t>(state.range(0)));
    // Objects are made once; each iteration times only the map insertions.
    std::vector<std::unique_ptr<CBenchRecord>> objects;
    for (uint32_t id : ids)
        objects.push_back(std::make_unique<CBenchRecord>(id, 0));
    for (auto _ : state) {
        std::map<uint32_t, CBenchRecord*> cache;
        for (auto& object : objects)
            cache.emplace(object->GetId(), object.get());
        // Using the size keeps the insertions from being optimised away.
        benchmark::DoNotOptimize(cache.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReferenceMapInsert)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);

// ---- removing a quarter of a collection's entries one by one ----

void BM_RemoveEntriesOneByOne(benchmark::State& state)
{
    const uint32_t count = static_cast<uint32_t>(state.range(0));
    std::vector<uint32_t> removed = ShuffledIds(count);
    // The first quarter of the shuffled ids: for 20,000 entries, 5,000 distinct ids in random
    // order.
    removed.resize(count / 4);
    for (auto _ : state) {
        state.PauseTiming();
        CDatabaseObjectCollection collection(&CBenchRecord::ClassInfo, nullptr);
        // Entries hold ids only, no objects.
        for (uint32_t id = 1; id <= count; ++id)
            collection.AddId(id);
        state.ResumeTiming();
        for (uint32_t id : removed)
            collection.RemoveAt(collection.FindIndex(id));
        benchmark::DoNotOptimize(collection.FindIndex(count));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(removed.size()));
}
BENCHMARK(BM_RemoveEntriesOneByOne)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond);

// Reference: a plain vector of ids, searched linearly and erased in place.
void BM_ReferenceVectorErase(benchmark::State& state)
{
    const uint32_t count = static_cast<uint32_t>(state.range(0));
    std::vector<uint32_t> removed = ShuffledIds(count);
    removed.resize(count / 4);
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<uint32_t> ids(count);
        std::iota(ids.begin(), ids.end(), 1u);
        state.ResumeTiming();
        for (uint32_t id : removed)
            ids.erase(std::find(ids.begin(), ids.end(), id));
        benchmark::DoNotOptimize(ids.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(removed.size()));
}
BENCHMARK(BM_ReferenceVectorErase)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond);

} // namespace

// Registration of the class that the declaration macro in CBenchRecord declares.
TARNWICK_IMPLEMENT_OBJECT_CLASS(CBenchRecord)
