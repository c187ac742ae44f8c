// The select-features dialog: each criterion alone over a small table (names
// by words, type, colour, symbol keeping points only, hidden, GPS proximity,
// presentation points, short names, duplicates including twins either side
// of the date line), each with the live test of a row agreeing, the
// remembered criteria, and the dialog's refusals.
#include "FeatureRowsTable.h"

#include "editing/GarminSymbolComboBox.h"
#include "editing/GarminSymbolStatic.h"
#include "editing/manage/SelectUserFeaturesDialog.h"
#include "foundation/QuillonOptions.h"
#include "foundation/WinAppX.h"
#include "geodata/features/GarminSymbols.h"
#include "geodata/tables/Query.h"
#include "platform/SettingsStore.h"
#include "support/MessageBoxRecorder.h"
#include "support/TempFolder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>

namespace select_user_features_dialog_test {

using tarnwick::FeatureCriteria;

// Rows name only the fields that matter to each case; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// Converts degrees to table units, with 2^31 units to 180 degrees, rounded to the nearest unit.
int Units(double degrees)
{
    return static_cast<int>(std::llround(degrees * 2147483648.0 / 180.0));
}

// kEast and kNorth give the position near 174.5° E, 41° S that located rows share or are offset
// from.
const int kEast = Units(174.5);
const int kNorth = Units(-41.0);
// 50 units of latitude are about 0.5 m; 1 km is about 900000 units.
const int kKilometre = 900000;

// Each test loads its own rows into a fresh table with default options. ranges collects the
// proximity range each stored selection passes on.
class SelectRows : public ::testing::Test {
protected:
    void Load(const std::vector<FeatureRow>& rows) { ASSERT_TRUE(LoadFeatureRows(table, rows)); }

    // The range selection is replaced by one that only records the range it is given, so tests can
    // see the number the proximity text became.
    tarnwick::FeatureSelectionContext Context()
    {
        tarnwick::FeatureSelectionContext context;
        context.table = &table;
        context.options = &options;
        context.selectInRange = [this](CQuery&, const CGeoPoint&, int range) { ranges.push_back(range); };
        return context;
    }
    // The names of the rows selected; the live test of each row agrees.
    std::vector<std::string> Names(const FeatureCriteria& criteria)
    {
        // Builds the stored selection, then checks that it holds exactly the rows the per-row test
        // accepts. Because RowsPassing walks rows upward, this also requires ascending table
        // order.
        std::unique_ptr<CQuery> query = tarnwick::SelectFeatureRows(criteria, Context());
        std::vector<std::string> names;
        for (int i = 0; i < query->GetCount(); ++i)
            names.push_back(table.GetString(query->GetRow(i), "Name"));
        EXPECT_EQ(RowsPassing(criteria), query->GetRows());
        return names;
    }
    // The rows that the live test of a list of the criteria takes.
    std::vector<int32_t> RowsPassing(const FeatureCriteria& criteria)
    {
        // A second context keeps the per-row test from adding to ranges, so each Names call
        // records exactly one range.
        tarnwick::FeatureSelectionContext context = Context();
        context.selectInRange = [](CQuery&, const CGeoPoint&, int) {}; // ranges are counted once, above
        // The row test is built once and then called with each row index.
        const tarnwick::FeatureRowTest belongs = tarnwick::MakeFeatureRowTest(criteria, context);
        std::vector<int32_t> rows;
        for (int row = 0; row < table.GetRowCount(); ++row)
            if (belongs(row))
                rows.push_back(row);
        return rows;
    }

    CMemoryTable table{"User features"};
    CQuillonOptions options;
    std::vector<int> ranges;
};

using NameList = std::vector<std::string>;

} // namespace

