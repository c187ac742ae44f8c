// Importing large activity files, made by the fixture writers and written to
// temporary files: a TCX file of about 50 MB and a FIT file of 1,000,000
// records, each from the file to user features in memory beside gpsbabel
// reading the same file as a child process
//   gpsbabel -i gtrnctr -f FILE -o gpx -F /dev/null
//   gpsbabel -i garmin_fit -f FILE -o gpx -F /dev/null
// and the FIT reader beside its decoder handing every message to a listener
// that ignores it (the reader's own cost). Reports peak_heap_MB.
#include "foundation/DatabaseObjectCollection.h"
#include "foundation/FileMapper.h"
#include "foundation/QuillonOptions.h"
#include "foundation/XmlObjectCollection.h"
#include "foundation/XmlObjectDocument.h"
#include "geodata/features/UserFeature.h"
#include "gps/ActivityName.h"
#include "gps/TCXFileParser.h"
#include "gps/fit/FitDecoder.h"
#include "gps/fit/FitFileParser.h"
#include "support/FitFileWriter.h"
#include "support/TcxFileWriter.h"

#include "ChildProcess.h"
#include "HeapCounting.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace {

using bench::HeapPeak;

constexpr int kFitRecords = 1'000'000;

struct BenchFile {
    std::string path;
    int points = 0;
    int64_t bytes = 0;

    BenchFile(const std::string& text, const char* suffix, int pointCount)
        : path((std::filesystem::temp_directory_path() /
                ("tarnwick-activity-bench-" + std::to_string(getpid()) + suffix))
                   .string()),
          points(pointCount), bytes(static_cast<int64_t>(text.size()))
    {
        std::ofstream(path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    ~BenchFile() { std::filesystem::remove(path); }
};

const BenchFile& Tcx()
{
    static const BenchFile file = [] {
        int points = 0;
        const std::string text = tarnwick::test::MakeLargeTcx(50u << 20, &points);
        return BenchFile(text, ".tcx", points);
    }();
    return file;
}

const BenchFile& Fit()
{
    static const BenchFile file(tarnwick::test::MakeLargeActivityFit(kFitRecords), ".fit", kFitRecords);
    return file;
}

void Finish(benchmark::State& state, const BenchFile& file, const HeapPeak* peak)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * file.bytes);
    state.counters["points"] = file.points;
    if (peak)
        state.counters["peak_heap_MB"] = peak->Megabytes();
}

void Gpsbabel(benchmark::State& state, const BenchFile& file, const char* format)
{
    // (The file is written before the clock starts: the caller has it already.)
    for (auto _ : state) {
        if (!bench::RunChild({"gpsbabel", "-i", format, "-f", file.path, "-o", "gpx", "-F", "/dev/null"})) {
            state.SkipWithError("gpsbabel failed");
            break;
        }
    }
    Finish(state, file, nullptr);
}

// As the import reads a TCX file: rows, features, each named by its first point.
void BM_Tcx_Ours_FileToFeatures(benchmark::State& state)
{
    const CQuillonOptions options;
    const BenchFile& file = Tcx(); // written before the clock starts
    HeapPeak peak;
    for (auto _ : state) {
        CFileMapper mapped(file.path);
        CXmlObjectDocument document;
        CTCXFileParser reader(&document);
        if (!reader.Parse(reinterpret_cast<const char*>(mapped.GetCurrentPointer()),
                          static_cast<size_t>(mapped.GetSize())))
            state.SkipWithError("parse failed");
        std::vector<std::unique_ptr<CUserFeature>> features;
        int points = 0;
        const CXmlObjectCollection* rows = document.FindCollection("UserFeatures");
        for (int i = 0; rows && i < rows->GetCount(); ++i) {
            auto feature = std::make_unique<CUserFeature>();
            feature->ReadXml(*rows->GetAt(i));
            if (!feature->PathRef().IsEmpty()) {
                feature->SetRoot(feature->PathRef().GetAt(0));
                feature->SetName(tarnwick::ActivityName(feature->PathRef().GetAt(0).time));
            }
            tarnwick::SetActivityShortName(*feature, options);
            points += feature->PathRef().GetCount();
            features.push_back(std::move(feature));
        }
        if (points != file.points)
            state.SkipWithError("points lost");
    }
    Finish(state, file, &peak);
}
BENCHMARK(BM_Tcx_Ours_FileToFeatures)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Tcx_Gpsbabel_ChildProcess(benchmark::State& state)
{
    Gpsbabel(state, Tcx(), "gtrnctr");
}
BENCHMARK(BM_Tcx_Gpsbabel_ChildProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Fit_Ours_FileToFeatures(benchmark::State& state)
{
    const CQuillonOptions options;
    const BenchFile& file = Fit();
    HeapPeak peak;
    for (auto _ : state) {
        CDatabaseObjectCollection features(&CUserFeature::ClassInfo, nullptr);
        CFitFileParser reader;
        if (!reader.Parse(file.path, features, options).empty() || features.GetCount() != 1 ||
            dynamic_cast<CUserFeature*>(features.GetAt(0))->PathRef().GetCount() != file.points)
            state.SkipWithError("read failed");
    }
    Finish(state, file, &peak);
}
BENCHMARK(BM_Fit_Ours_FileToFeatures)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Fit_Gpsbabel_ChildProcess(benchmark::State& state)
{
    Gpsbabel(state, Fit(), "garmin_fit");
}
BENCHMARK(BM_Fit_Gpsbabel_ChildProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

// The decoder alone over the mapped file: the integrity check, then every
// message to a listener that does nothing.
void BM_Fit_Decoder_IgnoringListener(benchmark::State& state)
{
    struct Ignoring : tarnwick::fit::IFitMessageListener {
        void OnMessage(const tarnwick::fit::FitMessage&) override {}
    } listener;
    const BenchFile& file = Fit();
    HeapPeak peak;
    for (auto _ : state) {
        CFileMapper mapped(file.path);
        tarnwick::fit::FitDecoder decoder(mapped.GetCurrentPointer(), static_cast<size_t>(mapped.GetSize()));
        if (!decoder.CheckIntegrity().empty())
            state.SkipWithError("integrity failed");
        decoder.Read(listener);
    }
    Finish(state, file, &peak);
}
BENCHMARK(BM_Fit_Decoder_IgnoringListener)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
