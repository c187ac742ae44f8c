// What a user waits for in the place and road searches: loading the national
// gazetteer tables, and the rows found per keystroke (one-, two- and
// three-letter word starts) and for a proximity search; each beside a plain
// linear scan over the same rows held as ordinary strings.
//
// The tables come from scripts/make_gazetteer.py, run once into a temporary
// folder, or from the folder named by TARNWICK_GAZETTEER_DIR.
#include "geodata/tables/MemoryTable.h"
#include "geodata/tables/Query.h"
#include "geodata/tables/SelectCriteria.h"

#include "support/PlainTableReader.h"

#include "Gazetteer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using benchgazetteer::Places;
using benchgazetteer::PlacesPath;
using benchgazetteer::PlainRow;
using benchgazetteer::PlainStartsWord;
using benchgazetteer::ReadPlain;
using benchgazetteer::Roads;
using benchgazetteer::RoadsPath;

// Read once on first call and then reused, so the plain references do no file reading inside their
// loops.
const std::vector<PlainRow>& PlainPlaces()
{
    static const std::vector<PlainRow> rows = ReadPlain(PlacesPath());
    return rows;
}

// Benchmarks registered with DenseRange(1, 3) pick one by state.range(0) - 1: 1 gives w, 2 gives
// wa, 3 gives wai.
const char* const kPrefixes[] = {"w", "wa", "wai"};

// Auckland, 10 km.
const int kCentreLatitude = static_cast<int>(-36.85 * 2147483648.0 / 180.0);
// Degrees are scaled so that 180 would reach 2^31. 174.76 gives about 2,084,968,012, still below
// INT_MAX, and -36.85 gives about -439,637,624.
const int kCentreLongitude = static_cast<int>(174.76 * 2147483648.0 / 180.0);
// The plain reference compares its square, 1e8, against a squared distance.
const double kRadius = 10000.0;

// A new table each iteration, so every load starts empty; the rows counter shows how many rows
// were loaded.
void BM_LoadPlaces(benchmark::State& state)
{
    std::string path = PlacesPath();
    for (auto _ : state) {
        CMemoryTable table("Places");
        benchmark::DoNotOptimize(table.LoadFromFile(path, "Category,Name,East,North"));
        state.counters["rows"] = table.GetRowCount();
    }
}
BENCHMARK(BM_LoadPlaces)->Unit(benchmark::kMillisecond);