TEST_F(SelectRows, EachCriterionAloneKeepsTheRowsItDescribes)
{
    // The rows cover each criterion: a hidden row, proximity 200, a presentation point, symbol 18
    // on five rows of different kinds, colour 3 on two rows, and a second hut one kKilometre
    // north.
    Load({
        {.name = "Kime Hut", .type = "Hut", .group1 = "Alpine huts", .group2 = "DOC", .east = kEast, .north = kNorth},
        {.name = "hut at Kimeburn", .type = "Hut", .group1 = "Huts", .east = kEast, .north = kNorth + kKilometre},
        {.name = "Tararua track", .type = "Track", .group1 = "Alpine", .symbol = 18, .colour = 3},
        {.name = "Hidden hut", .type = "Hut", .hidden = true, .symbol = 18},
        {.name = "Mānuka flat", .type = "Camp site", .group2 = "DOC", .proximity = 200, .symbol = 18, .colour = 3},
        {.name = "Show point", .type = "Place", .present = true},
        {.name = "Leg", .type = "Navigation route", .symbol = 18},
        {.name = "Old route", .type = "Route", .symbol = 18},
    });
    // set changes, on default criteria, only the fields the case tests.
    struct Case {
        const char* what;
        std::function<void(FeatureCriteria&)> set;
        NameList expected;
    };
    // Default criteria leave hidden rows out. The symbol case drops the track, the navigation
    // route and the route even though they share 18, and it drops the hidden hut because hidden
    // rows are still excluded.
    const Case cases[] = {
        {"nothing set: every row shown on screen",
         [](FeatureCriteria&) {},
         {"Kime Hut", "hut at Kimeburn", "Tararua track", "Mānuka flat", "Show point", "Leg", "Old route"}},
        {"two words in either order, any case, inside longer words",
         [](FeatureCriteria& c) { c.name = "  HUT   kime "; },
         {"Kime Hut", "hut at Kimeburn"}},
        {"a macron word", [](FeatureCriteria& c) { c.name = "mānuka"; }, {"Mānuka flat"}},
        {"group 1 words", [](FeatureCriteria& c) { c.group1 = "alpine"; }, {"Kime Hut", "Tararua track"}},
        {"group 2", [](FeatureCriteria& c) { c.group2 = "doc"; }, {"Kime Hut", "Mānuka flat"}},
        {"the type by its whole name", [](FeatureCriteria& c) { c.type = "hut"; }, {"Kime Hut", "hut at Kimeburn"}},
        {"a colour", [](FeatureCriteria& c) { c.colourIndex = 3; }, {"Tararua track", "Mānuka flat"}},
        {"a symbol keeps points only", [](FeatureCriteria& c) { c.symbol = "18"; }, {"Mānuka flat"}},
        {"hidden included",
         [](FeatureCriteria& c) { c.includeHidden = true; },
         {"Kime Hut", "hut at Kimeburn", "Tararua track", "Hidden hut", "Mānuka flat", "Show point", "Leg",
          "Old route"}},
        {"only hidden", [](FeatureCriteria& c) { c.onlyHidden = true; }, {"Hidden hut"}},
        {"only hidden with hidden included",
         [](FeatureCriteria& c) { c.onlyHidden = c.includeHidden = true; },
         {"Hidden hut"}},
        {"GPS proximity set", [](FeatureCriteria& c) { c.onlyGpsProximity = true; }, {"Mānuka flat"}},
        {"presentation points", [](FeatureCriteria& c) { c.onlyPresentationPoints = true; }, {"Show point"}},
        {"words and type together",
         [](FeatureCriteria& c) {
             // The name word and the group 1 word must both match: Kime Hut ("Alpine huts") and
             // hut at Kimeburn ("Huts") pass, while Hidden hut has no group 1.
             c.name = "hut";
             c.group1 = "huts";
         },
         {"Kime Hut", "hut at Kimeburn"}},
    };
    // Each case starts from default criteria, so no setting carries over from the case before.
    for (const Case& c : cases) {
        FeatureCriteria criteria;
        c.set(criteria);
        EXPECT_EQ(Names(criteria), c.expected) << c.what;
    }
}

