// Importing a large GPX file (about 25 and 50 MB: 20,000 waypoints, 100 routes
// of 20 points, then tracks of 2,000 points to the size) through the map view
// into a database of 20,000 features, 5,000 of which the waypoints match.
// Stages, each timed alone: read (the file to projected candidates) beside the
// reader's own file-to-features time; match (the import selection filling its
// list); save (Import of every row, answering Yes to the overwrite question,
// taken back by Undo between runs) beside the store saving the same
// candidates in one collection transaction into a copy of the database.
// Each reports peak_heap_MB, the heap's growth during the timed part; the
// save also its resident peak's growth beside the bytes of the records it
// writes. Undo and redo of an import are timed against the rows they touch.
// The store step (Import of every row of a new file, to the report) is timed
// per stored row over files of 16,000 to 130,000 rows, beside the store
// saving the same candidates in one collection transaction: the time per row
// must not grow with the file.
#include "BenchProgram.h"
#include "HeapCounting.h"
#include "ImportSelection.h"
#include "TenThousandFeatures.h"
#include "app/shell/QuillonDoc.h"
#include "app/view/ViewImportHost.h"
#include "editing/FullImportDialog.h"
#include "editing/UndoItem.h"
#include "foundation/ByteStream.h"
#include "foundation/DatabaseObjectCollection.h"
#include "foundation/FileMapper.h"
#include "foundation/SQLiteDatabase.h"
#include "foundation/SQLiteDatabaseManager.h"
#include "foundation/XmlObjectCollection.h"
#include "foundation/XmlObjectDocument.h"
#include "geodata/features/QuillonDatabaseManager.h"
#include "geodata/features/UserFeature.h"
#include "gps/GPXFileParser.h"
#include "render/BaseQuillonViewPort.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <string>
#include <map>
#include <memory>
#include <vector>

namespace {

using bench::BenchProgram;

constexpr int kStoredCount = 20000;
constexpr int kMatchingCount = 5000;
constexpr int kWaypointCount = 20000;
constexpr int kRouteCount = 100;
constexpr int kRoutePoints = 20;
constexpr int kTrackPoints = 2000;

// The place of the index-th point of a 200 by 100 grid 0.002 degrees a step, inside the program's map.
double LatitudeAt(int index) { return -41.0 - (index / 200) * 0.002; }
double LongitudeAt(int index) { return 174.9 + (index % 200) * 0.002; }

std::string Fixed(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", value);
    return text;
}

// The stored feature's name: the first 5,000 are named as waypoints of the file.
std::string StoredName(int index)
{
    char text[16];
    std::snprintf(text, sizeof text, index < kMatchingCount ? "W%05d" : "S%05d", index);
    return text;
}

std::unique_ptr<CDatabaseObjectCollection> StoredFeatures()
{
    auto features = std::make_unique<CDatabaseObjectCollection>(&CUserFeature::ClassInfo, nullptr);
    for (int i = 0; i < kStoredCount; ++i) {
        auto* feature = new CUserFeature;
        feature->SetType(uftHut);
        feature->SetName(StoredName(i));
        feature->SetShortName(StoredName(i));
        feature->SetGroup1(i % 2 ? "Tararua" : "Ruahine");
        // The stored points that are not matched lie half a step away from the file's.
        const double shift = i < kMatchingCount ? 0.0 : 0.001;
        feature->SetRoot(bench::PointAt(LatitudeAt(i) - shift, LongitudeAt(i) + shift, i % 900, 0));
        features->Add(feature);
    }
    return features;
}

// The file: waypoints (the first 5,000 at the place and name of a stored
// point), routes, then tracks until the text reaches the size.
std::string MakeImportGpx(size_t bytes, int& tracks)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<gpx version=\"1.1\" creator=\"bench\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n";
    for (int i = 0; i < kWaypointCount; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, i < kMatchingCount ? "W%05d" : "N%05d", i);
        text += "<wpt lat=\"" + Fixed(LatitudeAt(i)) + "\" lon=\"" + Fixed(LongitudeAt(i)) + "\"><ele>" +
                std::to_string(i % 900) + "</ele><name>" + name +
                "</name><cmt>A waypoint of the bench file</cmt><sym>Flag</sym></wpt>\n";
    }
    for (int r = 0; r < kRouteCount; ++r) {
        text += "<rte><name>Route " + std::to_string(r) + "</name>\n";
        for (int p = 0; p < kRoutePoints; ++p) {
            const int at = (r * 37 + p * 11) % 20000;
            text += "<rtept lat=\"" + Fixed(LatitudeAt(at) - 0.0005) + "\" lon=\"" + Fixed(LongitudeAt(at)) +
                    "\"><name>R" + std::to_string(r) + "-" + std::to_string(p) + "</name></rtept>\n";
        }
        text += "</rte>\n";
    }
    tracks = 0;
    while (text.size() + 40 < bytes) {
        text += "<trk><name>Track " + std::to_string(tracks) + "</name><trkseg>\n";
        for (int p = 0; p < kTrackPoints; ++p) {
            char point[200];
            std::snprintf(point, sizeof point,
                          "<trkpt lat=\"%.7f\" lon=\"%.7f\"><ele>%.1f</ele><time>2024-01-%02dT%02d:%02d:%02dZ</time>"
                          "</trkpt>\n",
                          -41.0 - tracks * 0.0007 - p * 0.00002, 174.9 + p * 0.00003, 100.0 + p % 300 * 0.5,
                          1 + tracks % 28, p / 3600 % 24, p / 60 % 60, p % 60);
            text += point;
        }
        text += "</trkseg></trk>\n";
        ++tracks;
    }
    return text + "</gpx>\n";
}

