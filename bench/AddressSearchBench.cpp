// What a user waits for on each keystroke of the street-address search on a
// national table (100,000 streets, about 2,000,000 addresses): the streets
// selected (refining the previous keystroke's result), their addresses read,
// the widening passes, the sort, the grid positions and distances of the
// listed addresses and the list model's reset. Keystrokes of "12 queen" with
// and without a 10 km proximity; the worst case, a number that matches nothing
// on a text selecting nearly 2,000 streets (all ten passes); and a keystroke
// that lists 1,000 addresses. Each beside the reference: plain code making the
// same street match and passes over the rows read as strings and bytes.
//
// Typing: texts typed letter by letter into a freshly opened search, a house
// number followed by the two-letter starts that select the most streets
// (1,000 to 2,000 of them) and on to a whole word, every keystroke timed:
// the worst, the 99th percentile and the worst first keystroke that reads
// streets after opening, beside the reference typing the same texts.
//
// Goal: every keystroke, the first after opening included, within 10 ms on
// two cores (run it under `taskset -c 0,1`) and no slower than the
// reference. Reported without a goal: a table of 2,000,000 streets (about
// 40,000,000 addresses).
#include "geodata/tables/MemoryTable.h"
#include "geodata/tables/Query.h"
#include "tools/search/AddressSearch.h"

#include "support/PlainTableReader.h"

#include "Gazetteer.h"
#include "SearchKeystroke.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace benchgazetteer;
using benchkeystroke::Centre;
using benchkeystroke::Plain;

void Keystroke(benchmark::State& state, CMemoryTable& table, const std::vector<std::string>& keys, size_t index,
               const char* proximity)
{
    benchkeystroke::Keystroke<tarnwick::AddressSearch>(state, table, keys, index, proximity);
}

std::string AddressesPath(const char* streets)
{
    std::string folder = std::string("tarnwick-gazetteer-bench-addresses-") + streets;
    return (MakeGazetteer(fs::temp_directory_path() / folder,
                          {"--places", "0", "--roads", "0", "--addresses", streets, "--seed", "48"}, {"Addresses.dat"}) /
            "Addresses.dat")
        .string();
}

CMemoryTable& Addresses(const char* streets)
{
    static std::map<std::string, CMemoryTable*> tables;
    CMemoryTable*& table = tables[streets];
    if (!table)
        table = &LoadedTable(AddressesPath(streets), "Addresses", "Name");
    return *table;
}

const std::vector<std::string> kKeys = {"1", "12", "12 ", "12 q", "12 qu", "12 que", "12 quee", "12 queen"};

// ---- The reference: plain strings and bytes ----

struct PlainAddress {
    std::string text, unitFrom, unitTo, numberFrom, numberTo;
    int32_t latitude = 0, longitude = 0;
    size_t street = 0;
};

std::string PlainPad(std::string text)
{
    return text.size() >= 8 ? text : std::string(8 - text.size(), '0') + text;
}

std::string PlainDigits(const std::string& text)
{
    size_t end = 0;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
        ++end;
    return text.substr(0, end);
}