TEST_F(SelectRows, TheProximityTextReachesTheRangeSelectionAsASaturatedNumber)
{
    Load({{.name = "A"}});
    // Each text leads to one recorded range: empty text gives 0, and a number too large for int
    // gives INT_MAX instead of wrapping.
    for (const char* text : {"", "0", "25", "99999999999"}) {
        FeatureCriteria criteria;
        criteria.proximity = text;
        Names(criteria);
    }
    EXPECT_EQ(ranges, (std::vector<int>{0, 0, 25, INT_MAX}));
}

TEST_F(SelectRows, ShortNamesThatDifferFromTheMadeOneAndAreNotTheNameCutShort)
{
    // These are the lengths a short name is measured against: 10 characters for points and 12 for
    // tracks.
    options.MaxPointName = 10;
    options.MaxTrackName = 12;
    Load({
        {.name = "Kime Hut", .shortName = "Kime Hut"},               // the name itself
        {.name = "Kime Hut", .shortName = "KIME HUT"},               // as long as the name, under the limit
        {.name = "Kime Hut", .shortName = "Kime"},                   // shorter than the name: kept
        {.name = "Waiohine Gorge Hut", .shortName = "Waiohine G"},   // cut to the limit
        {.name = "Waiohine Gorge Hut", .shortName = "WGH"},          // shorter than both: kept
        {.name = "Waiohine Gorge Hut", .shortName = "Waiohine Go"}, // over the point limit: kept
        {.name = "Waiohine Gorge Hut", .type = "Track", .shortName = "Waiohine Go"}, // under the track limit, shorter than the name
    });
    FeatureCriteria criteria;
    criteria.nonDefaultShortName = true;
    // Of the seven rows, the first two (the name itself, and the name in capitals under the limit)
    // and the fourth (the name cut to 10) drop out. Rows three, five, six and seven are listed.
    EXPECT_EQ(Names(criteria), (NameList{"Kime Hut", "Waiohine Gorge Hut", "Waiohine Gorge Hut", "Waiohine Gorge Hut"}));
}

TEST_F(SelectRows, DuplicatesKeepOneRowOfEachSetOfTwinsAndNothingElse)
{
    // Either side of the date line: 32-bit differences would wrap to a few units.
    const int west = INT_MIN + 10;
    // Worked in 32-bit ints, (INT_MAX - 10) - (INT_MIN + 10) wraps to -21, which would look nearer
    // than the 49 units by which real twins differ.
    const int east = INT_MAX - 10;
    // Twins here have names equal apart from case and positions within 49 units each way. Edge is
    // 50 apart in East and Apart a kKilometre apart in North, so neither pair matches; nor does
    // Other, which has a different name at the same place.
    Load({
        {.name = "Twin", .shortName = "1", .east = kEast, .north = kNorth},
        {.name = "TWIN", .shortName = "2", .east = kEast + 49, .north = kNorth - 49},
        {.name = "twin", .shortName = "3", .group1 = "Alpine", .east = kEast + 20, .north = kNorth + 10},
        {.name = "Apart", .east = kEast, .north = kNorth},
        {.name = "Apart", .east = kEast, .north = kNorth + kKilometre},
        {.name = "Edge", .east = kEast + 1000, .north = kNorth},
        {.name = "Edge", .east = kEast + 1050, .north = kNorth},
        {.name = "Other", .east = kEast + 2000, .north = kNorth},
        {.name = "other name", .east = kEast + 2000, .north = kNorth},
        {.name = "Date line", .east = east, .north = Units(-44.0)},
        {.name = "Date line", .east = west, .north = Units(-44.0)},
    });
    FeatureCriteria criteria;
    criteria.duplicatesOnly = true;
    // The context has the table only, with no options or range selection set.
    tarnwick::FeatureSelectionContext context;
    context.table = &table;
    std::unique_ptr<CQuery> query = tarnwick::SelectFeatureRows(criteria, context);
    // The three Twin rows make one set and yield a single stored row. Their East offsets are 0,
    // +49 and +20, so short name "2" at +49 is the last.
    ASSERT_EQ(query->GetCount(), 1);
    // The last of the set in "East" order.
    EXPECT_EQ(table.GetString(query->GetRow(0), "Short name"), "2");
    // Stored again, any one of the set belongs to the list, and nothing else.
    EXPECT_EQ(RowsPassing(criteria), (std::vector<int32_t>{0, 1, 2}));
    // A group that only one of them has leaves it without a twin to match.
    criteria.group1 = "alpine";
    // Only row 2 has group 1 "Alpine", so among the rows the group keeps, none has a twin.
    EXPECT_EQ(tarnwick::SelectFeatureRows(criteria, context)->GetCount(), 0);
    EXPECT_TRUE(RowsPassing(criteria).empty());
}

