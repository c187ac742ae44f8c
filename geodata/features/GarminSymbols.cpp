/*
 * Builds the Garmin waypoint symbol table at compile time from the name and code rows, giving each
 * row a picture index in the symbol strip. It also answers look-ups by code, by name or by typed
 * text, and gives the names of the 17 display colours. BuildTable first reserves the pictures of
 * four named rows and the one shared by the Custom rows. It then gives every other row the lowest
 * unused picture in row order, so the order of kRows decides the pictures. Every look-up is a
 * linear scan that returns the first match. The tables are constants, so the functions share no
 * state that changes.
 */
#include "geodata/features/GarminSymbols.h"

#include "foundation/StringX.h"

#include <array>
#include <charconv>
#include <limits>

namespace {

// One row of the source list: the name shown to the user and the Garmin code. The picture index is
// not stored here; BuildTable works it out.
struct SymbolRow {
    const char* name;
    int code;
};

// Garmin's published codes. The order is the order of the lists the user sees.
constexpr SymbolRow kRows[] = {
    {"Airport", 16384},
    {"Amusement Park", 8204},
    {"Anchor Prohibited", 184},
    {"Anchor", 0},
    {"Bait and Tackle", 192},
    {"Ball Park", 169},
    {"Bank", 6},
    {"Bar", 13},
    {"Beach", 8244},
    {"Beacon", 185},
    {"Bell", 1},
    {"Bike Trail", 8293},
    {"Block, Blue", 8290},
    {"Block, Green", 8291},
    {"Block, Red", 8292},
    {"Boat Ramp", 150},
    {"Bowling", 8205},
    {"Bridge", 8233},
    {"Building", 8234},
    {"Buoy, White", 17},
    {"Campground", 151},
    {"Car Rental", 8206},
    {"Car Repair", 8207},
    {"Car", 170},
    {"Cemetery", 8235},
    {"Church", 8236},
    {"Circle with X", 179},
    {"Circle, Blue", 8296},
    {"Circle, Green", 8295},
    {"Circle, Red", 8294},
    {"City (Capitol)", 8203},
    {"City (Large)", 8200},
    {"City (Medium)", 8199},
    {"City (Small)", 8198},
    {"Civil", 8237},
    {"Coast Guard", 186},
    {"Contact, Afro", 8262},
    {"Contact, Alien", 8272},
    {"Contact, Ball Cap", 8258},
    {"Contact, Big Ears", 8259},
    {"Contact, Biker", 8271},
    {"Contact, Bug", 8273},
    {"Contact, Cat", 8274},
    {"Contact, Dog", 8275},
    {"Contact, Dreadlocks", 8263},
    {"Contact, Female1", 8264},
    {"Contact, Female2", 8265},
    {"Contact, Female3", 8266},
    {"Contact, Goatee", 8261},
    {"Contact, Kung-Fu", 8268},
    {"Contact, Pig", 8276},
    {"Contact, Pirate", 8270},
    {"Contact, Ranger", 8267},
    {"Contact, Smiley", 8257},
    {"Contact, Spike", 8260},
    {"Contact, Sumo", 8269},
    {"Controlled Area", 165},
    {"Convenience Store", 8220},
    {"Crossing", 8238},
    {"Custom 1", 7680},
    {"Custom 2", 7681},
    {"Custom 3", 7682},
    {"Custom 4", 7683},
    {"Custom 5", 7684},
    {"Custom 6", 7685},
    {"Custom 7", 7686},
    {"Custom 8", 7687},
    {"Custom 9", 7688},
    {"Custom 10", 7689},
    {"Custom 11", 7690},
    {"Custom 12", 7691},
    {"Custom 13", 7692},
    {"Custom 14", 7693},
    {"Custom 15", 7694},
    {"Custom 16", 7695},
    {"Custom 17", 7696},
    {"Custom 18", 7697},
    {"Custom 19", 7698},
    {"Custom 20", 7699},
    {"Custom 21", 7700},
    {"Custom 22", 7701},
    {"Custom 23", 7702},
    {"Custom 24", 7703},
    {"Dam", 164},
    {"Danger Area", 166},
    {"Department Store", 8218},
    {"Diamond, Blue", 8299},
    {"Diamond, Green", 2},
    {"Diamond, Red", 3},
    {"Diver Down Flag 1", 4},
    {"Diver Down Flag 2", 5},
    {"Dock", 190},
    {"Dot, White", 36},
    {"Drinking Water", 154},
    {"Dropoff", 189},
    {"Exit", 177},
    {"Fast Food", 8208},
    {"Fishing Area", 7},
    {"Fishing Hot Spot Facility", 181},
    {"Fitness Center", 8209},
    {"Flag", 178},
    {"Flag, Blue", 8284},
    {"Flag, Green", 8285},
    {"Flag, Red", 8286},
    {"Forest", 8245},
    {"Gas Station", 8},
    {"Geocache Found", 8256},
    {"Geocache", 8255},
    {"Ghost Town", 8239},
    {"Glider Area", 16393},
    {"Golf Course", 8197},
    {"Heliport", 16388},
    {"Horn", 9},
    {"Hunting Area", 171},
    {"Ice Skating", 8252},
    {"Information", 157},
    {"Letter A, Blue", 8317},
    {"Letter A, Green", 8313},
    {"Letter A, Red", 8309},
    {"Letter B, Blue", 8318},
    {"Letter B, Green", 8315},
    {"Letter B, Red", 8310},
    {"Letter C, Blue", 8319},
    {"Letter C, Green", 8314},
    {"Letter C, Red", 8311},
    {"Letter D, Blue", 8320},
    {"Letter D, Green", 8316},
    {"Letter D, Red", 8312},
    {"Levee", 8240},
    {"Light", 12},
    {"Live Theater", 8221},
    {"Lodging", 173},
    {"Man Overboard", 21},
    {"Marina", 191},
    {"Medical Facility", 156},
    {"Mile Marker", 8195},
    {"Military", 8241},
    {"Mine", 174},
    {"Movie Theater", 8210},
    {"Museum", 8211},
    {"Navaid, Amber", 22},
    {"Navaid, Black", 23},
    {"Navaid, Blue", 24},
    {"Navaid, Green", 25},
    {"Navaid, Green/Red", 26},
    {"Navaid, Green/White", 27},
    {"Navaid, Orange", 28},
    {"Navaid, Red", 29},
    {"Navaid, Red/Green", 30},
    {"Navaid, Red/White", 31},
    {"Navaid, Violet", 32},
    {"Navaid, White", 33},
    {"Navaid, White/Green", 34},
    {"Navaid, White/Red", 35},
    {"Number 0, Blue", 8341},
    {"Number 0, Green", 8331},
    {"Number 0, Red", 8321},
    {"Number 1, Blue", 8342},
    {"Number 1, Green", 8332},
    {"Number 1, Red", 8322},
    {"Number 2, Blue", 8343},
    {"Number 2, Green", 8333},
    {"Number 2, Red", 8323},
    {"Number 3, Blue", 8344},
    {"Number 3, Green", 8334},
    {"Number 3, Red", 8324},
    {"Number 4, Blue", 8345},
    {"Number 4, Green", 8335},
    {"Number 4, Red", 8325},
    {"Number 5, Blue", 8346},
    {"Number 5, Green", 8336},
    {"Number 5, Red", 8326},
    {"Number 6, Blue", 8347},
    {"Number 6, Green", 8337},
    {"Number 6, Red", 8327},
    {"Number 7, Blue", 8348},
    {"Number 7, Green", 8338},
    {"Number 7, Red", 8328},
    {"Number 8, Blue", 8349},
    {"Number 8, Green", 8339},
    {"Number 8, Red", 8329},
    {"Number 9, Blue", 8350},
    {"Number 9, Green", 8340},
    {"Number 9, Red", 8330},
    {"Oil Field", 8242},
    {"Oval, Blue", 8302},
    {"Oval, Green", 8301},
    {"Oval, Red", 8300},
    {"Parachute Area", 16395},
    {"Park", 159},
    {"Parking Area", 158},
    {"Pharmacy", 8212},
    {"Picnic Area", 160},
    {"Pin, Blue", 8287},
    {"Pin, Green", 8288},
    {"Pin, Red", 8289},
    {"Pizza", 8213},
    {"Police Station", 8249},
    {"Post Office", 8214},
    {"Private Field", 16389},
    {"Radio Beacon", 37},
    {"Rectangle, Blue", 8305},
    {"Rectangle, Green", 8304},
    {"Rectangle, Red", 8303},
    {"Reef", 187},
    {"Residence", 10},
    {"Restaurant", 11},
    {"Restricted Area", 167},
    {"Restroom", 152},
    {"RV Park", 8215},
    {"Scales", 8226},
    {"Scenic Area", 161},
    {"School", 8216},
    {"Seaplane Base", 16402},
    {"Shipwreck", 19},
    {"Shopping Center", 172},
    {"Short Tower", 16392},
    {"Shower", 153},
    {"Ski Resort", 8251},
    {"Skiing Area", 162},
    {"Skull and Crossbones", 14},
    {"Soft Field", 16390},
    {"Square, Blue", 8308},
    {"Square, Green", 15},
    {"Square, Red", 16},
    {"Stadium", 8217},
    {"Stump", 193},
    {"Summit", 8246},
    {"Swimming Area", 163},
    {"Tall Tower", 16391},
    {"Telephone", 155},
    {"Toll Booth", 8227},
    {"TracBack Point", 8196},
    {"Trail Head", 175},
    {"Triangle, Blue", 8351},
    {"Triangle, Green", 8352},
    {"Triangle, Red", 8353},
    {"Truck Stop", 176},
    {"Tunnel", 8243},
    {"Ultralight Area", 16394},
    {"Water Hydrant", 8282},
    {"Waypoint", 18},
    {"Weed Bed", 188},
    {"Wrecker", 8253},
    {"Zoo", 8219},
};
// The tables are sized by kGarminSymbolCount, so adding or removing a row here needs the header's
// count changed too, or this fails to compile.
static_assert(std::size(kRows) == kGarminSymbolCount);

// Rows whose picture is fixed by the strip bitmap; every "Custom" row shares one.
struct FixedIcon {
    std::string_view name;
    int icon;
};
// These pictures are reserved before any other row is numbered, so no other row can take them,
// even a row that comes earlier in kRows.
constexpr FixedIcon kFixedIcons[] = {{"Airport", 107}, {"Anchor", 0}, {"Waypoint", 18}, {"Zoo", 88}};

// Only a name with "Custom" followed by a space counts. In kRows these are the 24 rows "Custom 1"
// to "Custom 24".
constexpr bool IsCustomRow(std::string_view name)
{
    return name.starts_with("Custom ");
}

constexpr int FixedIconOf(std::string_view name)
{
    if (IsCustomRow(name))
        return kCustomSymbolIcon;
    for (const FixedIcon& fixed : kFixedIcons)
        if (fixed.name == name)
            return fixed.icon;
    // -1 marks a row whose picture BuildTable hands out in order.
    return -1;
}

// The other rows take the lowest picture index not yet used, in row order.
constexpr std::array<GarminSymbol, kGarminSymbolCount> BuildTable()
{
    // One flag per picture index 0..kCustomSymbolIcon. The reserved pictures are 0, 18, 88, 107
    // and 221, which leaves 217 free. That is exactly the number of rows that are neither custom
    // nor fixed (245 - 24 - 4), so the strip fills with no gaps and nextFree never passes 221.
    std::array<bool, kCustomSymbolIcon + 1> used{};
    for (const SymbolRow& row : kRows) {
        int icon = FixedIconOf(row.name);
        if (icon >= 0)
            used[static_cast<size_t>(icon)] = true;
    }
    std::array<GarminSymbol, kGarminSymbolCount> table{};
    size_t nextFree = 0;
    // Trace: "Airport" keeps 107. "Amusement Park" would take 0, but "Anchor" reserved it, so it
    // gets 1. "Anchor Prohibited" gets 2, "Anchor" keeps 0, and "Bait and Tackle" gets 3. Moving a
    // non-fixed row in kRows changes the pictures of the non-fixed rows it passes.
    for (size_t i = 0; i < std::size(kRows); ++i) {
        int icon = FixedIconOf(kRows[i].name);
        if (icon < 0) {
            // A used slot never becomes free again, so nextFree only grows and each search starts
            // where the previous one stopped.
            while (used[nextFree])
                ++nextFree;
            icon = static_cast<int>(nextFree);
            used[nextFree] = true;
        }
        // Entry i of the table is row i of kRows, so the indices the look-ups return are positions
        // in the lists the user sees.
        table[i] = {icon, kRows[i].code, kRows[i].name};
    }
    return table;
}

constexpr std::array<GarminSymbol, kGarminSymbolCount> kTable = BuildTable();

// Each colour index has two spellings: one shown in the dialogs and one written into GPX files.
struct ColourNames {
    const char* shown;
    const char* gpx;
};

// Garmin's published GPX spellings ("LightGray", "DarkGray"), which receivers and other programs read.
constexpr ColourNames kColours[kGarminColourCount] = {
    {"Black", "Black"},           {"Dark red", "DarkRed"},     {"Dark green", "DarkGreen"},
    {"Dark yellow", "DarkYellow"}, {"Dark blue", "DarkBlue"},   {"Dark magenta", "DarkMagenta"},
    {"Dark cyan", "DarkCyan"},     {"Light grey", "LightGray"}, {"Dark grey", "DarkGray"},
    {"Red", "Red"},               {"Green", "Green"},          {"Yellow", "Yellow"},
    {"Blue", "Blue"},             {"Magenta", "Magenta"},      {"Cyan", "Cyan"},
    {"White", "White"},           {"Transparent", "Transparent"},
};

// An empty text counts as all digits, and GarminSymbolCodeFromText relies on that to turn a blank
// text into 0. Sign characters fail the test, so "-5" and "+5" are both rejected.
bool IsDecimalDigits(std::string_view text)
{
    for (char ch : text)
        if (ch < '0' || ch > '9')
            return false;
    return true;
}

} // namespace

