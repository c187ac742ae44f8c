// The street-address search without its window: the text rules, the stored
// address forms, the widening passes, the limits, the order and the distances.
#include "geodata/tables/MemoryTable.h"
#include "support/SearchFixtures.h"
#include "support/TempFolder.h"
#include "tools/search/AddressRecord.h"
#include "tools/search/AddressSearch.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace address_search_test {

using namespace searchtest;
using tarnwick::AddressSearch;

namespace {

// EXPECT is used rather than ASSERT because gtest's ASSERT macros cannot return from a function
// that returns a value. A failed save or load is still reported.
std::unique_ptr<CMemoryTable> LoadAddresses(const std::vector<Street>& streets)
{
    TempFolder folder;
    auto table = std::make_unique<CMemoryTable>("Addresses");
    EXPECT_TRUE(AddressesTable(streets).Save(folder.File("Addresses.dat")));
    EXPECT_TRUE(table->LoadFromFile(folder.File("Addresses.dat"), "Name"));
    return table;
}

CGeoPoint Wellington()
{
    return GridPoint(kWellingtonLatitude, kWellingtonLongitude);
}

// Addresses a little apart near Wellington, one per text.
std::vector<Address> Near(const std::vector<std::string>& texts, double offset = 0)
{
    // Each address is 0.001 degrees of latitude after the one before, and all are shifted by
    // offset in both latitude and longitude. For example, offset 0.05 places Otherton's two
    // addresses 0.05 degrees off from Karori's.
    std::vector<Address> addresses;
    for (size_t i = 0; i < texts.size(); ++i)
        addresses.push_back({texts[i], kWellingtonLatitude + offset + 0.001 * i, kWellingtonLongitude + offset});
    return addresses;
}

// Listed gives row order for tests of sorting; ListedSet drops order for tests that only ask which
// addresses match.
std::vector<std::string> Listed(const AddressSearch& search)
{
    std::vector<std::string> texts;
    for (int i = 0; i < search.GetItemCount(); ++i)
        texts.push_back(search.GetCellText(i, 0));
    return texts;
}

std::set<std::string> ListedSet(const AddressSearch& search)
{
    std::vector<std::string> texts = Listed(search);
    return {texts.begin(), texts.end()};
}

// The rows are edge cases: an 11-digit number, forward and backward ranges ("40-30"), a unit
// range, and two streets with a third field. The length constructor keeps all seven bytes of
// "9\0abcde", including the NUL, where a plain char pointer would stop at it.
const std::vector<Street> kTown = {
    {"Main Street, Townsville", Near({"12", "3/12", "13", "10-20"})},
    {"Main Road, Otherton", Near({"12", "5"}, 0.05)},
    {"Queen Street, Townsville", Near({"12"}, 0.02)},
    {"Hill Road, Karori", Near({"13", "14", "17"})},
    {"Gap Lane, Karori", Near({"5", "25"})},
    {"Flat Road, Karori", Near({"2/10-4/10"})},
    {"Range Road, Karori", Near({"10-20"})},
    {"Far Road, Karori", Near({"99999999999", "7"})},
    {"Broken Road, Karori", Near({"7"}), "8"},
    {"Short Road, Karori", Near({"7"}), std::string("9\0abcde", 7)},
    {"Reverse Road, Karori", Near({"1", "3", "40-30", "62"})},
    {"Backward Lane, Karori", Near({"40-30"})},
};

} // namespace

// A leading unit and number, with any spaces around the slash and a letter after the number, is
// dropped and the rest is trimmed. A leading word such as "Flat" stops the stripping, so that text
// comes back whole.
TEST(AddressRecord, TheStreetIsWhatFollowsTheUnitAndNumber)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"  ", ""},
        {"Main Street", "Main Street"},
        {"12 Main St, Townsville", "Main St, Townsville"},
        {"3/12 Main", "Main"},
        {" 3 / 12  Main ", "Main"},
        {"3/", ""},
        {"12", ""},
        {"12A Main", "Main"},
        {"Flat 3/12 Main", "Flat 3/12 Main"},
    };
    for (const auto& [text, street] : cases)
        EXPECT_EQ(AddressSearch::GetStreetText(text), street) << text;
}