namespace {

// Builds on SelectRows for its table. Each test points the settings at its own temporary folder,
// so criteria remembered by one Run are seen by the next Run in the same test.
class SelectDialog : public SelectRows {
protected:
    void SetUp() override
    {
        tarnwick::RedirectSettingsFolder(settings.Path().string());
        // This one row supplies group 1 "Alpine", group 2 "DOC" and symbol 18 to the dialog's
        // lists; remembered values not among them show as empty later.
        Load({{.name = "Kime Hut", .type = "Hut", .group1 = "Alpine", .group2 = "DOC", .symbol = 18}});
    }

    // Runs the dialog: the answer works the controls, then OK (true) or Cancel.
    void Run(const std::function<void(CSelectUserFeaturesDialog&)>& answer, bool ok)
    {
        // Each Run makes a new dialog, so whatever it shows at the start comes from the remembered
        // settings.
        CSelectUserFeaturesDialog dialog;
        tarnwick::FeatureSelectionContext context;
        context.table = &table;
        dialog.SetContext(context);
        dialog.show();
        answer(dialog);
        if (ok)
            dialog.OnOK();
        else
            dialog.OnCancel();
        last = dialog.GetCriteria();
        // A dialog that stays open counts as not accepted: an OK refused for a bad number leaves
        // the dialog visible.
        accepted = !dialog.isVisible() && !dialog.IsCancelled();
    }

    TempFolder settings;
    CWinAppX app;
    // boxes records each message box asked for, with its text and caption.
    MessageBoxRecorder boxes;
    FeatureCriteria last;
    bool accepted = false;
};

} // namespace

TEST_F(SelectDialog, CriteriaAreRememberedAfterOkAndKeptAfterCancel)
{
    Run(
        [](CSelectUserFeaturesDialog& d) {
            d.NameEdit()->setText("kime");
            d.Group1Combo()->setEditText("Alpine");
            d.TypeCombo()->setCurrentIndex(d.TypeCombo()->findText("Hut"));
            d.ColourCombo()->setCurrentIndex(d.ColourCombo()->findText("Dark red"));
            d.SymbolCombo()->setEditText("18");
            d.ProximityEdit()->setText("12");
            d.DescriptionEdit()->setText("stream");
            d.OnlyHiddenCheck()->setChecked(true);
            d.DuplicatesCheck()->setChecked(true);
        },
        true);
    ASSERT_TRUE(accepted);
    // "Dark red" is stored as colour index 1.
    EXPECT_EQ(last.colourIndex, 1);
    Run(
        [](CSelectUserFeaturesDialog& d) {
            EXPECT_EQ(d.NameEdit()->text(), "kime");
            EXPECT_EQ(d.Group1Combo()->currentText(), "Alpine");
            EXPECT_EQ(d.TypeCombo()->currentText(), "Hut");
            EXPECT_EQ(d.ColourCombo()->currentText(), "Dark red");
            EXPECT_EQ(d.SymbolCombo()->currentText(), "18");
            EXPECT_EQ(d.SymbolPreview()->GetPreviewRow(), GarminSymbolIndexFromCode(18));
            EXPECT_EQ(d.ProximityEdit()->text(), "12");
            EXPECT_EQ(d.DescriptionEdit()->text(), "stream");
            EXPECT_TRUE(d.OnlyHiddenCheck()->isChecked());
            EXPECT_TRUE(d.DuplicatesCheck()->isChecked());
            // Only hidden was ticked in the first Run; include hidden was not, and it stays clear.
            EXPECT_FALSE(d.IncludeHiddenCheck()->isChecked());
            // This change is then cancelled, so the third Run must show "kime" again.
            d.NameEdit()->setText("changed");
        },
        false);
    Run([](CSelectUserFeaturesDialog& d) { EXPECT_EQ(d.NameEdit()->text(), "kime"); }, false);
}