struct ImportFile {
    std::string path;
    int64_t bytes = 0;
    int tracks = 0;
};

std::unique_ptr<BenchProgram>& ProgramHolder()
{
    static std::unique_ptr<BenchProgram> program;
    return program;
}

BenchProgram& Program()
{
    std::unique_ptr<BenchProgram>& holder = ProgramHolder();
    if (holder)
        return *holder;
    holder = std::make_unique<BenchProgram>("tarnwick-import-bench", QSize(1280, 800), [](const bench::fs::path& root) {
        const bench::fs::path database = root / "home" / "Documents" / "Tarnwick" / "UserFeatures.mdb";
        bench::fs::create_directories(database.parent_path());
        CQuillonDatabaseManager manager(database.string());
        manager.Open();
        std::unique_ptr<CDatabaseObjectCollection> features = StoredFeatures();
        bench::AssignIds(*features, manager.NextId(features->GetCount()));
        manager.GetEngine()->SaveCollection(features.get(), 1);
    });
    if (!bench::WaitForTable(*holder->view, kStoredCount, 120000))
        std::fprintf(stderr, "the table was not built\n");
    return *holder;
}

// The file of the megabytes, written once into the program's folder.
const ImportFile& FileOf(int megabytes)
{
    static std::map<int, ImportFile> files;
    ImportFile& file = files[megabytes];
    if (file.path.empty()) {
        const std::string text = MakeImportGpx(static_cast<size_t>(megabytes) << 20, file.tracks);
        file.path = (Program().root / ("import" + std::to_string(megabytes) + ".gpx")).string();
        std::ofstream(file.path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
        file.bytes = static_cast<int64_t>(text.size());
    }
    return file;
}

int FeatureCount(const ImportFile& file)
{
    return kWaypointCount + kRouteCount + file.tracks;
}

// The features of the GPX file, as the view reads them for the import window.
std::unique_ptr<CDatabaseObjectCollection> ReadGpxCandidates(CQuillonView& view, const std::string& path)
{
    auto candidates = std::make_unique<CDatabaseObjectCollection>(&CUserFeature::ClassInfo, nullptr);
    view.ParseGpxFile(path, false, *candidates, false);
    if (CBaseQuillonViewPort* port = view.GetViewPort())
        port->ProjectFeatures(candidates.get());
    return candidates;
}

std::unique_ptr<CDatabaseObjectCollection> ReadCandidates(CQuillonView& view, const ImportFile& file)
{
    return ReadGpxCandidates(view, file.path);
}

// The import selection over the candidates, as the view runs it, not yet filled.
using Selection = bench::ImportSelection;

void EndSelection(std::unique_ptr<Selection>& selection)
{
    bench::EndImportSelection(selection, [] { ProgramHolder().reset(); });
}

int MatchedRows(const CFullImportDialog& dialog)
{
    int matched = 0;
    for (int row = 0; row < dialog.GetRowCount(); ++row)
        matched += dialog.GetRowCandidate(row)->IsImportMatch() ? 1 : 0;
    return matched;
}

void Finish(benchmark::State& state, const ImportFile& file, double peakMegabytes)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * file.bytes);
    state.counters["peak_heap_MB"] = peakMegabytes;
    state.counters["file_MB"] = static_cast<double>(file.bytes) / (1 << 20);
}

