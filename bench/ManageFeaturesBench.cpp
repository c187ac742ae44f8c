// The user-feature management window on 100,000 stored features (95,000
// points, 5,000 tracks of 200 points) of a running view, each beside the same
// work done plainly: opening on every row to the first off-screen paint beside
// loading the tracks as one collection, 100,000 grid conversions and 5,000
// path distances; a header-click sort (Name, Dist(km), East, and East
// reversed) beside std::sort of the same keys in vectors, and the Name sort,
// which collates, also on a list of 10,000 and beside the order of the folded
// bytes it had before, on the same names; a Description
// criterion beside the document loading the same features as one collection.
// The bytes the list keeps per row are reported as a counter. The Action
// menu opening on all rows but one selected (the one with a photo, so the photo
// rule sees every row) beside a plain pass over those rows' ids, and beside
// loading and projecting the selected features as that rule once did.
#include "BenchProgram.h"
#include "FoldedByteOrder.h"
#include "app/shell/QuillonDoc.h"
#include "app/view/ViewManageFeaturesHost.h"
#include "editing/manage/FeatureSelection.h"
#include "editing/manage/ManageUserFeaturesDialog.h"
#include "editing/manage/ManagedFeatureModel.h"
#include "foundation/CaseFold.h"
#include "foundation/CommandTarget.h"
#include "foundation/DatabaseObjectCollection.h"
#include "foundation/StringX.h"
#include "geodata/coords/Projections.h"
#include "geodata/features/QuillonDatabaseManager.h"
#include "geodata/features/UserFeature.h"
#include "geodata/tables/Query.h"

#include <QAction>
#include <QMenu>
#include <QTreeView>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

using bench::BenchProgram;

constexpr int kPoints = 95000;
constexpr int kTracks = 5000;
constexpr int kTrackPoints = 200;
constexpr int kFeatures = kPoints + kTracks;
constexpr int kPhotoFeature = 0;
// The id the feature with a photo was stored under.
uint32_t photoFeatureId = 0;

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
            // One feature with a photo: the Action menu's photo rule looks for it.
            if (i == kPhotoFeature) {
                feature->SetPhotoPaths({"/Photos/Kime Hut.jpg"});
                photoFeatureId = id;
            }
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

// The window on the first rows of the table, or on all of them.
CManageUserFeaturesDialog* OpenOnRows(CQuillonView& view, int rows)
{
    std::unique_ptr<CQuery> query = view.GetUserFeaturesTable().GetAllRows()->Clone();
    if (rows < query->GetCount())
        query->Rows().resize(static_cast<size_t>(rows));
    return CManageUserFeaturesDialog::OpenOnQuery(std::make_unique<tarnwick::ViewManageFeaturesHost>(view),
                                                  std::move(query));
}