// Reads the same file into plain rows of strings, the baseline that the table load is set beside.
void BM_LoadPlacesPlainReference(benchmark::State& state)
{
    std::string path = PlacesPath();
    for (auto _ : state) {
        auto rows = ReadPlain(path);
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_LoadPlacesPlainReference)->Unit(benchmark::kMillisecond);

void BM_LoadRoads(benchmark::State& state)
{
    std::string path = RoadsPath();
    for (auto _ : state) {
        CMemoryTable table("Roads");
        benchmark::DoNotOptimize(table.LoadFromFile(path, "Name,Crossroad,East,North"));
        state.counters["rows"] = table.GetRowCount();
    }
}
BENCHMARK(BM_LoadRoads)->Unit(benchmark::kMillisecond);

// A prefix searched over all rows, as the first keystroke does.
void WordStartAllRows(benchmark::State& state, CMemoryTable& table)
{
    const char* prefix = kPrefixes[state.range(0) - 1];
    state.SetLabel(prefix);
    for (auto _ : state) {
        // Always refined from all rows, never from an earlier result, so each prefix is timed as a
        // first keystroke.
        auto result = table.GetAllRows()->Refine(std::make_unique<CSelectCriteria>("", prefix, WordStart));
        state.counters["found"] = result->GetCount();
    }
}

void BM_PlacesWordStartAllRows(benchmark::State& state)
{
    WordStartAllRows(state, Places());
}
BENCHMARK(BM_PlacesWordStartAllRows)->DenseRange(1, 3)->Unit(benchmark::kMillisecond);

void BM_PlacesWordStartPlainReference(benchmark::State& state)
{
    const auto& rows = PlainPlaces();
    std::string prefix = kPrefixes[state.range(0) - 1];
    state.SetLabel(prefix);
    for (auto _ : state) {
        std::vector<int32_t> found;
        for (size_t i = 0; i < rows.size(); ++i) {
            for (const std::string& text : rows[i].texts) {
                // The break counts a row once, even when several of its texts start with the
                // prefix.
                if (PlainStartsWord(text, prefix)) {
                    found.push_back(static_cast<int32_t>(i));
                    break;
                }
            }
        }
        state.counters["found"] = static_cast<double>(found.size());
    }
}
BENCHMARK(BM_PlacesWordStartPlainReference)->DenseRange(1, 3)->Unit(benchmark::kMillisecond);

// What a user typing "wai" waits for: each keystroke refines the previous result.
void BM_PlacesTypedKeystrokes(benchmark::State& state)
{
    CMemoryTable& table = Places();
    for (auto _ : state) {
        state.PauseTiming();
        // Earlier iterations' results must not serve as bases.
        for (int i = 0; i < table.GetRegisteredCount(); ++i)
            table.GetRegistered(i)->SetFixed(true);
        state.ResumeTiming();
        // All three selections are timed together, as one typed word.
        for (const char* prefix : kPrefixes)
            benchmark::DoNotOptimize(table.Select(std::make_unique<CSelectCriteria>("", prefix, WordStart)));
    }
}
BENCHMARK(BM_PlacesTypedKeystrokes)->Unit(benchmark::kMillisecond);

void BM_RoadsWordStartAllRows(benchmark::State& state)
{
    WordStartAllRows(state, Roads());
}
BENCHMARK(BM_RoadsWordStartAllRows)->DenseRange(1, 3)->Unit(benchmark::kMillisecond);

void BM_PlacesProximity(benchmark::State& state)
{
    CMemoryTable& table = Places();
    // Column positions are looked up once, outside the timed loop.
    int east = table.GetColumnIndex("East");
    int north = table.GetColumnIndex("North");
    for (auto _ : state) {
        auto result = table.GetAllRows()->Refine(
            std::make_unique<CSelectCriteria>(east, north, east, north, CGeoPoint(kCentreLatitude, kCentreLongitude, 0, 0.0), kRadius));
        state.counters["found"] = result->GetCount();
    }
}
BENCHMARK(BM_PlacesProximity)->Unit(benchmark::kMillisecond);

void BM_PlacesProximityPlainReference(benchmark::State& state)
{
    const auto& rows = PlainPlaces();
    const double k = 1.4629180792253465e-9;
    const double r = 6378135.0;
    // Turns an integer latitude and longitude into a point in space on a sphere of radius r, so
    // nearness becomes a straight-line distance.
    auto vec = [&](int32_t latitude, int32_t longitude, double out[3]) {
        double lat = latitude * k;
        double lon = longitude * k;
        out[0] = r * std::cos(lat) * std::cos(lon);
        out[1] = r * std::cos(lat) * std::sin(lon);
        out[2] = r * std::sin(lat);
    };
    double centre[3];
    vec(kCentreLatitude, kCentreLongitude, centre);
    for (auto _ : state) {
        std::vector<int32_t> found;
        for (size_t i = 0; i < rows.size(); ++i) {
            double p[3];
            // north goes in as the latitude and east as the longitude, the order vec takes.
            vec(rows[i].north, rows[i].east, p);
            // Squared straight-line distance to the centre, compared with kRadius squared, so no
            // square root is needed.
            double d = 0;
            for (int j = 0; j < 3; ++j)
                d += (p[j] - centre[j]) * (p[j] - centre[j]);
            if (d <= kRadius * kRadius)
                found.push_back(static_cast<int32_t>(i));
        }
        state.counters["found"] = static_cast<double>(found.size());
    }
}
BENCHMARK(BM_PlacesProximityPlainReference)->Unit(benchmark::kMillisecond);

} // namespace
