// The view's "User features" table: built from the stored features when the
// map opens, one row per feature kept by every save and delete, and the
// numbers of the automatic names.
#include "FeatureEditFixture.h"

#include "app/shell/QuillonDoc.h"
#include "foundation/DatabaseObjectCollection.h"
#include "geodata/coords/Projections.h"
#include "geodata/tables/MemoryTable.h"
#include "geodata/tables/SelectCriteria.h"
#include "render/BaseQuillonViewPort.h"
#include "support/MessageBoxRecorder.h"

#include <gtest/gtest.h>

namespace user_feature_table_test {

using namespace featuretest;

namespace {

// The table's index against a search of the table itself, for every row.
void ExpectIndexMatchesTable(CQuillonView& view)
{
    CMemoryTable& table = view.GetUserFeaturesTable();
    for (int row = 0; row < table.GetRowCount(); ++row) {
        const int id = table.GetIntByName(row, "Id");
        // Every row's id is looked up through the view's index and by a plain search of the table,
        // and the two row numbers must agree; an index that was not shifted after a delete would
        // point at the wrong row.
        EXPECT_EQ(view.FindFeatureRow(static_cast<uint32_t>(id)),
                  table.FindRow(std::make_unique<CSelectCriteria>("Id", id, Equal)))
            << "id " << id;
    }
}

} // namespace

TEST(UserFeatureTable, NameNumbers)
{
    struct Case {
        const char* text;
        uint32_t number;
    } cases[] = {
        {"Z12", 12},          {"z12", 12},        {"  Z12 \t", 12},  {"Z1234", 1234}, {"Z12345", 12345},
        {"Z10000", 10000},    {"Z999999999", 999999999},             {"Z1234567890", 0}, // 11 characters
        {"Z", 0},             {"ZA", 0},          {"Z12AB", 12},     {"AZ12", 0},     {"", 0},
        {"Z0", 0},
    };
    // The cases fix how the number is read: a leading "Z" in either case, surrounding blanks
    // ignored, digits read up to the first non-digit ("Z12AB" gives 12), nothing before the "Z"
    // ("AZ12" gives 0), and 0 for no digits, for "Z0" and for the eleven-character name.
    for (const Case& c : cases)
        EXPECT_EQ(CQuillonView::GetNameNumber(c.text), c.number) << '"' << c.text << '"';
}

TEST(UserFeatureTable, NextFreeNumbers)
{
    ShellEnvironment world;
    CQuillonView view(nullptr);
    EXPECT_EQ(view.GetNextFreeNumber(1), 1u) << "no numbers used";
    // Each case holds used numbers in ascending order, the count of consecutive numbers wanted,
    // and the first one expected. With {2} used and a count of 1 the answer is 3, not 1. With {4}
    // used, a count of 3 gives 5 even though 1 to 3 are free. Between used numbers an exact fit is
    // enough: with {1, 2, 5}, a count of 2 gives 3.
    struct Case {
        std::vector<uint32_t> used;
        int count;
        uint32_t next;
    } cases[] = {
        {{1, 2, 5}, 1, 3}, {{1, 2, 5}, 2, 3}, {{1, 2, 5}, 3, 6}, {{4}, 2, 1}, {{4}, 3, 5},
        {{3}, 1, 1},       {{2}, 1, 3},       {{1}, 1, 2},
    };
    for (const Case& c : cases) {
        // The list is copied first because RemoveUsedNumber changes the vector that GetUsedNumbers
        // returns while the loop walks it.
        for (uint32_t n : std::vector<uint32_t>(view.GetUsedNumbers()))
            view.RemoveUsedNumber(n);
        // The numbers are added highest first, so the comparison below shows the view keeps them
        // sorted whatever order they arrive in.
        for (auto n = c.used.rbegin(); n != c.used.rend(); ++n)
            view.AddUsedNumber(*n);
        view.AddUsedNumber(c.used.front()); // a number present is not added twice
        EXPECT_EQ(view.GetUsedNumbers(), c.used);
        EXPECT_EQ(view.GetNextFreeNumber(c.count), c.next) << "count " << c.count;
    }
}

TEST(UserFeatureTable, BuiltFromTheStoredFeaturesWhenTheMapOpens)
{
    ViewWorld world;
    const std::string path = DatabasePath(world.Environment());
    FeatureRef hut(MakePoint("Kime Hut", kSavedPlace, uftHut));
    hut->SetShortName("z3");
    hut->SetGroup1("Tararua");
    hut->SetGroup2("Huts");
    hut->SetReportPrintOrder(7);
    hut->SetHideOnScreen(true);
    hut->SetGpsProximity(50);
    hut->SetSymbol(18);
    hut->SetGpsColor(4);
    hut->SetPresentPoint(true);
    FeatureRef track(MakeTrack("Tramline", {{5455000, 1743000}, {5453000, 1746000}}));
    track->SetShortName("Z5");
    // Rarotonga, far off the NZTM series: it keeps its row.
    FeatureRef cook(new CUserFeature);
    cook->AddRef();
    cook->SetName("Rarotonga");
    // 2^31 semicircles are 180 degrees.
    const CGeoPoint raro(static_cast<int>(-21.23 / 180.0 * 2147483648.0), static_cast<int>(-159.78 / 180.0 * 2147483648.0),
                         0, 0);
    cook->SetRoot(raro);
    // The features are written to the database before the program starts, so the table can only
    // come from what the document reads at opening.
    StoreBeforeStart(path, {hut.get(), track.get(), cook.get()});

    world.Start();
    CQuillonView& view = world.View();
    // The table is filled after Start returns, so the test waits for its columns rather than
    // reading it at once.
    ASSERT_TRUE(WaitUntil([&] { return view.GetUserFeaturesTable().GetColumnCount() == 18; }));
    const CMemoryTable& table = view.GetUserFeaturesTable();
    const char* columns[] = {"Id",    "Type",  "Name",   "Short name",   "Group 1",      "Group 2",
                             "East",  "North", "Print order", "Left",    "Top",          "Right",
                             "Bottom", "HideOnScreen", "GPSProximity", "GPSSymbol", "GPSColor", "PresentPoint"};
    for (int column = 0; column < 18; ++column)
        EXPECT_EQ(table.GetColumnName(column), columns[column]);
    EXPECT_EQ(table.GetColumnType(table.GetColumnIndex("HideOnScreen")), 5);
    ASSERT_EQ(table.GetRowCount(), 3);

    // RowTexts gives one text per column in the order of the column names above: 6 and 7 are East
    // and North, which hold the root's longitude and latitude as stored.
    const std::vector<std::string> hutRow = RowTexts(table, hut->GetId());
    ASSERT_EQ(hutRow.size(), 18u);
    const CGeoPoint root = hut->GetRoot();
    EXPECT_EQ(hutRow[1], "Hut");
    EXPECT_EQ(hutRow[2], "Kime Hut");
    EXPECT_EQ(hutRow[3], "z3");
    EXPECT_EQ(hutRow[4], "Tararua");
    EXPECT_EQ(hutRow[5], "Huts");
    EXPECT_EQ(hutRow[6], std::to_string(root.longitude));
    EXPECT_EQ(hutRow[7], std::to_string(root.latitude));
    EXPECT_EQ(hutRow[8], "7");
    EXPECT_EQ(hutRow[14], "50");
    EXPECT_EQ(hutRow[15], "18");
    EXPECT_EQ(hutRow[16], "4");
    const int hutRowIndex = view.FindFeatureRow(hut->GetId());
    // HideOnScreen and PresentPoint are read as booleans by name rather than as text.
    EXPECT_TRUE(table.GetBoolByName(hutRowIndex, "HideOnScreen"));
    EXPECT_TRUE(table.GetBoolByName(hutRowIndex, "PresentPoint"));
    // The extent holds the root and the label to its right.
    EXPECT_LE(table.GetIntByName(hutRowIndex, "Left"), root.longitude);
    EXPECT_GT(table.GetIntByName(hutRowIndex, "Right"), root.longitude);
    EXPECT_GE(table.GetIntByName(hutRowIndex, "Top"), root.latitude);
    // Right must be strictly greater than the root's longitude because the label extends the
    // extent to the east, while the other three edges may touch the root.
    EXPECT_LE(table.GetIntByName(hutRowIndex, "Bottom"), root.latitude);

    const int trackRow = view.FindFeatureRow(track->GetId());
    EXPECT_EQ(table.GetString(trackRow, "Type"), "Track");
    const CGeoPath::LatLonBounds bounds = track->GetPath().GetLatLonBounds();
    EXPECT_LE(table.GetIntByName(trackRow, "Left"), bounds.minLongitude);
    EXPECT_GE(table.GetIntByName(trackRow, "Right"), bounds.maxLongitude);
    EXPECT_LE(table.GetIntByName(trackRow, "Bottom"), bounds.minLatitude);

    const int cookRow = view.FindFeatureRow(cook->GetId());
    ASSERT_GE(cookRow, 0) << "a feature off the series' grid keeps its row";
    // The off-grid feature's East and North still hold its raw latitude and longitude.
    EXPECT_EQ(table.GetIntByName(cookRow, "East"), raro.longitude);
    EXPECT_EQ(table.GetIntByName(cookRow, "North"), raro.latitude);

    // 3 comes from the hut's lower-case "z3" and 5 from the track's "Z5"; Rarotonga adds no
    // number.
    EXPECT_EQ(view.GetUsedNumbers(), (std::vector<uint32_t>{3, 5}));
    ExpectIndexMatchesTable(view);
    EXPECT_EQ(view.GetViewPort()->GetVisibleFeatures()->FindIndex(track->GetId()) >= 0, true)
        << "the track crosses the view";
}

TEST(UserFeatureTable, AnEmptyDocumentGivesTheColumnsAndNoRows)
{
    ViewWorld world;
    world.Start();
    CQuillonView& view = world.View();
    ASSERT_TRUE(WaitUntil([&] { return view.GetUserFeaturesTable().GetColumnCount() == 18; }));
    // Even with nothing stored, all 18 columns are made.
    EXPECT_EQ(view.GetUserFeaturesTable().GetRowCount(), 0);
    EXPECT_TRUE(view.GetUsedNumbers().empty());
    EXPECT_FALSE(view.FeatureNameExists("Anything"));
}

TEST(UserFeatureTable, SavesAppendAndReplaceRowsAndDeletesRemoveThem)
{
    ViewWorld world;
    const std::string path = DatabasePath(world.Environment());
    FeatureRef first(MakePoint("Track_2", {5455500, 1744500}));
    first->SetShortName("Z1");
    StoreBeforeStart(path, {first.get()});
    world.Start();
    CQuillonView& view = world.View();
    ASSERT_TRUE(WaitUntil([&] { return view.GetUserFeaturesTable().GetRowCount() == 1; }));
    EXPECT_TRUE(view.FeatureNameExists("track_2")) << "names compare without case";
    EXPECT_FALSE(view.FeatureNameExists("track_3"));

    FeatureRef added(MakePoint("Z2", {5456500, 1745500}));
    // SaveFeature gives a new feature its id, so the id is nonzero only after this call.
    ASSERT_TRUE(view.SaveFeature(added.get()));
    ASSERT_NE(added->GetId(), 0u);
    EXPECT_EQ(view.GetUserFeaturesTable().GetRowCount(), 2);
    EXPECT_EQ(view.FindFeatureRow(added->GetId()), 1) << "an added row is appended";
    EXPECT_EQ(view.GetUsedNumbers(), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(StoredRecords(path).at(added->GetId()), RecordOf(*added.get()));

    added->SetName("Renamed");
    // Saving a feature that already has a row replaces that row, so the row count stays at 2.
    ASSERT_TRUE(view.SaveFeature(added.get()));
    EXPECT_EQ(view.GetUserFeaturesTable().GetRowCount(), 2) << "saved again: replaced in place";
    EXPECT_EQ(RowTexts(view.GetUserFeaturesTable(), added->GetId())[2], "Renamed");
    EXPECT_TRUE(view.FeatureNameExists("RENAMED"));
    EXPECT_EQ(StoredRecords(path).at(added->GetId()), RecordOf(*added.get()));

    // Deleting the first renumbers the index of the rows after it.
    CUserFeature* stored = dynamic_cast<CUserFeature*>(
        world.App().GetDocument()->GetObject(&CUserFeature::ClassInfo, first->GetId()));
    ASSERT_NE(stored, nullptr);
    // storedRef holds the stored feature for the rest of the test.
    FeatureRef storedRef(stored);
    ASSERT_TRUE(view.DeleteFeature(stored, false, nullptr));
    EXPECT_EQ(view.GetUserFeaturesTable().GetRowCount(), 1);
    EXPECT_EQ(view.FindFeatureRow(first->GetId()), -1);
    // The added feature moves from row 1 to row 0, which is the shift ExpectIndexMatchesTable
    // checks.
    EXPECT_EQ(view.FindFeatureRow(added->GetId()), 0);
    // Only the deleted feature's 1 is freed.
    EXPECT_EQ(view.GetUsedNumbers(), (std::vector<uint32_t>{2}));
    EXPECT_EQ(StoredRecords(path).count(first->GetId()), 0u);
    ExpectIndexMatchesTable(view);
}

TEST(UserFeatureTable, ANumberIsFreedOnlyWhenNoRowCarriesIt)
{
    ViewWorld world;
    world.Start();
    CQuillonView& view = world.View();
    ASSERT_TRUE(WaitUntil([&] { return view.GetUserFeaturesTable().GetColumnCount() == 18; }));
    FeatureRef whole(MakePoint("Z1", {5455500, 1744500}));
    FeatureRef piece(MakePoint("Z1_1", {5455600, 1744600}));
    // A split piece's short name keeps the base's number before its suffix.
    piece->SetShortName("Z1_1");
    ASSERT_TRUE(view.SaveFeature(whole.get()));
    ASSERT_TRUE(view.SaveFeature(piece.get()));
    // "Z1" and "Z1_1" both give the number 1, which is listed once.
    EXPECT_EQ(view.GetUsedNumbers(), (std::vector<uint32_t>{1}));
    ASSERT_TRUE(view.DeleteFeature(piece.get(), false, nullptr));
    // A number leaves the list only when no remaining row gives it.
    EXPECT_EQ(view.GetUsedNumbers(), (std::vector<uint32_t>{1})) << "Z1 still lives";
    ASSERT_TRUE(view.DeleteFeature(whole.get(), false, nullptr));
    EXPECT_TRUE(view.GetUsedNumbers().empty());

    // A feature whose row is missing: the table stays, the number goes.
    FeatureRef rowless(MakePoint("Z7", {5455500, 1744500}));
    view.AddUsedNumber(7);
    // This feature was never saved, so it has no row; its number is still removed and the table is
    // left unchanged.
    view.RemoveFeatureRow(rowless.get());
    EXPECT_TRUE(view.GetUsedNumbers().empty());
    EXPECT_EQ(view.GetUserFeaturesTable().GetRowCount(), 0);

    // With Z1 to Z9999 used, new names go on past 10000.
    for (uint32_t n = 1; n <= 9999; ++n)
        view.AddUsedNumber(n);
    // With 1 to 9999 all used, the next free number is the first five-digit one.
    EXPECT_EQ(view.GetNextFreeNumber(1), 10000u);
    FeatureRef tenThousand(MakePoint("Z10000", {5455500, 1744500}));
    ASSERT_TRUE(view.SaveFeature(tenThousand.get()));
    // Saving "Z10000" marks 10000 as used, as the "Z10000" name case shows it is read.
    EXPECT_EQ(view.GetNextFreeNumber(1), 10001u);
}

} // namespace user_feature_table_test