// args: the file's megabytes.
void BM_Read(benchmark::State& state)
{
    CQuillonView& view = *Program().view;
    const ImportFile& file = FileOf(static_cast<int>(state.range(0)));
    double peak = 0;
    for (auto _ : state) {
        bench::HeapPeak heap;
        std::unique_ptr<CDatabaseObjectCollection> candidates = ReadCandidates(view, file);
        state.PauseTiming();
        peak = std::max(peak, heap.Megabytes());
        const bool whole = candidates->GetCount() == FeatureCount(file);
        candidates.reset();
        if (!whole) {
            state.SkipWithError("features lost");
            break;
        }
        state.ResumeTiming();
    }
    Finish(state, file, peak);
}
BENCHMARK(BM_Read)->Arg(25)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reference: the reader alone, from the file to user features.
void BM_ReaderFileToFeatures(benchmark::State& state)
{
    const ImportFile& file = FileOf(static_cast<int>(state.range(0)));
    double peak = 0;
    for (auto _ : state) {
        bench::HeapPeak heap;
        auto features = std::make_unique<std::vector<std::unique_ptr<CUserFeature>>>();
        {
            CFileMapper mapped(file.path);
            CXmlObjectDocument document;
            CGPXFileParser reader(&document);
            if (!reader.Parse(reinterpret_cast<const char*>(mapped.GetCurrentPointer()),
                              static_cast<size_t>(mapped.GetSize())))
                state.SkipWithError("parse failed");
            for (int c = 0; c < document.GetCollections().GetSize(); ++c) {
                const CXmlObjectCollection& rows = *document.GetCollections().GetAt(c);
                for (int r = 0; r < rows.GetCount(); ++r) {
                    features->push_back(std::make_unique<CUserFeature>());
                    features->back()->ReadXml(*rows.GetAt(r));
                }
            }
        }
        state.PauseTiming();
        peak = std::max(peak, heap.Megabytes());
        const bool whole = static_cast<int>(features->size()) == FeatureCount(file);
        features.reset();
        if (!whole) {
            state.SkipWithError("features lost");
            break;
        }
        state.ResumeTiming();
    }
    Finish(state, file, peak);
}
BENCHMARK(BM_ReaderFileToFeatures)->Arg(25)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Match(benchmark::State& state)
{
    CQuillonView& view = *Program().view;
    const ImportFile& file = FileOf(static_cast<int>(state.range(0)));
    double peak = 0;
    int matched = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<CDatabaseObjectCollection> candidates = ReadCandidates(view, file);
        auto selection = std::make_unique<Selection>(view, *candidates);
        bench::HeapPeak heap;
        state.ResumeTiming();
        selection->dialog.UpdateData(false);
        state.PauseTiming();
        peak = std::max(peak, heap.Megabytes());
        matched = MatchedRows(selection->dialog);
        const int rows = selection->dialog.GetRowCount();
        EndSelection(selection);
        candidates.reset();
        if (rows != FeatureCount(file) || matched != kMatchingCount) {
            std::fprintf(stderr, "%d rows, %d matched\n", rows, matched);
            state.SkipWithError("the list is not as expected");
            break;
        }
        state.ResumeTiming();
    }
    Finish(state, file, peak);
    state.counters["matched"] = matched;
}
BENCHMARK(BM_Match)->Arg(25)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

