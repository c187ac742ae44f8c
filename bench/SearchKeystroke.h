// One keystroke of a search dialog as the search benchmarks time it: the
// search over a loaded table and the list model's reset, from the state the
// earlier keystrokes of the same text leave; and the plain rows the
// references read, each file read once.
#pragma once

#include "geodata/tables/MemoryTable.h"
#include "geodata/tables/Query.h"
#include "support/PlainTableReader.h"
#include "tools/search/PlaceSearchModel.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <map>
#include <string>
#include <vector>

namespace benchkeystroke {

inline void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

// Auckland, in NZTM: the densest part of the generated tables.
inline CGeoPoint Centre()
{
    CGeoPoint centre(static_cast<int>(-36.85 * 2147483648.0 / 180.0), static_cast<int>(174.76 * 2147483648.0 / 180.0),
                     0, 0.0);
    centre.EnsureGrid(2);
    return centre;
}

inline const std::vector<plaintable::PlainRow>& Plain(const std::string& path)
{
    static std::map<std::string, std::vector<plaintable::PlainRow>> cache;
    auto found = cache.find(path);
    if (found == cache.end())
        found = cache.emplace(path, plaintable::ReadPlain(path)).first;
    return found->second;
}

// Times keystroke `index` of the sequence, each iteration from the state the
// earlier keystrokes leave (their results in the table, ready for reuse).
template <typename Search>
void Keystroke(benchmark::State& state, CMemoryTable& table, const std::vector<std::string>& keys, size_t index,
               const char* proximity)
{
    EnsureApplication();
    Search search(&table);
    tarnwick::PlaceSearchModel model(&search);
    CGeoPoint centre = Centre();
    state.SetLabel("'" + keys[index] + "'" + (proximity[0] != '0' ? std::string(" within ") + proximity + " km" : ""));
    for (auto _ : state) {
        state.PauseTiming();
        // No result of an earlier iteration may serve: only this sequence's.
        for (int i = 0; i < table.GetRegisteredCount(); ++i)
            table.GetRegistered(i)->SetFixed(true);
        for (size_t i = 0; i < index; ++i)
            search.Run(keys[i], proximity, centre);
        state.ResumeTiming();
        model.BeginChange();
        search.Run(keys[index], proximity, centre);
        model.EndChange();
    }
    state.counters["listed"] = search.GetItemCount();
}

} // namespace benchkeystroke
