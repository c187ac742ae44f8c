// What the map-image manager plans before touching anything: every file of
// the chosen series with its whole target path, and deletions that never
// reach outside the hard-drive folder.
#include "MapImageFixture.h"

#include "app/mapimages/MapImagePlanner.h"
#include "foundation/Utilities.h"
#include "geodata/series/SourceMap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace map_image_planner_test {

using namespace mapimagetest;
using namespace tarnwick;
namespace fs = std::filesystem;

namespace {

// Makes a series whose path is relative to the data folder; it counts as packed only when the path
// is longer than the seven characters of ".sqlite" and ends with them, so "Packed/vector.sqlite"
// is packed and "Topo/Sheets" is not.
std::unique_ptr<CSourceMap> SeriesAt(const std::string& folder, const std::string& relative, const char* name = "S")
{
    auto series = std::make_unique<CSourceMap>();
    series->sSeriesName = name;
    series->sSeriesPath = relative;
    series->bPacked = relative.size() > 7 && relative.substr(relative.size() - 7) == ".sqlite";
    series->SetDataFolder(folder);
    return series;
}

} // namespace

TEST(MapImagePlanner, CopyListsEveryFileAndFolderUnderTheHardDriveFolder)
{
    TempFolder dvd;
    WriteFolderSeries(dvd.Path() / "Topo" / "Sheets", 2, 3, 1);
    WritePackedSeries(dvd.File("Packed/vector.sqlite"), 1, 1, 2);
    const auto topo = SeriesAt(dvd.Path().string(), "Topo/Sheets");
    // The data folder ends with a slash here but not for topo above; both spellings have to
    // produce the same targets.
    const auto packed = SeriesAt(dvd.Path().string() + "/", "Packed/vector.sqlite");
    // The 2 × 3 folder series gives six copies and the packed series one, seven in all, with the
    // packed one last.
    const MapImagePlan plan = PlanCopy({topo.get(), packed.get()}, dvd.Path().string() + "/", "/hard/maps/");
    ASSERT_EQ(plan.copies.size(), 7u);
    for (size_t i = 0; i < 6; ++i) {
        const auto& copy = plan.copies[i];
        EXPECT_FALSE(copy.packed);
        // Each target is "/hard/maps/" plus the source path relative to the DVD folder; the + 1
        // skips the slash after that folder.
        EXPECT_EQ(copy.target, "/hard/maps/" + copy.source.substr(dvd.Path().string().size() + 1));
    }
    EXPECT_TRUE(plan.copies.back().packed);
    EXPECT_EQ(plan.copies.back().target, "/hard/maps/Packed/vector.sqlite");
    // The two row folders, then the series folder.
    ASSERT_EQ(plan.folders.size(), 3u);
    // The series folder comes after its row folders.
    EXPECT_EQ(plan.folders.back(), "/hard/maps/Topo/Sheets");
}

TEST(MapImagePlanner, LongPathsAreKeptWhole)
{
    TempFolder dvd;
    std::string deep = "Series";
    // Adds 25-character parts until the path is at least 300 characters long.
    while (deep.size() < 300)
        deep += "/a-rather-long-folder-name";
    WriteFolderSeries(dvd.Path() / deep, 1, 1, 3);
    const auto series = SeriesAt(dvd.Path().string(), deep);
    const MapImagePlan plan = PlanCopy({series.get()}, dvd.Path().string(), "/hard");
    ASSERT_EQ(plan.copies.size(), 1u);
    EXPECT_GT(plan.copies[0].target.size(), 300u);
    // The 6 is the length of "/hard/", so a separator has to be added even though "/hard" was
    // given without one.
    EXPECT_EQ(plan.copies[0].target.substr(0, 6 + deep.size()), "/hard/" + deep);
}