// Searched digits are padded with zeros to eight places, so "12" gives 00000012. Nine digits stay
// as typed, the letter after 12 is dropped, and a letter unit such as "B/12" yields neither part.
TEST(AddressRecord, TheSearchedUnitAndNumberArePadded)
{
    struct Case {
        const char* text;
        const char* unit;
        const char* number;
    };
    const Case cases[] = {
        {"", "", ""},
        {"Main", "", ""},
        {"12 Main", "", "00000012"},
        {"12A Main", "", "00000012"},
        {"3/12 Main", "00000003", "00000012"},
        {"3/", "00000003", ""},
        {"B/12", "", ""},
        {"123456789 Main", "", "123456789"},
    };
    for (const Case& c : cases) {
        CStringX unit, number;
        CAddressRecord::ParseHouseNumber(c.text, unit, number);
        EXPECT_EQ(unit, c.unit) << c.text;
        EXPECT_EQ(number, c.number) << c.text;
    }
}

// Stored forms differ from searched ones. A letter unit is padded too ("B" gives 0000000B), and a
// range fills the To fields: "2/10 - 4/10" holds units 2 to 4 of number 10. A single value leaves
// To empty.
TEST(AddressRecord, StoredAddressesGiveTheirUnitsAndNumbers)
{
    struct Case {
        const char* text;
        const char* unitFrom;
        const char* unitTo;
        const char* numberFrom;
        const char* numberTo;
    };
    const Case cases[] = {
        {"12", "", "", "00000012", ""},
        {" 12A ", "", "", "00000012", ""},
        {"3/12", "00000003", "", "00000012", ""},
        {"10-20", "", "", "00000010", "00000020"},
        {"2/10 - 4/10", "00000002", "00000004", "00000010", "00000010"},
        {"B/7", "0000000B", "", "00000007", ""},
    };
    for (const Case& c : cases) {
        CAddressRecord record;
        record.Parse(c.text);
        EXPECT_EQ(record.address, c.text);
        EXPECT_EQ(record.unitFrom, c.unitFrom) << c.text;
        EXPECT_EQ(record.unitTo, c.unitTo) << c.text;
        EXPECT_EQ(record.numberFrom, c.numberFrom) << c.text;
        EXPECT_EQ(record.numberTo, c.numberTo) << c.text;
    }
}

// In these cases a level is how far a stored number may lie from the searched one. 14 meets 15 at
// level 1 and 6 meets 15 at level 9, but 5 misses 15 even at 9. Ranges include both ends, and a
// searched unit must fall inside the stored one.
TEST(AddressRecord, MatchingWidensTheNumberAndKeepsTheUnit)
{
    struct Case {
        const char* stored;
        const char* searched;
        int level;
        bool matches;
    };
    const Case cases[] = {
        {"12", "12 Main", 0, true},         {"3/12", "12 Main", 0, true},
        {"3/12", "3/12 Main", 0, true},     {"12", "3/12 Main", 0, false},
        {"14", "15 Hill", 0, false},        {"14", "15 Hill", 1, true},
        {"5", "15 Gap", 9, false},          {"6", "15 Gap", 9, true},
        {"10-20", "10 R", 0, true},         {"10-20", "15 R", 0, true},
        {"10-20", "20 R", 0, true},         {"10-20", "21 R", 0, false},
        {"2/10-4/10", "3/10 F", 0, true},   {"2/10-4/10", "5/10 F", 9, false},
        {"2/10-4/10", "10 F", 0, true},     {"7", "Main", 0, true},
        {"3", "1 Main", 2, true},           {"0", "2 Main", 2, true},
        {"99999999999", "99999999999 Main", 0, true},
        {"100000002", "99999999 Main", 3, true},
        {"7", "99999999999999999999999 Main", 9, false},
        // A range written backwards holds no number.
        {"40-30", "35 B", 9, false},        {"40-30", "30 B", 0, false},
        {"40-30", "40 B", 0, false},        {"40-40", "40 B", 0, true},
        {"200000000-100000000", "150000000 B", 0, false},
    };
    for (const Case& c : cases) {
        CAddressRecord record;
        record.Parse(c.stored);
        EXPECT_EQ(record.Matches(c.searched, c.level), c.matches) << c.stored << " / " << c.searched << " L" << c.level;
    }
}

