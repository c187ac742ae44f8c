// The management window's list model over a table alone: every column sorted
// both ways against a sort made here, the selection kept across a sort, the
// summary texts, rows deleted and changed under the list, and a cleared table.
#include "FeatureRowsTable.h"

#include "editing/manage/ManagedFeatureModel.h"
#include "foundation/Collation.h"
#include "foundation/StringX.h"
#include "geodata/tables/Query.h"

#include <QItemSelectionModel>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

namespace managed_feature_model_test {

using tarnwick::ManagedFeatureModel;

// Rows name only the fields that matter to each case; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// Converts degrees to the table's integer units, where 180 degrees is 2^31 units.
int Units(double degrees)
{
    // Rounds to the nearest unit: Units(90.0) = llround(90 × 2147483648 / 180) = 1073741824, and
    // one degree is about 11930465 units.
    return static_cast<int>(std::llround(degrees * 2147483648.0 / 180.0));
}

// Each test gets its own five-row table and a model filled from all of it, so no test sees
// another's sorts or deletions.
class ManagedModel : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The table order (Kime Hut, alpha, Zed, Mānuka, Cook Islands) differs from name order, so
        // every sort moves rows. Group 1 mixes "b", "B", "A", "c" and empty to test case in
        // ordering. Cook Islands lies far from the others.
        ASSERT_TRUE(LoadFeatureRows(table, {
                                               {.name = "Kime Hut", .type = "Hut", .shortName = "KIME", .group1 = "b", .east = Units(175.20), .north = Units(-40.80)},
                                               {.name = "alpha", .type = "Track", .shortName = "ALP", .group1 = "A", .east = Units(175.00), .north = Units(-41.20)},
                                               {.name = "Zed", .type = "Place", .shortName = "Z", .group1 = "c", .east = Units(174.80), .north = Units(-41.00)},
                                               {.name = "Mānuka", .type = "Navigation route", .shortName = "M", .group1 = "", .east = Units(176.00), .north = Units(-39.50)},
                                               {.name = "Cook Islands", .type = "Place", .shortName = "CI", .group1 = "B", .east = Units(-159.78), .north = Units(-21.23)},
                                           }));
        // The model gets the table and a function that builds the list geometry, from which the
        // grid positions and distances are worked out.
        model = std::make_unique<ManagedFeatureModel>(table, [] {
            tarnwick::ListGeometry geometry;
            geometry.gridKind = 2; // NZTM
            // North comes first here: -41.0 is the latitude of the centre and 175.0 its longitude.
            geometry.centre = CGeoPoint(Units(-41.0), Units(175.0), 0, 0);
            geometry.centre.EnsureGrid(2);
            return geometry;
        });
        // Fill lists every table row, and the list then stands sorted by name ascending, which the
        // tests below take as their start.
        model->Fill(*table.GetAllRows());
    }

    // Returns one column's display text for each listed row, top to bottom, in the model's current
    // order rather than table order.
    std::vector<QString> Column(int column) const
    {
        std::vector<QString> texts;
        for (int row = 0; row < model->rowCount(); ++row)
            texts.push_back(model->data(model->index(row, column)).toString());
        return texts;
    }

    CMemoryTable table{"User features"};
    std::unique_ptr<ManagedFeatureModel> model;
};

} // namespace

TEST_F(ManagedModel, ColumnsAreTheDisplayColumnsAndTheDistance)
{
    QStringList headers;
    for (int c = 0; c < model->columnCount(); ++c)
        headers << model->headerData(c, Qt::Horizontal).toString();
    // These headers fix the column numbers the later tests use: 1 is Name, 2 Short name, 5 East, 6
    // North and 7 the distance.
    EXPECT_EQ(headers, QStringList({"Type", "Name", "Short name", "Group 1", "Group 2", "East", "North", "Dist(km)"}));
    // Names ascending at the start, ignoring case.
    EXPECT_EQ(Column(1), (std::vector<QString>{"alpha", "Cook Islands", "Kime Hut", "Mānuka", "Zed"}));
}

TEST_F(ManagedModel, APointOffTheGridShowsNoPositionAndSortsAsZero)
{
    // Cook Islands is row 1 of the starting name order: alpha, Cook Islands, Kime Hut, Mānuka,
    // Zed.
    const int cook = 1; // by name
    EXPECT_EQ(model->data(model->index(cook, 5)).toString(), "");
    EXPECT_EQ(model->data(model->index(cook, 6)).toString(), "");
    // Sort takes the column index plus one, with the sign giving the direction, so 6 is column 5
    // (East) ascending and -6 the same descending. The blank East sorts before every other row's
    // East.
    model->Sort(6); // East ascending
    EXPECT_EQ(model->data(model->index(0, 1)).toString(), "Cook Islands");
    model->Sort(-6);
    EXPECT_EQ(model->data(model->index(model->rowCount() - 1, 1)).toString(), "Cook Islands");
}