// The span views the constant table, so it stays valid for the whole run of the program.
std::span<const GarminSymbol> GarminSymbols()
{
    return kTable;
}

int GarminSymbolIndexFromCode(int code)
{
    for (size_t i = 0; i < kTable.size(); ++i)
        if (kTable[i].code == code)
            return static_cast<int>(i);
    return -1;
}

int GarminSymbolIndexFromName(std::string_view text)
{
    // The names are compared through EqualsNoCase, so "airport" finds the "Airport" row.
    for (size_t i = 0; i < kTable.size(); ++i)
        if (tarnwick::EqualsNoCase(kTable[i].name, text))
            return static_cast<int>(i);
    return -1;
}

// Traces: "Bank" gives 6 through the name. " 8204 " gives 8204 after trimming. An empty or blank
// text gives 0. "12a" gives -1. "99999999999" makes from_chars report an error, so it gives -1. A
// number that no row has, such as "12345", is still returned as it is.
int GarminSymbolCodeFromText(std::string_view text)
{
    int index = GarminSymbolIndexFromName(text);
    if (index >= 0)
        return kTable[static_cast<size_t>(index)].code;
    // Only the numeric branch uses the trimmed text; the name look-up above saw the text as given.
    std::string_view digits = tarnwick::TrimSpaces(text);
    if (!IsDecimalDigits(digits))
        return -1;
    if (digits.empty())
        return 0;
    int value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size())
        return -1; // beyond the int32 range
    return value;
}

