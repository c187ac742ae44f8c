// The map view's user-feature operations on a 10,000-feature file holding one
// long track (25,000, 50,000 or 100,000 points): save, split at the middle,
// split at 1,000 time gaps, join of the two halves, Smooth and conversion to
// a 500-point navigation route, each timed alone, as its Undo and as its
// Redo. Beside them the reference: the track's record written and stored by
// one prepared INSERT OR REPLACE in a transaction of a file of its own.
#include "BenchProgram.h"
#include "RecordStoreReference.h"
#include "TenThousandFeatures.h"
#include "app/shell/QuillonDoc.h"
#include "app/undo/FeatureOperationScope.h"
#include "editing/UndoItem.h"
#include "foundation/ByteStream.h"
#include "geodata/tables/MemoryTable.h"
#include "support/SeriesTableWriter.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>


#include <cmath>

namespace {

using bench::BenchProgram;

// A boustrophedon 4 m a step, 2,000 points a row and rows 50 m apart, a
// second between points and an hour's gap before every points / 1001-th.
CUserFeature* LongTrack(int points)
{
    auto* track = new CUserFeature;
    track->SetType(uftTrack);
    track->SetName("Long");
    CGeoPath path(csNZTM);
    const int gapEvery = points / 1001;
    double time = 45000.0;
    for (int i = 0; i < points; ++i) {
        const int row = i / 2000;
        const int along = row % 2 == 0 ? i % 2000 : 1999 - i % 2000;
        time += 1.0 / 86400 + (i > 0 && i % gapEvery == 0 ? 1.0 / 24 : 0);
        CGeoPoint point;
        point.SetFromGrid(1741000 + along * 4, 5455000 + row * 50, i % 300, time, csNZTM);
        path.GetPoints().push_back(point);
    }
    track->SetRoot(path.GetAt(0));
    track->SetPath(path);
    track->AddRef();
    return track;
}

// The database of a track length: the 10,000 features with the last one replaced by the track.
std::string DatabaseFor(BenchProgram& program, int points)
{
    const bench::fs::path folder = program.root / ("track" + std::to_string(points));
    if (!bench::fs::exists(folder)) {
        bench::fs::create_directories(folder);
        CQuillonDatabaseManager manager((folder / "UserFeatures.mdb").string());
        manager.Open();
        CDatabaseObjectCollection& features = bench::Features();
        CDatabaseObjectCollection stored(&CUserFeature::ClassInfo, nullptr);
        for (int i = 0; i + 1 < features.GetCount(); ++i)
            stored.Add(features.GetEntry(i).object);
        CUserFeature* track = LongTrack(points);
        stored.Add(track);
        track->Release();
        bench::AssignIds(stored, manager.NextId(stored.GetCount()));
        manager.GetEngine()->SaveCollection(&stored, 1);
    }
    return folder.string();
}


BenchProgram& Program()
{
    static BenchProgram program("tarnwick-operations-bench", QSize(1280, 800));
    return program;
}

// Opens the track's database in the view; the id of the track.
uint32_t UseTrack(int points)
{
    BenchProgram& program = Program();
    CQuillonView& view = *program.view;
    const std::string folder = DatabaseFor(program, points);
    if (view.GetOptions().DatabasePath != folder) {
        view.GetOptions().DatabasePath = folder;
        view.SaveOptions();
        view.ReloadMaps();
        bench::WaitForTable(view, bench::kFeatureCount);
    }
    view.GetUndoStack().Clear();
    view.GetRedoStack().Clear();
    const CMemoryTable& table = view.GetUserFeaturesTable();
    for (int row = 0; row < table.GetRowCount(); ++row)
        if (table.GetString(row, "Name") == "Long")
            return static_cast<uint32_t>(table.GetIntByName(row, "Id"));
    return 0;
}

CUserFeature* Live(uint32_t id)
{
    return dynamic_cast<CUserFeature*>(Program().app->GetDocument()->GetObject(&CUserFeature::ClassInfo, id));
}

enum Operation { kSave, kSplit, kSplitAtGaps, kJoin, kSmooth, kConvert };
enum Phase { kDo, kUndo, kRedo };
const char* const kOperationNames[] = {"save", "split", "split_at_1000_gaps", "join", "smooth", "convert_500"};
const char* const kPhaseNames[] = {"do", "undo", "redo"};

// The join works on the halves of a split made before it.
void SplitAtMiddle(CQuillonView& view, CUserFeature* track)
{
    track->SetGridKind(csNZTM);
    const CGeoPoint middle = track->PathRef().GetAt(track->PathRef().GetCount() / 2 + 1);
    view.SplitTrack(track, {middle.north + 1, middle.east});
}

bool Run(CQuillonView& view, Operation operation, uint32_t id, int& toggle)
{
    CUserFeature* track = Live(id);
    if (!track)
        return false;
    track->SetGridKind(csNZTM);
    bool done = false;
    switch (operation) {
    case kSave: {
        tarnwick::FeatureOperationScope scope(view);
        view.PushUndoForFeature(track, ukEdit)->AddChangedCopy(track);
        track->SetGroup1((toggle++ & 1) ? "Tararua" : "Ruahine");
        view.SaveFeature(track);
        done = scope.End();
        break;
    }
    case kSplit:
        done = view.SplitTrack(track, {track->PathRef().GetAt(track->PathRef().GetCount() / 2 + 1).north + 1,
                                       track->PathRef().GetAt(track->PathRef().GetCount() / 2 + 1).east});
        break;
    case kSplitAtGaps:
        done = view.SplitAtTimeGaps(track, 0.5);
        break;
    case kJoin: {
        const uint32_t pieceId = static_cast<uint32_t>(
            view.GetUserFeaturesTable().GetIntByName(view.GetUserFeaturesTable().GetRowCount() - 1, "Id"));
        CUserFeature* piece = Live(pieceId);
        track->SetJoinEnd(2);
        if (piece) {
            piece->SetJoinEnd(1);
            done = view.JoinFeatures(&view, track, piece);
            piece->Release();
        }
        break;
    }
    case kSmooth:
        done = view.RemoveExcessTrackPoints(track);
        break;
    case kConvert:
        done = view.ConvertTrackToNavRoute(track, 500, 20, false);
        break;
    }
    track->Release();
    return done;
}

// args: operation, phase, track points.
void BM_Operation(benchmark::State& state)
{
    const auto operation = static_cast<Operation>(state.range(0));
    const auto phase = static_cast<Phase>(state.range(1));
    const int points = static_cast<int>(state.range(2));
    const uint32_t id = UseTrack(points);
    CQuillonView& view = *Program().view;
    if (id == 0) {
        state.SkipWithError("no track");
        return;
    }
    int toggle = 0;
    tarnwick::SetMessageBoxHook([](const tarnwick::MessageBoxRequest& request) {
        if (request.buttons == tarnwick::MessageButtons::Ok)
            std::fprintf(stderr, "%s: %s\n", request.caption.c_str(), request.text.c_str());
        return tarnwick::DefaultAnswer(request.buttons);
    });
    for (auto _ : state) {
        state.PauseTiming();
        if (operation == kJoin) {
            CUserFeature* track = Live(id);
            SplitAtMiddle(view, track);
            track->Release();
        }
        if (phase == kDo)
            state.ResumeTiming();
        const bool done = Run(view, operation, id, toggle);
        if (phase == kDo)
            state.PauseTiming();
        if (!done) {
            state.SkipWithError("the operation was not made");
            break;
        }
        if (phase == kUndo) {
            state.ResumeTiming();
            view.OnUndo();
            state.PauseTiming();
        } else {
            view.OnUndo();
        }
        if (phase == kRedo) {
            state.ResumeTiming();
            view.OnRedo();
            state.PauseTiming();
            view.OnUndo();
        }
        if (operation == kJoin)
            view.OnUndo();
        state.ResumeTiming();
    }
    state.SetLabel(std::string(kOperationNames[operation]) + "/" + kPhaseNames[phase]);
    state.counters["points"] = points;
}

void OperationArgs(benchmark::internal::Benchmark* bench)
{
    for (int operation = kSave; operation <= kConvert; ++operation)
        for (int phase = kDo; phase <= kRedo; ++phase)
            for (int points : {25000, 50000, 100000})
                bench->Args({operation, phase, points});
}
BENCHMARK(BM_Operation)->Apply(OperationArgs)->Unit(benchmark::kMillisecond)->Iterations(3);

// Reference: the track's record written and stored with one prepared INSERT
// OR REPLACE in a transaction, in a file of the benchmark's own.
void BM_WriteAndInsertReference(benchmark::State& state)
{
    const int points = static_cast<int>(state.range(0));
    CUserFeature* track = LongTrack(points);
    track->SetId(1);
    const std::string path = (Program().root / ("reference" + std::to_string(points) + ".db")).string();
    bench::StoreRecordLoop(state, *track, path);
    track->Release();
    state.counters["points"] = points;
}
BENCHMARK(BM_WriteAndInsertReference)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

TARNWICK_BENCH_PROGRAM_MAIN()
