// What a user waits for on each keystroke of the place and road searches:
// the query (refining the previous keystroke's result), the sort, the grid
// conversion and distances of every listed row and the list model's reset;
// with and without a 10 km proximity, and for a text that lists nearly 2,499
// rows. Each beside the reference: a plain scan of the same text over the
// rows held as ordinary strings (as in MemoryTableBench).
//
// Goal: every keystroke within a frame (16 ms) on two cores (run it under
// `taskset -c 0,1`) and no slower than the plain scan. Reported without a goal:
// loading and typing into a 2,000,000-row table of the roads' shape (a
// national address table's size), made once by make_gazetteer.py.
#include "geodata/tables/MemoryTable.h"
#include "geodata/tables/Query.h"
#include "tools/search/PlaceSearch.h"
#include "tools/search/PlaceSearchModel.h"

#include "support/PlainTableReader.h"

#include "Gazetteer.h"
#include "SearchKeystroke.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cctype>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace benchgazetteer;
using benchkeystroke::Plain;

std::string BigRoadsPath()
{
    static const std::string path =
        (MakeGazetteer(fs::temp_directory_path() / "tarnwick-gazetteer-bench-2m",
                       {"--places", "0", "--roads", "2000000", "--seed", "2000"}, {"Roads.dat"}) /
         "Roads.dat")
            .string();
    return path;
}

CMemoryTable& BigRoads()
{
    static CMemoryTable& table = LoadedTable(BigRoadsPath(), "Roads", "Name,Crossroad,East,North");
    return table;
}

// The texts typed, key by key.
const std::vector<std::string> kPlaceKeys = {"w", "wa", "wai", "waik", "waika", "waikat"};
const std::vector<std::string> kRoadKeys = {"q", "qu", "que", "quee", "queen", "queen s"};

// The text that finds the most rows below 2,500, among the two- and
// three-letter starts of the table's words and those followed by a second
// word's initial: the longest list a keystroke can make.
std::string NearlyFullText(CMemoryTable& table)
{
    static std::map<CMemoryTable*, std::string> chosen;
    if (auto found = chosen.find(&table); found != chosen.end())
        return found->second;
    std::set<std::string> starts;
    for (int row = 0; row < table.GetRowCount(); row += 97) {
        for (int column = 0; column < table.GetColumnCount(); ++column) {
            const char* text = table.GetStringCell(row, column);
            for (const char* p = text; p && *p; ++p) {
                if ((p == text || p[-1] == ' ') && std::isalpha(static_cast<unsigned char>(p[0])) &&
                    std::isalpha(static_cast<unsigned char>(p[1]))) {
                    starts.insert(Lower(std::string(p, 2)));
                    if (std::isalpha(static_cast<unsigned char>(p[2])))
                        starts.insert(Lower(std::string(p, 3)));
                }
            }
        }
    }
    std::vector<std::string> candidates(starts.begin(), starts.end());
    for (const std::string& start : starts) {
        for (char initial : {'a', 'k', 'r', 's', 't', 'w'})
            candidates.push_back(start + " " + initial);
    }
    std::string best;
    int bestCount = -1;
    for (const std::string& text : candidates) {
        int count = table.GetAllRows()->Refine(std::make_unique<CSelectCriteria>("", text.c_str(), WordStart))->GetCount();
        if (count < tarnwick::PlaceSearch::kMaxListed && count > bestCount) {
            best = text;
            bestCount = count;
        }
    }
    return chosen[&table] = best;
}

void Keystroke(benchmark::State& state, CMemoryTable& table, const std::vector<std::string>& keys, size_t index,
               const char* proximity)
{
    benchkeystroke::Keystroke<tarnwick::PlaceSearch>(state, table, keys, index, proximity);
}

