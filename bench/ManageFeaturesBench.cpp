// The user-feature management window on 100,000 stored features (95,000
// points, 5,000 tracks of 200 points) of a running view, each beside the same
// work done plainly: opening on every row to the first off-screen paint beside
// loading the tracks as one collection, 100,000 grid conversions and 5,000
// path distances; a header-click sort (Name, Dist(km), East, and East
// reversed) beside std::sort of the same keys in vectors; a Description
// criterion beside the document loading the same features as one collection.
// The bytes the list keeps per row are reported as a counter.
#include "BenchProgram.h"
#include "app/shell/QuillonDoc.h"
#include "app/view/ViewManageFeaturesHost.h"
#include "editing/manage/FeatureSelection.h"
#include "editing/manage/ManageUserFeaturesDialog.h"
#include "editing/manage/ManagedFeatureModel.h"
#include "foundation/DatabaseObjectCollection.h"
#include "foundation/StringX.h"
#include "geodata/coords/Projections.h"
#include "geodata/features/QuillonDatabaseManager.h"
#include "geodata/features/UserFeature.h"
#include "geodata/tables/Query.h"

#include <QTreeView>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace {

using bench::BenchProgram;

constexpr int kPoints = 95000;
constexpr int kTracks = 5000;
constexpr int kTrackPoints = 200;
constexpr int kFeatures = kPoints + kTracks;

CGeoPoint At(double latitude, double longitude)
{
    int lat = 0;
    int lon = 0;
    tarnwick::DegreesToSemicircles(latitude, longitude, &lat, &lon);
    return CGeoPoint(lat, lon, 0, 0);
}

void StoreFeatures(const bench::fs::path& root)
{
    const bench::fs::path folder = root / "home" / "Documents" / "Tarnwick";
    bench::fs::create_directories(folder);
    CQuillonDatabaseManager manager((folder / "UserFeatures.mdb").string());
    manager.Open();
    uint32_t id = manager.NextId(kFeatures);
    // In blocks, so the features never all sit in memory at once.
    for (int first = 0; first < kFeatures; first += 10000) {
        CDatabaseObjectCollection block(&CUserFeature::ClassInfo, nullptr);
        for (int i = first; i < std::min(kFeatures, first + 10000); ++i) {
            auto* feature = new CUserFeature();
            const double latitude = -41.05 + (i % 300) * 1e-3;
            const double longitude = 174.72 + (i / 300) * 1e-3;
            feature->SetName("Feature " + std::to_string((i * 7919) % kFeatures) + " \xC5\x8Chau");
            feature->SetDescription(i % 10 == 0 ? "Swing bridge over the river" : "A hut in the bush");
            feature->SetRoot(At(latitude, longitude));
            if (i < kPoints) {
                feature->SetType(uftHut);
            } else {
                feature->SetType(uftTrack);
                CGeoPath path;
                for (int p = 0; p < kTrackPoints; ++p)
                    path.GetPoints().push_back(At(latitude - p * 1e-5, longitude + p * 1e-5));
                feature->SetPath(path);
            }
            feature->SetId(id++);
            block.Add(feature);
        }
        manager.GetEngine()->SaveCollection(&block, ObjectChanged);
    }
}

BenchProgram& Program()
{
    static BenchProgram program("tarnwick-manage-bench", QSize(1280, 800), StoreFeatures);
    static const bool ready = [&] {
        const bool built = bench::WaitForTable(*program.view, kFeatures, 900000);
        if (!built)
            std::fprintf(stderr, "the feature table never came: %d rows\n",
                         program.view->GetUserFeaturesTable().GetRowCount());
        return built;
    }();
    (void)ready;
    return program;
}

CManageUserFeaturesDialog* OpenOnAll(CQuillonView& view)
{
    return CManageUserFeaturesDialog::OpenOnQuery(std::make_unique<tarnwick::ViewManageFeaturesHost>(view),
                                                  view.GetUserFeaturesTable().GetAllRows()->Clone());
}