TEST_F(ManagedModel, EveryColumnSortsBothWaysAsASortOfItsKeysDoes)
{
    // Walks all eight columns both ways on the same model, so each pass starts from whatever order
    // the previous sort left.
    for (int column = 0; column < model->columnCount(); ++column) {
        for (int direction : {1, -1}) {
            model->Sort(direction * (column + 1));
            // The keys of the rows as listed now, compared as the column compares them.
            std::vector<std::pair<QString, double>> keys;
            for (int row = 0; row < model->rowCount(); ++row) {
                const tarnwick::ManagedFeatureRecord& record = model->Record(row);
                const QString text = model->data(model->index(row, column)).toString();
                // Text columns leave the number at zero, while numeric columns compare by the
                // record value behind the text, so a blank off-grid position still has a key.
                double number = 0;
                if (column == model->DistanceColumn())
                    number = record.distance;
                else if (column == 5)
                    number = record.east;
                else if (column == 6)
                    number = record.north;
                keys.emplace_back(text, number);
            }
            // Columns 5 to 7 are compared by number, the others by CollateDistinct on their
            // display text.
            auto numeric = column >= 5;
            auto before = [&](const std::pair<QString, double>& a, const std::pair<QString, double>& b) {
                if (numeric)
                    return direction > 0 ? a.second < b.second : a.second > b.second;
                const int order = tarnwick::CollateDistinct(a.first.toStdString(), b.first.toStdString());
                return direction > 0 ? order < 0 : order > 0;
            };
            // is_sorted with a strict comparator lets equal keys stand in any order, so ties are
            // not checked here; the names test below checks them.
            EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end(), before)) << "column " << column << " " << direction;
        }
    }
}

// Names in the order of lists (CollateDistinct), the same name in table order
// either way round: names that share a long start and differ only far past
// it, differ in case alone, are empty, are the start of another or hold a
// macron.
TEST(ManagedModelNames, SortAsAStableSortOfTheNamesDoesBothWays)
{
    // Each case is a list of names in table order; entries that repeat exactly check that equal
    // names keep that order.
    const std::vector<std::vector<std::string>> cases = {
        {"Waypoint 0001 north end", "waypoint 0001 north", "WAYPOINT 0001 NORTH END", "Waypoint 0001 north endb",
         "Waypoint 0001", "Waypoint 0002", "Waypoint 0001 north end"},
        {"b", "", "B", "a", "", "ab", "A"},
        {"same", "SAME", "Same"},
        {"\xC5\x8Chau", "ohau", "\xC5\x8Chau hut", "Zed", "\xC5\x8Chau"},
    };
    for (const std::vector<std::string>& names : cases) {
        CMemoryTable table{"User features"};
        std::vector<FeatureRow> rows;
        for (size_t i = 0; i < names.size(); ++i)
            rows.push_back({.name = names[i], .shortName = std::to_string(i)});
        ASSERT_TRUE(LoadFeatureRows(table, rows));
        // A default ListGeometry is enough, as only names are compared.
        ManagedFeatureModel model(table, [] { return tarnwick::ListGeometry(); });
        model.Fill(*table.GetAllRows());
        for (int direction : {1, -1}) {
            model.Sort(2 * direction);
            std::vector<size_t> expected(names.size());
            std::iota(expected.begin(), expected.end(), size_t{0});
            // stable_sort with the reversed comparator keeps equal names in table order in the
            // descending pass too. For example, the two identical names at indices 0 and 6 in the
            // first case are wanted as "0" before "6" both ways.
            std::stable_sort(expected.begin(), expected.end(), [&](size_t a, size_t b) {
                const int order = tarnwick::CollateDistinct(names[a], names[b]);
                return direction > 0 ? order < 0 : order > 0;
            });
            std::vector<std::string> listed;
            std::vector<std::string> wanted;
            for (int row = 0; row < model.rowCount(); ++row) {
                listed.push_back(model.data(model.index(row, 2)).toString().toStdString());
                wanted.push_back(std::to_string(expected[static_cast<size_t>(row)]));
            }
            EXPECT_EQ(listed, wanted) << names.front() << " " << direction;
        }
    }
}

