#include "foundation/StringX.h"
#include "geodata/features/GarminSymbols.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <map>
#include <set>
#include <string>

namespace garmin_symbols_test {

namespace {

TEST(GarminSymbols, TableShapeAndTellingRows)
{
    auto table = GarminSymbols();
    ASSERT_EQ(table.size(), 245u);
    const struct {
        const char* name;
        int code;
        int icon;
    } telling[] = {
        {"Airport", 16384, 107}, {"Anchor", 0, 0}, {"Waypoint", 18, 18}, {"Zoo", 8219, 88}, {"Custom 1", 7680, 221},
        {"Custom 24", 7703, 221}, {"Block, Red", 8292, -1}, {"Pin, Red", 8289, -1},
    };
    for (const auto& row : telling) {
        SCOPED_TRACE(row.name);
        int index = GarminSymbolIndexFromName(row.name);
        ASSERT_GE(index, 0);
        EXPECT_EQ(table[static_cast<size_t>(index)].code, row.code);
        if (row.icon >= 0) {
            EXPECT_EQ(table[static_cast<size_t>(index)].icon, row.icon);
        }
    }
    EXPECT_EQ(table.front().name, std::string("Airport"));
    EXPECT_EQ(table.back().name, std::string("Zoo"));
}

TEST(GarminSymbols, EveryCodeAndNameMapsToOneRowAndBack)
{
    std::set<int> codes;
    std::set<std::string> foldedNames;
    for (size_t i = 0; i < GarminSymbols().size(); ++i) {
        const GarminSymbol& row = GarminSymbols()[i];
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(codes.insert(row.code).second) << "code repeats";
        CStringX folded = row.name;
        EXPECT_TRUE(foldedNames.insert(folded.MakeLower()).second) << "name repeats ignoring case";
        EXPECT_EQ(GarminSymbolIndexFromCode(row.code), static_cast<int>(i));
        EXPECT_EQ(GarminSymbolIndexFromName(row.name), static_cast<int>(i));
        EXPECT_STREQ(GarminSymbolName(row.code), row.name);
        EXPECT_EQ(GarminSymbolCodeFromText(row.name), row.code);
        EXPECT_GE(row.code, 0);
        EXPECT_LE(row.code, 16402);
    }
}

TEST(GarminSymbols, IconsAreDistinctButCustomRowsShareOne)
{
    std::map<int, int> uses;
    int customRows = 0;
    for (const GarminSymbol& row : GarminSymbols()) {
        EXPECT_GE(row.icon, 0);
        EXPECT_LE(row.icon, 221);
        if (std::string_view(row.name).starts_with("Custom ")) {
            ++customRows;
            EXPECT_EQ(row.icon, kCustomSymbolIcon) << row.name;
        }
        ++uses[row.icon];
    }
    EXPECT_EQ(customRows, 24);
    EXPECT_EQ(uses[kCustomSymbolIcon], 24);
    EXPECT_EQ(uses.size(), 222u); // 0..221, each once but the shared one
    // The first rows without a fixed picture take the lowest free indexes.
    EXPECT_EQ(GarminSymbols()[1].icon, 1); // Amusement Park
    EXPECT_EQ(GarminSymbols()[2].icon, 2); // Anchor Prohibited
    EXPECT_EQ(GarminSymbols()[4].icon, 3); // Bait and Tackle
}

TEST(GarminSymbols, LookUps)
{
    EXPECT_EQ(GarminSymbolIndexFromName("zoo"), 244);
    EXPECT_EQ(GarminSymbolIndexFromName("Anchor"), 3);
    EXPECT_EQ(GarminSymbolIndexFromName("Anchor Prohibited"), 2);
    EXPECT_EQ(GarminSymbolIndexFromName("BLOCK, RED"), GarminSymbolIndexFromCode(8292));
    EXPECT_EQ(GarminSymbolIndexFromName("Dot"), -1);
    EXPECT_EQ(GarminSymbolIndexFromCode(99), -1);
    EXPECT_STREQ(GarminSymbolName(8289), "Pin, Red");
    EXPECT_STREQ(GarminSymbolName(8292), "Block, Red");
    EXPECT_STREQ(GarminSymbolName(7), "Fishing Area");
    EXPECT_EQ(GarminSymbolName(99), nullptr);
    EXPECT_EQ(GarminSymbolName(-1), nullptr);
}

TEST(GarminSymbols, CodeFromText)
{
    const std::pair<const char*, int> cases[] = {
        {"Waypoint", 18},
        {"waypoint", 18},
        {"8255", 8255},
        {"99", 99}, // a number in no row is still returned
        {"12a", -1},
        {"", 0}, // an empty text counts as digits
        {"  18 ", 18},
        {"\t7\r\n", 7},
        {"   ", 0},
        {"+5", -1},
        {"-5", -1},
        {"1 2", -1},
        {"2147483647", 2147483647},
        {"2147483648", -1}, // beyond int32: no overflow
        {"99999999999999999999", -1},
        {"Dot", -1},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(GarminSymbolCodeFromText(text), expected);
    }
}

TEST(GarminSymbols, ColourNames)
{
    const char* gpx[] = {"Black", "DarkRed", "DarkGreen", "DarkYellow", "DarkBlue", "DarkMagenta",
                         "DarkCyan", "LightGray", "DarkGray", "Red", "Green", "Yellow",
                         "Blue", "Magenta", "Cyan", "White", "Transparent"};
    for (int i = 0; i < kGarminColourCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(GarminColourGpxName(i), gpx[i]);
        EXPECT_EQ(GarminColourIndexFromGpxName(gpx[i]), i);
        EXPECT_NE(GarminColourShownName(i), nullptr);
    }
    EXPECT_STREQ(GarminColourShownName(1), "Dark red");
    EXPECT_STREQ(GarminColourShownName(7), "Light grey");
    EXPECT_EQ(GarminColourIndexFromGpxName("LightGrey"), 7);
    EXPECT_EQ(GarminColourIndexFromGpxName("DarkGrey"), 8);
    EXPECT_EQ(GarminColourIndexFromGpxName("darkred"), -1); // exact comparison
    EXPECT_EQ(GarminColourIndexFromGpxName(""), -1);
    EXPECT_EQ(GarminColourGpxName(17), nullptr);
    EXPECT_EQ(GarminColourGpxName(-1), nullptr);

    CNameCodeVector list;
    list.Add("stale", 99);
    FillGarminColourList(list);
    ASSERT_EQ(list.GetCount(), 17);
    EXPECT_EQ(list.GetNameAt(16), "Transparent");
    EXPECT_EQ(list.GetCodeAt(16), 16);
}

// Every symbol and display colour that real receivers and programs wrote in
// the sample GPX files, against the codes Garmin publishes for them.
TEST(GarminSymbols, SampleFileValuesLookUp)
{
    const std::map<std::string, int> expectedSymbols = {
        {"Waypoint", 18},       {"Dot", -1},           {"Exit", 177},         {"Truck Stop", 176},
        {"Flag, Blue", 8284},   {"Danger Area", 166},  {"Summit", 8246},      {"Parking Area", 158},
        {"Crossing", 8238},     {"Bridge", 8233},      {"Tunnel", 8243},      {"Amusement Park", 8204},
        {"Tall Tower", 16391},  {"Museum", 8211},      {"Geocache", 8255},    {"Flag, Red", 8286},
        {"Flag, Green", 8285},  {"Water", -1},         {"Valley", -1},        {"Swimming Area", 163},
        {"Straight", -1},       {"Sprint", -1},        {"Right", -1},         {"Left", -1},
        {"Hors Category", -1},  {"Generic", -1},       {"Food", -1},          {"Fishing Area", 7},
        {"First Aid", -1},      {"Danger", -1},        {"Cemetery", 8235},    {"4th Category", -1},
        {"3rd Category", -1},   {"2nd Category", -1},  {"1st Category", -1},
    };
    const std::map<std::string, int> expectedColours = {{"DarkGray", 8}, {"Magenta", 13}};

    const QRegularExpression symbolPattern("<sym>([^<]*)</sym>");
    const QRegularExpression colourPattern("<gpxx:DisplayColor>([^<]*)</gpxx:DisplayColor>");
    int symbolsSeen = 0;
    int coloursSeen = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(ExternalTestData() / "gpsbabel-reference")) {
        if (entry.path().extension() != ".gpx")
            continue;
        QFile file(QString::fromStdString(entry.path().string()));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = symbolPattern.globalMatch(text); match.hasNext();) {
            const std::string value = match.next().captured(1).toStdString();
            SCOPED_TRACE(entry.path().string() + ": " + value);
            auto expected = expectedSymbols.find(value);
            ASSERT_NE(expected, expectedSymbols.end()) << "a value the table of expected codes lacks";
            EXPECT_EQ(GarminSymbolCodeFromText(value), expected->second);
            ++symbolsSeen;
        }
        for (auto match = colourPattern.globalMatch(text); match.hasNext();) {
            const std::string value = match.next().captured(1).toStdString();
            SCOPED_TRACE(entry.path().string() + ": " + value);
            auto expected = expectedColours.find(value);
            ASSERT_NE(expected, expectedColours.end());
            EXPECT_EQ(GarminColourIndexFromGpxName(value), expected->second);
            ++coloursSeen;
        }
    }
    EXPECT_GT(symbolsSeen, 200);
    EXPECT_EQ(coloursSeen, 2);
}

} // namespace

} // namespace garmin_symbols_test