TEST_F(SelectDialog, RememberedValuesTheListsNoLongerHoldShowAsEmpty)
{
    Run(
        [](CSelectUserFeaturesDialog& d) {
            // "Gone group" and symbol 9999 are not in the lists built from the table, unlike
            // "DOC".
            d.Group1Combo()->setEditText("Gone group");
            d.Group2Combo()->setEditText("DOC");
            d.SymbolCombo()->setEditText("9999");
        },
        true);
    Run(
        [](CSelectUserFeaturesDialog& d) {
            EXPECT_EQ(d.Group1Combo()->currentText(), "");
            EXPECT_EQ(d.Group2Combo()->currentText(), "DOC");
            EXPECT_EQ(d.SymbolCombo()->currentText(), "");
            EXPECT_EQ(d.TypeCombo()->currentText(), "");
            EXPECT_EQ(d.ColourCombo()->currentText(), "");
            // The empty entries come first in the sorted lists.
            EXPECT_EQ(d.TypeCombo()->currentIndex(), 0);
            EXPECT_EQ(d.ColourCombo()->currentIndex(), 0);
        },
        true);
    // Saving again with the emptied controls stores no colour as -1 and group 1 as empty text.
    EXPECT_EQ(last.colourIndex, -1);
    EXPECT_EQ(last.group1, "");
}

TEST_F(SelectDialog, NumbersAreCheckedBeforeTheDialogEnds)
{
    struct Case {
        const char* proximity;
        const char* symbol;
        const char* message;
    };
    // Proximity must be blank or a whole number not below zero. The symbol may be blank or digits;
    // "18a" is refused with its own message.
    const Case cases[] = {
        {"1.5", "", "Numeric or blank value expected"},
        {"-3", "", "Numeric or blank value expected"},
        {"", "18a", "Numeric value required"},
        {"", "", nullptr},
        {"0", "18", nullptr},
    };
    for (const Case& c : cases) {
        // Message boxes count up over the whole test, so each case compares with the count before
        // it.
        const size_t before = boxes.Count();
        Run(
            [&](CSelectUserFeaturesDialog& d) {
                d.ProximityEdit()->setText(c.proximity);
                d.SymbolCombo()->setEditText(c.symbol);
            },
            true);
        // A refused OK shows exactly one box, captioned "Error", and leaves the dialog open.
        if (c.message) {
            EXPECT_FALSE(accepted) << c.proximity << c.symbol;
            ASSERT_EQ(boxes.Count(), before + 1);
            EXPECT_EQ(boxes.Requests().back().text, c.message);
            EXPECT_EQ(boxes.Requests().back().caption, "Error");
        } else {
            EXPECT_TRUE(accepted) << c.proximity << c.symbol;
            EXPECT_EQ(boxes.Count(), before);
        }
    }
}

TEST_F(SelectDialog, ABlankSymbolClearsThePreviewAndOtherTextsLeaveIt)
{
    Run(
        [](CSelectUserFeaturesDialog& d) {
            // The preview follows the symbol text as it is set.
            d.SymbolCombo()->setEditText("18");
            EXPECT_EQ(d.SymbolPreview()->GetPreviewRow(), GarminSymbolIndexFromCode(18));
            // Text that is not a number leaves the last preview in place, while empty text clears
            // it to -1.
            d.SymbolCombo()->setEditText("18x");
            EXPECT_EQ(d.SymbolPreview()->GetPreviewRow(), GarminSymbolIndexFromCode(18));
            d.SymbolCombo()->setEditText("");
            EXPECT_EQ(d.SymbolPreview()->GetPreviewRow(), -1);
        },
        false);
}

} // namespace select_user_features_dialog_test