// The process's resident memory, and its peak since the peak was last reset, in kB.
struct Resident {
    int64_t now = 0;
    int64_t peak = 0;
};

Resident ReadResident()
{
    Resident resident;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0)
            resident.now = std::atoll(line.c_str() + 6);
        else if (line.rfind("VmHWM:", 0) == 0)
            resident.peak = std::atoll(line.c_str() + 6);
    }
    return resident;
}

// Starts a new peak at the resident memory of now (Linux: "5" to clear_refs).
void ResetResidentPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The bytes of the stored records of the features an import of the
// candidates writes (each serialised as the store serialises it).
double RecordMegabytes(CDatabaseObjectCollection& candidates)
{
    int64_t bytes = 0;
    for (int i = 0; i < candidates.GetCount(); ++i) {
        if (CDatabaseObject* feature = candidates.GetAt(i)) {
            CByteStream record;
            feature->SaveToStream(record);
            bytes += record.GetSize();
        }
    }
    return static_cast<double>(bytes) / (1 << 20);
}

void BM_Save(benchmark::State& state)
{
    CQuillonView& view = *Program().view;
    const ImportFile& file = FileOf(static_cast<int>(state.range(0)));
    double peak = 0;
    double residentPeak = 0;
    double records = 0;
    int added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<CDatabaseObjectCollection> candidates = ReadCandidates(view, file);
        if (records == 0)
            records = RecordMegabytes(*candidates);
        auto selection = std::make_unique<Selection>(view, *candidates);
        selection->dialog.UpdateData(false);
        selection->dialog.OnSelectAll();
        view.GetUndoStack().Clear();
        bench::HeapPeak heap;
        ResetResidentPeak();
        const Resident before = ReadResident();
        state.ResumeTiming();
        selection->dialog.OnImport(); // the overwrite question is answered Yes
        state.PauseTiming();
        peak = std::max(peak, heap.Megabytes());
        residentPeak = std::max(residentPeak, static_cast<double>(ReadResident().peak - before.now) / 1024);
        added = view.GetUserFeaturesTable().GetRowCount() - kStoredCount;
        EndSelection(selection);
        candidates.reset();
        view.OnUndo();
        QCoreApplication::processEvents();
        const int left = view.GetUserFeaturesTable().GetRowCount();
        if (added < FeatureCount(file) - kMatchingCount || left != kStoredCount) {
            std::fprintf(stderr, "%d rows added, %d left after undo\n", added, left);
            state.SkipWithError("the import or its undo is not as expected");
            break;
        }
        state.ResumeTiming();
    }
    Finish(state, file, peak);
    state.counters["rows_added"] = added;
    // The goal: the resident peak's growth within twice the records plus 64 MB.
    state.counters["record_MB"] = records;
    state.counters["peak_rss_growth_MB"] = residentPeak;
    state.counters["rss_goal_MB"] = 2 * records + 64;
}
BENCHMARK(BM_Save)->Arg(25)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

// Undo and redo of an import of n features (waypoints, a route for every
// 200 and a track of 50 points for every 100), the first tenth replacing
// stored features: each step's time against the rows it takes back or
// brings again, which must grow in proportion (20,000 rows at most 12 times
// the time of 2,000).
std::string UndoFile(int features)
{
    const int routes = features / 200;
    const int tracks = features / 100;
    const int waypoints = features - routes - tracks;
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<gpx version=\"1.1\" creator=\"bench\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n";
    for (int i = 0; i < waypoints; ++i) {
        char name[16];
        // The first tenth carry the names and places of stored features.
        std::snprintf(name, sizeof name, i < features / 10 ? "W%05d" : "U%05d", i);
        text += "<wpt lat=\"" + Fixed(LatitudeAt(i)) + "\" lon=\"" + Fixed(LongitudeAt(i)) + "\"><name>" + name +
                "</name></wpt>\n";
    }
    for (int r = 0; r < routes; ++r) {
        text += "<rte><name>Undo route " + std::to_string(r) + "</name>\n";
        for (int p = 0; p < 5; ++p)
            text += "<rtept lat=\"" + Fixed(LatitudeAt(r * 5 + p) - 0.0003) + "\" lon=\"" +
                    Fixed(LongitudeAt(r * 5 + p)) + "\"><name>UR" + std::to_string(r) + "-" + std::to_string(p) +
                    "</name></rtept>\n";
        text += "</rte>\n";
    }
    for (int t = 0; t < tracks; ++t) {
        text += "<trk><name>Undo track " + std::to_string(t) + "</name><trkseg>\n";
        for (int p = 0; p < 50; ++p)
            text += "<trkpt lat=\"" + Fixed(-41.0 - t * 0.0007 - p * 0.00002) + "\" lon=\"" +
                    Fixed(174.9 + p * 0.00003) + "\"/>\n";
        text += "</trkseg></trk>\n";
    }
    return text + "</gpx>\n";
}

