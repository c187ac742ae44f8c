// Positions and angles read from typed text: one table of coordinate texts in
// every notation and system with the positions PROJ gives for them, hostile
// texts, the same under a German locale, and single angles.
#include "foundation/QuillonOptions.h"
#include "geodata/coords/Projections.h"
#include "geodata/features/CoordinateText.h"
#include "geodata/tables/MemoryTable.h"
#include "support/TableFileWriter.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <string>

namespace {

constexpr double kNone = 1000; // no grid coordinates expected

struct CoordinateCase {
    const char* name;
    int system;
    std::string first;
    std::string second;
    double latitude;  // NZGD2000 degrees
    double longitude;
    double east = kNone; // the grid coordinates, for grid results
    double north = kNone;
};

std::ostream& operator<<(std::ostream& out, const CoordinateCase& c)
{
    return out << c.name;
}

// Expected positions: degrees typed on NZGD2000 or WGS84 are the position
// itself; every other one comes from PROJ 9.1.1's cs2cs (commands beside the
// rows; EPSG:2193 and EPSG:3793 take northing first, EPSG:4167 gives latitude first).
const CoordinateCase kCases[] = {
    // Decimal degrees with signs, letters and words, in either field order.
    {"SignedDegrees", csWGS84, "174.5", "-41.25", -41.25, 174.5},
    {"LettersBefore", csWGS84, "E174.5", "S41.25", -41.25, 174.5},
    {"LettersFieldsExchanged", csWGS84, "S41.25", "E174.5", -41.25, 174.5},
    {"MinusFirstFieldsExchanged", csWGS84, "-41.25", "174.5", -41.25, 174.5},
    {"WordsBefore", csWGS84, "East 174.5", "South 41.25", -41.25, 174.5},
    {"NorthAndWest", csWGS84, "W159.8", "N21.2", 21.2, -159.8},
    {"PlusSigns", csWGS84, "+174.5", "+41.25", 41.25, 174.5},
    {"LowerCaseAndStrayBlanks", csNZGD2000, "   e 174.5  ", "\ts41.25  ", -41.25, 174.5},
    // Degrees and minutes, degrees, minutes and seconds, with and without signs.
    {"DegreesMinutes", csNZGD2000, "E174 30", "S41 15", -41.25, 174.5},
    {"DegreesMinutesSigns", csNZGD2000, "E174\xC2\xB0" "30.5'", "S41\xC2\xB0" "15.25'", -(41 + 15.25 / 60),
     174 + 30.5 / 60},
    {"DegreesMinutesSeconds", csWGS84, "E174 30 15", "S41 15 30", -(41 + 15.0 / 60 + 30.0 / 3600),
     174 + 30.0 / 60 + 15.0 / 3600},
    {"DegreesMinutesSecondsMarks", csWGS84, "S41\xC2\xB0" "15'30\"", "E174\xC2\xB0" "30'15\"",
     -(41 + 15.0 / 60 + 30.0 / 3600), 174 + 30.0 / 60 + 15.0 / 3600},
    {"SingleByteDegreeSign", csWGS84, "E174\xB0" "30", "S41\xB0" "15", -41.25, 174.5},
    {"OneFieldDegreesMinutes", csNZGD2000, "S41 25 E174 5", "", -(41 + 25.0 / 60), 174 + 5.0 / 60},
    {"CommasSeparate", csNZGD2000, "-41,25", "174,5", -(41 + 25.0 / 60), 174 + 5.0 / 60},
    // echo "-41.25 174.5" | cs2cs -f "%.9f" EPSG:4272 EPSG:4167
    {"NZGD49Degrees", csNZGD49, "E174.5", "S41.25", -41.248272124, 174.500188762},
    {"NZGD49DegreesInNZMG", csNZMG, "174.5", "-41.25", -41.248272124, 174.500188762},
    // Full grid coordinates, either order, with letters.
    // echo "5461243 1600000" | cs2cs -f "%.9f" EPSG:2193 EPSG:4167
    {"NZTM", csNZTM, "1600000", "5461243", -40.999999443, 173.0, 1600000, 5461243},
    {"NZTMFieldsExchanged", csNZTM, "5461243", "1600000", -40.999999443, 173.0, 1600000, 5461243},
    {"NZTMLetters", csNZTM, "E1600000", "N5461243", -40.999999443, 173.0, 1600000, 5461243},
    {"NZTMGridReferenceText", csNZTM, "NZTM E1600000 N5461243", "", -40.999999443, 173.0, 1600000, 5461243},
    // echo "2660000 5990000" | cs2cs -f "%.9f" EPSG:27200 EPSG:4167
    {"NZMG", csNZMG, "2660000", "5990000", -41.282928083, 174.790940434, 2660000, 5990000},
    {"NZMGFieldsExchanged", csNZMG, "5990000", "2660000", -41.282928083, 174.790940434, 2660000, 5990000},
    // echo "416966 7655507" | cs2cs -f "%.9f" +proj=utm +zone=4 +south +ellps=GRS80 +to +proj=longlat +ellps=GRS80
    {"UTM4", csUTM4, "416966", "7655507", -21.200008260, -159.800002011, 416966, 7655507},
    // echo "5126178 3500000" | cs2cs -f "%.9f" EPSG:3793 EPSG:4167
    {"CITM", csCITM, "3500000", "5126178", -43.999996674, -176.5, 3500000, 5126178},
    // Short references around the reference point (NZTM E1612345 N5478901).
    // echo "5445600 1612300" | cs2cs -f "%.9f" EPSG:2193 EPSG:4167
    {"ShortReference100", csNZTM, "123", "456", -41.140820365, 173.146564158, 1612300, 5445600},
    {"ShortReference100OneField", csNZTM, "123456", "", -41.140820365, 173.146564158, 1612300, 5445600},
    {"ShortReference100Exchanged", csNZTM, "", "123 456", -41.140820365, 173.146564158, 1612300, 5445600},
    // echo "5445670 1612340" | cs2cs -f "%.9f" EPSG:2193 EPSG:4167
    {"ShortReference10", csNZTM, "1234", "4567", -41.140189198, 173.147039380, 1612340, 5445670},
    {"ShortReference10OneField", csNZTM, "12344567", "", -41.140189198, 173.147039380, 1612340, 5445670},
    // A sheet name moves the reference to the sheet's centre (E1752000 N5442000).
    // echo "5445600 1712300" | cs2cs -f "%.9f" EPSG:2193 EPSG:4167
    {"SheetAndShortReference", csNZTM, "BQ31 123", "456", -41.133143140, 174.337970248, 1712300, 5445600},
    {"SheetLowerCaseOneField", csNZTM, "bq31 123456", "", -41.133143140, 174.337970248, 1712300, 5445600},
    {"SheetAfterManyWords", csNZTM, "XA XB XC XD XF XG XH XI XJ XK BQ31", "123 456", -41.133143140, 174.337970248,
     1712300, 5445600},
};

// Every row of "Sheets": bounds first, then the names; a later row of the
// same name is never found.
std::string WriteSheets(const TempFolder& folder)
{
    TableFileWriter file({{6, "fX0"}, {6, "fY0"}, {6, "fX1"}, {6, "fY1"}, {1, "sSeries"}, {1, "sSheet"}});
    file.Double(1500000).Double(5500000).Double(1524000).Double(5536000).Text("NZTopo50").Text("BP33");
    file.Double(1740000).Double(5424000).Double(1764000).Double(5460000).Text("NZTopo50").Text("BQ31");
    file.Double(1000000).Double(5000000).Double(1024000).Double(5036000).Text("Other").Text("bq31");
    const std::string path = folder.File("Sheets.dat");
    EXPECT_TRUE(file.Save(path));
    return path;
}

CGeoPoint Reference()
{
    CGeoPoint reference;
    EXPECT_TRUE(reference.SetFromGrid(1612345, 5478901, 0, 0, csNZTM));
    return reference;
}

class CoordinateTexts : public testing::TestWithParam<CoordinateCase> {
protected:
    static void SetUpTestSuite()
    {
        s_folder = new TempFolder;
        s_sheets = new CMemoryTable("Sheets");
        ASSERT_TRUE(s_sheets->LoadFromFile(WriteSheets(*s_folder), nullptr));
    }
    static void TearDownTestSuite()
    {
        delete s_sheets;
        delete s_folder;
    }

