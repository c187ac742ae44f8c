// Importing a large GPX file (about 50 MB, made by the fixture writer and
// written to a temporary file): ours from the file to user features in memory
// (map, read into rows, ReadXml), beside gpsbabel reading the same file as a
// child process (gpsbabel -i gpx -f FILE -o gpx -F /dev/null), and the
// reader's rows beside our XML parser with a handler that ignores every event
// (the reader's own cost). Reports peak_heap_MB and heap bytes per track point.
#include "foundation/FileMapper.h"
#include "foundation/IgnoringParserNotify.h"
#include "foundation/XmlObjectDocument.h"
#include "foundation/XmlParser.h"
#include "geodata/features/UserFeature.h"
#include "gps/GPXFileParser.h"
#include "support/LargeGpxWriter.h"

#include "ChildProcess.h"
#include "HeapCounting.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace {

using bench::HeapPeak;

struct LargeFile {
    std::string path;
    int trackPoints = 0;
    int64_t bytes = 0;

    LargeFile()
    {
        // 50u << 20 asks the generator for 52,428,800 bytes. trackPoints and bytes below are taken
        // from what it actually produced.
        const tarnwick::test::LargeGpx large = tarnwick::test::MakeLargeGpx(50u << 20);
        // The process id in the name gives two runs at the same time different files.
        path = (std::filesystem::temp_directory_path() / ("tarnwick-gpx-bench-" + std::to_string(getpid()) + ".gpx"))
                   .string();
        // The ofstream is a temporary, so it is flushed and closed before the constructor returns
        // and the file is complete before any benchmark maps it.
        std::ofstream(path, std::ios::binary).write(large.text.data(), static_cast<std::streamsize>(large.text.size()));
        trackPoints = large.trackPoints;
        bytes = static_cast<int64_t>(large.text.size());
    }
    // The file is removed when the static in File() is destroyed at program exit.
    ~LargeFile() { std::filesystem::remove(path); }
};

const LargeFile& File()
{
    // The file is built on the first call, so whichever benchmark first calls File() also pays for
    // generating and writing it.
    static const LargeFile file;
    return file;
}

void Finish(benchmark::State& state, const HeapPeak& peak)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * File().bytes);
    state.counters["peak_heap_MB"] = peak.Megabytes();
    // This turns the peak back into bytes per point; for example, a 150 MB peak over 1,000,000
    // points gives 150 × 1,048,576 / 1,000,000, about 157 bytes.
    state.counters["heap_bytes_per_track_point"] = peak.Megabytes() * 1024 * 1024 / File().trackPoints;
}

void BM_Ours_FileToFeatures(benchmark::State& state)
{
    HeapPeak peak;
    for (auto _ : state) {
        // The mapping, document, reader and features are all created and destroyed inside each
        // timed iteration.
        CFileMapper mapped(File().path);
        CXmlObjectDocument document;
        CGPXFileParser reader(&document);
        if (!reader.Parse(reinterpret_cast<const char*>(mapped.GetCurrentPointer()),
                          static_cast<size_t>(mapped.GetSize())))
            state.SkipWithError("parse failed");
        std::vector<std::unique_ptr<CUserFeature>> features;
        const CXmlObjectCollection* rows = document.FindCollection("UserFeatures");
        // A missing UserFeatures collection leaves features empty, which the check below reports.
        for (int i = 0; rows && i < rows->GetCount(); ++i) {
            features.push_back(std::make_unique<CUserFeature>());
            features.back()->ReadXml(*rows->GetAt(i));
        }
        // The check expects the last row to carry every track point of the file.
        if (features.empty() || features.back()->PathRef().GetCount() != File().trackPoints)
            state.SkipWithError("points lost");
    }
    Finish(state, peak);
}
BENCHMARK(BM_Ours_FileToFeatures)->Unit(benchmark::kMillisecond)->UseRealTime();

// There is no HeapPeak here, because the child's allocations do not pass through this program's
// operator new. Writing to /dev/null keeps disk output out of the time.
void BM_Gpsbabel_ChildProcess(benchmark::State& state)
{
    for (auto _ : state) {
        if (!bench::RunChild({"gpsbabel", "-i", "gpx", "-f", File().path, "-o", "gpx", "-F", "/dev/null"})) {
            state.SkipWithError("gpsbabel failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * File().bytes);
}
BENCHMARK(BM_Gpsbabel_ChildProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Ours_ReaderRows(benchmark::State& state)
{
    // The file is mapped once outside the loop, so each iteration times only the reader filling a
    // fresh document.
    CFileMapper mapped(File().path);
    HeapPeak peak;
    for (auto _ : state) {
        CXmlObjectDocument document;
        CGPXFileParser reader(&document);
        if (!reader.Parse(reinterpret_cast<const char*>(mapped.GetCurrentPointer()),
                          static_cast<size_t>(mapped.GetSize())))
            state.SkipWithError("parse failed");
    }
    Finish(state, peak);
}
BENCHMARK(BM_Ours_ReaderRows)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_XmlParser_IgnoringHandler(benchmark::State& state)
{
    CFileMapper mapped(File().path);
    // The handler is created once and outlives every parser that is given it.
    tarnwick::IgnoringParserNotify handler;
    HeapPeak peak;
    for (auto _ : state) {
        CXmlParser parser;
        parser.SetHandler(&handler);
        if (!parser.ParseBuffer(reinterpret_cast<const char*>(mapped.GetCurrentPointer()),
                                static_cast<size_t>(mapped.GetSize())))
            state.SkipWithError("parse failed");
    }
    Finish(state, peak);
}
BENCHMARK(BM_XmlParser_IgnoringHandler)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