void PlainReference(benchmark::State& state, const std::string& path, const std::string& text)
{
    const std::vector<PlainRow>& rows = Plain(path);
    state.SetLabel("'" + text + "'");
    for (auto _ : state) {
        auto found = PlainScan(rows, text);
        benchmark::DoNotOptimize(found.data());
        state.counters["found"] = static_cast<double>(found.size());
    }
}

void RegisterAll()
{
    for (const char* proximity : {"0", "10"}) {
        for (size_t i = 0; i < kPlaceKeys.size(); ++i)
            benchmark::RegisterBenchmark((std::string("PlaceKeystroke/") + proximity + "km/" + kPlaceKeys[i]).c_str(),
                                         [i, proximity](benchmark::State& state) {
                                             Keystroke(state, Places(), kPlaceKeys, i, proximity);
                                         })
                ->Unit(benchmark::kMillisecond);
        for (size_t i = 0; i < kRoadKeys.size(); ++i)
            benchmark::RegisterBenchmark((std::string("RoadKeystroke/") + proximity + "km/" + kRoadKeys[i]).c_str(),
                                         [i, proximity](benchmark::State& state) {
                                             Keystroke(state, Roads(), kRoadKeys, i, proximity);
                                         })
                ->Unit(benchmark::kMillisecond);
    }
    for (const std::string& text : kPlaceKeys)
        benchmark::RegisterBenchmark(("PlacePlainScan/" + text).c_str(),
                                     [text](benchmark::State& state) { PlainReference(state, PlacesPath(), text); })
            ->Unit(benchmark::kMillisecond);
    for (const std::string& text : kRoadKeys)
        benchmark::RegisterBenchmark(("RoadPlainScan/" + text).c_str(),
                                     [text](benchmark::State& state) { PlainReference(state, RoadsPath(), text); })
            ->Unit(benchmark::kMillisecond);

    // The longest list: all but its last key typed, then the last.
    benchmark::RegisterBenchmark("PlaceKeystroke/NearlyFull", [](benchmark::State& state) {
        std::string text = NearlyFullText(Places());
        Keystroke(state, Places(), {text.substr(0, text.size() - 1), text}, 1, "0");
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("PlacePlainScan/NearlyFull", [](benchmark::State& state) {
        PlainReference(state, PlacesPath(), NearlyFullText(Places()));
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("RoadKeystroke/NearlyFull", [](benchmark::State& state) {
        std::string text = NearlyFullText(Roads());
        Keystroke(state, Roads(), {text.substr(0, text.size() - 1), text}, 1, "0");
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("RoadPlainScan/NearlyFull", [](benchmark::State& state) {
        PlainReference(state, RoadsPath(), NearlyFullText(Roads()));
    })->Unit(benchmark::kMillisecond);

    // Reported only: a national address table's size.
    benchmark::RegisterBenchmark("BigRoads/Load", [](benchmark::State& state) {
        std::string path = BigRoadsPath();
        for (auto _ : state) {
            CMemoryTable table("Roads");
            benchmark::DoNotOptimize(table.LoadFromFile(path, "Name,Crossroad,East,North"));
            state.counters["rows"] = table.GetRowCount();
        }
    })->Unit(benchmark::kMillisecond);
    for (const char* proximity : {"0", "10"}) {
        for (size_t i = 0; i < kRoadKeys.size(); ++i)
            benchmark::RegisterBenchmark((std::string("BigRoadKeystroke/") + proximity + "km/" + kRoadKeys[i]).c_str(),
                                         [i, proximity](benchmark::State& state) {
                                             Keystroke(state, BigRoads(), kRoadKeys, i, proximity);
                                         })
                ->Unit(benchmark::kMillisecond);
    }
    for (const std::string& text : kRoadKeys)
        benchmark::RegisterBenchmark(("BigRoadPlainScan/" + text).c_str(),
                                     [text](benchmark::State& state) { PlainReference(state, BigRoadsPath(), text); })
            ->Unit(benchmark::kMillisecond);
}

const bool kRegistered = (RegisterAll(), true);

} // namespace