// For each decided text, NumberLevel names the lowest level at which Matches first succeeds, and
// Matches must keep agreeing at every level from 0 to kLevels - 1. Ranges and nine-digit texts are
// undecided and report success only when the search has no number.
TEST(AddressRecord, TheTextAloneTellsWhereMatchingBeginsAndWhetherAUnitCanMatch)
{
    // Texts whose level the text alone decides, and those only Matches can tell.
    const char* decided[] = {"12", " 12A ", "3/12", "B/7", "0", "A", "3/ 12", "99999999", "00000012"};
    const char* undecided[] = {"10-20", "40-30", "2/10-4/10", "100000002", "000000012"};
    const char* searches[] = {"12 M", "15 M", "0 M", "3 M", "99999995 M", "100000001 M", "M",
                              "99999999999999999999999 M"};
    for (const char* search : searches) {
        const SearchedHouseNumber searched = CAddressRecord::ParseSearched(search);
        for (const char* text : decided) {
            int64_t level = -1;
            ASSERT_TRUE(CAddressRecord::NumberLevel(text, searched, level)) << text;
            CAddressRecord record;
            record.Parse(text);
            for (int l = 0; l < AddressSearch::kLevels; ++l)
                EXPECT_EQ(record.Matches(search, l), level <= l) << text << " / " << search << " L" << l;
        }
        int64_t level = 0;
        for (const char* text : undecided)
            EXPECT_EQ(CAddressRecord::NumberLevel(text, searched, level), searched.number.empty()) << text;
    }
    // A text without a unit answers no search for one.
    for (const char* text : {"12", "10-20", "A", "3/12", "2/10-4/10"}) {
        CAddressRecord record;
        record.Parse(text);
        if (!CAddressRecord::MayHaveUnit(text))
            EXPECT_FALSE(record.Matches("3/12 M", 9)) << text;
        // MayHaveUnit must agree with what Parse finds, reading the text alone.
        EXPECT_EQ(CAddressRecord::MayHaveUnit(text), !record.unitFrom.empty()) << text;
    }
}

// One search object is reused; each Run replaces the previous result. With "15 Hill", only 14 is
// listed (one away) while 13 and 17 are two away. With "2 Reverse", 1 and 3 both lie one away and
// are listed together.
TEST(AddressSearch, KeystrokesListTheMatchingAddressesWithTheirStatus)
{
    auto table = LoadAddresses(kTown);
    AddressSearch search(table.get());
    struct Case {
        const char* text;
        const char* proximity;
        std::set<std::string> listed;
        const char* status;
    };
    const Case cases[] = {
        {"12 Main",
         "0",
         {"12 Main Street, Townsville", "3/12 Main Street, Townsville", "10-20 Main Street, Townsville",
          "12 Main Road, Otherton"},
         "Found 4 matching addresses"},
        {"12A Main", "0", {"12 Main Street, Townsville", "3/12 Main Street, Townsville",
          "10-20 Main Street, Townsville", "12 Main Road, Otherton"}, "Found 4 matching addresses"},
        {"3/12 Main", "0", {"3/12 Main Street, Townsville"}, "Found 1 matching addresses"},
        {"12 Main, Townsville",
         "0",
         {"12 Main Street, Townsville", "3/12 Main Street, Townsville", "10-20 Main Street, Townsville"},
         "Found 3 matching addresses"},
        {"12 main st, towns", "0", {"12 Main Street, Townsville", "3/12 Main Street, Townsville",
          "10-20 Main Street, Townsville"}, "Found 3 matching addresses"},
        {"15 Hill", "0", {"14 Hill Road, Karori"}, "Found 1 matching addresses"},
        {"15 Gap", "0", {}, "Found 0 matching addresses"},
        {"5/10 Flat", "0", {}, "Found 0 matching addresses"},
        {"3/10 Flat", "0", {"2/10-4/10 Flat Road, Karori"}, "Found 1 matching addresses"},
        {"15 Range", "0", {"10-20 Range Road, Karori"}, "Found 1 matching addresses"},
        {"12", "0", {}, "More text needed"},
        {"12 M", "0", {}, "More text needed"},
        {"Broken", "0", {"7 Broken Road, Karori"}, "Found 1 matching addresses"},
        {"Short", "0", {"7 Short Road, Karori"}, "Found 1 matching addresses"},
        {"99999999999 Far", "0", {"99999999999 Far Road, Karori"}, "Found 1 matching addresses"},
        {"99999999999 Main", "0", {}, "Found 0 matching addresses"},
        {"99999999999999999999999 Far", "0", {}, "Found 0 matching addresses"},
        {"12 Queen", "5", {"12 Queen Street, Townsville"}, "Found 1 matching addresses"},
        {"12 Queen", "2", {}, "Found 0 matching addresses"},
        {"12 Queen", "-5", {"12 Queen Street, Townsville"}, "Found 1 matching addresses"},
        {"35 Reverse", "0", {}, "Found 0 matching addresses"},
        {"35 Backward", "0", {}, "Found 0 matching addresses"},
        {"2 Reverse", "0", {"1 Reverse Road, Karori", "3 Reverse Road, Karori"}, "Found 2 matching addresses"},
    };
    for (const Case& c : cases) {
        search.Run(c.text, c.proximity, Wellington());
        EXPECT_EQ(ListedSet(search), c.listed) << c.text;
        EXPECT_EQ(search.GetStatus(), c.status) << c.text;
    }
}

