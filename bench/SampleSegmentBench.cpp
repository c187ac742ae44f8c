// Finding the starting centre of a folder series of 100 × 100 segment files:
// GetSampleSegmentCentre beside a plain std::filesystem walk that finds the
// same segment (the middle row folder's largest file).
#include "geodata/series/SourceMap.h"
#include "BenchFolder.h"
#include "support/SeriesFolderWriter.h"
#include "support/SeriesFromRow.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace fs = std::filesystem;

namespace {

// A 100 × 100 series of files written once and shared by both benchmarks through Tree(); the
// destructor deletes it at exit.
struct BenchTree {
    fs::path folder;
    std::unique_ptr<CSourceMap> series;

    BenchTree()
    {
        folder = bench::BenchFolder("tarnwick-sample-bench");
        SeriesFolderWriter writer(folder / "Tree", ".jpg");
        // Segments are 400 apart in both directions, and file sizes vary between 100 and 999 bytes
        // so the largest-file search has something to compare; row 2, column 3 gives 100 + (74 +
        // 33) % 900 = 207 bytes.
        for (int row = 0; row < 100; ++row)
            for (int column = 0; column < 100; ++column)
                writer.Add(row * 400, column * 400, std::string(static_cast<size_t>(100 + (row * 37 + column * 11) % 900), 'x'));
        SeriesRow row;
        row.sSeriesPath = "Tree";
        series = SeriesFromRow(folder, row, folder.string());
    }

    ~BenchTree()
    {
        // The series is released before its folder is removed, and the error_code overload keeps a
        // failed removal from throwing out of the destructor.
        series.reset();
        std::error_code error;
        fs::remove_all(folder, error);
    }
};

BenchTree& Tree()
{
    // Built on the first call, before that benchmark's timed loop, so writing the 10,000 files is
    // never timed.
    static BenchTree tree;
    return tree;
}

void SampleSegmentCentre(benchmark::State& state)
{
    BenchTree& tree = Tree();
    for (auto _ : state)
        benchmark::DoNotOptimize(tree.series->GetSampleSegmentCentre());
}
BENCHMARK(SampleSegmentCentre)->Unit(benchmark::kMillisecond);

// The reference: every folder below the series folder in name order, the
// middle one's largest .jpg by size.
void PlainFilesystemWalk(benchmark::State& state)
{
    BenchTree& tree = Tree();
    for (auto _ : state) {
        std::vector<fs::path> folders;
        // Collects directories at every depth below Tree, but not Tree itself.
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(tree.folder / "Tree"))
            if (entry.is_directory())
                folders.push_back(entry.path());
        // Sorting by path makes the middle pick repeatable: 100 folders give index 50.
        std::sort(folders.begin(), folders.end());
        const fs::path& chosen = folders[folders.size() / 2];
        std::vector<fs::path> files;
        for (const fs::directory_entry& entry : fs::directory_iterator(chosen))
            files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        fs::path largest;
        uintmax_t largestSize = 0;
        for (const fs::path& file : files)
            if (file.extension() == ".jpg" && fs::file_size(file) > largestSize) {
                largestSize = fs::file_size(file);
                largest = file;
            }
        benchmark::DoNotOptimize(largest);
    }
}
BENCHMARK(PlainFilesystemWalk)->Unit(benchmark::kMillisecond);

} // namespace
