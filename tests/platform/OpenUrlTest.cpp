// URLs handed to the desktop, or to a test's hook in its place.
#include "platform/OpenUrl.h"

#include "support/MessageBoxRecorder.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace open_url_test {

using namespace tarnwick;

TEST(OpenUrl, HookReceivesTheUrlInPlaceOfTheDesktop)
{
    std::vector<std::string> opened;
    // The hook's return value becomes OpenUrl's result. A prefix test with rfind at position 0
    // makes only file: URLs succeed here, and every URL is still recorded in order.
    OpenUrlHook previous = SetOpenUrlHook([&](const std::string& url) {
        opened.push_back(url);
        return url.rfind("file:", 0) == 0;
    });
    EXPECT_TRUE(OpenUrl("file:///usr/share/tarnwick/Tarnwick.html"));
    EXPECT_FALSE(OpenUrl("https://example.org/hut"));
    SetOpenUrlHook(previous);
    EXPECT_EQ(opened, (std::vector<std::string>{"file:///usr/share/tarnwick/Tarnwick.html", "https://example.org/hut"}));
}

// FileUrl percent-encodes the path. A space becomes %20, "ā" becomes its two UTF-8 bytes %C4%81,
// and a '#' in a name becomes %23 so it is not read as a fragment. A non-empty fragment follows an
// unescaped '#'.
TEST(OpenUrl, FileUrlsOfLocalPages)
{
    struct Case {
        const char* path;
        const char* fragment;
        const char* expected;
    } cases[] = {
        {"/usr/share/tarnwick/Tarnwick.html", "", "file:///usr/share/tarnwick/Tarnwick.html"},
        {"/usr/share/tarnwick/Tarnwick.html", "context-65707", "file:///usr/share/tarnwick/Tarnwick.html#context-65707"},
        {"/home/kiri/My maps/Tarnwick.html", "top", "file:///home/kiri/My%20maps/Tarnwick.html#top"},
        {"/home/kiri/Māori/#1.html", "", "file:///home/kiri/M%C4%81ori/%231.html"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileUrl(c.path, c.fragment), c.expected) << c.path;
}

TEST(OpenUrl, FeatureLinksOpenAtOnceOnlyForWebAndMailSchemes)
{
    const struct {
        const char* text;
        tarnwick::MessageAnswer answer; // to "Open <text>?"
        const char* opened;             // nullptr: nothing opened
        bool asked;
    } cases[] = {
        {"https://example.org/hut", tarnwick::MessageAnswer::No, "https://example.org/hut", false},
        {"HTTP://example.org", tarnwick::MessageAnswer::No, "HTTP://example.org", false},
        {"ftp://example.org/maps", tarnwick::MessageAnswer::No, "ftp://example.org/maps", false},
        {"mailto:ranger@example.org", tarnwick::MessageAnswer::No, "mailto:ranger@example.org", false},
        {" www.example.org ", tarnwick::MessageAnswer::No, "http://www.example.org", false},
        {"/home/kiri/run.sh", tarnwick::MessageAnswer::No, nullptr, true},
        {"/home/kiri/run.sh", tarnwick::MessageAnswer::Yes, "file:///home/kiri/run.sh", true},
        {"file:///home/kiri/run.sh", tarnwick::MessageAnswer::No, nullptr, true},
        {"file:///home/kiri/run.sh", tarnwick::MessageAnswer::Yes, "file:///home/kiri/run.sh", true},
        {"javascript:alert(1)", tarnwick::MessageAnswer::No, nullptr, true},
        {"smb://server/share", tarnwick::MessageAnswer::Yes, "smb://server/share", true},
        {"", tarnwick::MessageAnswer::Yes, nullptr, false},
        {"   ", tarnwick::MessageAnswer::Yes, nullptr, false},
    };
    for (const auto& c : cases) {
        std::vector<std::string> opened;
        // The hook always succeeds, so the result depends only on the scheme rules and the
        // recorded answer.
        OpenUrlHook previous = SetOpenUrlHook([&](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        MessageBoxRecorder boxes(c.answer);
        const bool result = OpenUrlSafely(c.text);
        SetOpenUrlHook(previous);
        EXPECT_EQ(result, c.opened != nullptr) << c.text;
        EXPECT_EQ(opened.size(), c.opened ? 1u : 0u) << c.text;
        if (c.opened && !opened.empty()) {
            EXPECT_EQ(opened[0], c.opened);
        }
        // This is an ASSERT so that Requests()[0] is never read when no box was shown.
        ASSERT_EQ(boxes.Count(), c.asked ? 1u : 0u) << c.text;
        if (c.asked) {
            EXPECT_EQ(boxes.Requests()[0].text, std::string("Open ") + c.text + "?");
            EXPECT_EQ(boxes.Requests()[0].buttons, tarnwick::MessageButtons::YesNo);
        }
    }
}

// A link nothing could open (no browser, no desktop) is not lost in silence:
// a message box names it; one the user declined to open says nothing more.
TEST(OpenUrl, FeatureLinkNothingCouldOpenIsReportedByName)
{
    const struct {
        const char* text;
        tarnwick::MessageAnswer answer; // to "Open <text>?"
        size_t boxes;
        const char* named; // in the last box; nullptr: no report
    } cases[] = {
        {"https://example.org/hut", tarnwick::MessageAnswer::Ok, 1, "https://example.org/hut"},
        {"mailto:ranger@example.org", tarnwick::MessageAnswer::Ok, 1, "mailto:ranger@example.org"},
        {" www.example.org ", tarnwick::MessageAnswer::Ok, 1, "www.example.org"},
        {"/home/kiri/Hut photos.html", tarnwick::MessageAnswer::Yes, 2, "/home/kiri/Hut photos.html"},
        {"/home/kiri/Hut photos.html", tarnwick::MessageAnswer::No, 1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        OpenUrlHook previous = SetOpenUrlHook([](const std::string&) { return false; });
        MessageBoxRecorder boxes(c.answer);
        EXPECT_FALSE(OpenUrlSafely(c.text));
        SetOpenUrlHook(previous);
        ASSERT_EQ(boxes.Count(), c.boxes);
        if (!c.named)
            continue;
        // The report is the last box, after any "Open …?" question.
        const MessageBoxRequest box = boxes.Requests().back();
        EXPECT_EQ(box.text, std::string("The link ") + c.named +
                                " could not be opened: no program to open it could be started.");
        EXPECT_EQ(box.caption, "Error");
        EXPECT_EQ(box.buttons, tarnwick::MessageButtons::Ok);
        EXPECT_EQ(box.icon, tarnwick::MessageIcon::Error);
    }
}

} // namespace open_url_test
