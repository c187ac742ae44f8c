// The reader of outlines in R's map database form, on small files written here.
#include "MapdataOutline.h"
#include "SampleFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace mapdata_outline_test {

namespace {

using namespace tarnwick::sample;
using sample_test::MapdataFiles;

MapdataFiles TwoPolygons()
{
    MapdataFiles files;
    files.lines = {{{170, -40}, {171, -40}, {171, -41}},  // line 1
                   {{170, -40}, {170, -41}},              // line 2, joined reversed
                   {{-176.5, -44}, {-176.4, -44}, {-176.4, -44.1}}};
    files.polygons = {{1, -2}, {3}};
    files.names = {"South Island", "Chatham Islands:Chatham Island"};
    return files;
}

TEST(MapdataOutline, JoinsLinesInOrderReversingNegativeOnes)
{
    TempFolder temp;
    const std::string base = (temp.Path() / "nz").string();
    sample_test::WriteMapdata(base, TwoPolygons());
    MapdataOutline outline;
    std::string reason;
    // The base path has no extension, and Read finds the .L, .G and .N files from it.
    ASSERT_TRUE(outline.Read(base, &reason)) << reason;
    ASSERT_EQ(outline.Polygons().size(), 2u);

    const OutlinePolygon& first = outline.Polygons()[0];
    EXPECT_EQ(first.number, 1);
    EXPECT_EQ(first.name, "South Island");
    const double expected[][2] = {{170, -40}, {171, -40}, {171, -41}, {170, -41}, {170, -40}};
    ASSERT_EQ(first.ring.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        // The tolerance leaves room for the coordinates' round trip through the files' stored
        // form.
        EXPECT_NEAR(first.ring[i].lon, expected[i][0], 1e-4) << i;
        EXPECT_NEAR(first.ring[i].lat, expected[i][1], 1e-4) << i;
    }
    // West of 180 degrees stays negative.
    EXPECT_NEAR(outline.Polygons()[1].ring[0].lon, -176.5, 1e-4);
    // The whole name is kept, including the part before the colon.
    EXPECT_EQ(outline.Polygons()[1].name, "Chatham Islands:Chatham Island");
}

// Every case writes the files anew at the same base path, so damage from an earlier case does not
// carry into the next.
TEST(MapdataOutline, RefusesDamagedFiles)
{
    TempFolder temp;
    const std::string base = (temp.Path() / "nz").string();
    struct Case {
        const char* what;
        void (*damage)(const std::string& base);
    };
    const Case cases[] = {
        {"degrees instead of radians",
         [](const std::string& b) {
             MapdataFiles files = TwoPolygons();
             // A coordinate type of 1 is the form that the case name calls degrees, and Read must
             // refuse it.
             files.coordinateType = 1;
             sample_test::WriteMapdata(b, files);
         }},
        {"a line number beyond the lines",
         [](const std::string& b) {
             MapdataFiles files = TwoPolygons();
             files.polygons[1] = {4};
             sample_test::WriteMapdata(b, files);
         }},
        {"line number 0",
         [](const std::string& b) {
             MapdataFiles files = TwoPolygons();
             // Line numbers count from 1, and the sign marks direction, so 0 names no line at all.
             files.polygons[1] = {0};
             sample_test::WriteMapdata(b, files);
         }},
        {"a .L file cut inside the points",
         [](const std::string& b) {
             sample_test::WriteMapdata(b, TwoPolygons());
             // Dropping the last 4 bytes of .L leaves the final point incomplete.
             std::filesystem::resize_file(b + ".L", std::filesystem::file_size(b + ".L") - 4);
         }},
        {"a .G file cut inside the headers",
         [](const std::string& b) {
             sample_test::WriteMapdata(b, TwoPolygons());
             // Thirty bytes of .G is too short for the polygon headers, as the case name says.
             std::filesystem::resize_file(b + ".G", 30);
         }},
        {"no .N file",
         [](const std::string& b) {
             sample_test::WriteMapdata(b, TwoPolygons());
             std::filesystem::remove(b + ".N");
         }},
    };
    for (const Case& c : cases) {
        c.damage(base);
        MapdataOutline outline;
        std::string reason;
        EXPECT_FALSE(outline.Read(base, &reason)) << c.what;
        // A failed Read must also fill reason, not only return false.
        EXPECT_FALSE(reason.empty()) << c.what;
    }
}

// The place name is the text after the last colon, and it is empty when that last part is a number
// ("63") or is itself empty, as it is for an empty full name.
TEST(MapdataOutline, PlaceNameIsTheLastNamedPart)
{
    const std::pair<const char*, const char*> cases[] = {
        {"North Island", "North Island"},
        {"North Island:Kapiti Island", "Kapiti Island"},
        {"Manawatawhi/Three Kings Islands:Princes Islands:West Island", "West Island"},
        {"North Island:63", ""},
        {"Kermadec Islands:Meyer Islands:", ""},
        {"", ""},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(PolygonPlaceName(name), expected) << name;
}

} // namespace

} // namespace mapdata_outline_test