std::string PlainTrim(const std::string& text)
{
    size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

void PlainPart(const std::string& part, std::string& unit, std::string& number)
{
    size_t slash = part.find('/');
    if (slash == std::string::npos) {
        number = PlainPad(PlainDigits(part));
    } else {
        unit = PlainPad(part.substr(0, slash));
        number = PlainPad(PlainDigits(part.substr(slash + 1)));
    }
}

struct PlainResult {
    std::vector<PlainAddress> listed;
    int pass = 0;
};

// The search as plain code: the street text and number split off, the streets
// matched word by word on both sides of the comma, every address of each parsed
// into strings, and passes comparing padded candidate texts.
PlainResult PlainSearch(const std::vector<PlainRow>& rows, const std::string& typed, const CGeoPoint& centre,
                        int proximity)
{
    PlainResult result;
    std::string text = PlainTrim(typed);
    std::string street = text;
    std::string unit, number;
    if (!street.empty() && std::isdigit(static_cast<unsigned char>(street[0]))) {
        size_t slash = street.find('/');
        if (slash != std::string::npos) {
            unit = PlainPad(street.substr(0, slash));
            street = PlainTrim(street.substr(slash + 1));
        }
        size_t blank = street.find(' ');
        number = PlainPad(PlainDigits(street.substr(0, blank)));
        street = blank == std::string::npos ? std::string() : PlainTrim(street.substr(blank + 1));
    }
    if (street.size() <= 1 && proximity == 0)
        return result;
    size_t comma = street.find(',');
    std::vector<std::string> first = PlainWords(street.substr(0, comma));
    std::vector<std::string> second = comma == std::string::npos ? std::vector<std::string>() : PlainWords(street.substr(comma + 1));
    std::vector<size_t> streets;
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::string& name = rows[i].texts[0];
        size_t nameComma = name.find(',');
        std::string left = name.substr(0, nameComma);
        std::string right = nameComma == std::string::npos ? std::string() : name.substr(nameComma);
        bool all = true;
        for (const std::string& word : first)
            all = all && PlainStartsWord(left, word);
        for (const std::string& word : second)
            all = all && PlainStartsWord(right, word);
        if (all)
            streets.push_back(i);
    }
    if (streets.size() >= 2000)
        return result;
    std::vector<PlainAddress> addresses;
    for (size_t s : streets) {
        const std::string& blob = rows[s].blobs[0];
        size_t at = 0;
        while (at < blob.size()) {
            size_t nul = blob.find('\0', at);
            if (nul == std::string::npos || blob.size() - nul - 1 < 8)
                break;
            PlainAddress address;
            address.text = blob.substr(at, nul - at);
            std::string trimmed = PlainTrim(address.text);
            size_t dash = trimmed.find('-');
            PlainPart(PlainTrim(trimmed.substr(0, dash)), address.unitFrom, address.numberFrom);
            if (dash != std::string::npos)
                PlainPart(PlainTrim(trimmed.substr(dash + 1)), address.unitTo, address.numberTo);
            std::memcpy(&address.latitude, blob.data() + nul + 1, 4);
            std::memcpy(&address.longitude, blob.data() + nul + 5, 4);
            address.street = s;
            addresses.push_back(std::move(address));
            at = nul + 9;
        }
    }
    long long n = number.empty() ? 0 : std::stoll(number);
    for (int level = 0; level < 10 && result.listed.empty(); ++level) {
        result.pass = level;
        for (const PlainAddress& address : addresses) {
            bool unitOk = unit.empty() || (address.unitTo.empty() ? unit == address.unitFrom
                                                                   : address.unitFrom <= unit && unit <= address.unitTo);
            bool ok = unitOk;
            if (!number.empty()) {
                ok = false;
                for (long long i = n - level; i <= n + level && unitOk && !ok; ++i) {
                    std::string candidate = PlainPad(std::to_string(i));
                    ok = address.numberTo.empty() ? candidate == address.numberFrom
                                                  : address.numberFrom <= candidate && candidate <= address.numberTo;
                }
            }
            if (!ok)
                continue;
            CGeoPoint position(address.latitude, address.longitude, 0, 0.0);
            int distance = static_cast<int>(std::sqrt(position.SquaredChordTo(centre)) / 1000.0 + 0.5);
            if (proximity != 0 && distance > proximity)
                continue;
            position.EnsureGrid(centre.gridKind);
            result.listed.push_back(address);
            if (result.listed.size() >= 1000)
                break;
        }
    }
    return result;
}

// ---- The texts ----

int StreetCount(CMemoryTable& table, const std::string& text)
{
    return table.GetAllRows()
        ->Refine(std::make_unique<CSelectCriteria>("Name", text.c_str(), TwoPartWordStart))
        ->GetCount();
}

// The two-letter starts of the words of the street names (a sample of the
// rows), each with the first whole word seen that begins with it.
std::map<std::string, std::string> StreetWordStarts(CMemoryTable& table)
{
    std::map<std::string, std::string> words;
    for (int row = 0; row < table.GetRowCount(); row += 97) {
        const char* text = table.GetStringCell(row, 0);
        for (const char* p = text; p && *p && *p != ','; ++p) {
            if ((p == text || p[-1] == ' ') && std::isalpha(static_cast<unsigned char>(p[0])) &&
                std::isalpha(static_cast<unsigned char>(p[1])))
                words.emplace(Lower(std::string(p, 2)), Lower(std::string(p, std::strcspn(p, " ,"))));
        }
    }
    return words;
}

