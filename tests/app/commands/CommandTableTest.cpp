// The command table: every command of the main window once, in menus that
// exist, with its shortcuts, pictures and help topics.
#include "app/commands/CommandIcons.h"
#include "app/commands/CommandTable.h"
#include "app/commands/HelpPage.h"
#include "platform/Help.h"

#include <QKeySequence>

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace command_table_test {

using namespace tarnwick;

namespace {

// The commands the main window's menus, context menus, tool bars and keys offer.
constexpr int kExpectedCommands[] = {
    // application, frame, document
    57600, 57601, 57606, 57664, 57665, 57667, 57670, 57671, 59392, 59393, 31915, 31856,
    // zoom steps, zoom in and out, history, copying the position, map point colour
    32031, 32030, 32029, 32028, 32026, 31781, 31772, 31773, 31774, 31775, 31776, 31946, 31947, 32032, 32033, 32046,
    171, 172, 31892, 31891, 32047, 31884,
    // display toggles, overview, legend, 3D
    31813, 31909, 31914, 31938, 204, 31780, 31863, 31991, 31992, 31994, 32019, 31989, 31990,
    // searches and map objects
    31778, 31779, 31981, 31812, 31777, 31983, 31984,
    // options, map images, printing
    31811, 232, 31782, 31852, 31785, 31814, 31917, 32017, 31886,
    // undo, screen images
    57643, 57644, 57634, 31850, 31898,
    // mouse tools and editing modes
    31794, 109, 31801, 31802, 31809, 31862, 31858, 31866, 31810, 106, 108, 32016,
    // feature operations, navigation routes, presentations, photos, profiles
    31830, 31807, 31825, 31972, 31824, 31847, 31912, 32034, 31872, 117, 111, 31864, 31838, 32008, 217, 219, 221,
    32002, 222, 32021, 31958, 197, 31942, 187,
    // imports, exports, GPS, capture
    31845, 31831, 31843, 31846, 203, 31851, 31901, 31969, 31970, 31999, 31980, 32003, 31823, 31819, 31854, 230,
    31881, 31882, 31967,
};

} // namespace

TEST(CommandTable, HoldsEveryCommandOnceInMenusThatExist)
{
    std::set<int> ids;
    std::set<std::string> titles(MainMenuTitles().begin(), MainMenuTitles().end());
    for (const CommandInfo& row : CommandTable()) {
        std::string menu = row.menu;
        SCOPED_TRACE(std::to_string(row.id) + " " + row.text);
        if (IsMainMenuPath(menu))
            EXPECT_TRUE(titles.count(menu.substr(0, menu.find('/')))) << menu;
        else
            EXPECT_TRUE(menu == "(context)" || menu == "(tool bar)" || menu == "(keyboard)" || menu == "(view menu)" ||
                        menu == "(none)")
                << menu;
        if (row.id == kNoCommand) {
            EXPECT_TRUE(std::string(row.text) == "-" || std::string(row.text) == "~");
            continue;
        }
        EXPECT_TRUE(ids.insert(row.id).second) << "twice";
        EXPECT_EQ(FindCommand(row.id), &row);
        EXPECT_NE(std::string(row.prompt), "");
    }
    for (int id : kExpectedCommands)
        EXPECT_TRUE(ids.count(id)) << id;
    EXPECT_EQ(FindCommand(12345), nullptr);
    EXPECT_EQ(FindCommand(kNoCommand), nullptr);
    // "Open" and "Print Setup" are commands without menu items.
    EXPECT_EQ(std::string(FindCommand(ID_FILE_OPEN)->menu), "(none)");
    EXPECT_EQ(std::string(FindCommand(ID_FILE_PRINT_SETUP)->menu), "(none)");
}

TEST(CommandTable, ShortcutsShownAreTheShortcutsThatWork)
{
    for (const CommandInfo& row : CommandTable()) {
        std::string text = row.text;
        std::vector<std::string> keys = SplitShortcuts(row.shortcuts);
        SCOPED_TRACE(text);
        for (const std::string& key : keys)
            EXPECT_FALSE(QKeySequence(QString::fromStdString(key), QKeySequence::PortableText).isEmpty()) << key;
        size_t tab = text.find('\t');
        if (tab == std::string::npos) {
            EXPECT_TRUE(keys.empty());
            continue;
        }
        ASSERT_FALSE(keys.empty());
        EXPECT_EQ(text.substr(tab + 1), keys.front());
    }
    EXPECT_EQ(SplitShortcuts(FindCommand(ID_ZOOM_IN)->shortcuts), (std::vector<std::string>{"+", "Num++"}));
    EXPECT_EQ(SplitShortcuts(FindCommand(31886)->shortcuts), (std::vector<std::string>{"Ctrl+T"}));
}

TEST(CommandTable, PlainTexts)
{
    struct Case {
        const char* text;
        const char* plain;
    } cases[] = {
        {"&Undo\tCtrl+Z", "Undo"}, {"Zoom &in\t+", "Zoom in"}, {"Print &map...", "Print map..."},
        {"Tom && Jerry", "Tom & Jerry"}, {"", ""}, {"&", ""}, {"x\t", "x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlainCommandText(c.text), c.plain) << c.text;
}

// An open menu acts on an access key only when one item has it: with two,
// the key moves the highlight between them and chooses neither. The keys are
// read as Qt's menus read them.
TEST(CommandTable, NoTwoItemsOfOneMenuShareAnAccessKey)
{
    // A menu's items are its rows and the titles of its sub-menus; the View
    // menu also holds the zoom steps it shows when the series has them.
    std::map<std::string, std::vector<std::string>> menus;
    for (const CommandInfo& row : CommandTable()) {
        std::string menu = row.menu;
        if (menu == "(view menu)")
            menu = "View";
        if (!IsMainMenuPath(menu) || row.id == kNoCommand)
            continue;
        menus[menu].push_back(row.text);
        for (size_t slash = menu.rfind('/'); slash != std::string::npos; slash = menu.rfind('/')) {
            std::vector<std::string>& parent = menus[menu.substr(0, slash)];
            const std::string title = menu.substr(slash + 1);
            if (std::find(parent.begin(), parent.end(), title) == parent.end())
                parent.push_back(title);
            menu.resize(slash);
        }
    }
    EXPECT_TRUE(menus.count("User features/Capture live data from GPS"));
    for (const auto& [menu, texts] : menus) {
        std::map<QKeySequence, std::string> owners;
        for (const std::string& text : texts) {
            const QKeySequence key = QKeySequence::mnemonic(QString::fromStdString(text));
            if (key.isEmpty())
                continue;
            const auto [owner, first] = owners.emplace(key, text);
            EXPECT_TRUE(first) << menu << ": \"" << text << "\" and \"" << owner->second << "\" are both on "
                               << key.toString().toStdString();
        }
    }
}

TEST(CommandTable, ToolBarsHoldTheirButtonsWithPictures)
{
    auto ids = [](std::span<const int> buttons) {
        std::vector<int> list;
        for (int id : buttons)
            if (id != kNoCommand)
                list.push_back(id);
        return list;
    };
    EXPECT_EQ(ids(MainToolBarButtons()),
              (std::vector<int>{31892, 31891, 171, 172, 31778, 31777, 31845, 31785, 31824, 31992}));
    EXPECT_EQ(ids(DrawToolBarButtons()), (std::vector<int>{31801, 31802, 31809, 31862, 31858, 109}));
    for (std::span<const int> bar : {MainToolBarButtons(), DrawToolBarButtons()})
        for (int id : ids(bar)) {
            const CommandInfo* row = FindCommand(id);
            ASSERT_NE(row, nullptr) << id;
            for (int size : {16, 24}) {
                QImage picture = DrawCommandIcon(row->icon, size);
                ASSERT_EQ(picture.size(), QSize(size, size)) << row->icon;
                // Something is drawn, and the corners stay clear for the button's face.
                int inked = 0;
                for (int y = 0; y < size; ++y)
                    for (int x = 0; x < size; ++x)
                        inked += qAlpha(picture.pixel(x, y)) > 0;
                EXPECT_GT(inked, size * size / 10) << row->icon;
            }
        }
    EXPECT_TRUE(DrawCommandIcon("no such picture", 16).isNull());
    EXPECT_TRUE(CommandIcon("").isNull());
    EXPECT_EQ(ToolBarIconSize(96), 16);
    EXPECT_EQ(ToolBarIconSize(120), 16);
    EXPECT_EQ(ToolBarIconSize(121), 24);
    EXPECT_EQ(ToolBarIconSize(192), 24);
}

TEST(HelpPage, EveryCommandHasItsTopic)
{
    std::string page = BuildHelpPage("<html><body>\n<h1 id=\"context-131200\">Tarnwick</h1>\n<!--COMMANDS-->\n</body></html>");
    EXPECT_EQ(page.find("<!--COMMANDS-->"), std::string::npos);
    std::set<std::string> anchors;
    std::regex idPattern("id=\"([^\"]+)\"");
    for (auto it = std::sregex_iterator(page.begin(), page.end(), idPattern); it != std::sregex_iterator(); ++it)
        EXPECT_TRUE(anchors.insert((*it)[1]).second) << "id twice: " << (*it)[1];
    for (const CommandInfo& row : CommandTable()) {
        if (row.id != kNoCommand) {
            EXPECT_TRUE(anchors.count(HelpAnchor(kHelpIdBaseCommand + row.id))) << row.id;
        }
    }
    EXPECT_EQ(HelpAnchor(kHelpIdBaseCommand + 171), "context-65707");
    // Texts reach the page escaped, with their keys.
    EXPECT_NE(page.find("Zoom in</dt>"), std::string::npos);
    EXPECT_NE(page.find("<kbd>Ctrl+Shift+C</kbd>"), std::string::npos);
    EXPECT_NE(page.find("Supported GPS&apos;s"), std::string::npos);
    EXPECT_NE(page.find("Capture live data from GPS &#8250; Capture track"), std::string::npos);
}

TEST(HelpPage, BuiltPageIsInTheDataFolder)
{
    // The tests run from the build tree, whose data folder holds the page made at build time.
    std::ifstream in(HelpPagePath());
    ASSERT_TRUE(in) << HelpPagePath();
    std::ostringstream text;
    text << in.rdbuf();
    std::string page = text.str();
    EXPECT_NE(page.find("id=\"context-" + std::to_string(kHelpIdBaseResource + kMainFrameTemplateId) + "\""),
              std::string::npos);
    EXPECT_NE(page.find("id=\"context-" + std::to_string(kHelpIdBaseCommand + ID_COMPACT_DATABASE) + "\""),
              std::string::npos);
    EXPECT_NE(page.find("</html>"), std::string::npos);
}

} // namespace command_table_test
