/*
 * Turns the command table into the HTML help page. BuildHelpPage makes one section for each
 * main-menu title, holding every menu path under that title, then fixed sections for the tool
 * bars, the map's context menu, the keys and the other commands. Section writes a heading and a
 * definition list, and Entry writes each command under the anchor HelpAnchor gives its help
 * context id. The sections replace the marker in the template text; WriteHelpPage reads the
 * template from one file and writes the page to another.
 */
#include "app/commands/HelpPage.h"

#include "app/commands/CommandTable.h"
#include "foundation/Utilities.h"
#include "platform/Help.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace tarnwick {
namespace {

std::string Escaped(std::string_view text)
{
    CStringX escaped{std::string(text)};
    XmlEscape(escaped);
    return std::string(escaped);
}

// One dt/dd pair. The anchor comes from the command base plus the row's id; the title is the plain
// item text, after the sub-menu heading when there is one; the description is the prompt, a full
// stop, and any keys after "Keys:".
std::string Entry(const CommandInfo& row, std::string_view heading)
{
    std::string text = PlainCommandText(row.text);
    std::ostringstream out;
    out << "<dt id=\"" << HelpAnchor(kHelpIdBaseCommand + static_cast<uint32_t>(row.id)) << "\">";
    if (!heading.empty())
        out << Escaped(heading) << " &#8250; ";
    out << Escaped(text) << "</dt>\n<dd>" << Escaped(row.prompt) << '.';
    std::vector<std::string> keys = SplitShortcuts(row.shortcuts);
    for (size_t i = 0; i < keys.size(); ++i)
        out << (i == 0 ? " Keys: " : ", ") << "<kbd>" << Escaped(keys[i]) << "</kbd>";
    out << "</dd>\n";
    return out.str();
}

// The commands whose menu (or place) is exactly this one, in table order.
std::string Section(std::string_view id, std::string_view title, std::string_view intro,
                     const std::vector<std::string_view>& places)
{
    std::ostringstream out;
    out << "<h2 id=\"" << id << "\">" << Escaped(title) << "</h2>\n";
    if (!intro.empty())
        out << "<p>" << Escaped(intro) << "</p>\n";
    out << "<dl>\n";
    for (std::string_view place : places)
        for (const CommandInfo& row : CommandTable()) {
            // Separators and placeholders get no entry. Only an exact match counts, so "File" does
            // not take in "File/Recent"; each sub-menu path is its own place.
            if (row.id == kNoCommand || place != row.menu)
                continue;
            // Items of a sub-menu are named with the sub-menu.
            std::string_view menu = row.menu;
            // Everything after the first "/" becomes the heading, so "User features/Capture live
            // data from GPS" gives "Capture live data from GPS"; a top-level path gives none.
            size_t slash = menu.find('/');
            out << Entry(row, slash == std::string_view::npos ? std::string_view() : menu.substr(slash + 1));
        }
    out << "</dl>\n";
    return out.str();
}

} // namespace

std::string HelpAnchor(uint32_t context)
{
    return "context-" + std::to_string(context);
}

std::string HelpPagePath()
{
    return std::string(GetProgramFolder()) + "/" + kHelpFileName;
}

std::string BuildHelpPage(std::string_view templateText)
{
    std::string sections;
    for (std::string_view title : MainMenuTitles()) {
        std::vector<std::string_view> places;
        for (const CommandInfo& row : CommandTable()) {
            std::string_view menu = row.menu;
            // A path belongs to the title when it equals it or continues it with "/":
            // "File/Recent" is under "File", while "Files" is not. Each path is kept once, in
            // first-seen table order.
            bool inMenu = menu == title || (menu.size() > title.size() && menu.substr(0, title.size()) == title &&
                                            menu[title.size()] == '/');
            if (inMenu && std::find(places.begin(), places.end(), menu) == places.end())
                places.push_back(menu);
        }
        std::string id = "menu-" + std::string(title);
        // "User features" gives the id "menu-user-features".
        for (char& ch : id)
            ch = ch == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        std::string intro = title == "Map" ? "The Map menu lists the map series installed; choose one to show it." : "";
        if (title == "View")
            places.push_back("(view menu)");
        sections += Section(id, std::string(title) + " menu", intro, places);
    }
    sections += Section("tool-bars", "Tool bars",
                        "The main tool bar also holds Zoom in, Zoom out, Place, Coords, Import from file and Print map; "
                        "the drawing tool bar shows while a track is being drawn.",
                        {"(tool bar)"});
    sections += Section("context-menus", "Commands on the map",
                        "A right-click on the map offers these commands for the feature or the place under the pointer.",
                        {"(context)"});
    sections += Section("keys", "Keys", "", {"(keyboard)"});
    sections += Section("other", "Other commands", "", {"(none)"});

    std::string page(templateText);
    size_t marker = page.find(kCommandsMarker);
    // Without the marker the sections are appended; with it, only the first marker is replaced.
    if (marker == std::string::npos)
        return page + sections;
    page.replace(marker, kCommandsMarker.size(), sections);
    return page;
}

bool WriteHelpPage(const std::string& templatePath, const std::string& outputPath, std::string& error)
{
    std::ifstream in(templatePath, std::ios::binary);
    if (!in) {
        error = templatePath + ": " + std::strerror(errno);
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::ofstream out(outputPath, std::ios::binary | std::ios::trunc);
    out << BuildHelpPage(text.str());
    // Closing flushes first, so a failed open or write shows in the state checked next.
    out.close();
    if (!out) {
        error = outputPath + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace tarnwick
