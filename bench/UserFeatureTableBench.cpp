// The map view's "User features" table. A cold build from the 10,000-feature
// database (nothing cached: the features read in one query, converted to the
// series' grid, measured with their labels and written as rows), beside
// the document loading the same features in one go and converting them.
// Then one UpdateFeatureRow (a replaced row, found through the id index)
// at 1,000, 10,000 and 100,000 rows, with no query and with 20 registered
// queries kept up to date, beside a whole rebuild at 10,000 rows.
#include "BenchProgram.h"
#include "TenThousandFeatures.h"
#include "app/shell/QuillonDoc.h"
#include "geodata/tables/MemoryTable.h"
#include "geodata/tables/Query.h"
#include "geodata/tables/SelectCriteria.h"
#include "support/SeriesTableWriter.h"

#include <benchmark/benchmark.h>


namespace {

using bench::BenchProgram;

void StoreFeatures(const std::string& path, CDatabaseObjectCollection& features)
{
    CQuillonDatabaseManager manager(path);
    manager.Open();
    bench::AssignIds(features, manager.NextId(features.GetCount()));
    manager.GetEngine()->SaveCollection(&features, 1);
}


BenchProgram& Program()
{
    static BenchProgram program("tarnwick-table-bench", QSize(1280, 800), [](const bench::fs::path& root) {
        StoreFeatures((root / "home" / "Documents" / "Tarnwick" / "UserFeatures.mdb").string(), bench::Features());
    });
    static const bool ready = bench::WaitForTable(*program.view, bench::kFeatureCount, 120000);
    if (!ready)
        std::fprintf(stderr, "the table was not built\n");
    return program;
}

void BM_BuildTableCold(benchmark::State& state)
{
    BenchProgram& program = Program();
    CQuillonDoc& document = *program.app->GetDocument();
    for (auto _ : state) {
        state.PauseTiming();
        document.PurgeCache(0);
        state.ResumeTiming();
        program.view->BuildUserFeatureTable();
    }
    if (program.view->GetUserFeaturesTable().GetRowCount() != bench::kFeatureCount)
        state.SkipWithError("rows missing");
    state.SetItemsProcessed(state.iterations() * bench::kFeatureCount);
}
BENCHMARK(BM_BuildTableCold)->Unit(benchmark::kMillisecond);

// Reference: the document's load of every feature in one go, and the grid conversion.
void BM_DocumentLoadAndSetGridKind(benchmark::State& state)
{
    BenchProgram& program = Program();
    CQuillonDoc& document = *program.app->GetDocument();
    const int kind = program.view->GetCurrentSourceMap()->GetCoordinateSystem();
    for (auto _ : state) {
        state.PauseTiming();
        document.PurgeCache(0);
        state.ResumeTiming();
        CDatabaseObjectCollection all(&CUserFeature::ClassInfo, nullptr);
        document.AttachCollection(&all);
        document.LoadCollection(&all);
        for (int i = 0; i < all.GetCount(); ++i)
            if (auto* feature = dynamic_cast<CUserFeature*>(all.GetEntry(i).object))
                feature->SetGridKind(kind);
        if (all.GetCount() != bench::kFeatureCount)
            state.SkipWithError("features missing");
    }
    state.SetItemsProcessed(state.iterations() * bench::kFeatureCount);
}
BENCHMARK(BM_DocumentLoadAndSetGridKind)->Unit(benchmark::kMillisecond);

// A database of n huts in a folder of its own, opened by the view in place of the current one.
void UseHutDatabase(BenchProgram& program, int count)
{
    const bench::fs::path folder = program.root / ("huts" + std::to_string(count));
    if (!bench::fs::exists(folder)) {
        CDatabaseObjectCollection huts(&CUserFeature::ClassInfo, nullptr);
        for (int i = 0; i < count; ++i) {
            auto* hut = new CUserFeature;
            hut->SetType(uftHut);
            hut->SetName("Hut " + std::to_string(i));
            hut->SetShortName("Z" + std::to_string(i + 1));
            hut->SetRoot(bench::PointAt(-41.0 - (i % 1000) * 1e-4, 174.0 + (i / 1000) * 1e-3, 0, 0));
            huts.Add(hut);
        }
        StoreFeatures((folder / "UserFeatures.mdb").string(), huts);
    }
    CQuillonView& view = *program.view;
    if (view.GetUserFeaturesTable().GetRowCount() == count && view.GetOptions().DatabasePath == folder.string())
        return;
    view.GetOptions().DatabasePath = folder.string();
    view.SaveOptions();
    view.ReloadMaps();
    bench::WaitForTable(view, count, 120000);
}

void RegisterQueries(CMemoryTable& table, int count)
{
    for (int i = 0; i < count; ++i)
        table.Select(std::make_unique<CSelectCriteria>("GPSSymbol", i, Equal))->SetInUse(true);
}

// One row replaced: args are the rows and the registered queries.
void BM_UpdateFeatureRow(benchmark::State& state)
{
    BenchProgram& program = Program();
    const int rows = static_cast<int>(state.range(0));
    UseHutDatabase(program, rows);
    CQuillonView& view = *program.view;
    CMemoryTable& table = view.GetUserFeaturesTable();
    // Rebuilt so that the queries of an earlier run are gone.
    view.BuildUserFeatureTable();
    RegisterQueries(table, static_cast<int>(state.range(1)));
    const uint32_t id = static_cast<uint32_t>(table.GetIntByName(rows / 2, "Id"));
    CUserFeature* hut =
        dynamic_cast<CUserFeature*>(program.app->GetDocument()->GetObject(&CUserFeature::ClassInfo, id));
    if (!hut) {
        state.SkipWithError("no hut");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        hut->SetGroup1((n++ & 1) ? "Tararua" : "Ruahine");
        view.UpdateFeatureRow(hut);
    }
    hut->Release();
    state.counters["rows"] = rows;
    state.counters["queries"] = static_cast<double>(table.GetRegisteredCount());
}
BENCHMARK(BM_UpdateFeatureRow)
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({1000, 20})
    ->Args({10000, 20})
    ->Args({100000, 20})
    ->Unit(benchmark::kMicrosecond);

// Reference: the whole table rebuilt at 10,000 rows (features cached).
void BM_RebuildTable10000Huts(benchmark::State& state)
{
    BenchProgram& program = Program();
    UseHutDatabase(program, 10000);
    for (auto _ : state)
        program.view->BuildUserFeatureTable();
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_RebuildTable10000Huts)->Unit(benchmark::kMillisecond);

} // namespace

TARNWICK_BENCH_PROGRAM_MAIN()
