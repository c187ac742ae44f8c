// Memory held by the undo stacks. The heap bytes (mallinfo2) that 50 steps
// holding a copy of a 10,000-point track take, and that one step of 5,000
// point copies takes, beside the bytes of the copies' stored records (goal:
// at most three times). Then 1,000 undo and redo cycles of a step on the
// running view: the bytes the two stacks' steps hold before and after
// (goal: within 1 %).
#include "BenchProgram.h"
#include "app/shell/QuillonDoc.h"
#include "app/undo/FeatureOperationScope.h"
#include "editing/UndoStack.h"
#include "foundation/ByteStream.h"
#include "geodata/coords/Projections.h"
#include "geodata/features/UserFeature.h"
#include "support/SeriesTableWriter.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QElapsedTimer>

namespace {

size_t HeapInUse()
{
    // Reads glibc's uordblks, the bytes in allocated heap chunks, so a difference of two calls
    // gives the net heap growth between them.
    return mallinfo2().uordblks;
}

// Measures a feature by the length of its SaveToStream output, the stored record that the heap
// growth is set against.
size_t RecordBytes(const CUserFeature& feature)
{
    CByteStream record;
    feature.SaveToStream(record);
    return static_cast<size_t>(record.GetSize());
}

CGeoPoint GridPoint(int north, int east)
{
    CGeoPoint point;
    point.SetFromGrid(east, north, 0, 0, csNZTM);
    return point;
}

// The feature leaves with one reference taken by AddRef, so the caller must Release it. North
// cycles through 100 values while east rises every second point: point 5 lies at north 5455005,
// east 1741002.
CUserFeature* LongTrack(uint32_t id, int points)
{
    auto* track = new CUserFeature;
    track->SetType(uftTrack);
    track->SetId(id);
    track->SetName("Long track " + std::to_string(id));
    CGeoPath path(csNZTM);
    for (int i = 0; i < points; ++i) {
        CGeoPoint point = GridPoint(5455000 + i % 100, 1741000 + i / 2);
        // Each point's time is 1/86400 above the one before it.
        point.time = 45000.0 + i / 86400.0;
        path.AddPointInKind(point);
    }
    track->SetPath(path);
    track->SetRoot(path.GetAt(0));
    track->AddRef();
    return track;
}

void BM_FiftyEditsOfA10000PointTrack(benchmark::State& state)
{
    CUserFeature* track = LongTrack(1, 10000);
    // The record is measured once, outside the timed loop, so each iteration divides by the same
    // 50 × record bytes.
    const size_t record = RecordBytes(*track);
    double ratio = 0;
    size_t counted = 0;
    for (auto _ : state) {
        // Taken before the stack exists, so the growth covers the stack, its 50 steps and their
        // copies.
        const size_t before = HeapInUse();
        CUndoStack stack;
        for (int edit = 0; edit < 50; ++edit)
            stack.Push(std::make_unique<CUndoItem>("track", ukDraw))->AddChangedCopy(track);
        // Read while the stack is still alive; after its scope ends the copies are freed and the
        // growth would be lost.
        ratio = static_cast<double>(HeapInUse() - before) / static_cast<double>(50 * record);
        // The stack's own count of held bytes, reported beside the heap figure. Both values keep
        // those of the last iteration.
        counted = stack.GetHeldBytes();
    }
    track->Release();
    state.counters["heap_per_record_byte"] = ratio;
    state.counters["record_MB"] = 50.0 * static_cast<double>(record) / 1e6;
    state.counters["counted_per_record_byte"] = static_cast<double>(counted) / static_cast<double>(50 * record);
}
BENCHMARK(BM_FiftyEditsOfA10000PointTrack)->Unit(benchmark::kMillisecond);

void BM_StepOf5000PointCopies(benchmark::State& state)
{
    std::vector<CUserFeature*> points;
    size_t records = 0;
    for (int i = 0; i < 5000; ++i) {
        auto* point = new CUserFeature;
        point->SetType(uftHut);
        point->SetId(static_cast<uint32_t>(i + 1));
        point->SetName("Hut " + std::to_string(i));
        point->SetShortName("Z" + std::to_string(i + 1));
        point->SetDescription("A hut by the river, four bunks.");
        point->SetRoot(GridPoint(5455000 + i, 1741000 + i));
        point->AddRef();
        points.push_back(point);
        // Records are summed while building, so the divisor below is the total of all 5000 stored
        // records.
        records += RecordBytes(*point);
    }
    double ratio = 0;
    for (auto _ : state) {
        const size_t before = HeapInUse();
        CUndoStack stack;
        // A single step holds all 5000 copies, unlike the first benchmark's 50 steps of one copy
        // each.
        CUndoItem* step = stack.Push(std::make_unique<CUndoItem>("features", ukEdit));
        for (CUserFeature* point : points)
            step->AddChangedCopy(point);
        ratio = static_cast<double>(HeapInUse() - before) / static_cast<double>(records);
    }
    for (CUserFeature* point : points)
        point->Release();
    state.counters["heap_per_record_byte"] = ratio;
    state.counters["record_MB"] = static_cast<double>(records) / 1e6;
}
BENCHMARK(BM_StepOf5000PointCopies)->Unit(benchmark::kMillisecond);

// The running view with a stored track, a point and an edit of the track
// that also made the point: one step, undone and redone.
void BM_ThousandUndoRedoCycles(benchmark::State& state)
{
    // Static, so the program and its view are built only once for the process.
    static bench::BenchProgram program("tarnwick-undo-bench", QSize(1280, 800));
    CQuillonView& view = *program.view;
    QElapsedTimer clock;
    clock.start();
    // Polls events for up to 60 s until the user-feature table reports 18 columns, the sign used
    // here that the view has built it.
    while (view.GetUserFeaturesTable().GetColumnCount() != 18 && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    CUserFeature* track = LongTrack(0, 2000);
    // A one-point track turned into a hut with an empty path; its root stays at that single point.
    CUserFeature* point = LongTrack(0, 1);
    point->SetType(uftHut);
    point->SetPath(CGeoPath(csNZTM));
    {
        // Saves, the pushed step and its copies all happen inside this scope, forming the one undo
        // step that is cycled below.
        tarnwick::FeatureOperationScope scope(view);
        view.SaveFeature(track);
        CUndoItem* step = view.PushUndoForFeature(track, ukEdit);
        step->AddChangedCopy(track);
        track->SetName("Edited track");
        view.SaveFeature(track);
        view.SaveFeature(point);
        step->AddCreatedCopy(point);
    }
    const size_t before = view.GetUndoStack().GetHeldBytes() + view.GetRedoStack().GetHeldBytes();
    const size_t heapBefore = HeapInUse();
    size_t after = before;
    for (auto _ : state) {
        // Each undo moves the step to the redo stack and each redo moves it back, so after every
        // pair the step sits on the undo stack again.
        for (int cycle = 0; cycle < 1000; ++cycle) {
            view.OnUndo();
            view.OnRedo();
        }
        after = view.GetUndoStack().GetHeldBytes() + view.GetRedoStack().GetHeldBytes();
    }
    state.counters["stack_bytes_before"] = static_cast<double>(before);
    state.counters["stack_bytes_after"] = static_cast<double>(after);
    // For example, 100,000 bytes before and 101,000 after give 1 %.
    state.counters["stack_growth_percent"] = 100.0 * (static_cast<double>(after) - before) / static_cast<double>(before);
    // Covers all heap growth since heapBefore, not only the stacks' steps.
    state.counters["heap_growth_MB"] = (static_cast<double>(HeapInUse()) - heapBefore) / 1e6;
    track->Release();
    point->Release();
}
BENCHMARK(BM_ThousandUndoRedoCycles)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

TARNWICK_BENCH_PROGRAM_MAIN()