// A street text selecting the most streets below 2,000: the two-letter starts
// of the street names' words, alone or followed by another word's initial.
std::string NearlyAllStreets(CMemoryTable& table)
{
    static std::map<CMemoryTable*, std::string> chosen;
    if (auto found = chosen.find(&table); found != chosen.end())
        return found->second;
    const std::map<std::string, std::string> starts = StreetWordStarts(table);
    std::vector<std::string> candidates;
    for (const auto& [start, word] : starts)
        candidates.push_back(start);
    for (const auto& [start, word] : starts) {
        for (char initial : {'a', 'd', 'l', 'r', 's', 'w'})
            candidates.push_back(start + " " + initial);
    }
    std::string best;
    int bestCount = -1;
    for (const std::string& text : candidates) {
        int count = StreetCount(table, text);
        if (count < tarnwick::AddressSearch::kMaxStreets && count > bestCount) {
            best = text;
            bestCount = count;
        }
    }
    return chosen[&table] = best;
}

// The whole words whose two-letter starts select the most streets below 2,000.
std::vector<std::string> BusiestStreetWords(CMemoryTable& table, size_t count)
{
    std::vector<std::pair<int, std::string>> ranked;
    for (const auto& [start, word] : StreetWordStarts(table)) {
        int streets = StreetCount(table, start);
        if (streets < tarnwick::AddressSearch::kMaxStreets)
            ranked.push_back({streets, word});
    }
    std::sort(ranked.rbegin(), ranked.rend());
    std::vector<std::string> chosen;
    for (size_t i = 0; i < ranked.size() && i < count; ++i)
        chosen.push_back(ranked[i].second);
    return chosen;
}

// ---- Typing ----

// Each text a user types: a house number (with a unit, or none), then a
// street word, letter by letter.
const std::vector<std::string>& TypedTexts()
{
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> all;
        for (const std::string& word : BusiestStreetWords(Addresses("100000"), 8)) {
            for (const char* number : {"5 ", "19 ", "12 ", "3/12 ", "99999 ", ""})
                all.push_back(number + word);
        }
        return all;
    }();
    return texts;
}

struct TypingTimes {
    std::vector<double> all;   // milliseconds, every keystroke
    std::vector<double> first; // the first keystroke of each text that read streets
};

double Percentile(std::vector<double> times, double share)
{
    if (times.empty())
        return 0;
    std::sort(times.begin(), times.end());
    size_t rank = static_cast<size_t>(std::ceil(share * static_cast<double>(times.size())));
    return times[std::clamp<size_t>(rank, 1, times.size()) - 1];
}

void ReportTyping(benchmark::State& state, const TypingTimes& times)
{
    state.counters["keystrokes"] = static_cast<double>(times.all.size());
    state.counters["worst_ms"] = Percentile(times.all, 1.0);
    state.counters["p99_ms"] = Percentile(times.all, 0.99);
    state.counters["first_worst_ms"] = Percentile(times.first, 1.0);
}

