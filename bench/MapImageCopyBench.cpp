// Copying map series from a disc folder to the hard drive: the map-image
// manager's worker copying a tree of 2,000 files (200 MB) while the UI
// thread runs a 1 ms timer and takes each progress report the worker posts,
// beside "cp -r" of the same tree. The counter "ui_gap_ms" is the longest
// wait of the timer during the copy (goal: under 16 ms), beside the same
// timer running alone as long on this machine; the goal for the time is at
// most 1.3 × cp's.
#include "BenchFolder.h"
#include "GuiApplication.h"
#include "app/mapimages/MapImageJob.h"
#include "foundation/Utilities.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QTimer>

#include <atomic>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

constexpr int kFolders = 20;
constexpr int kFilesPerFolder = 100;
constexpr size_t kFileBytes = 100 * 1000;

struct Tree {
    Tree() : root(bench::BenchFolder("tarnwick-copy-bench"))
    {
        std::string bytes(kFileBytes, '\0');
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(i * 31 % 253);
        for (int folder = 0; folder < kFolders; ++folder) {
            const fs::path dir = root / "disc" / "Series" / std::to_string(folder);
            fs::create_directories(dir);
            for (int file = 0; file < kFilesPerFolder; ++file) {
                bytes[0] = static_cast<char>(file);
                std::ofstream(dir / (std::to_string(file) + ".jpg"), std::ios::binary) << bytes;
            }
        }
    }
    ~Tree() { fs::remove_all(root); }
    fs::path Source() const { return root / "disc" / "Series"; }
    fs::path Target() const { return root / "hard" / "Series"; }
    fs::path root;
};

Tree& TheTree()
{
    static Tree tree;
    return tree;
}

tarnwick::MapImagePlan CopyPlan(const Tree& tree)
{
    tarnwick::MapImagePlan plan;
    CFileList files;
    ScanFolder(tree.Source().string(), "*.*", true, files);
    const std::string source = tree.Source().string();
    for (const CFileListEntry& file : files)
        plan.copies.push_back({file.first, tree.Target().string() + std::string(file.first).substr(source.size()),
                               false});
    CStringXVector folders;
    ListSubfoldersRecursive(source, folders);
    for (const CStringX& folder : folders)
        plan.folders.push_back(tree.Target().string() + std::string(folder).substr(source.size()));
    return plan;
}

// Runs the event loop with a 1 ms timer until done; the longest wait between its turns.
double LongestGap(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 longest = 0;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(1);
    QEventLoop loop;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
        if (done())
            loop.quit();
    });
    timer.start();
    loop.exec();
    return longest / 1e6;
}

void BM_CopyTreeWithTheManagersWorker(benchmark::State& state)
{
    EnsureWidgetApplication();
    const Tree& tree = TheTree();
    QLabel status;
    QProgressBar bar;
    double gap = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(tree.root / "hard");
        const tarnwick::MapImagePlan plan = CopyPlan(tree);
        state.ResumeTiming();
        tarnwick::MapImageJob::Listener listener;
        // As the window takes them: every report a queued call to the UI thread.
        listener.step = [&](int index, int count, const std::string& text) {
            const QString shown = QString::fromStdString(text);
            QMetaObject::invokeMethod(&status, [&, index, count, shown] {
                bar.setRange(0, count - 1);
                bar.setValue(index);
                status.setText(shown);
            }, Qt::QueuedConnection);
        };
        tarnwick::MapImageJob job(plan, listener);
        job.Start();
        gap = std::max(gap, LongestGap([&] { return job.IsDone(); }));
        job.Join();
        if (job.GetReport().failed != 0)
            state.SkipWithError("a file was not copied");
    }
    state.counters["ui_gap_ms"] = gap;
    state.SetBytesProcessed(state.iterations() * kFolders * kFilesPerFolder * static_cast<int64_t>(kFileBytes));
}

// The same timer for as long, with nothing copied: how long this machine
// keeps the UI thread waiting by itself.
void BM_TimerAloneForAsLong(benchmark::State& state)
{
    EnsureWidgetApplication();
    double gap = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        gap = std::max(gap, LongestGap([&] { return clock.elapsed() >= 450; }));
    }
    state.counters["ui_gap_ms"] = gap;
}

void BM_CopyTreeWithCpR(benchmark::State& state)
{
    const Tree& tree = TheTree();
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(tree.root / "hard");
        fs::create_directories(tree.root / "hard");
        state.ResumeTiming();
        QProcess cp;
        cp.start("cp", {"-r", QString::fromStdString(tree.Source().string()),
                        QString::fromStdString(tree.Target().string())});
        if (!cp.waitForFinished(600000) || cp.exitCode() != 0)
            state.SkipWithError("cp -r failed");
    }
    state.SetBytesProcessed(state.iterations() * kFolders * kFilesPerFolder * static_cast<int64_t>(kFileBytes));
}

} // namespace

BENCHMARK(BM_CopyTreeWithTheManagersWorker)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_TimerAloneForAsLong)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_CopyTreeWithCpR)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
