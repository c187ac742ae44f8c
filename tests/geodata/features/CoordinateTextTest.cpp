// Positions and angles read from typed text: the table of coordinate texts in
// every notation and system with the positions PROJ gives for them (in
// support/CoordinateTextRows.h), the same under a German locale, hostile texts,
// texts the program writes, single angles, and the NMEA position fields of
// sample logs against gpsbabel's reading.
#include "foundation/QuillonOptions.h"
#include "geodata/coords/Projections.h"
#include "geodata/features/CoordinateText.h"
#include "geodata/tables/MemoryTable.h"
#include "support/CoordinateTextRows.h"
#include "support/TempFolder.h"

#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace coordinate_text_test {

namespace {

std::string WriteSheets(const TempFolder& folder)
{
    const std::string path = folder.File("Sheets.dat");
    EXPECT_TRUE(CoordinateTextSheets().Save(path));
    return path;
}

class CoordinateTexts : public testing::TestWithParam<CoordinateTextRow> {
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

    static void Check(const CoordinateTextRow& c)
    {
        CGeoPoint point;
        ASSERT_TRUE(ParseCoordinateString(c.first, c.second, &point, c.system, CoordinateTextReference(), s_sheets));
        EXPECT_NEAR(tarnwick::SemicirclesToDegrees(point.latitude), c.latitude, 2e-7);
        EXPECT_NEAR(tarnwick::SemicirclesToDegrees(point.longitude), c.longitude, 2e-7);
        EXPECT_EQ(point.altitude, 0);
        EXPECT_EQ(point.time, 0.0);
        if (c.east == kNoGridExpected) {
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

INSTANTIATE_TEST_SUITE_P(Table, CoordinateTexts, testing::ValuesIn(kCoordinateTextRows),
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
        EXPECT_FALSE(ParseCoordinateString(c.first.c_str(), c.second.c_str(), &point, c.system, CoordinateTextReference(), nullptr))
            << c.first.substr(0, 40) << " | " << c.second.substr(0, 40);
        EXPECT_EQ(std::memcmp(&point, &before, sizeof point), 0) << c.first.substr(0, 40);
    }
    CGeoPoint point;
    EXPECT_FALSE(ParseCoordinateString(nullptr, nullptr, &point, csNZTM, CoordinateTextReference(), nullptr));
    EXPECT_FALSE(ParseCoordinateString("1600000", "5461243", nullptr, csNZTM, CoordinateTextReference(), nullptr));
}

// What the program writes for a position reads back as that position.
TEST(CoordinateText, FormattedPositionsParseBack)
{
    CGeoPoint grid;
    ASSERT_TRUE(grid.SetFromGrid(1752345, 5442678, 0, 0, csNZTM));
    CGeoPoint parsed;
    ASSERT_EQ(grid.FormatGridRef(), "NZTM E1752345 N5442678");
    ASSERT_TRUE(ParseCoordinateString(grid.FormatGridRef().c_str(), "", &parsed, csNZTM, CoordinateTextReference(), nullptr));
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
        ASSERT_TRUE(ParseCoordinateString(text.c_str(), "", &parsed, n.system, CoordinateTextReference(), nullptr)) << text;
        EXPECT_NEAR(tarnwick::SemicirclesToDegrees(parsed.latitude), -41.50123456, n.tolerance) << text;
        EXPECT_NEAR(tarnwick::SemicirclesToDegrees(parsed.longitude), 174.25987654, n.tolerance) << text;

        // The two fields the coordinate entry shows read back too.
        CStringX first;
        CStringX second;
        point.FormatByKind(n.system, first, second, options);
        ASSERT_TRUE(ParseCoordinateString(first.c_str(), second.c_str(), &parsed, n.system, CoordinateTextReference(), nullptr))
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

// A word shaped as a sheet name that the table does not hold refuses the
// text: completed around the reference instead, it would be another place.
TEST(CoordinateText, AnUnknownSheetIsRefused)
{
    TempFolder folder;
    CMemoryTable sheets("Sheets");
    ASSERT_TRUE(sheets.LoadFromFile(WriteSheets(folder), nullptr));
    struct Case {
        const char* first;
        const char* second;
        int system;
        bool parses;
    };
    const Case cases[] = {
        {"ZZ99 123", "456", csNZTM, false},
        {"BQ39 123", "456", csNZTM, false},
        {"R27 123", "456", csNZMG, false},
        {"BQ31 123", "456", csNZTM, true},
        {"123", "456", csNZTM, true},         // around the reference
        {"S41", "E174", csNZGD2000, true},    // hemisphere letters, not sheets
        {"S41 15", "E174 30", csNZTM, true},
        {"XA 123", "456", csNZTM, true},      // a word, not a sheet name
        {"ZZ99 174.5", "-41.25", csWGS84, true}, // no sheets outside a grid
    };
    for (const Case& c : cases) {
        CGeoPoint point;
        EXPECT_EQ(ParseCoordinateString(c.first, c.second, &point, c.system, CoordinateTextReference(), &sheets),
                  c.parses)
            << c.first << " | " << c.second;
    }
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

// ---- NMEA positions against gpsbabel's reading of the same files ----

using Position = std::pair<double, double>; // latitude, longitude in degrees

std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    std::string text = bytes.str();
    // A UTF-16 log (little-endian, with its mark): the ASCII sentences are its low bytes.
    if (text.size() >= 2 && text[0] == '\xFF' && text[1] == '\xFE') {
        std::string narrow;
        for (size_t i = 2; i + 1 < text.size(); i += 2)
            narrow += text[i + 1] == 0 ? text[i] : '?';
        text = narrow;
    }
    return text;
}

// The positions of the GGA, RMC and WPL sentences of a log, each field pair
// read as the receiver's reader does: the hemisphere letter, then the
// degrees-and-minutes field.
std::vector<Position> OurPositions(const std::string& text, int* invalid)
{
    std::vector<Position> positions;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const size_t start = line.find('$');
        if (start == std::string::npos)
            continue;
        std::vector<std::string> fields;
        std::istringstream sentence(line.substr(start + 1, line.find('*') - start - 1));
        for (std::string field; std::getline(sentence, field, ',');)
            fields.push_back(field);
        int first = 0;
        if (fields.empty())
            continue;
        if (fields[0] == "GPGGA")
            first = 2;
        else if (fields[0] == "GPRMC")
            first = 3;
        else if (fields[0] == "GPWPL")
            first = 1;
        if (first == 0 || fields.size() < static_cast<size_t>(first + 4) || fields[static_cast<size_t>(first)].empty())
            continue;
        const auto field = [&](int i) { return fields[static_cast<size_t>(first + i)]; };
        bool latitudeValid = false;
        bool longitudeValid = false;
        const int latitude = ParseDDMMToSemicircles((field(1) + field(0)).c_str(), &latitudeValid);
        const int longitude = ParseDDMMToSemicircles((field(3) + field(2)).c_str(), &longitudeValid);
        if (!latitudeValid || !longitudeValid) {
            ++*invalid;
            continue;
        }
        positions.emplace_back(tarnwick::SemicirclesToDegrees(latitude), tarnwick::SemicirclesToDegrees(longitude));
    }
    return positions;
}

// gpsbabel's reading: every waypoint, route and track point of its GPX output.
std::vector<Position> GpsbabelPositions(const QString& gpsbabel, const std::filesystem::path& log,
                                        const TempFolder& folder)
{
    const std::string output = folder.File(log.filename().string() + ".gpx");
    QProcess process;
    // A preset date keeps the fixes of logs that carry no date of their own.
    process.start(gpsbabel, {"-w", "-r", "-t", "-i", "nmea,date=20200101", "-f", QString::fromStdString(log.string()),
                             "-o", "gpx", "-F", QString::fromStdString(output)});
    EXPECT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    std::vector<Position> positions;
    const std::string gpx = ReadText(output);
    for (size_t at = gpx.find(" lat=\""); at != std::string::npos; at = gpx.find(" lat=\"", at + 1)) {
        const size_t lon = gpx.find(" lon=\"", at);
        positions.emplace_back(std::stod(gpx.substr(at + 6)), std::stod(gpx.substr(lon + 6)));
    }
    return positions;
}

bool HasNear(const std::vector<Position>& positions, const Position& p)
{
    for (const Position& q : positions) {
        if (std::fabs(p.first - q.first) < 1e-6 && std::fabs(p.second - q.second) < 1e-6)
            return true;
    }
    return false;
}

// Every NMEA position field of the sample logs reads as gpsbabel reads it
// (gpsbabel 1.8.0: gpsbabel -w -r -t -i nmea,date=20200101 -f LOG -o gpx -F OUT),
// within 1e-6 degrees, and neither reading has a position the other lacks.
TEST(CoordinateText, NmeaPositionsAsGpsbabelReadsThem)
{
    const QString gpsbabel = QStandardPaths::findExecutable("gpsbabel");
    if (gpsbabel.isEmpty())
        GTEST_SKIP() << "gpsbabel is not installed";
    TempFolder folder;
    int logs = 0;
    size_t sentences = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(ExternalTestData())) {
        if (entry.path().extension() != ".nmea")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        ++logs;
        int invalid = 0;
        const std::vector<Position> ours = OurPositions(ReadText(entry.path()), &invalid);
        const std::vector<Position> theirs = GpsbabelPositions(gpsbabel, entry.path(), folder);
        EXPECT_EQ(invalid, 0);
        EXPECT_FALSE(ours.empty());
        sentences += ours.size();
        int missing = 0;
        for (const Position& p : ours)
            missing += HasNear(theirs, p) ? 0 : 1;
        int extra = 0;
        const std::set<Position> distinct(ours.begin(), ours.end());
        const std::vector<Position> ourDistinct(distinct.begin(), distinct.end());
        for (const Position& p : theirs)
            extra += HasNear(ourDistinct, p) ? 0 : 1;
        EXPECT_EQ(missing, 0) << "positions gpsbabel does not read";
        EXPECT_EQ(extra, 0) << "positions gpsbabel reads that we do not";
    }
    EXPECT_GE(logs, 10);
    EXPECT_GT(sentences, 1000u);
}

} // namespace

} // namespace coordinate_text_test
