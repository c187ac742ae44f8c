// URLs handed to the desktop, or to a test's hook in its place.
#include "platform/OpenUrl.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace tarnwick;

TEST(OpenUrl, HookReceivesTheUrlInPlaceOfTheDesktop)
{
    std::vector<std::string> opened;
    OpenUrlHook previous = SetOpenUrlHook([&](const std::string& url) {
        opened.push_back(url);
        return url.rfind("file:", 0) == 0;
    });
    EXPECT_TRUE(OpenUrl("file:///usr/share/tarnwick/Tarnwick.html"));
    EXPECT_FALSE(OpenUrl("https://example.org/hut"));
    SetOpenUrlHook(previous);
    EXPECT_EQ(opened, (std::vector<std::string>{"file:///usr/share/tarnwick/Tarnwick.html", "https://example.org/hut"}));
}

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