void Close(CManageUserFeaturesDialog* window)
{
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_OpenOnAllRows(benchmark::State& state)
{
    CQuillonView& view = *Program().view;
    for (auto _ : state) {
        CManageUserFeaturesDialog* window = OpenOnAll(view);
        benchmark::DoNotOptimize(window->List()->grab());
        state.PauseTiming();
        Close(window);
        state.ResumeTiming();
    }
    state.counters["rows"] = kFeatures;
    state.counters["record_bytes_per_row"] = sizeof(tarnwick::ManagedFeatureRecord);
}

// The same work done plainly: the tracks loaded as one collection, every
// row's position converted into the grid, every track's distance.
void BM_OpenReference(benchmark::State& state)
{
    CQuillonView& view = *Program().view;
    CMemoryTable& table = view.GetUserFeaturesTable();
    const int grid = view.GetCurrentSourceMap()->GetCoordinateSystem();
    const CGeoPoint centre = view.GetMapCentrePosition();
    for (auto _ : state) {
        CDatabaseObjectCollection tracks(&CUserFeature::ClassInfo, view.GetDocument());
        double sum = 0;
        for (int row = 0; row < table.GetRowCount(); ++row) {
            CGeoPoint point(table.GetIntByName(row, "North"), table.GetIntByName(row, "East"), 0, 0);
            sum += point.EnsureGrid(grid) ? point.east : 0;
            if (IsPathTypeName(table.GetStringCellByName(row, "Type")) != 0)
                tracks.AppendId(static_cast<uint32_t>(table.GetIntByName(row, "Id")));
        }
        tracks.LoadRange(0, tracks.GetCount() - 1);
        for (int i = 0; i < tracks.GetCount(); ++i) {
            auto* track = dynamic_cast<CUserFeature*>(tracks.GetEntry(i).object);
            if (track && track->SetGridKind(grid))
                sum += track->GetPath().DistanceTo(centre.north, centre.east);
        }
        benchmark::DoNotOptimize(sum);
    }
}

// Sorts by Name (list column 1), Dist(km) (7), East (5), then East again (reversed).
void BM_HeaderSort(benchmark::State& state)
{
    CQuillonView& view = *Program().view;
    CManageUserFeaturesDialog* window = OpenOnAll(view);
    const int column = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        window->Model()->Sort(column == 5 && state.range(1) ? 6 : -(column + 1));
        state.ResumeTiming();
        window->SortByColumn(column);
    }
    Close(window);
}

void BM_SortReference(benchmark::State& state)
{
    CQuillonView& view = *Program().view;
    CManageUserFeaturesDialog* window = OpenOnAll(view);
    const auto& records = window->Model()->Records();
    const CMemoryTable& table = view.GetUserFeaturesTable();
    const int nameColumn = table.GetColumnIndex("Name");
    const int column = static_cast<int>(state.range(0));
    std::vector<std::string_view> names;
    std::vector<double> distances;
    std::vector<int32_t> easts;
    for (const auto& record : records) {
        names.emplace_back(table.GetStringCell(record.row, nameColumn));
        distances.push_back(record.distance);
        easts.push_back(record.east);
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto n = names;
        auto d = distances;
        auto e = easts;
        state.ResumeTiming();
        if (column == 1)
            std::sort(n.begin(), n.end(), [](std::string_view a, std::string_view b) { return tarnwick::CompareNoCase(a, b) < 0; });
        else if (column == 7)
            std::sort(d.begin(), d.end());
        else
            std::sort(e.begin(), e.end(), std::greater<int32_t>());
        benchmark::DoNotOptimize(n.data());
        benchmark::DoNotOptimize(d.data());
        benchmark::DoNotOptimize(e.data());
    }
    Close(window);
}

void BM_DescriptionCriterion(benchmark::State& state)
{
    CQuillonView& view = *Program().view;
    tarnwick::FeatureCriteria criteria;
    criteria.description = "river";
    for (auto _ : state) {
        tarnwick::ViewManageFeaturesHost host(view);
        std::unique_ptr<CQuery> query = tarnwick::SelectFeatureRows(criteria, host.SelectionContext());
        benchmark::DoNotOptimize(query->GetCount());
    }
}

void BM_DescriptionReference(benchmark::State& state)
{
    CQuillonView& view = *Program().view;
    const CMemoryTable& table = view.GetUserFeaturesTable();
    for (auto _ : state) {
        CDatabaseObjectCollection all(&CUserFeature::ClassInfo, view.GetDocument());
        for (int row = 0; row < table.GetRowCount(); ++row)
            all.AppendId(static_cast<uint32_t>(table.GetIntByName(row, "Id")));
        all.LoadRange(0, all.GetCount() - 1);
        benchmark::DoNotOptimize(all.GetCount());
    }
}

} // namespace

BENCHMARK(BM_OpenOnAllRows)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenReference)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HeaderSort)->Args({1, 0})->Args({7, 0})->Args({5, 0})->Args({5, 1})->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SortReference)->Arg(1)->Arg(7)->Arg(5)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DescriptionCriterion)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DescriptionReference)->Unit(benchmark::kMillisecond)->Iterations(3);

TARNWICK_BENCH_PROGRAM_MAIN()
