// Bulk properties on all 10,000 features of a running view (9,000 huts, 900
// tracks of 1,000 points, 100 navigation routes): Save of the dialog (one
// step holding every feature as it was, the changes, one operation storing
// them, rows and screen brought up to date), its Undo and its Redo. Beside
// them the reference: the store's SaveCollection of the same 10,000 features
// in one transaction on the same file.
#include "BenchProgram.h"
#include "TenThousandFeatures.h"
#include "app/shell/QuillonDoc.h"
#include "app/view/ViewFeatureDialogHost.h"
#include "editing/BulkUserFeaturesPropertiesDialog.h"
#include "foundation/ObjectManager.h"
#include "geodata/features/QuillonDatabaseManager.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

using bench::BenchProgram;

BenchProgram& Program()
{
    static BenchProgram program("tarnwick-bulk-bench", QSize(1280, 800), [](const bench::fs::path& root) {
        const bench::fs::path folder = root / "home" / "Documents" / "Tarnwick";
        bench::fs::create_directories(folder);
        CQuillonDatabaseManager manager((folder / "UserFeatures.mdb").string());
        manager.Open();
        CDatabaseObjectCollection& features = bench::Features();
        bench::AssignIds(features, manager.NextId(features.GetCount()));
        manager.GetEngine()->SaveCollection(&features, ObjectChanged);
    });
    static const bool ready = [&] {
        const bool built = bench::WaitForTable(*program.view, bench::kFeatureCount);
        if (!built)
            std::fprintf(stderr, "the feature table never came: %d rows, map %s\n",
                         program.view->GetUserFeaturesTable().GetRowCount(),
                         program.view->IsMapLoaded() ? "loaded" : "not loaded");
        return built;
    }();
    (void)ready;
    return program;
}

// Every stored feature, loaded as the dialog loads them when it opens.
std::unique_ptr<CDatabaseObjectCollection> AllFeatures(CQuillonView& view)
{
    auto features = std::make_unique<CDatabaseObjectCollection>(&CUserFeature::ClassInfo, view.GetDocument());
    const CMemoryTable& table = view.GetUserFeaturesTable();
    for (int row = 0; row < table.GetRowCount(); ++row)
        features->AddId(static_cast<uint32_t>(table.GetIntByName(row, "Id")));
    for (int i = 0; i < features->GetCount(); ++i)
        features->GetAt(i);
    return features;
}

// Save with a group and a text height chosen, alternating between runs.
bool Save(CQuillonView& view, CDatabaseObjectCollection& features, int& toggle)
{
    tarnwick::ViewFeatureDialogHost host(view);
    CBulkUserFeaturesPropertiesDialog dialog(&view);
    dialog.SetHost(&host);
    dialog.SetFeatures(&features);
    tarnwick::BulkChanges changes;
    const bool odd = (toggle++ & 1) != 0;
    changes.group1 = odd ? "Tararua" : "Ruahine";
    changes.fontSize = odd ? 150 : 160;
    return dialog.ApplyChanges(changes);
}

enum Phase { kSave, kUndo, kRedo };

void BM_BulkProperties(benchmark::State& state)
{
    const auto phase = static_cast<Phase>(state.range(0));
    BenchProgram& program = Program();
    CQuillonView& view = *program.view;
    std::unique_ptr<CDatabaseObjectCollection> features = AllFeatures(view);
    int toggle = 0;
    for (auto _ : state) {
        state.PauseTiming();
        view.GetUndoStack().Clear();
        view.GetRedoStack().Clear();
        if (phase == kSave)
            state.ResumeTiming();
        const bool saved = Save(view, *features, toggle);
        if (phase == kSave)
            state.PauseTiming();
        if (!saved) {
            state.SkipWithError("the features were not stored");
            break;
        }
        // Redo times its own step only: the undo before it is set-up.
        if (phase != kSave) {
            if (phase == kUndo)
                state.ResumeTiming();
            view.OnUndo();
            if (phase == kUndo)
                state.PauseTiming();
        }
        if (phase == kRedo) {
            state.ResumeTiming();
            view.OnRedo();
            state.PauseTiming();
        }
        if (view.GetUndoStack().GetCount() + view.GetRedoStack().GetCount() != 1) {
            state.SkipWithError("the step is not where it belongs");
            break;
        }
        state.ResumeTiming();
    }
    state.SetLabel(phase == kSave ? "save" : phase == kUndo ? "undo" : "redo");
}
BENCHMARK(BM_BulkProperties)->Arg(kSave)->Arg(kUndo)->Arg(kRedo)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reference: the same 10,000 features written by the store in one collection
// transaction on the program's own file.
void BM_StoreSaveCollection(benchmark::State& state)
{
    CQuillonView& view = *Program().view;
    std::unique_ptr<CDatabaseObjectCollection> features = AllFeatures(view);
    CQuillonDatabaseManager* database = view.GetDocument()->GetDatabaseManager();
    for (auto _ : state) {
        if (!database->GetEngine()->SaveCollection(features.get(), ObjectChanged)) {
            state.SkipWithError("the store refused the collection");
            break;
        }
    }
}
BENCHMARK(BM_StoreSaveCollection)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

TARNWICK_BENCH_PROGRAM_MAIN()
