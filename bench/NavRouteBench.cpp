// Navigation routes on a 10,000-feature file (9,000 huts, 500 tracks and 500
// routes of 20 waypoints), each beside its reference in the same program:
// - a point added to the route being built, with its step, on routes of 50,
//   250 and 1,000 waypoints, beside that route's record written and stored
//   by one prepared INSERT OR REPLACE in a transaction of a file of its own;
// - a waypoint that two routes built in the run hold dragged to a new place,
//   beside the store reading the 500 route records;
// - the route window opened on the 1,000-waypoint route with the cache
//   emptied, beside the window on a 2-waypoint route plus the store reading
//   1,000 waypoint records.
#include "BenchProgram.h"
#include "RecordStoreReference.h"
#include "TenThousandFeatures.h"
#include "app/shell/QuillonDoc.h"
#include "app/view/ViewFeatureDialogHost.h"
#include "app/view/ViewNavRouteDialogHost.h"
#include "editing/TabbedNavigationRouteDialog.h"
#include "foundation/ByteStream.h"
#include "geodata/tables/MemoryTable.h"
#include "render/BaseQuillonViewPort.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <vector>

namespace {

using bench::BenchProgram;

constexpr int kRoutes = 500;
constexpr int kWaypoints = 20;

BenchProgram& Program()
{
    static BenchProgram program("tarnwick-navroute-bench", QSize(1280, 800));
    return program;
}

// The huts and tracks of the common features, and 500 routes of 20 waypoints of their own.
std::string Database()
{
    BenchProgram& program = Program();
    const bench::fs::path folder = program.root / "navroutes";
    if (!bench::fs::exists(folder)) {
        bench::fs::create_directories(folder);
        CQuillonDatabaseManager manager((folder / "UserFeatures.mdb").string());
        manager.Open();
        CDatabaseObjectCollection& features = bench::Features();
        CDatabaseObjectCollection stored(&CUserFeature::ClassInfo, nullptr);
        for (int i = 0; i < 9500; ++i)
            stored.Add(features.GetEntry(i).object);
        for (int r = 0; r < kRoutes; ++r) {
            auto* route = new CUserFeature();
            route->SetType(uftNavigationRoute);
            route->SetName("Route " + std::to_string(r));
            route->SetRoot(bench::PointAt(-41.0 - r * 1e-4, 174.0, 0, 0));
            for (int w = 0; w < kWaypoints; ++w) {
                auto* waypoint = new CUserFeature();
                waypoint->SetName("Waypoint " + std::to_string(w));
                waypoint->SetRoot(bench::PointAt(-41.0 - r * 1e-4 - w * 1e-3, 174.0 + w * 1e-3, w, 0));
                route->AddChild(waypoint);
            }
            stored.Add(route);
        }
        bench::AssignIds(stored, manager.NextId(stored.GetCount()));
        manager.GetEngine()->SaveCollection(&stored, 1);
    }
    return folder.string();
}

CQuillonView& OpenView()
{
    BenchProgram& program = Program();
    CQuillonView& view = *program.view;
    const std::string folder = Database();
    if (view.GetOptions().DatabasePath != folder) {
        view.GetOptions().DatabasePath = folder;
        view.SaveOptions();
        view.ReloadMaps();
        bench::WaitForTable(view, bench::kFeatureCount);
    }
    return view;
}

// The ids of the rows whose "Type" is the type's, in table order.
std::vector<uint32_t> IdsOfType(CQuillonView& view, int type)
{
    std::vector<uint32_t> ids;
    const CMemoryTable& table = view.GetUserFeaturesTable();
    const std::string name = UserFeatureTypeName(type);
    for (int row = 0; row < table.GetRowCount(); ++row)
        if (table.GetString(row, "Type") == name)
            ids.push_back(static_cast<uint32_t>(table.GetIntByName(row, "Id")));
    return ids;
}

CUserFeature* Live(uint32_t id)
{
    return dynamic_cast<CUserFeature*>(Program().app->GetDocument()->GetObject(&CUserFeature::ClassInfo, id));
}

// A stored route of the first count huts, by id; its id.
uint32_t StoreRouteOfHuts(CQuillonView& view, int count, int firstHut = 0)
{
    const std::vector<uint32_t> huts = IdsOfType(view, uftHut);
    auto* route = new CUserFeature();
    route->AddRef();
    route->SetType(uftNavigationRoute);
    route->SetName("Built " + std::to_string(count));
    for (int i = 0; i < count && firstHut + i < static_cast<int>(huts.size()); ++i) {
        CUserFeature* hut = Live(huts[static_cast<size_t>(firstHut + i)]);
        if (i == 0)
            route->SetRoot(hut->GetRoot());
        route->AddChild(hut);
        hut->Release();
    }
    view.SaveFeature(route);
    const uint32_t id = route->GetId();
    route->Release();
    return id;
}

void QuietBoxes()
{
    tarnwick::SetMessageBoxHook([](const tarnwick::MessageBoxRequest& request) {
        if (request.buttons == tarnwick::MessageButtons::Ok)
            std::fprintf(stderr, "%s: %s\n", request.caption.c_str(), request.text.c_str());
        return tarnwick::DefaultAnswer(request.buttons);
    });
}

// ---- Adding a point ----

void BM_AddPointToRoute(benchmark::State& state)
{
    QuietBoxes();
    CQuillonView& view = OpenView();
    const int waypoints = static_cast<int>(state.range(0));
    const uint32_t routeId = StoreRouteOfHuts(view, waypoints);
    view.SetContextFeature(routeId);
    view.OnBuildNavRoute();
    view.SetContextPoint(view.GetCentre());
    for (auto _ : state) {
        view.SetContextFeature(0);
        view.OnAddNewPointToNavRoute();
        state.PauseTiming();
        view.OnUndo();
        state.ResumeTiming();
    }
    view.EndEditModes(false);
    state.counters["waypoints"] = waypoints;
}
BENCHMARK(BM_AddPointToRoute)->Arg(50)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond);