// The 1200 numbers are read in order, so the 1000 rows kept are 1 to 1000 and the status says the
// search was cut short.
TEST(AddressSearch, ThePassesStopAtAThousandAddresses)
{
    std::vector<std::string> texts;
    for (int i = 1; i <= 1200; ++i)
        texts.push_back(std::to_string(i));
    auto table = LoadAddresses({{"Main Street, Townsville", Near(texts)}, {"Main Road, Otherton", Near({"1"})}});
    AddressSearch search(table.get());
    search.Run("Main", "0", Wellington());
    EXPECT_EQ(search.GetItemCount(), 1000);
    EXPECT_EQ(search.GetStatus(), "Search truncated after 1000 addresses");
    // The pass stopped inside the first street: the second was never read.
    EXPECT_EQ(search.GetCellText(0, 0), "1 Main Street, Townsville");
    EXPECT_EQ(search.GetCellText(999, 0), "1000 Main Street, Townsville");
}

// At 2000 streets the search refuses with no rows. At 1999 the streets are read, and their 1999
// addresses pass the 1000-row limit, so the result is truncated instead.
TEST(AddressSearch, TwoThousandStreetsAreTooManyAndNineteenNinetyNineAreRead)
{
    for (int count : {1999, 2000}) {
        std::vector<Street> streets;
        for (int i = 0; i < count; ++i)
            streets.push_back({"Lane " + std::to_string(i) + ", Karori", Near({"1"})});
        auto table = LoadAddresses(streets);
        AddressSearch search(table.get());
        // With a proximity set, an empty street text selects every street.
        search.Run("1", "50", Wellington());
        if (count == 2000) {
            EXPECT_EQ(search.GetStatus(), "Too many possible streets - try more text");
            EXPECT_EQ(search.GetItemCount(), 0);
        } else {
            EXPECT_EQ(search.GetStatus(), "Search truncated after 1000 addresses");
        }
    }
}