const char* GarminSymbolName(int code)
{
    int index = GarminSymbolIndexFromCode(code);
    // The name points into a string literal of kRows, so the pointer stays valid for the whole run
    // of the program.
    return index < 0 ? nullptr : kTable[static_cast<size_t>(index)].name;
}

const char* GarminColourShownName(int index)
{
    return index >= 0 && index < kGarminColourCount ? kColours[index].shown : nullptr;
}

const char* GarminColourGpxName(int index)
{
    return index >= 0 && index < kGarminColourCount ? kColours[index].gpx : nullptr;
}

int GarminColourIndexFromGpxName(std::string_view name)
{
    // The match is exact and case-sensitive, so "darkred" gives -1.
    for (int i = 0; i < kGarminColourCount; ++i)
        if (name == kColours[i].gpx)
            return i;
    // The British spellings that earlier files carry.
    if (name == "LightGrey")
        return 7;
    // 7 and 8 are the rows of "LightGray" and "DarkGray" in kColours. Either spelling therefore
    // reads as the same colour, and writing it back uses Garmin's spelling.
    if (name == "DarkGrey")
        return 8;
    return -1;
}

void FillGarminColourList(CNameCodeVector& list)
{
    list.clear();
    // The codes are the indices 0..16, the values that GarminColourShownName and
    // GarminColourGpxName accept.
    for (int i = 0; i < kGarminColourCount; ++i)
        list.Add(kColours[i].shown, i);
}
