// A properties dialog opens with its pick lists filled from the "User
// features" table: both group lists and the symbol list. With 50,000
// features in 2,000 groups, the filling (widgets included) beside one plain
// pass putting the same cells into a case-folded hash set; the goal is at
// most 3 times the pass.
#include "editing/FeatureGroupLists.h"
#include "editing/GarminSymbolComboBox.h"
#include "foundation/ByteStream.h"
#include "geodata/tables/MemoryTable.h"
#include "support/TableFileWriter.h"

#include <QApplication>
#include <QComboBox>
#include <benchmark/benchmark.h>

#include <cctype>
#include <memory>
#include <string>
#include <unordered_set>

namespace {

constexpr int kRows = 50000;
constexpr int kGroups = 2000;

void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    }
}

// Group names as people type them: some in other letter cases, a few empty.
std::string GroupName(int i)
{
    static const char* const kinds[] = {"Hut", "Track", "Camp", "Bivvy", "Summit", "River", "Lake", "Bridge"};
    std::string name = std::string(kinds[i % 8]) + " group " + std::to_string(i % kGroups);
    if (i % 7 == 0)
        for (char& ch : name)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return i % 50 == 0 ? std::string() : name;
}

const CMemoryTable& Table()
{
    static const std::unique_ptr<CMemoryTable> table = [] {
        TableFileWriter file({{3, "Id"}, {1, "Name"}, {1, "Group 1"}, {1, "Group 2"}, {3, "GPSSymbol"}});
        static const int codes[] = {18, 0, 8255, 8256, 16384, 151, 173, 9999};
        for (int i = 0; i < kRows; ++i)
            file.Int(i + 1).Text("Z" + std::to_string(i + 1)).Text(GroupName(i)).Text(GroupName(i * 31 + 5))
                .Int(codes[i % 8]);
        auto loaded = std::make_unique<CMemoryTable>("User features");
        CByteStream image;
        image.Write(file.Bytes().data(), static_cast<int32_t>(file.Bytes().size()));
        image.SetPosition(0);
        loaded->Load(&image, nullptr);
        return loaded;
    }();
    return *table;
}

void BM_FillPickLists(benchmark::State& state)
{
    EnsureApplication();
    const CMemoryTable& table = Table();
    for (auto _ : state) {
        QComboBox group1;
        QComboBox group2;
        group1.setEditable(true);
        group2.setEditable(true);
        CGarminSymbolComboBox symbols;
        tarnwick::AddGroupTexts(group1, table, "Group 1");
        tarnwick::AddGroupTexts(group2, table, "Group 2");
        symbols.Fill(table);
        benchmark::DoNotOptimize(group1.count() + group2.count() + symbols.count());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_FillPickLists)->Unit(benchmark::kMillisecond);

// The reference: the same cells read once into hash sets, texts folded to
// lower case, no widgets, no sorting.
void BM_ReferenceHashPass(benchmark::State& state)
{
    const CMemoryTable& table = Table();
    const int group1 = table.GetColumnIndex("Group 1");
    const int group2 = table.GetColumnIndex("Group 2");
    const int symbol = table.GetColumnIndex("GPSSymbol");
    for (auto _ : state) {
        std::unordered_set<std::string> first;
        std::unordered_set<std::string> second;
        std::unordered_set<int> codes;
        for (int row = 0; row < kRows; ++row) {
            for (auto [column, set] : {std::pair{group1, &first}, std::pair{group2, &second}}) {
                std::string text = table.GetStringCell(row, column);
                for (char& ch : text)
                    ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
                set->insert(std::move(text));
            }
            codes.insert(table.GetInt(row, symbol));
        }
        benchmark::DoNotOptimize(first.size() + second.size() + codes.size());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ReferenceHashPass)->Unit(benchmark::kMillisecond);

} // namespace