// The first order is street text, then padded number, then unit: Main Road before Main Street, and
// 10-20, 12, 3/12, 13. Sort types follow the column, 1 for column 0 and 4 for column 3. A second
// click on the sorted column makes the type negative and reverses the rows.
TEST(AddressSearch, TheListSortsByStreetNumberUnitAndDistanceOrByAColumn)
{
    auto table = LoadAddresses(kTown);
    AddressSearch search(table.get());
    search.Run("Main", "0", Wellington());
    EXPECT_EQ(Listed(search), (std::vector<std::string>{"5 Main Road, Otherton", "12 Main Road, Otherton",
                                                        "10-20 Main Street, Townsville", "12 Main Street, Townsville",
                                                        "3/12 Main Street, Townsville", "13 Main Street, Townsville"}));
    EXPECT_EQ(search.GetColumnHeader(0), "Address");
    EXPECT_EQ(search.GetColumnHeader(3), "Dist");
    search.OnColumnClick(0);
    EXPECT_EQ(search.GetSortType(), -1);
    EXPECT_EQ(search.GetCellText(0, 0), "13 Main Street, Townsville");
    search.OnColumnClick(3);
    EXPECT_EQ(search.GetSortType(), 4);
    EXPECT_EQ(search.GetCellText(0, 3), "0");
    EXPECT_EQ(search.GetCellText(5, 3), "7") << "Otherton lies 0.05 degrees off";
    // A stored order naming no column counts as the first.
    search.SortList(9);
    EXPECT_EQ(search.GetSortType(), 1);
}

// Positions from PROJ:
//   echo "-41.2865 174.7762 45 24800\n-41.2865 174.7762 45 25800" | geod +ellps=GRS80 -f %.7f
// gives -41.1284085 174.9850352 and -41.1220258 174.9934349: 24.8 and 25.8 km
// north-east of Wellington's centre. Chords on the 6,378,135 m sphere stay
// within 0.3 % of those, far from the 25.5 km boundary.
TEST(AddressSearch, DistancesAreWholeKilometresOfTheChordAndTheProximityDropsFarAddresses)
{
    // The two points straddle the 25.5 km boundary. Rounded to whole kilometres they read 25 and
    // 26, and proximity 25 keeps only the first.
    auto table = LoadAddresses({{"Ridge Road, Karori",
                                 {{"1", -41.1284085, 174.9850352}, {"2", -41.1220258, 174.9934349}}}});
    AddressSearch search(table.get());
    search.Run("Ridge", "0", Wellington());
    ASSERT_EQ(search.GetItemCount(), 2);
    EXPECT_EQ(search.GetCellText(0, 3), "25");
    EXPECT_EQ(search.GetCellText(1, 3), "26");
    CGeoPoint first = GridPoint(-41.1284085, 174.9850352);
    // Columns 1 and 2 hold the grid east and north, formatted by std::to_string.
    EXPECT_EQ(search.GetCellText(0, 1), std::to_string(first.east));
    EXPECT_EQ(search.GetCellText(0, 2), std::to_string(first.north));

    search.Run("Ridge", "25", Wellington());
    EXPECT_EQ(Listed(search), (std::vector<std::string>{"1 Ridge Road, Karori"}));
    EXPECT_EQ(search.GetProximity(), 25u);

    // Selecting row 0 gives the same name and grid position the listing shows.
    search.UpdateSelection(0);
    EXPECT_TRUE(search.IsSelectionValid());
    EXPECT_EQ(search.GetSelectedName(), "1 Ridge Road, Karori");
    EXPECT_EQ(search.GetSelectedNorth(), first.north);
    EXPECT_EQ(search.GetSelectedEast(), first.east);

    // Measured again from the address itself: the order stays.
    search.RecalcDistances(first);
    EXPECT_EQ(search.GetCellText(0, 3), "0");
}

// A point that GridPoint cannot place leaves the east and north cells empty, and selecting it
// reports 0 for both.
TEST(AddressSearch, AnAddressOutsideTheGridHasBlankCellsAndNoPosition)
{
    auto table = LoadAddresses({{"Avarua Road, Rarotonga", {{"1", -21.2075, -159.7750}}}});
    AddressSearch search(table.get());
    search.Run("Avarua", "0", Wellington());
    ASSERT_EQ(search.GetItemCount(), 1);
    EXPECT_EQ(search.GetCellText(0, 1), "");
    EXPECT_EQ(search.GetCellText(0, 2), "");
    search.UpdateSelection(0);
    EXPECT_EQ(search.GetSelectedNorth(), 0);
    EXPECT_EQ(search.GetSelectedEast(), 0);
}

} // namespace address_search_test