// Imports the file of n features (Select all, Import, Yes to replacing),
// written once; the features its undo step holds (created and replaced),
// 0 when it made none.
int ImportForUndo(CQuillonView& view, int features)
{
    static std::map<int, std::string> files;
    std::string& path = files[features];
    if (path.empty()) {
        path = (Program().root / ("undo" + std::to_string(features) + ".gpx")).string();
        const std::string text = UndoFile(features);
        std::ofstream(path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    auto candidates = std::make_unique<CDatabaseObjectCollection>(&CUserFeature::ClassInfo, nullptr);
    view.ParseGpxFile(path, false, *candidates, false);
    if (CBaseQuillonViewPort* port = view.GetViewPort())
        port->ProjectFeatures(candidates.get());
    auto selection = std::make_unique<Selection>(view, *candidates);
    selection->dialog.UpdateData(false);
    selection->dialog.OnSelectAll();
    view.GetUndoStack().Clear();
    view.GetRedoStack().Clear();
    selection->dialog.OnImport();
    EndSelection(selection);
    const CUndoItem* step = view.GetUndoStack().GetTop();
    return step ? step->GetCount(CUndoItem::Created) + step->GetCount(CUndoItem::Changed) : 0;
}

// args: the features imported; the step timed is undo (0) or redo (1).
void UndoOrRedoImport(benchmark::State& state, bool redo)
{
    CQuillonView& view = *Program().view;
    const int features = static_cast<int>(state.range(0));
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        rows = ImportForUndo(view, features);
        if (redo)
            view.OnUndo();
        state.ResumeTiming();
        if (redo)
            view.OnRedo();
        else
            view.OnUndo();
        state.PauseTiming();
        if (redo)
            view.OnUndo();
        QCoreApplication::processEvents();
        if (rows < features / 2 || view.GetUserFeaturesTable().GetRowCount() != kStoredCount) {
            state.SkipWithError("the import or its undo is not as expected");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["rows"] = rows; // the features the step holds
    state.counters["time_per_row"] =
        benchmark::Counter(static_cast<double>(rows) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_UndoImport(benchmark::State& state)
{
    UndoOrRedoImport(state, false);
}
BENCHMARK(BM_UndoImport)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RedoImport(benchmark::State& state)
{
    UndoOrRedoImport(state, true);
}
BENCHMARK(BM_RedoImport)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The candidates given ids and saved by the store in one collection
// transaction into a fresh copy of the program's database, timed from the
// ids to the save (the timing is paused on entry and on return); false when
// the store refused them.
bool SaveIntoDatabaseCopy(benchmark::State& state, CDatabaseObjectCollection& candidates, double& peak)
{
    BenchProgram& program = Program();
    const bench::fs::path copy = program.root / "reference.mdb";
    bench::fs::remove(copy);
    bench::fs::copy_file(program.DatabasePath(), copy);
    CQuillonDatabaseManager manager(copy.string());
    manager.Open();
    bench::HeapPeak heap;
    state.ResumeTiming();
    bench::AssignIds(candidates, manager.NextId(candidates.GetCount()));
    const bool saved = manager.GetEngine()->SaveCollection(&candidates, 1);
    state.PauseTiming();
    peak = std::max(peak, heap.Megabytes());
    return saved;
}

// Saves the candidates each run reads into a copy of the database, timing
// the save alone; the peak heap of the runs.
template <typename ReadRun> double SaveEveryRun(benchmark::State& state, ReadRun read)
{
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<CDatabaseObjectCollection> candidates = read();
        const bool saved = SaveIntoDatabaseCopy(state, *candidates, peak);
        candidates.reset();
        if (!saved) {
            state.SkipWithError("the store refused the collection");
            break;
        }
        state.ResumeTiming();
    }
    return peak;
}

// Reference: the same candidates saved by the store into a copy of the database.
void BM_StoreSaveCollection(benchmark::State& state)
{
    CQuillonView& view = *Program().view;
    const ImportFile& file = FileOf(static_cast<int>(state.range(0)));
    const double peak = SaveEveryRun(state, [&] { return ReadCandidates(view, file); });
    Finish(state, file, peak);
}
BENCHMARK(BM_StoreSaveCollection)->Arg(25)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- The store step by the size of the file ----

// A file of about the rows (the features an import of it stores): waypoints
// with heights, symbols and comments, and routes of 40 points, every third
// point of a route one of the waypoints (its name at its place), the others
// points of the route's own. None of them is stored yet.
constexpr int kStepRoutePoints = 40;

struct StepFile {
    std::string path;
    int waypoints = 0;
    int routes = 0;
    // The features a press of Import over every row stores.
    int rows = 0;
};

// Waypoints on a grid of 400 columns 0.0003 degrees apart and rows 0.0004
// degrees apart over the program's map (41.00 to 41.05 degrees south, 174.665
// to 174.785 east), so that those in the map's window are drawn there.
double StepLatitudeAt(int index) { return -41.0005 - (index / 400) * 0.0004; }
double StepLongitudeAt(int index) { return 174.6655 + (index % 400) * 0.0003; }

std::string StepGpx(const StepFile& file)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<gpx version=\"1.1\" creator=\"bench\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n";
    char name[32];
    for (int i = 0; i < file.waypoints; ++i) {
        std::snprintf(name, sizeof name, "P%06d", i);
        text += "<wpt lat=\"" + Fixed(StepLatitudeAt(i)) + "\" lon=\"" + Fixed(StepLongitudeAt(i)) + "\"><ele>" +
                std::to_string(i % 1500) + "</ele><name>" + name + "</name><cmt>Waypoint " + std::to_string(i) +
                " of the store bench</cmt><sym>" + (i % 2 ? "Campground" : "Summit") + "</sym></wpt>\n";
    }
    for (int r = 0; r < file.routes; ++r) {
        text += "<rte><name>Store route " + std::to_string(r) + "</name>\n";
        for (int p = 0; p < kStepRoutePoints; ++p) {
            if (p % 3 == 0) {
                const int at = (r * 131 + p * 17) % file.waypoints;
                std::snprintf(name, sizeof name, "P%06d", at);
                text += "<rtept lat=\"" + Fixed(StepLatitudeAt(at)) + "\" lon=\"" + Fixed(StepLongitudeAt(at)) +
                        "\"><name>" + name + "</name></rtept>\n";
            } else {
                const int at = (r * 53 + p * 7) % file.waypoints;
                std::snprintf(name, sizeof name, "Q%05d-%02d", r, p);
                text += "<rtept lat=\"" + Fixed(StepLatitudeAt(at) - 0.00015) + "\" lon=\"" +
                        Fixed(StepLongitudeAt(at) + 0.0001) + "\"><name>" + name + "</name></rtept>\n";
            }
        }
        text += "</rte>\n";
    }
    return text + "</gpx>\n";
}

// The file of about the rows, written once; six routes for every hundred waypoints.
const StepFile& StepFileOf(int rows)
{
    static std::map<int, StepFile> files;
    StepFile& file = files[rows];
    if (file.path.empty()) {
        const int ownPoints = kStepRoutePoints - (kStepRoutePoints + 2) / 3;
        // rows = waypoints + routes × (1 + own points), routes = 6% of the waypoints
        file.waypoints = static_cast<int>(rows / (1 + 0.06 * (1 + ownPoints)));
        file.routes = file.waypoints * 6 / 100;
        file.rows = file.waypoints + file.routes * (1 + ownPoints);
        file.path = (Program().root / ("store" + std::to_string(rows) + ".gpx")).string();
        const std::string text = StepGpx(file);
        std::ofstream(file.path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    return file;
}

std::unique_ptr<CDatabaseObjectCollection> ReadStepCandidates(CQuillonView& view, const StepFile& file)
{
    return ReadGpxCandidates(view, file.path);
}

// Names the candidates (route points too) as no run before did: the program
// keeps the widths of the labels it has measured, and a file imported for the
// first time has none of them.
void GiveFreshNames(CDatabaseObjectCollection& candidates)
{
    static int run = 0;
    // After the name, so that short names made from the first letters of
    // names stay as apart as they were.
    const std::string tag = "/" + std::to_string(++run);
    const auto rename = [&](CUserFeature& feature) {
        if (!feature.GetName().IsEmpty())
            feature.SetName(feature.GetName() + tag);
        if (!feature.GetShortName().IsEmpty())
            feature.SetShortName(feature.GetShortName() + tag);
    };
    for (int i = 0; i < candidates.GetCount(); ++i) {
        auto* feature = dynamic_cast<CUserFeature*>(candidates.GetAt(i));
        if (!feature)
            continue;
        rename(*feature);
        if (CDatabaseObjectCollection* children = feature->FindChildren())
            for (int c = 0; c < children->GetCount(); ++c)
                if (auto* child = dynamic_cast<CUserFeature*>(children->GetAt(c)))
                    rename(*child);
    }
}

void PerRow(benchmark::State& state, int rows)
{
    state.counters["rows"] = rows;
    state.counters["time_per_row"] =
        benchmark::Counter(static_cast<double>(rows) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// args: the rows of the file. Import of every row, from the press to the
// report, taken back by Undo between runs.
void BM_StoreStep(benchmark::State& state)
{
    CQuillonView& view = *Program().view;
    const StepFile& file = StepFileOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<CDatabaseObjectCollection> candidates = ReadStepCandidates(view, file);
        GiveFreshNames(*candidates);
        auto selection = std::make_unique<Selection>(view, *candidates);
        selection->dialog.UpdateData(false);
        selection->dialog.OnSelectAll();
        view.GetUndoStack().Clear();
        view.GetRedoStack().Clear();
        state.ResumeTiming();
        selection->dialog.OnImport();
        state.PauseTiming();
        const int added = view.GetUserFeaturesTable().GetRowCount() - kStoredCount;
        EndSelection(selection);
        candidates.reset();
        view.OnUndo();
        view.GetRedoStack().Clear();
        QCoreApplication::processEvents();
        bench::StartAfresh(Program());
        const int left = view.GetUserFeaturesTable().GetRowCount();
        if (added != file.rows || left != kStoredCount) {
            std::fprintf(stderr, "%d rows added of %d, %d left after undo\n", added, file.rows, left);
            state.SkipWithError("the import or its undo is not as expected");
            break;
        }
        state.ResumeTiming();
    }
    PerRow(state, file.rows);
}

// The least of the repetitions: what the machine's other work leaves out.
double Least(const std::vector<double>& values)
{
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

BENCHMARK(BM_StoreStep)
    ->Arg(16000)
    ->Arg(32000)
    ->Arg(65000)
    ->Arg(130000)
    ->ComputeStatistics("min", Least)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Reference: the same candidates saved by the store into a copy of the
// database, per row the import stores.
void BM_StoreStepReference(benchmark::State& state)
{
    CQuillonView& view = *Program().view;
    const StepFile& file = StepFileOf(static_cast<int>(state.range(0)));
    SaveEveryRun(state, [&] { return ReadStepCandidates(view, file); });
    PerRow(state, file.rows);
}
BENCHMARK(BM_StoreStepReference)
    ->Arg(16000)
    ->Arg(32000)
    ->Arg(65000)
    ->Arg(130000)
    ->ComputeStatistics("min", Least)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