// Reference: the route's record written and stored by one prepared INSERT OR
// REPLACE in a transaction, in a file of the benchmark's own.
void BM_StoreRouteRecordReference(benchmark::State& state)
{
    CQuillonView& view = OpenView();
    const int waypoints = static_cast<int>(state.range(0));
    const uint32_t routeId = StoreRouteOfHuts(view, waypoints);
    CUserFeature* route = Live(routeId);
    const std::string path = (Program().root / ("reference" + std::to_string(waypoints) + ".db")).string();
    bench::StoreRecordLoop(state, *route, path);
    route->Release();
    state.counters["waypoints"] = waypoints;
}
BENCHMARK(BM_StoreRouteRecordReference)->Arg(50)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond);

// ---- Dragging a waypoint two routes hold ----

void BM_DragSharedWaypoint(benchmark::State& state)
{
    QuietBoxes();
    CQuillonView& view = OpenView();
    // Held, so that both keep their waypoints by id as built.
    CUserFeature* first = Live(StoreRouteOfHuts(view, 20, 100));
    CUserFeature* second = Live(StoreRouteOfHuts(view, 20, 110));
    const std::vector<uint32_t> huts = IdsOfType(view, uftHut);
    CUserFeature* shared = Live(huts[110]);
    view.GetViewPort()->ProjectFeature(shared);
    const CGeoPoint start = shared->GetRoot();
    int step = 0;
    for (auto _ : state) {
        const int offset = (step++ & 1) ? 50 : 0;
        view.MovePointFeature(shared, {start.north + offset, start.east + offset});
    }
    shared->Release();
    state.counters["routes"] = static_cast<double>(IdsOfType(view, uftNavigationRoute).size());
    first->Release();
    second->Release();
}
BENCHMARK(BM_DragSharedWaypoint)->Unit(benchmark::kMillisecond);

// Reads the records of the ids from the file, each into a feature.
int ReadRecords(sqlite3* connection, const std::vector<uint32_t>& ids)
{
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(connection, "SELECT Data FROM UserFeatures WHERE Id = ?", -1, &select, nullptr);
    int read = 0;
    for (uint32_t id : ids) {
        sqlite3_bind_int64(select, 1, id);
        if (sqlite3_step(select) == SQLITE_ROW) {
            CUserFeature feature;
            CByteStream data;
            data.AttachData(sqlite3_column_blob(select, 0), sqlite3_column_bytes(select, 0));
            feature.LoadFromStream(data);
            ++read;
        }
        sqlite3_reset(select);
    }
    sqlite3_finalize(select);
    return read;
}

// Reference: the 500 route records read from the file.
void BM_ReadRouteRecordsReference(benchmark::State& state)
{
    CQuillonView& view = OpenView();
    const std::vector<uint32_t> routes = IdsOfType(view, uftNavigationRoute);
    sqlite3* connection = nullptr;
    sqlite3_open_v2((Database() + "/UserFeatures.mdb").c_str(), &connection, SQLITE_OPEN_READONLY, nullptr);
    for (auto _ : state)
        if (ReadRecords(connection, routes) < kRoutes)
            state.SkipWithError("routes missing");
    sqlite3_close(connection);
    state.counters["routes"] = static_cast<double>(routes.size());
}
BENCHMARK(BM_ReadRouteRecordsReference)->Unit(benchmark::kMillisecond);

// ---- Opening the route window ----

void OpenWindow(CQuillonView& view, uint32_t routeId)
{
    CUserFeature* route = Live(routeId);
    tarnwick::ViewFeatureDialogHost host(view);
    tarnwick::ViewNavRouteDialogHost routeHost(view);
    CTabbedNavigationRouteDialog dialog(&view);
    dialog.SetRoute(route);
    dialog.SetHosts(&host, &routeHost);
    dialog.OnInitDialog();
    dialog.OnCancel();
    route->Release();
}

// args: waypoints of the route; the document's cache emptied before each opening.
void BM_OpenRouteWindow(benchmark::State& state)
{
    QuietBoxes();
    CQuillonView& view = OpenView();
    const int waypoints = static_cast<int>(state.range(0));
    const uint32_t routeId = StoreRouteOfHuts(view, waypoints, 2000);
    // The route stays cached with its waypoints by id; the waypoints leave the cache.
    CUserFeature* held = Live(routeId);
    for (auto _ : state) {
        state.PauseTiming();
        Program().app->GetDocument()->PurgeCache(0);
        state.ResumeTiming();
        OpenWindow(view, routeId);
    }
    held->Release();
    state.counters["waypoints"] = waypoints;
}
BENCHMARK(BM_OpenRouteWindow)->Arg(2)->Arg(1000)->Unit(benchmark::kMillisecond);

// Reference (to add to the 2-waypoint window): the 1,000 waypoint records read from the file.
void BM_ReadWaypointRecordsReference(benchmark::State& state)
{
    CQuillonView& view = OpenView();
    std::vector<uint32_t> huts = IdsOfType(view, uftHut);
    huts.resize(1000);
    sqlite3* connection = nullptr;
    sqlite3_open_v2((Database() + "/UserFeatures.mdb").c_str(), &connection, SQLITE_OPEN_READONLY, nullptr);
    for (auto _ : state)
        if (ReadRecords(connection, huts) < 1000)
            state.SkipWithError("waypoints missing");
    sqlite3_close(connection);
}
BENCHMARK(BM_ReadWaypointRecordsReference)->Unit(benchmark::kMillisecond);

} // namespace

TARNWICK_BENCH_PROGRAM_MAIN()
