// The save-file dialog's suffix rules, answered through its hook.
#include "platform/FileChooser.h"

#include <gtest/gtest.h>

namespace file_chooser_test {

using namespace tarnwick;

// The suffix comes from the first pattern of a filter: "*.jpg *.jpeg" gives "jpg" and a trailing
// ";;" is dropped. "*", "*.*" and an empty filter give no suffix.
TEST(FileChooser, FiltersOfferTheSuffixOfTheirFirstPattern)
{
    const struct {
        const char* filter;
        const char* suffix;
    } cases[] = {
        {"JPEG files (*.jpg *.jpeg)", "jpg"},
        {"GPX files (*.gpx)", "gpx"},
        {"text files (*.txt)", "txt"},
        {"Feature files (*.xmlf);;", "xmlf"},
        {"All Files (*)", ""},
        {"All Files (*.*)", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FilterSuffix(c.filter), c.suffix) << c.filter;
}

// A suffix is added only when the last path component has no dot. The dot in "my.maps" is in a
// folder and does not count. A present suffix of any case is kept, even if it differs, and an
// empty suffix leaves the path unchanged.
TEST(FileChooser, OnlyANameWithoutSuffixGetsOne)
{
    const struct {
        const char* path;
        const char* suffix;
        const char* expected;
    } cases[] = {
        {"/tmp/Ohau Hut", "gpx", "/tmp/Ohau Hut.gpx"},
        {"/tmp/Ohau Hut.gpx", "gpx", "/tmp/Ohau Hut.gpx"},
        {"/tmp/Ohau Hut.GPX", "gpx", "/tmp/Ohau Hut.GPX"},
        {"/tmp/map.png", "jpg", "/tmp/map.png"},
        {"/tmp/my.maps/screen", "jpg", "/tmp/my.maps/screen.jpg"},
        {"/tmp/screen", "", "/tmp/screen"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithSuffix(c.path, c.suffix), c.expected) << c.path;
}

TEST(FileChooser, TheHookAnswersTheSaveDialogAndABareNameGetsTheFirstFiltersSuffix)
{
    std::vector<SaveFileRequest> asked;
    std::optional<std::string> answer = "/tmp/screen";
    // The hook takes the dialog's place and records each request. The previous hook it returns is
    // put back at the end so that later tests see it.
    SaveFileHook previous = SetSaveFileHook([&](const SaveFileRequest& request) {
        asked.push_back(request);
        return answer;
    });
    SaveFileRequest request{"Save screen as", "/tmp", "NZTM E1744500 N5456500", {"JPEG files (*.jpg)"}, ""};
    // The hook's answer "/tmp/screen" has no suffix, so it gets "jpg" from the first filter.
    EXPECT_EQ(ChooseSaveFile(nullptr, request), "/tmp/screen.jpg");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].fileName, "NZTM E1744500 N5456500");

    request.filters = {"All Files (*)"};
    request.defaultSuffix = "txt";
    // "All Files (*)" yields no suffix, so defaultSuffix supplies "txt".
    EXPECT_EQ(ChooseSaveFile(nullptr, request), "/tmp/screen.txt");

    // An empty answer stands for a cancelled dialog, and ChooseSaveFile then returns nullopt.
    answer.reset();
    EXPECT_EQ(ChooseSaveFile(nullptr, request), std::nullopt);
    SetSaveFileHook(previous);
}

} // namespace file_chooser_test
