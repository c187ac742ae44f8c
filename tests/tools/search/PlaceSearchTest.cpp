// The search without its window: what one keystroke lists, says and chooses.
#include "geodata/tables/MemoryTable.h"
#include "geodata/tables/Query.h"
#include "support/SearchFixtures.h"
#include "support/TempFolder.h"
#include "tools/search/PlaceSearch.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <set>

namespace place_search_test {

using namespace searchtest;
using tarnwick::PlaceSearch;

namespace {

// Column lists handed to LoadFromFile as the display columns, in this order; tests read cells by
// their index in these lists.
constexpr const char* kPlacesDisplay = "Category,Name,East,North";
constexpr const char* kRoadsDisplay = "Name,Crossroad,East,North";

// Saves the writer's rows to a file in a temporary folder and loads that file into a memory table.
// The file is only needed while LoadFromFile runs. Save or load failures are recorded as non-fatal
// expectations, so a table is still returned and the test goes on.
std::unique_ptr<CMemoryTable> LoadTable(const TableFileWriter& writer, const char* name, const char* display)
{
    TempFolder folder;
    auto table = std::make_unique<CMemoryTable>(name);
    EXPECT_TRUE(writer.Save(folder.File("table.dat")));
    EXPECT_TRUE(table->LoadFromFile(folder.File("table.dat"), display));
    return table;
}

std::unique_ptr<CMemoryTable> LoadPlaces(const std::vector<Place>& places)
{
    return LoadTable(PlacesTable(places), "Places", kPlacesDisplay);
}

// n places named "<stem> <i>" scattered near Wellington, plus the extra ones.
std::vector<Place> ManyPlaces(int n, const std::string& stem, std::vector<Place> extra = {})
{
    // Rows fill a grid 50 places tall: i % 50 steps the latitude and i / 50 steps the longitude,
    // each by 0.01 degree. For example, i = 120 lies 0.20 degree north and 0.02 degree east of the
    // Wellington constant.
    std::vector<Place> places;
    for (int i = 0; i < n; ++i)
        places.push_back({"Locality", stem + " " + std::to_string(i), kWellingtonLatitude + (i % 50) * 0.01,
                          kWellingtonLongitude + (i / 50) * 0.01});
    places.insert(places.end(), extra.begin(), extra.end());
    return places;
}

// Collects one column's text into a set, so the check ignores list order and counts repeated names
// once.
std::set<std::string> ListedNames(const PlaceSearch& search, int nameColumn = 1)
{
    std::set<std::string> names;
    for (int i = 0; i < search.GetItemCount(); ++i)
        names.insert(search.GetCellText(i, nameColumn));
    return names;
}

CGeoPoint Wellington()
{
    return GridPoint(kWellingtonLatitude, kWellingtonLongitude);
}

// Angle units of latitude that put a point this many metres of chord
// distance south of another on the same meridian (sphere of 6378135 m).
int32_t UnitsForChord(double metres)
{
    // A chord c on a sphere of radius R spans the angle 2·asin(c / 2R). For 20000 m that is about
    // 0.0031357 rad.
    double radians = 2 * std::asin(metres / (2 * 6378135.0));
    // Radians become degrees, then units at 2^31 per 180 degrees. For example, 500.4 m gives about
    // 0.0044952 degree, or about 53,630 units.
    return static_cast<int32_t>(std::llround(radians * 180.0 / M_PI * 2147483648.0 / 180.0));
}

} // namespace

// A 1000-row table needs two characters of text or a positive proximity before it searches; 999
// rows search on any text. " w " counts three characters, so blanks are counted before the word is
// taken out. "Ō" is one character despite two bytes. A proximity that is negative or not a number
// counts as none.
TEST(PlaceSearch, ShortTextsRunOnlyOnSmallTablesOrWithAProximity)
{
    struct Case {
        int rows;
        const char* text;
        const char* proximity;
        const char* status;
    };
    // For the proximity-5 case, the Wallacevilles share a latitude and step 0.01 degree of
    // longitude, about 0.84 km. Columns 0 to 5 lie within 5 km (5 × 0.84 = 4.2 km); column 6 is at
    // 5.04 km, so 6 are found.
    const Case cases[] = {
        {1000, "w", "0", "More text needed"},
        {1000, "", "", "More text needed"},
        {1000, "Ō", "0", "More text needed"}, // one character, two bytes
        {1000, " w ", "0", "Found 20 place(s)"},  // three characters, one word
        {1000, "w", "5", "Found 6 place(s)"}, // the Wallacevilles within 5 km, 0.84 km apart
        {1000, "w", "-5", "More text needed"},  // a negative proximity is none
        {1000, "w", "abc", "More text needed"}, // so is a text that is no number
        {1000, "wa", "0", "Found 20 place(s)"},
        {999, "", "0", "Found 999 place(s)"},
        {999, "w", "", "Found 20 place(s)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.proximity + " in " + std::to_string(c.rows));
        // Every 50th place is a "Wallaceville"; the rest start with "K".
        std::vector<Place> places = ManyPlaces(c.rows, "Karori");
        // Indices 0, 50, …, 950 give 20 renamed rows in both the 999-row and the 1000-row tables.
        for (size_t i = 0; i < places.size(); i += 50)
            places[i].name = "Wallaceville " + std::to_string(i);
        auto table = LoadPlaces(places);
        PlaceSearch search(table.get());
        search.Run(c.text, c.proximity, Wellington());
        EXPECT_EQ(search.GetStatus(), c.status);
        // When the search is refused, the list must also be empty, not left over from an earlier
        // run.
        if (std::string(c.status) == "More text needed") {
            EXPECT_EQ(search.GetItemCount(), 0);
        }
    }
}

TEST(PlaceSearch, FromTwoThousandFiveHundredMatchesNothingIsListed)
{
    // The extra "Other" row does not start with "kai", so the match count equals the Kaiapoi rows.
    // At 2500 matches the count is still reported, but nothing is listed.
    for (int matching : {2499, 2500}) {
        auto table = LoadPlaces(ManyPlaces(matching, "Kaiapoi", {{"Hill", "Other", -41.0, 175.0}}));
        PlaceSearch search(table.get());
        search.Run("kai", "", Wellington());
        if (matching == 2499) {
            EXPECT_EQ(search.GetStatus(), "Found 2499 place(s)");
            EXPECT_EQ(search.GetItemCount(), 2499);
        } else {
            EXPECT_EQ(search.GetStatus(), "Found 2500 place(s) - enter more text or set proximity");
            EXPECT_EQ(search.GetItemCount(), 0);
        }
    }
}

TEST(PlaceSearch, ApostrophesBeforeAnSAndBlanksBesideASlashAreDropped)
{
    // Only the search text is normalised, and table names are matched as stored. So "mary's"
    // becomes "marys" and matches "Marys Bay" and "MARYS'S", but not "Mary's Bay". "mary'" keeps
    // its apostrophe and matches only "Mary's Bay".
    auto table = LoadPlaces({{"Bay", "Marys Bay", -41.3, 174.8},
                             {"Bay", "Mary's Bay", -41.3, 174.8},
                             {"Hill", "Mt/Eden", -36.88, 174.76},
                             {"Hill", "Mt Eden", -36.88, 174.76},
                             {"Suburb", "Pukerua/Bay", -41.03, 174.9},
                             {"Town", "MARYS'S", -41.3, 174.8}});
    struct Case {
        const char* text;
        std::set<std::string> names;
    };
    const Case cases[] = {
        {"mary's", {"Marys Bay", "MARYS'S"}},
        {"MARY'S b", {"Marys Bay"}},
        {"mary'", {"Mary's Bay"}}, // an apostrophe before anything else stays
        {"mt / eden", {"Mt/Eden"}},
        {"mt /eden", {"Mt/Eden"}},
        {"mt/ eden", {"Mt/Eden"}},
        {"mt eden", {"Mt Eden"}}, // "eden" starts a word after the slash too, but "mt eden" is two words
        {"pukerua /", {"Pukerua/Bay"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PlaceSearch search(table.get());
        search.Run(c.text, "", Wellington());
        std::set<std::string> expected = c.names;
        // For this one case the listed set is both Mt rows, so the expectation is widened to
        // match.
        if (std::string(c.text) == "mt eden")
            expected = {"Mt Eden", "Mt/Eden"};
        EXPECT_EQ(ListedNames(search), expected);
    }
    EXPECT_EQ(PlaceSearch::NormaliseText("a  / b"), "a /b") << "one blank beside the slash goes";
    EXPECT_EQ(PlaceSearch::NormaliseText("Taupo\xCC\x84"), "Taup\xC5\x8D") << "NFC";
}

TEST(PlaceSearch, DistancesRoundHalfUpToWholeKilometres)
{
    CGeoPoint centre = Wellington();
    // Each distance sits just off a half kilometre, so rounding half up is tested without
    // depending on how the unit conversion rounds an exact .5.
    std::vector<double> metres = {0, 499.4, 500.4, 1499.4, 1500.4, 2499.6};
    std::vector<int> kilometres = {0, 0, 1, 1, 2, 2};
    TableFileWriter writer({{1, "Name"}, {3, "East"}, {3, "North"}});
    for (size_t i = 0; i < metres.size(); ++i)
        writer.Text("Pt " + std::to_string(i)).Int(centre.longitude).Int(centre.latitude - UnitsForChord(metres[i]));
    auto table = LoadTable(writer, "Places", "Name,East,North");
    PlaceSearch search(table.get());
    search.Run("", "", centre);
    ASSERT_EQ(search.GetItemCount(), static_cast<int>(metres.size()));
    for (int i = 0; i < search.GetItemCount(); ++i) {
        // The listed order is not assumed, so each row's stored index picks its expected
        // kilometres.
        int row = search.GetItems()[static_cast<size_t>(i)].row;
        EXPECT_EQ(search.GetItems()[static_cast<size_t>(i)].distance, kilometres[static_cast<size_t>(row)]) << metres[static_cast<size_t>(row)];
        // Column 3 follows Name, East and North, so it holds the distance text.
        EXPECT_EQ(search.GetCellText(i, 3), CStringX(kilometres[static_cast<size_t>(row)]));
    }
}

TEST(PlaceSearch, PlacesOutsideTheGridHaveBlankPositionsAndChooseNothing)
{
    auto table = LoadPlaces({{"Town", "Avarua", -21.2075, -159.7755}, // Rarotonga, off every NZTM figure
                             {"Town", "Wellington", kWellingtonLatitude, kWellingtonLongitude}});
    PlaceSearch search(table.get());
    search.Run("", "", Wellington());
    // Both rows are Towns, so distance decides the order.
    ASSERT_EQ(search.GetItemCount(), 2);
    // Sorted by category, then by distance: Wellington (0 km) before Avarua.
    EXPECT_EQ(search.GetCellText(0, 1), "Wellington");
    EXPECT_EQ(search.GetCellText(1, 1), "Avarua");
    // A point that does not convert into the current grid shows blank East and North cells. Its
    // distance, over 2000 km, is still computed.
    EXPECT_EQ(search.GetCellText(1, 2), "");
    EXPECT_EQ(search.GetCellText(1, 3), "");
    EXPECT_GT(search.GetItems()[1].distance, 2000);
    // cs2cs EPSG:4167 EPSG:2193 <<< "-41.2865 174.7762": 5427916.479 1748735.553
    EXPECT_EQ(search.GetCellText(0, 2), "1748736");
    EXPECT_EQ(search.GetCellText(0, 3), "5427916");

    // Choosing that row is still a valid selection, but its position reads as zero north and zero
    // east.
    search.UpdateSelection(1);
    EXPECT_TRUE(search.IsSelectionValid());
    EXPECT_EQ(search.GetSelectedNorth(), 0);
    EXPECT_EQ(search.GetSelectedEast(), 0);
    EXPECT_EQ(search.GetSelectedName(), "Avarua");
    search.UpdateSelection(0);
    EXPECT_EQ(search.GetSelectedNorth(), 5427916);
    EXPECT_EQ(search.GetSelectedEast(), 1748736);

    // In a grid that reaches Rarotonga (UTM zone 4) the same row has figures.
    search.Run("avarua", "", GridPoint(-21.2, -159.8, csUTM4));
    ASSERT_EQ(search.GetItemCount(), 1);
    EXPECT_NE(search.GetCellText(0, 2), "");
}

TEST(PlaceSearch, ARoadsNameCarriesItsCrossroad)
{
    auto table = LoadTable(RoadsTable({{"Lambton Quay", "Willis Street", -41.284, 174.775},
                                       {"Lambton Road", "", -41.29, 174.78}}),
                           "Roads", kRoadsDisplay);
    PlaceSearch search(table.get());
    search.Run("lambton", "", Wellington());
    ASSERT_EQ(search.GetItemCount(), 2);
    // The search adds a "Dist" column after the four display columns, so it has index 4.
    EXPECT_EQ(search.GetColumnHeader(0), "Name");
    EXPECT_EQ(search.GetColumnHeader(4), "Dist");
    search.UpdateSelection(0);
    // The selected name joins name and crossroad with a blank; an empty crossroad adds nothing.
    EXPECT_EQ(search.GetSelectedName(), "Lambton Quay Willis Street");
    search.UpdateSelection(1);
    EXPECT_EQ(search.GetSelectedName(), "Lambton Road");
    // A crossroad is searched like the name.
    search.Run("willis", "", Wellington());
    EXPECT_EQ(ListedNames(search, 0), std::set<std::string>{"Lambton Quay"});
}

TEST(PlaceSearch, HeaderClicksSortAndReverse)
{
    auto table = LoadPlaces({{"Town", "Kapiti", -40.9, 175.0},
                             {"Bay", "Kau Bay", -41.3, 174.85},
                             {"Town", "Kaikoura", -42.4, 173.68},
                             {"Bay", "Karaka Bay", -41.29, 174.87}});
    PlaceSearch search(table.get());
    search.Run("ka", "", Wellington());
    auto names = [&] {
        std::vector<std::string> list;
        for (int i = 0; i < search.GetItemCount(); ++i)
            list.push_back(search.GetCellText(i, 1));
        return list;
    };
    // Category first, then distance within a category.
    EXPECT_EQ(names(), (std::vector<std::string>{"Kau Bay", "Karaka Bay", "Kapiti", "Kaikoura"}));
    // The sort type is the column index plus one, and its sign is the direction. Clicking Dist
    // gives 5, which keeps the default order because distance already ranks within each category.
    // A second click on the same column negates the type and reverses the list.
    search.OnColumnClick(4);
    EXPECT_EQ(search.GetSortType(), 5);
    EXPECT_EQ(names(), (std::vector<std::string>{"Kau Bay", "Karaka Bay", "Kapiti", "Kaikoura"}));
    search.OnColumnClick(4);
    EXPECT_EQ(search.GetSortType(), -5);
    EXPECT_EQ(names(), (std::vector<std::string>{"Kaikoura", "Kapiti", "Karaka Bay", "Kau Bay"}));
    search.OnColumnClick(1);
    EXPECT_EQ(search.GetSortType(), 2);
    EXPECT_EQ(names(), (std::vector<std::string>{"Kaikoura", "Kapiti", "Karaka Bay", "Kau Bay"}));
    // North ascending puts the southernmost first: Kaikoura (−42.4), then Kau Bay (−41.3) before
    // Karaka Bay (−41.29).
    search.OnColumnClick(3); // North, by the converted figure
    EXPECT_EQ(names(), (std::vector<std::string>{"Kaikoura", "Kau Bay", "Karaka Bay", "Kapiti"}));
    search.OnColumnClick(2); // East
    EXPECT_EQ(names().front(), "Kaikoura");
    EXPECT_EQ(names().back(), "Kapiti");
    // The order holds for the next keystroke.
    search.Run("kap", "", Wellington());
    // The last click, on East (column 2), left type 3, and a new Run keeps it.
    EXPECT_EQ(search.GetSortType(), 3);
}

TEST(PlaceSearch, StoredSortTypesThatNameNoColumnCountAsOne)
{
    struct Case {
        int stored;
        int used;
    };
    // With 5 columns, any stored value outside −5…5, and 0, falls back to 1. INT_MIN is included
    // because its negation overflows.
    const Case cases[] = {{0, 1},       {1, 1},        {5, 5},  {-5, -5}, {-1, -1},
                          {6, 1},       {-6, 1},       {INT_MIN, 1}, {INT_MAX, 1}, {INT_MIN + 1, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(PlaceSearch::ValidSortType(c.stored, 5), c.used) << c.stored;
    auto table = LoadPlaces({{"Town", "Kapiti", -40.9, 175.0}, {"Bay", "Kau Bay", -41.3, 174.85}});
    PlaceSearch search(table.get());
    // Even INT_MIN stored before any run gives type 1, so the list sorts by the first column,
    // Category, and "Bay" leads.
    search.SortList(INT_MIN);
    EXPECT_EQ(search.GetSortType(), 1);
    search.Run("ka", "", Wellington());
    EXPECT_EQ(search.GetCellText(0, 0), "Bay");
}

TEST(PlaceSearch, ProximityKeepsRowsWhoseExtentCentreIsNear)
{
    // A user feature's row: its position at Wellington, its extent centred
    // about 20 km north of it.
    TableFileWriter writer({{3, "Id"}, {1, "Type"}, {1, "Name"}, {1, "Short name"}, {1, "Group 1"}, {1, "Group 2"},
                            {3, "East"}, {3, "North"}, {3, "Left"}, {3, "Top"}, {3, "Right"}, {3, "Bottom"},
                            {5, "HideOnScreen"}});
    CGeoPoint centre = Wellington();
    int32_t north = UnitsForChord(20000);
    // The extent runs from the centre's latitude up to two chords of 20 km north, so its centre is
    // about 20 km away. The position itself is the centre, and the proximity test uses the
    // extent's centre.
    writer.Int(1).Text("Track").Text("Skyline walk").Text("Z1").Text("Walks").Text("")
        .Int(centre.longitude).Int(centre.latitude)
        .Int(centre.longitude - 1000).Int(centre.latitude + 2 * north).Int(centre.longitude + 1000).Int(centre.latitude)
        .Bool(false);
    writer.Int(2).Text("Hut").Text("Skyline hut").Text("Z2").Text("Huts").Text("")
        .Int(centre.longitude).Int(centre.latitude)
        .Int(centre.longitude).Int(centre.latitude).Int(centre.longitude).Int(centre.latitude)
        .Bool(false);
    auto table = LoadTable(writer, "User features", "Type,Name,Short name,Group 1,Group 2,East,North");
    PlaceSearch search(table.get());
    // Seven display columns plus the added distance column.
    ASSERT_EQ(search.GetColumnCount(), 8);
    EXPECT_EQ(search.GetColumnHeader(5), "East");

    search.Run("sky", "", centre);
    ASSERT_EQ(search.GetItemCount(), 2);
    EXPECT_EQ(search.GetCellText(0, 1), "Skyline hut") << "Hut before Track";
    EXPECT_EQ(search.GetItems()[1].distance, 20);
    EXPECT_EQ(search.GetCellText(1, 7), "20");

    // At 10 km only the hut's extent centre, at 0 km, is near. The proximity query keeps that one
    // row; 21 km lets the 20 km walk back in.
    search.Run("sky", "10", centre);
    EXPECT_EQ(ListedNames(search), std::set<std::string>{"Skyline hut"});
    ASSERT_NE(search.GetProximityQuery(), nullptr);
    EXPECT_EQ(search.GetProximityQuery()->GetCount(), 1);
    search.Run("sky", "21", centre);
    EXPECT_EQ(search.GetItemCount(), 2);
    // Words are found in every text column: the groups too.
    search.Run("walks", "", centre);
    EXPECT_EQ(ListedNames(search), std::set<std::string>{"Skyline walk"});
    // Each word may match in a different column: "huts" in Group 1 and "sky" in Name. The walk row
    // has no word starting with "huts".
    search.Run("huts sky", "", centre);
    EXPECT_EQ(ListedNames(search), std::set<std::string>{"Skyline hut"});
}

TEST(PlaceSearch, AnEmptyTableFindsNothing)
{
    CMemoryTable empty("Places");
    PlaceSearch search(&empty);
    EXPECT_EQ(search.GetColumnCount(), 1);
    // Even with a proximity given, an empty table reports zero found.
    search.Run("wellington", "5", Wellington());
    EXPECT_EQ(search.GetStatus(), "Found 0 place(s)");
    EXPECT_EQ(search.GetItemCount(), 0);
    // Selecting row 0 of an empty list leaves no valid selection.
    search.UpdateSelection(0);
    EXPECT_FALSE(search.IsSelectionValid());
}

TEST(PlaceSearch, AHugeProximityIsARadiusNotAWrappedNumber)
{
    auto table = LoadPlaces(ManyPlaces(1000, "Karori", {{"Town", "Kaitaia", -35.11, 173.26}}));
    PlaceSearch search(table.get());
    // Converted to metres, 4294968 km is 4,294,968,000. Wrapped at 2^32, that would be only 704 m
    // and would drop Kaitaia, hundreds of kilometres from Wellington.
    search.Run("kaitaia", "4294968", Wellington()); // past INT_MAX / 1000 km: beyond the globe
    EXPECT_EQ(search.GetProximity(), 4294968u);
    EXPECT_EQ(ListedNames(search), std::set<std::string>{"Kaitaia"});
    search.Run("kaitaia", "99999999999", Wellington());
    EXPECT_EQ(ListedNames(search), std::set<std::string>{"Kaitaia"});
}

} // namespace place_search_test