    static void Check(const CoordinateCase& c)
    {
        CGeoPoint point;
        ASSERT_TRUE(ParseCoordinateString(c.first.c_str(), c.second.c_str(), &point, c.system, Reference(), s_sheets));
        EXPECT_NEAR(tarnwick::SemicirclesToDegrees(point.latitude), c.latitude, 2e-7);
        EXPECT_NEAR(tarnwick::SemicirclesToDegrees(point.longitude), c.longitude, 2e-7);
        EXPECT_EQ(point.altitude, 0);
        EXPECT_EQ(point.time, 0.0);
        if (c.east == kNone) {
            EXPECT_EQ(point.gridKind, csNone);
        } else {
            EXPECT_NE(point.gridKind, csNone);
            EXPECT_EQ(point.east, c.east);
            EXPECT_EQ(point.north, c.north);
        }
    }

    static TempFolder* s_folder;
    static CMemoryTable* s_sheets;
};

TempFolder* CoordinateTexts::s_folder = nullptr;
CMemoryTable* CoordinateTexts::s_sheets = nullptr;

TEST_P(CoordinateTexts, ParseToThePositionProjGives)
{
    Check(GetParam());
}

// Numbers are read the same whatever the user's locale says a decimal point is.
TEST_P(CoordinateTexts, ParseAlikeUnderAGermanLocale)
{
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 locale not installed";
    Check(GetParam());
    std::setlocale(LC_ALL, saved.c_str());
}

INSTANTIATE_TEST_SUITE_P(Table, CoordinateTexts, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Texts that are no position fail and leave the result as it was.
TEST(CoordinateText, HostileTextsFailAndLeaveTheResult)
{
    std::string digitsAndBlanks;
    while (digitsAndBlanks.size() < (1u << 20))
        digitsAndBlanks += "98765432 ";
    const std::string longNumber(400, '9');
    std::string garbage;
    for (int i = 1; i < 256; ++i)
        garbage += static_cast<char>(i * 37 % 255 + 1);
    const struct {
        std::string first;
        std::string second;
        int system;
    } cases[] = {
        {digitsAndBlanks, digitsAndBlanks, csNZTM},
        {std::string(1u << 20, '7'), "", csWGS84},
        {longNumber, longNumber, csNZTM},
        {longNumber, longNumber, csWGS84},
        {"0." + longNumber, "1e999", csNZTM},
        {"NaN", "NaN", csWGS84},
        {"inf", "-inf", csWGS84},
        {"1e999", "", csNZTM},
        {garbage, garbage, csNZMG},
        {"-", "+", csWGS84},
        {"S", "E", csWGS84},
        {".", ".", csWGS84},
        {"", "", csNZTM},
        {"12.5", "", csNZTM},          // one value that is no short reference
        {"12345", "", csNZTM},         // five digits
        {"S41 61", "E174 30", csWGS84}, // minutes above 60
        {"S41 15 61", "E174 30 0", csWGS84},
        {"3000000000", "5461243", csNZTM}, // beyond int32
        {"1600000", "99999999999", csNZTM},
        {"1600000", "5461243", csWGS84},   // no grid in WGS84
        {"S91", "E174", csWGS84},          // beyond the pole
        {"S41", "E174", csUTM4},           // outside the system's area
        {"123", "456", csWGS84},
    };
    for (const auto& c : cases) {
        CGeoPoint point(111, 222, 333, 444.0);
        point.north = 5;
        point.east = 6;
        point.gridKind = csCITM;
        const CGeoPoint before = point;
        EXPECT_FALSE(ParseCoordinateString(c.first.c_str(), c.second.c_str(), &point, c.system, Reference(), nullptr))
            << c.first.substr(0, 40) << " | " << c.second.substr(0, 40);
        EXPECT_EQ(std::memcmp(&point, &before, sizeof point), 0) << c.first.substr(0, 40);
    }
    CGeoPoint point;
    EXPECT_FALSE(ParseCoordinateString(nullptr, nullptr, &point, csNZTM, Reference(), nullptr));
    EXPECT_FALSE(ParseCoordinateString("1600000", "5461243", nullptr, csNZTM, Reference(), nullptr));
}

// What the program writes for a position reads back as that position.
TEST(CoordinateText, FormattedPositionsParseBack)
{
    CGeoPoint grid;
    ASSERT_TRUE(grid.SetFromGrid(1752345, 5442678, 0, 0, csNZTM));
    CGeoPoint parsed;
    ASSERT_EQ(grid.FormatGridRef(), "NZTM E1752345 N5442678");
    ASSERT_TRUE(ParseCoordinateString(grid.FormatGridRef().c_str(), "", &parsed, csNZTM, Reference(), nullptr));
    EXPECT_EQ(parsed.east, 1752345);
    EXPECT_EQ(parsed.north, 5442678);

    CQuillonOptions options;
    const struct {
        int gridKind;
        int system;
        int format;
        double tolerance; // degrees: 0.001' or 0.00001 degrees as written
    } notations[] = {
        {csNZTM, csNZGD2000, 0, 1e-5}, {csNZTM, csNZGD2000, 1, 6e-6}, {csNone, csWGS84, 0, 1e-5},
        {csNZMG, csNZGD49, 0, 1e-5},   {csNZMG, csNZGD49, 1, 6e-6},
    };
    for (const auto& n : notations) {
        CGeoPoint point(static_cast<int>(-41.50123456 * tarnwick::kSemicirclesPerDegree),
                        static_cast<int>(174.25987654 * tarnwick::kSemicirclesPerDegree), 0, 0);
        ASSERT_TRUE(point.EnsureGrid(n.gridKind));
        options.LatLonFormat = n.format;
        const CStringX text = point.FormatCoordinates(options);
        ASSERT_TRUE(ParseCoordinateString(text.c_str(), "", &parsed, n.system, Reference(), nullptr)) << text;
        EXPECT_NEAR(tarnwick::SemicirclesToDegrees(parsed.latitude), -41.50123456, n.tolerance) << text;
        EXPECT_NEAR(tarnwick::SemicirclesToDegrees(parsed.longitude), 174.25987654, n.tolerance) << text;

        // The two fields the coordinate entry shows read back too.
        CStringX first;
        CStringX second;
        point.FormatByKind(n.system, first, second, options);
        ASSERT_TRUE(ParseCoordinateString(first.c_str(), second.c_str(), &parsed, n.system, Reference(), nullptr))
            << first << " | " << second;
        EXPECT_NEAR(tarnwick::SemicirclesToDegrees(parsed.latitude), -41.50123456, n.tolerance) << first;
        EXPECT_NEAR(tarnwick::SemicirclesToDegrees(parsed.longitude), 174.25987654, n.tolerance) << first;
    }
}

TEST(CoordinateText, SheetCentres)
{
    TempFolder folder;
    CMemoryTable sheets("Sheets");
    ASSERT_TRUE(sheets.LoadFromFile(WriteSheets(folder), nullptr));
    const CGroundPoint bq31 = GetSheetCentre("bQ31", sheets);
    EXPECT_EQ(bq31.north, 5442000);
    EXPECT_EQ(bq31.east, 1752000);
    EXPECT_EQ(GetSheetCentre("BP33", sheets).east, 1512000);
    EXPECT_EQ(GetSheetCentre("BQ3", sheets), CGroundPoint{});
    EXPECT_EQ(GetSheetCentre(nullptr, sheets), CGroundPoint{});
    CMemoryTable empty("Sheets");
    EXPECT_EQ(GetSheetCentre("BQ31", empty), CGroundPoint{});
}

// Each axis takes the candidate nearest the reference: the reference's own
// 100 km square, the next one up or the one below; ties go in that order.
TEST(CoordinateText, ShortReferencesCompleteToTheNearestCandidate)
{
    const struct {
        int east;
        int north;
        int referenceEast;
        int referenceNorth;
        bool tenMetres;
        int expectedEast;
        int expectedNorth;
    } cases[] = {
        {123, 456, 1612345, 5478901, false, 1612300, 5445600},
        {0, 0, 1650000, 5450000, false, 1600000, 5400000},       // floor ties with ceiling: floor
        {900, 900, 1640000, 5440000, false, 1690000, 5490000},   // floor ties with the one below: floor
        {999, 1, 1600000, 5400000, false, 1599900, 5400100},     // on a square's edge
        {1000, 2000000, 1612345, 5478901, false, 1000, 2000000}, // larger values stay
        {1234, 4567, 1612345, 5478901, true, 1612340, 5445670},
        {9999, 10000, 1600000, 5400000, true, 1599990, 10000},
    };
    for (const auto& c : cases) {
        CGeoPoint reference;
        reference.east = c.referenceEast;
        reference.north = c.referenceNorth;
        int east = c.east;
        int north = c.north;
        if (c.tenMetres)
            ExpandShortRef10(&east, &north, reference);
        else
            ExpandShortRef100(&east, &north, reference);
        EXPECT_EQ(east, c.expectedEast) << c.east;
        EXPECT_EQ(north, c.expectedNorth) << c.north;
    }
    // Near the limits of int32 the candidates stay within it.
    CGeoPoint far;
    far.east = 2147483647;
    far.north = -2147483647 - 1;
    int east = 999;
    int north = 999;
    ExpandShortRef100(&east, &north, far);
    EXPECT_EQ(east, 2147483647);
    EXPECT_EQ(north, -2147483647 - 1);
}

TEST(CoordinateText, AnglesAndNmeaAngles)
{
    const struct {
        const char* text;
        double degrees;
    } angles[] = {
        {"S41 17 30", -(41 + 17.0 / 60 + 30.0 / 3600)},
        {"-41.5", -41.5},
        {"41 60", tarnwick::kNoAngle},
        {"E", tarnwick::kNoAngle},
        {"", tarnwick::kNoAngle},
        {".", tarnwick::kNoAngle},
        {"-", tarnwick::kNoAngle},
        {"-.", tarnwick::kNoAngle},
        {"S", tarnwick::kNoAngle},
        {"n41.25", 41.25},
        {"+174", 174},
        {"W174 30", -174.5},
        {"41 .", tarnwick::kNoAngle},
        {"41 30 x", tarnwick::kNoAngle},
        {"41   30   15 ", 41 + 30.0 / 60 + 15.0 / 3600},
        {"41 59.999", 41 + 59.999 / 60},
        {"41 30 60", tarnwick::kNoAngle},
        {"41 -30", tarnwick::kNoAngle},
        {"41,5", tarnwick::kNoAngle},
        {"999", 999},
    };
    for (const auto& a : angles)
        EXPECT_NEAR(ParseAngleText(a.text), a.degrees, 1e-12) << '"' << a.text << '"';
    EXPECT_EQ(ParseAngleText(nullptr), tarnwick::kNoAngle);

    const struct {
        const char* text;
        bool dddmm;
        bool valid;
        double degrees;
    } conversions[] = {
        {"S41 17 30", false, true, -(41 + 17.0 / 60 + 30.0 / 3600)},
        {"180", false, true, -180},      // the same meridian as -180
        {"-180", false, true, -180},
        {"180.0001", false, false, 0},
        {"999", false, false, 0},
        {"41 60", false, false, 0},
        {"4117.5", true, true, 41 + 17.5 / 60},
        {"S4117.1234", true, true, -(41 + 17.1234 / 60)},
        {"E17445.12", true, true, 174 + 45.12 / 60},
        {" W08708.082 ", true, true, -(87 + 8.082 / 60)},
        {"4117", true, true, 41 + 17.0 / 60},
        {"17", true, false, 0},         // no degrees before the minutes
        {"S", true, false, 0},
        {"", true, false, 0},
        {"4160.0", true, false, 0},
        {"99999.9", true, false, 0},
    };
    for (const auto& c : conversions) {
        bool valid = !c.valid;
        const int semicircles =
            c.dddmm ? ParseDDMMToSemicircles(c.text, &valid) : AngleTextToSemicircles(c.text, &valid);
        EXPECT_EQ(valid, c.valid) << '"' << c.text << '"';
        EXPECT_NEAR(tarnwick::SemicirclesToDegrees(semicircles), c.degrees, 1e-7) << '"' << c.text << '"';
        // Without the flag the same value.
        EXPECT_EQ(c.dddmm ? ParseDDMMToSemicircles(c.text) : AngleTextToSemicircles(c.text), semicircles);
    }
}

} // namespace
