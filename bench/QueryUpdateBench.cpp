// Imports add user features to the "User features" table one row at a time
// while list windows keep their queries registered. Adding 10,000 and 100,000
// rows one by one to a table with 20 registered queries, beside building the
// same table in one load and selecting the same 20 queries afterwards. The
// time per row must not grow with the table.
#include "foundation/ByteStream.h"
#include "geodata/tables/MemoryTable.h"
#include "geodata/tables/Query.h"
#include "geodata/tables/SelectCriteria.h"
#include "support/ByteStreams.h"
#include "support/TableFileWriter.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>

namespace {

constexpr int kText = 1;
constexpr int kInt32 = 3;

const char* const kNames[] = {"Hut", "Camp site", "Bivvy rock", "Track", "Route", "Place", "River crossing", "Bridge"};

TableFileWriter Header()
{
    return TableFileWriter({{kInt32, "Id"},
                            {kInt32, "Type"},
                            {kText, "Name"},
                            {kText, "Short name"},
                            {kText, "Group 1"},
                            {kInt32, "East"},
                            {kInt32, "North"}});
}

void WriteRows(TableFileWriter& file, int count)
{
    for (int i = 0; i < count; ++i) {
        file.Int(i + 1).Int(i % 12).Text(std::string(kNames[i % 8]) + " " + std::to_string(i));
        file.Text("WPT" + std::to_string(i)).Text(i % 3 ? "Tramping" : "Hunting");
        file.Int(1600000 + i % 5000).Int(5400000 + i / 5000);
    }
}

// The header alone, the rows alone (read one at a time by AddRow), and both.
struct Images {
    std::string header;
    std::string rows;
    std::string whole;
};

const Images& ImagesFor(int count)
{
    static std::map<int, Images> cache;
    auto found = cache.find(count);
    if (found != cache.end())
        return found->second;
    Images& images = cache[count];
    TableFileWriter header = Header();
    images.header = header.Bytes();
    TableFileWriter rows;
    WriteRows(rows, count);
    images.rows = rows.Bytes();
    images.whole = images.header + images.rows;
    return images;
}

// Twenty queries as list windows and searches keep them: word searches,
// types, groups, exclusions; all in use, so none is dropped.
void RegisterQueries(CMemoryTable& table)
{
    const char* const words[] = {"hut", "camp", "bi", "track", "ro", "place", "river", "bridge"};
    for (const char* word : words)
        table.Select(std::make_unique<CSelectCriteria>("Name", word, Contains))->SetInUse(true);
    for (int type = 0; type < 6; ++type)
        table.Select(std::make_unique<CSelectCriteria>("Type", type, Equal))->SetInUse(true);
    table.Select(std::make_unique<CSelectCriteria>("Group 1", "tramping", Equal))->SetInUse(true);
    table.Select(std::make_unique<CSelectCriteria>("Type", 4, NotEqual))->SetInUse(true);
    table.Select(std::make_unique<CSelectCriteria>("", "hu", WordStart))->SetInUse(true);
    table.Select(std::make_unique<CSelectCriteria>("Short name", "wpt1", Contains))->SetInUse(true);
    table.Select(std::make_unique<CSelectCriteria>("Group 1", "hunt", Contains))->SetInUse(true);
    table.Select(std::make_unique<CSelectCriteria>("", "rock", WordStart))->SetInUse(true);
}

void Finish(benchmark::State& state, const CMemoryTable& table)
{
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["queries"] = table.GetRegisteredCount();
    state.counters["rows"] = table.GetRowCount();
}

void BM_AddRowsOneByOneWithQueries(benchmark::State& state)
{
    const Images& images = ImagesFor(static_cast<int>(state.range(0)));
    CMemoryTable table("User features");
    for (auto _ : state) {
        table.Clear();
        CByteStream header = StreamOf(images.header);
        table.Load(&header, nullptr);
        table.GetAllRows();
        RegisterQueries(table);
        CByteStream rows = StreamOf(images.rows);
        for (int64_t i = 0; i < state.range(0); ++i) {
            if (!table.AddRow(&rows))
                state.SkipWithError("row not added");
        }
    }
    Finish(state, table);
}
BENCHMARK(BM_AddRowsOneByOneWithQueries)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The reference: the same rows in one load, then the same 20 selections.
void BM_LoadInOneThenSelect(benchmark::State& state)
{
    const Images& images = ImagesFor(static_cast<int>(state.range(0)));
    CMemoryTable table("User features");
    for (auto _ : state) {
        table.Clear();
        CByteStream whole = StreamOf(images.whole);
        table.Load(&whole, nullptr);
        table.GetAllRows();
        RegisterQueries(table);
    }
    Finish(state, table);
}
BENCHMARK(BM_LoadInOneThenSelect)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