TEST_F(ManagedModel, AClickReversesTheSortColumnAndAnotherColumnSortsAscending)
{
    // SortByClick takes the plain column index. The list starts at 2 (name ascending), so a click
    // on column 1 flips it to -2 and a second click sets it back to 2.
    model->SortByClick(1);
    EXPECT_EQ(model->GetSortColumn(), -2);
    model->SortByClick(1);
    EXPECT_EQ(model->GetSortColumn(), 2);
    // A click on another column, here 7, switches to that column ascending: 7 + 1 = 8.
    model->SortByClick(7);
    EXPECT_EQ(model->GetSortColumn(), 8);
}

TEST_F(ManagedModel, TheSelectionStaysOnTheSameFeaturesAcrossASort)
{
    QItemSelectionModel selection(model.get());
    selection.select(model->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows); // alpha
    selection.select(model->index(4, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows); // Zed
    // Name descending puts Zed at row 0 and alpha at row 4, so the two selected rows swap ends of
    // the list.
    model->Sort(-2);
    QStringList selected;
    for (const QModelIndex& index : selection.selectedRows(1))
        selected << index.data().toString();
    // QStringList::sort is case-sensitive by default, so "Zed" comes before "alpha".
    selected.sort();
    EXPECT_EQ(selected, QStringList({"Zed", "alpha"}));
}

TEST_F(ManagedModel, TheSummaryCountsTheListedRowsAndTheSelectedOnes)
{
    using Counts = ManagedFeatureModel::Counts;
    // all and selected hold counts per kind in the order points, tracks, nav routes. The first
    // expected text shows this: all {1, 2, 0} reads "2 Tracks 1 Point".
    struct Row {
        int all[3];
        int selected[3];
        const char* text;
    };
    // The texts fix the singular for a count of one, "(n selected)" only after a kind with
    // selected rows, and the exact spacing between parts, including the double and trailing
    // spaces.
    const Row rows[] = {
        {{1, 2, 0}, {1, 0, 0}, "2 Tracks 1 Point (1 selected)  0 Nav routes"},
        {{0, 1, 1}, {0, 1, 1}, "1 Track (1 selected) 0 Points 1 Nav route (1 selected) "},
        {{3, 0, 2}, {2, 0, 0}, "0 Tracks 3 Points (2 selected)  2 Nav routes"},
        {{0, 0, 0}, {0, 0, 0}, "0 Tracks 0 Points 0 Nav routes"},
    };
    for (const Row& row : rows) {
        Counts counts;
        std::copy(std::begin(row.all), std::end(row.all), counts.all);
        std::copy(std::begin(row.selected), std::end(row.selected), counts.selected);
        EXPECT_EQ(tarnwick::ManagedFeatureSummary(counts).toStdString(), row.text);
    }
    // Selects rows 0 to 2 in name order: alpha (Track), Cook Islands (Place) and Kime Hut (Hut).
    QItemSelectionModel selection(model.get());
    selection.select(QItemSelection(model->index(0, 0), model->index(2, model->columnCount() - 1)),
                     QItemSelectionModel::Select);
    // Hut and Place both count as points, giving 3 points with Cook Islands and Kime Hut selected.
    // Zed is the unselected point and Mānuka the only nav route.
    EXPECT_EQ(tarnwick::ManagedFeatureSummary(model->Count(selection.selection())).toStdString(),
              "1 Track (1 selected) 3 Points (2 selected)  1 Nav route");
}

TEST_F(ManagedModel, ARowDeletedInTheTableLeavesTheListWithEveryOtherNameRight)
{
    // The list follows the table without another Fill. After this delete, the table rows are alpha
    // 0, Zed 1, Mānuka 2 and Cook Islands 3.
    table.DeleteRow(0); // Kime Hut; the rows after it move up
    EXPECT_EQ(Column(1), (std::vector<QString>{"alpha", "Cook Islands", "Mānuka", "Zed"}));
    // These indices count after the shift above, so 0 and 2 are alpha and Mānuka.
    table.DeleteRows({0, 2}); // alpha and Mānuka
    EXPECT_EQ(Column(1), (std::vector<QString>{"Cook Islands", "Zed"}));
}

TEST_F(ManagedModel, AClearedTableEmptiesTheListAndTellsTheOwner)
{
    bool told = false;
    model->SetResetHandler([&] { told = true; });
    table.ClearRows();
    EXPECT_TRUE(told);
    // The model is detached and empty after the clear, and filling it again from the now empty
    // table still lists nothing.
    EXPECT_TRUE(model->IsDetached());
    EXPECT_EQ(model->rowCount(), 0);
    model->Fill(*table.GetAllRows());
    EXPECT_EQ(model->rowCount(), 0);
}

} // namespace managed_feature_model_test