CManageUserFeaturesDialog* OpenOnAll(CQuillonView& view)
{
    return OpenOnRows(view, kFeatures);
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

// Sorts by Name (list column 1), Dist(km) (7), East (5), then East again
// (reversed), over the number of rows given.
void BM_HeaderSort(benchmark::State& state)
{
    CQuillonView& view = *Program().view;
    CManageUserFeaturesDialog* window = OpenOnRows(view, static_cast<int>(state.range(2)));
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

// The Name column put in the order of its folded bytes, as the list sorted
// it before it collated: the names read and folded, then ordered.
void BM_ByteOrderNameSortReference(benchmark::State& state)
{
    CQuillonView& view = *Program().view;
    CManageUserFeaturesDialog* window = OpenOnRows(view, static_cast<int>(state.range(0)));
    const CMemoryTable& table = view.GetUserFeaturesTable();
    const int nameColumn = table.GetColumnIndex("Name");
    std::vector<int32_t> rows;
    for (const auto& record : window->Model()->Records())
        rows.push_back(record.row);
    bool descending = false;
    for (auto _ : state) {
        std::vector<std::string> folded(rows.size());
        for (size_t i = 0; i < rows.size(); ++i)
            folded[i] = tarnwick::FoldUtf8(table.GetStringCell(rows[i], nameColumn));
        benchmark::DoNotOptimize(bench::OrderByFoldedTexts(folded, descending).data());
        descending = !descending;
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

// Every row selected but the one whose feature has a photo: the photo rule
// goes through all of them.
void SelectAllButThePhoto(CManageUserFeaturesDialog* window, const CMemoryTable& table)
{
    window->List()->selectAll();
    const int photo = static_cast<int>(photoFeatureId);
    for (int position = 0; position < window->Model()->rowCount(); ++position)
        if (table.GetIntByName(window->Model()->Record(position).row, "Id") == photo)
            window->List()->selectionModel()->select(window->Model()->index(position, 0),
                                                     QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
}

// The window with the items the map view adds to it, each with its rule, as
// "Manage in bulk" opens it; the actions themselves are not run.
CManageUserFeaturesDialog* OpenWithViewItems(CQuillonView& view)
{
    using Window = CManageUserFeaturesDialog;
    Window* window = OpenOnAll(view);
    for (int command : {Window::kExportToFile, Window::kExportToCsv, Window::kEmailFile, Window::kPrintReport,
                        Window::kTrackProfiles})
        window->SetFeaturesAction(command, [](QWidget*, CDatabaseObjectCollection&) {});
    window->SetPhotoPathChooser([](QWidget*, CStringX&, CStringX&) { return false; });
    return window;
}

// The Action menu opening on the selected rows: every item's rule, the
// photos among them, brought up to date.
void BM_ActionMenuOnSelectedRows(benchmark::State& state)
{
    CQuillonView& view = *Program().view;
    CManageUserFeaturesDialog* window = OpenWithViewItems(view);
    SelectAllButThePhoto(window, view.GetUserFeaturesTable());
    for (auto _ : state)
        window->UpdateMenu(window->ActionMenu());
    state.counters["selected"] = window->SelectedCount();
    // 0: none of the selected rows has a photo, so every one was looked at.
    for (QAction* item : window->ActionMenu()->actions())
        if (tarnwick::CommandTarget::CommandIdOf(item) == CManageUserFeaturesDialog::kChangePhotoPath)
            state.counters["photo_item_enabled"] = item->isEnabled();
    Close(window);
}

// A plain pass over the same rows: each selected row's id looked up in a set
// of the ids with photos.
void BM_ActionMenuReference(benchmark::State& state)
{
    CQuillonView& view = *Program().view;
    CManageUserFeaturesDialog* window = OpenOnAll(view);
    const CMemoryTable& table = view.GetUserFeaturesTable();
    SelectAllButThePhoto(window, table);
    const int idColumn = table.GetColumnIndex("Id");
    const std::unordered_set<int> withPhotos = {static_cast<int>(photoFeatureId)};
    for (auto _ : state) {
        bool any = false;
        for (const QItemSelectionRange& range : window->List()->selectionModel()->selection())
            for (int position = range.top(); position <= range.bottom() && !any; ++position)
                any = withPhotos.count(table.GetInt(window->Model()->Record(position).row, idColumn)) > 0;
        benchmark::DoNotOptimize(any);
    }
    Close(window);
}

// What deciding the photo rule cost when it loaded and projected every
// selected feature.
void BM_SelectedFeaturesLoaded(benchmark::State& state)
{
    CQuillonView& view = *Program().view;
    CManageUserFeaturesDialog* window = OpenOnAll(view);
    SelectAllButThePhoto(window, view.GetUserFeaturesTable());
    for (auto _ : state)
        benchmark::DoNotOptimize(window->SelectedFeatures()->GetCount());
    Close(window);
}

} // namespace

BENCHMARK(BM_OpenOnAllRows)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenReference)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HeaderSort)
    ->Args({1, 0, 10000})
    ->Args({1, 0, kFeatures})
    ->Args({7, 0, kFeatures})
    ->Args({5, 0, kFeatures})
    ->Args({5, 1, kFeatures})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_ByteOrderNameSortReference)->Arg(10000)->Arg(kFeatures)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SortReference)->Arg(1)->Arg(7)->Arg(5)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DescriptionCriterion)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DescriptionReference)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ActionMenuOnSelectedRows)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ActionMenuReference)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_SelectedFeaturesLoaded)->Unit(benchmark::kMillisecond)->Iterations(1);

TARNWICK_BENCH_PROGRAM_MAIN()