TEST(MapImagePlanner, DeleteRefusesPathsThatReachOutside)
{
    TempFolder root;
    const std::string hard = root.File("hard");
    fs::create_directories(hard + "/Topo");
    fs::create_directories(root.File("outside"));
    // Linked sits inside the hard folder but leads to a folder outside it.
    fs::create_symlink(root.File("outside"), hard + "/Linked");
    struct Case {
        const char* path;
        bool allowed;
    };
    // The empty path and "." name the hard folder itself and are refused; "Missing/Below" is
    // allowed although nothing is there, and "Topo/" is allowed with its trailing slash.
    const Case cases[] = {
        {"Topo", true},
        {"Topo/", true},
        {"", false},
        {".", false},
        {"/etc", false},
        {"../outside", false},
        {"Topo/../../outside", false},
        {"Linked", false},
        {"Missing/Below", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        CSourceMap series;
        series.sSeriesPath = c.path;
        std::string why;
        const std::string path = DeletableSeriesPath(series, hard, why);
        // A path is returned exactly when no reason is given, so the path and the reason never
        // both carry text.
        EXPECT_EQ(!path.empty(), c.allowed) << why;
        EXPECT_EQ(why.empty(), c.allowed);
    }
}

TEST(MapImagePlanner, DeletePlanRemovesLinksWithoutFollowingThemAndAPackedSeriesItsFileOnly)
{
    TempFolder root;
    const std::string hard = root.File("hard");
    WriteFolderSeries(fs::path(hard) / "Topo", 2, 2, 4);
    fs::create_directories(root.File("outside/folder"));
    std::ofstream(root.File("outside/sentinel")) << "keep";
    std::ofstream(root.File("outside/folder/sentinel")) << "keep";
    // Links inside the series lead to a file and a folder outside it; the sentinels still holding
    // "keep" at the end show that the links themselves were removed and not the things they lead
    // to.
    fs::create_symlink(root.File("outside/sentinel"), hard + "/Topo/file-link");
    fs::create_symlink(root.File("outside/folder"), hard + "/Topo/folder-link");
    WritePackedSeries(hard + "/Packed/vector.sqlite", 1, 1, 5);
    // A file beside the packed file has to survive when the packed series is deleted.
    std::ofstream(hard + "/Packed/readme.txt") << "beside";
    const auto topo = SeriesAt(hard, "Topo", "Topo");
    const auto packed = SeriesAt(hard, "Packed/vector.sqlite", "Packed");
    // This path climbs out of the hard folder, so it is refused and does not become part of the
    // plan.
    const auto outside = SeriesAt(hard, "../outside", "Outside");
    std::vector<std::string> refused;
    const MapImagePlan plan = PlanDelete({topo.get(), packed.get(), outside.get()}, hard, refused);
    ASSERT_EQ(refused.size(), 1u);
    // Each refusal starts with the series name and ": ", followed by the reason.
    EXPECT_EQ(refused[0].rfind("Outside: ", 0), 0u) << refused[0];
    const MapImageReport report = RunMapImagePlan(plan, {});
    EXPECT_EQ(report.failed, 0);
    EXPECT_FALSE(fs::exists(hard + "/Topo"));
    EXPECT_FALSE(fs::exists(hard + "/Packed/vector.sqlite"));
    EXPECT_TRUE(fs::exists(hard + "/Packed/readme.txt")) << "a packed series loses its file only";
    EXPECT_EQ(ReadFile(root.File("outside/sentinel")), "keep");
    EXPECT_EQ(ReadFile(root.File("outside/folder/sentinel")), "keep");
}

TEST(MapImagePlanner, ConfirmationListJoinsTheNamesAndStopsAt500Characters)
{
    EXPECT_EQ(ConfirmationList({}), "");
    EXPECT_EQ(ConfirmationList({"Topo 50"}), "Topo 50");
    EXPECT_EQ(ConfirmationList({"Topo 50", "Aerial"}), "Topo 50; Aerial");
    // A hundred 20-character names joined with "; " come to 100 × 20 + 99 × 2 = 2198 characters,
    // which are cut to exactly 500.
    std::vector<CStringX> many(100, CStringX("Topo 1:50,000 series"));
    EXPECT_EQ(ConfirmationList(many).size(), 500u);
    // A name of two-byte letters is not cut inside a letter.
    std::vector<CStringX> macrons(200, CStringX("\xC4\x81"));
    const CStringX cut = ConfirmationList(macrons);
    EXPECT_LE(cut.size(), 500u);
    EXPECT_NE(static_cast<unsigned char>(cut.back()), 0xC4);
}

} // namespace map_image_planner_test