template <typename Run> double Milliseconds(Run&& run)
{
    auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void Typing(benchmark::State& state, const char* proximity)
{
    benchkeystroke::EnsureApplication();
    CMemoryTable& table = Addresses("100000");
    const std::vector<std::string>& texts = TypedTexts();
    CGeoPoint centre = Centre();
    TypingTimes times;
    for (auto _ : state) {
        for (const std::string& text : texts) {
            state.PauseTiming();
            // A dialog just opened: no result of an earlier one may serve.
            for (int i = 0; i < table.GetRegisteredCount(); ++i)
                table.GetRegistered(i)->SetFixed(true);
            tarnwick::AddressSearch search(&table);
            tarnwick::PlaceSearchModel model(&search);
            state.ResumeTiming();
            bool read = false;
            for (size_t length = 1; length <= text.size(); ++length) {
                double ms = Milliseconds([&] {
                    model.BeginChange();
                    search.Run(text.substr(0, length), proximity, centre);
                    model.EndChange();
                });
                times.all.push_back(ms);
                if (!read && search.GetStatus() != "More text needed") {
                    read = true;
                    times.first.push_back(ms);
                }
            }
        }
    }
    ReportTyping(state, times);
}

void TypingReference(benchmark::State& state, int proximity)
{
    const std::vector<PlainRow>& rows = Plain(AddressesPath("100000"));
    const std::vector<std::string>& texts = TypedTexts();
    CGeoPoint centre = Centre();
    TypingTimes times;
    for (auto _ : state) {
        for (const std::string& text : texts) {
            bool read = false;
            for (size_t length = 1; length <= text.size(); ++length) {
                PlainResult result;
                double ms =
                    Milliseconds([&] { result = PlainSearch(rows, text.substr(0, length), centre, proximity); });
                benchmark::DoNotOptimize(result.listed.data());
                times.all.push_back(ms);
                std::string street = tarnwick::AddressSearch::GetStreetText(text.substr(0, length));
                if (!read && (street.size() > 1 || proximity != 0)) {
                    read = true;
                    times.first.push_back(ms);
                }
            }
        }
    }
    ReportTyping(state, times);
}

void Reference(benchmark::State& state, const std::string& path, const std::string& text, int proximity)
{
    const std::vector<PlainRow>& rows = Plain(path);
    CGeoPoint centre = Centre();
    state.SetLabel("'" + text + "'" + (proximity ? " within " + std::to_string(proximity) + " km" : ""));
    for (auto _ : state) {
        PlainResult result = PlainSearch(rows, text, centre, proximity);
        benchmark::DoNotOptimize(result.listed.data());
        state.counters["listed"] = static_cast<double>(result.listed.size());
        state.counters["pass"] = result.pass;
    }
}

void RegisterBig()
{
    // Reported only: twenty times the national table, typed into without a reference.
    benchmark::RegisterBenchmark("BigAddresses/Load", [](benchmark::State& state) {
        std::string path = AddressesPath("2000000");
        for (auto _ : state) {
            CMemoryTable table("Addresses");
            benchmark::DoNotOptimize(table.LoadFromFile(path, "Name"));
            state.counters["rows"] = table.GetRowCount();
        }
    })->Unit(benchmark::kMillisecond);
    for (size_t i = 0; i < kKeys.size(); ++i)
        benchmark::RegisterBenchmark(("BigAddressKeystroke/0km/" + kKeys[i]).c_str(), [i](benchmark::State& state) {
            Keystroke(state, Addresses("2000000"), kKeys, i, "0");
        })->Unit(benchmark::kMillisecond);
}

void RegisterTable(const char* prefix, const char* streets)
{
    for (const char* proximity : {"0", "10"}) {
        for (size_t i = 0; i < kKeys.size(); ++i) {
            benchmark::RegisterBenchmark((std::string(prefix) + "Keystroke/" + proximity + "km/" + kKeys[i]).c_str(),
                                         [i, proximity, streets](benchmark::State& state) {
                                             Keystroke(state, Addresses(streets), kKeys, i, proximity);
                                         })
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((std::string(prefix) + "Reference/" + proximity + "km/" + kKeys[i]).c_str(),
                                         [i, proximity, streets](benchmark::State& state) {
                                             Reference(state, AddressesPath(streets), kKeys[i], std::atoi(proximity));
                                         })
                ->Unit(benchmark::kMillisecond);
        }
    }
    // The worst case: nearly 2,000 streets read, a number no address has.
    auto worst = [streets] { return "99999 " + NearlyAllStreets(Addresses(streets)); };
    benchmark::RegisterBenchmark((std::string(prefix) + "Keystroke/TenPasses").c_str(), [=](benchmark::State& state) {
        std::string text = worst();
        Keystroke(state, Addresses(streets), {text.substr(0, text.size() - 1), text}, 1, "0");
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string(prefix) + "Reference/TenPasses").c_str(), [=](benchmark::State& state) {
        Reference(state, AddressesPath(streets), worst(), 0);
    })->Unit(benchmark::kMillisecond);
    // A thousand listed: every address of the streets, no number.
    benchmark::RegisterBenchmark((std::string(prefix) + "Keystroke/Thousand").c_str(), [=](benchmark::State& state) {
        Keystroke(state, Addresses(streets), {"quee", "queen"}, 1, "0");
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string(prefix) + "Reference/Thousand").c_str(), [=](benchmark::State& state) {
        Reference(state, AddressesPath(streets), "queen", 0);
    })->Unit(benchmark::kMillisecond);
}

void RegisterTyping()
{
    for (const char* proximity : {"0", "10"}) {
        benchmark::RegisterBenchmark((std::string("AddressTyping/") + proximity + "km").c_str(),
                                     [proximity](benchmark::State& state) { Typing(state, proximity); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
        benchmark::RegisterBenchmark((std::string("AddressTypingReference/") + proximity + "km").c_str(),
                                     [proximity](benchmark::State& state) {
                                         TypingReference(state, std::atoi(proximity));
                                     })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
}

void RegisterAll()
{
    RegisterTable("Address", "100000");
    RegisterTyping();
    RegisterBig();
}

const bool kRegistered = (RegisterAll(), true);

} // namespace
