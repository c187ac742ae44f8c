/*
 * Holds the static table of every command and the helpers that read its columns. Each row gives an
 * id, a menu path, the menu text, shortcuts, an icon name, a status prompt and a tooltip. The menu
 * text may mark a mnemonic with `&` and carry a shortcut hint after a tab, and several shortcuts
 * are separated by "; ". A menu path is either a main menu, with "/" before a sub-menu name, or a
 * parenthesised pseudo-location kept out of the menu bar. Rows with `kNoCommand` are separators
 * ("-") or placeholders such as the Map menu's "~". The two tool-bar button lists and the order of
 * the main menu titles also live here, and the router builds its menus in row order.
 */
#include "app/commands/CommandTable.h"

#include <algorithm>
#include <array>
#include <unordered_map>

namespace tarnwick {
namespace {

// The pseudo-locations all begin with "(", which is what `IsMainMenuPath` tests to keep them out
// of the menu bar. The router still makes an action for each of their rows, with its shortcuts,
// prompt and icon.
constexpr const char* kContext = "(context)";
constexpr const char* kToolBar = "(tool bar)";
constexpr const char* kKeyboard = "(keyboard)";
// This marks zoom steps that the View menu does not list through the table, beyond the 75 to 200
// percent items it does list.
constexpr const char* kViewMenu = "(view menu)";
// These rows have no shortcut and appear in neither tool-bar list, so the table by itself places
// them nowhere a user can reach.
constexpr const char* kNone = "(none)";

// clang-format off
constexpr CommandInfo kCommands[] = {
    // ---- File ------------------------------------------------------------
    {31811, "File", "&Options...", "", "", "Set the folders of the maps and the user-feature database, the GPS link and the display options", ""},
    {232, "File", "&Manage map images...", "", "", "Copy map series from a disc to the hard drive, or delete them", ""},
    {ID_COMPACT_DATABASE, "File", "&Compact database", "", "", "Compact the user-feature database file", ""},
    {kNoCommand, "File", "-", "", "", "", ""},
    {31782, "File", "Map &printer setup...", "", "", "Choose the printer, paper, margins and font for printed maps", ""},
    {31852, "File", "&Report printer setup...", "", "", "Choose the printer, paper, margins and font for feature reports", ""},
    {31886, "File", "&Toggle landscape/portrait map printer\tCtrl+T", "Ctrl+T", "", "Switch the map printer between landscape and portrait", ""},
    {kNoCommand, "File", "-", "", "", "", ""},
    {31785, "File", "Pr&int map...", "", "print", "Print the map around the centre of the window at the current scale", "Print map"},
    {31814, "File", "Print map pre&view", "", "", "Show the printed map page before printing it", ""},
    {31917, "File", "Print map preview &navigator", "", "", "Lay out several printed pages over the map", ""},
    {32017, "File", "Print &legend", "", "", "Print the legend of the current map series", ""},
    {kNoCommand, "File", "-", "", "", "", ""},
    {31850, "File", "&Save screen as...", "", "", "Save the visible map as a JPEG image", ""},
    {31898, "File", "&Email screen...", "", "", "Send the visible map as an image by e-mail", ""},
    {kNoCommand, "File", "-", "", "", "", ""},
    {ID_APP_EXIT, "File", "E&xit", "", "", "Close Tarnwick", ""},
    {ID_FILE_NEW, kNone, "&New", "", "", "Reload the maps and the user-feature database", ""},
    {ID_FILE_OPEN, kNone, "&Open...", "", "", "Open a file", ""},
    {ID_FILE_PRINT_SETUP, kNone, "P&rint setup...", "", "", "Choose a printer (the map and report printer setups take its place)", ""},

    // ---- Edit ------------------------------------------------------------
    {ID_EDIT_UNDO, "Edit", "&Undo\tCtrl+Z", "Ctrl+Z", "", "Undo the last change to user features", ""},
    {ID_EDIT_REDO, "Edit", "&Redo\tCtrl+Y", "Ctrl+Y", "", "Redo the change last undone", ""},
    {kNoCommand, "Edit", "-", "", "", "", ""},
    {ID_EDIT_COPY, "Edit", "&Copy\tCtrl+C", "Ctrl+C", "", "Copy the visible map to the clipboard as a picture", ""},
    {kNoCommand, "Edit", "-", "", "", "", ""},
    {ID_EDIT_FONT, "Edit", "&Font...", "", "", "Choose the font of the windows and dialogs", ""},
    {32047, kKeyboard, "Copy position\tCtrl+Shift+C", "Ctrl+Shift+C", "", "Copy the grid position under the mouse pointer to the clipboard as text", ""},
    {32016, kKeyboard, "Stop current operation\tEsc", "Esc", "", "End drawing, moving, joining, building a navigation route or a presentation", ""},
    {31884, kNone, "Map point colour", "", "", "Show the map's colour at the position of the last right-click", ""},

    // ---- View ------------------------------------------------------------
    {31773, "View", "Zoom &75%", "", "", "Show the map at 75 percent of its scale", ""},
    {31774, "View", "Zoom &100%", "", "", "Show the map at its scale", ""},
    {31775, "View", "Zoom 1&50%", "", "", "Show the map at 150 percent of its scale", ""},
    {31776, "View", "Zoom &200%", "", "", "Show the map at 200 percent of its scale", ""},
    {ID_ZOOM_IN, "View", "Zoom &in\t+", "+; Num++", "zoom-in", "Show the map one zoom step larger", "Zoom in"},
    {ID_ZOOM_OUT, "View", "Zoom &out\t-", "-; Num+-", "zoom-out", "Show the map one zoom step smaller", "Zoom out"},
    {kNoCommand, "View", "-", "", "", "", ""},
    {31780, "View", "O&verview", "", "", "Show or hide the overview map of New Zealand", ""},
    {31863, "View", "&Legend", "", "", "Show or hide the legend of the current map series", ""},
    {kNoCommand, "View", "-", "", "", "", ""},
    {31813, "View", "User features on &screen", "", "", "Show or hide user features on the map", ""},
    {31909, "View", "User features on &printout", "", "", "Print user features on printed maps or leave them off", ""},
    {31914, "View", "&Hidden user features", "", "", "Also show the user features marked hidden", ""},
    {31938, "View", "&Description on popups", "", "", "Show a feature's description in its popup", ""},
    {kNoCommand, "View", "-", "", "", "", ""},
    {204, "View", "D&ubious track spacing", "", "", "Draw track legs with widely spaced points at double width", ""},
    {kNoCommand, "View", "-", "", "", "", ""},
    {ID_VIEW_STATUS_BAR, "View", "S&tatus bar", "", "", "Show or hide the status bar", ""},
    {ID_VIEW_TOOLBAR, "View", "Tool &bar", "", "", "Show or hide the tool bar", ""},
    {kNoCommand, "View", "-", "", "", "", ""},
    {31991, "View", "&3D", "", "", "Put map in/out 3D mode", ""},
    {32031, kViewMenu, "Zoom 2%", "", "", "Show the map at 2 percent of its scale", ""},
    {32030, kViewMenu, "Zoom 5%", "", "", "Show the map at 5 percent of its scale", ""},
    {32029, kViewMenu, "Zoom 10%", "", "", "Show the map at 10 percent of its scale", ""},
    {32028, kViewMenu, "Zoom 15%", "", "", "Show the map at 15 percent of its scale", ""},
    {32026, kViewMenu, "Zoom 20%", "", "", "Show the map at 20 percent of its scale", ""},
    {31781, kViewMenu, "Zoom 33%", "", "", "Show the map at 33 percent of its scale", ""},
    {31772, kViewMenu, "Zoom 50%", "", "", "Show the map at 50 percent of its scale", ""},
    {31946, kViewMenu, "Zoom 300%", "", "", "Show the map at 300 percent of its scale", ""},
    {31947, kViewMenu, "Zoom 400%", "", "", "Show the map at 400 percent of its scale", ""},
    {32032, kViewMenu, "Zoom 600%", "", "", "Show the map at 600 percent of its scale", ""},
    {32033, kViewMenu, "Zoom 800%", "", "", "Show the map at 800 percent of its scale", ""},
    {32046, kViewMenu, "Zoom 1200%", "", "", "Show the map at 1200 percent of its scale", ""},
    {31892, kToolBar, "Back\tCtrl+B", "Ctrl+B", "back", "Go back to the place shown before", "Back"},
    {31891, kToolBar, "Forward\tCtrl+F", "Ctrl+F", "forward", "Go forward again to the place left with Back", "Forward"},
    {ID_3D_MODE_BUTTON, kToolBar, "3D", "", "3d", "Puts the map in/out of 3D mode", "3D"},

    // ---- Search ----------------------------------------------------------
    {31778, "Search", "&Place...", "", "place", "Find a place by its name", "Place"},
    {31779, "Search", "&Road...", "", "", "Find a road by its name", ""},
    {31981, "Search", "&Street address...", "", "", "Find a street address", ""},
    {31812, "Search", "&User feature...", "", "", "Find a user feature by its name", ""},
    {31777, "Search", "&Coords...", "", "coords", "Go to typed coordinates or a map-sheet reference", "Coords"},

    // ---- User features ---------------------------------------------------
    {31845, "User features", "Import from &file...", "", "import", "Import user features from a GPX, feature, TCX, FIT or comma-separated file", "Import from file"},
    {31831, "User features", "Import from &Quillon Pro file...", "", "", "Import user features from a Quillon Pro export file", ""},
    {31843, "User features", "Import from &Tarnwick database...", "", "", "Import the user features of another user-feature database", ""},
    {31846, "User features", "Import from &GPS", "", "", "Import waypoints, routes and tracks from the connected GPS", ""},
    {kNoCommand, "User features", "-", "", "", "", ""},
    {31881, "User features/Capture live data from GPS", "Capture &track", "", "", "Record a track from the live GPS position", ""},
    {31882, "User features/Capture live data from GPS", "Capture point by &averaging", "", "", "Make a point from the average of several GPS fixes", ""},
    {31967, "User features/Capture live data from GPS", "Track &position", "", "", "Follow the live GPS position on the map", ""},
    {kNoCommand, "User features", "-", "", "", "", ""},
    {31851, "User features", "&Backup all features...", "", "", "Write every user feature into one GPX or comma-separated file", ""},
    {31823, "User features", "&Manage in bulk...", "", "", "List user features and act on many at once", ""},
    {ID_NEW_TRACK_IN_DRAW_MODE, kToolBar, "Create new track/route and place in draw mode", "", "new-track", "Create new track/route and place in draw mode", "Create new track/route and place in draw mode"},

    // ---- Map (its items are the available map series) --------------------
    {kNoCommand, "Map", "~", "", "", "", ""},

    // ---- Help ------------------------------------------------------------
    {ID_HELP_INDEX, "Help", "&Help contents", "", "", "Open the help", ""},
    {31854, "Help", "About &connected GPS...", "", "", "Show what the connected GPS reports about itself", ""},
    {230, "Help", "&Supported GPS's...", "", "", "List the GPS receivers Tarnwick can talk to", ""},
    {kNoCommand, "Help", "-", "", "", "", ""},
    {ID_APP_ABOUT, "Help", "&About Tarnwick...", "", "", "Show the program's name and version", ""},
    {ID_HELP_FINDER, kNone, "Help topics", "", "", "Open the help", ""},
    {ID_CONTEXT_HELP, kKeyboard, "What's this?\tShift+F1", "Shift+F1", "", "Click an item to see what it does", ""},

    // ---- Drawing tool bar ------------------------------------------------
    {31801, kToolBar, "Drawing pencil", "", "pencil", "Draw a track by dragging the mouse", "Drawing pencil"},
    {31802, kToolBar, "Eraser", "", "eraser", "Erase points from the ends of a track", "Eraser"},
    {31809, kToolBar, "Nudge tool", "", "nudge", "Push track points aside", "Nudge tool"},
    {31862, kToolBar, "Big nudge tool", "", "big-nudge", "Push track points aside in a wide circle", "Big nudge tool"},
    {31858, kToolBar, "Line draw tool", "", "line", "Add straight legs to a track", "Line draw tool"},
    {ID_STOP_DRAWING, kToolBar, "Stop drawing", "", "stop", "Leave drawing mode", "Stop drawing"},

    // ---- The view's context menus ----------------------------------------
    {31819, kContext, "to GPS", "", "", "Exports single item to connected GPS", ""},
    {203, kContext, "to XML/GPX file", "", "", "Export single feature to an XML file", ""},
    {31901, kContext, "to email as XML/GPX file", "", "", "Send the feature by e-mail as a GPX or feature file", ""},
    {31969, kContext, "Features to GPS", "", "", "Send the user features near this place to the GPS", ""},
    {31970, kContext, "Features to XML/GPX file", "", "", "Write the user features near this place to a file", ""},
    {31999, kContext, "Features to XML/GPX Email", "", "", "Send the user features near this place by e-mail", ""},
    {31980, kContext, "Maps to GPS", "", "", "Send the maps around this place to the GPS", ""},
    {32003, kContext, "Manage nearby features", "", "", "List the user features near this place", ""},
    {31794, kContext, "Draw", "", "", "Reshape the track or route with the drawing tools", ""},
    {31847, kContext, "Split", "", "", "Split the track or route at this point", ""},
    {31912, kContext, "Split at time gaps", "", "", "Split the track wherever its times leave a gap", ""},
    {32034, kContext, "Remove excess track points", "", "", "Thin the track's points", ""},
    {187, kContext, "Track profiles", "", "", "Show altitude, distance and speed graphs of the track", ""},
    {197, kContext, "View photos", "", "", "Show the feature's photos", ""},
    {31942, kContext, "Url", "", "", "Open the feature's web link", ""},
    {31830, kContext, "Properties", "", "", "Show and edit the feature's properties", ""},
    {31807, kContext, "Delete", "", "", "Delete the feature", ""},
    {31866, kContext, "Measure distance", "", "", "Measure a distance along a line drawn on the map", ""},
    {31825, kContext, "Point feature", "", "", "Create a point feature here", ""},
    {31972, kContext, "Track", "", "", "Create a track here", ""},
    {31838, kContext, "Nav route from point", "", "", "Make new navigation route starting with this feature", ""},
    {32008, kContext, "Nav route", "", "", "Start a new navigation route here", ""},
    {31810, kContext, "Move", "", "", "Move the feature, or stop moving it", ""},
    {106, kContext, "Move to here", "", "", "Move the feature to this place", ""},
    {108, kContext, "Move to coords", "", "", "Move the feature to typed coordinates", ""},
    {31872, kContext, "Join", "", "", "Join the feature to another one", ""},
    {117, kContext, "Join to this", "", "", "Join to this feature", ""},
    {111, kContext, "Stop joining", "", "", "Leave joining mode", ""},
    {31864, kContext, "Convert to nav route", "", "", "Make a navigation route from the track", ""},
    {217, kContext, "Build", "", "", "Add points to the navigation route on the map", ""},
    {219, kContext, "Add new point to nav route", "", "", "Add a new point here to the navigation route", ""},
    {221, kContext, "Add existing point to nav route", "", "", "Add this point feature to the navigation route", ""},
    {32002, kContext, "Insert new point in nav route", "", "", "Insert a new point here into the nearest leg of the route", ""},
    {222, kContext, "Stop building nav route", "", "", "Leave navigation-route building", ""},
    {32021, kContext, "Present", "", "", "Present the track or route stop by stop", ""},
    {31958, kContext, "Stop presentation", "", "", "End the presentation", ""},
    {31994, kContext, "Fly 3D", "", "", "Fly along the track in 3D", ""},
    {32019, kContext, "Present 3D", "", "", "Present the track or route in 3D", ""},
    {31989, kContext, "Fly", "", "", "Fly along the feature in 3D", ""},
    {31990, kContext, "Stop play", "", "", "Stop the 3D flight", ""},
    {31984, kContext, "Create user feature", "", "", "Make a user feature from the map object", ""},
    {31983, kContext, "Info", "", "", "Show what the map holds at this place", ""},
};
// clang-format on

constexpr const char* kMenuTitles[] = {"File", "Edit", "View", "Search", "User features", "Map", "Help"};

// These are the buttons in left-to-right order. `FillToolBar` turns an entry equal to `kNoCommand`
// into a separator and looks up every other entry with `at()`, so each remaining id needs a table
// row that has an action.
constexpr int kMainToolBar[] = {31892, 31891, 0, ID_ZOOM_IN, ID_ZOOM_OUT, 0, 31778, 31777, 0, 31845, 31785,
                                0, ID_NEW_TRACK_IN_DRAW_MODE, ID_3D_MODE_BUTTON};
// The drawing tool bar follows the same rules; its buttons are the `kToolBar` rows of the drawing
// section.
constexpr int kDrawToolBar[] = {31801, 31802, 31809, 31862, 31858, 0, ID_STOP_DRAWING};

} // namespace

std::span<const CommandInfo> CommandTable()
{
    // The span views a static array, so it stays valid for the whole run.
    return kCommands;
}

const CommandInfo* FindCommand(int id)
{
    // The index is built once, on the first call. `emplace` keeps the first row of a repeated id,
    // which matches the router's choice of that row's text. The stored pointers stay valid because
    // `kCommands` is static.
    static const std::unordered_map<int, const CommandInfo*> index = [] {
        std::unordered_map<int, const CommandInfo*> map;
        for (const CommandInfo& row : kCommands)
            if (row.id != kNoCommand)
                map.emplace(row.id, &row);
        return map;
    }();
    auto found = index.find(id);
    // Both `kNoCommand` and an id with no row return null.
    return found == index.end() ? nullptr : found->second;
}

std::span<const char* const> MainMenuTitles()
{
    // This is the order of the menus on the menu bar. Each title must also be a key of the
    // router's title map.
    return kMenuTitles;
}

std::span<const int> MainToolBarButtons()
{
    return kMainToolBar;
}

std::span<const int> DrawToolBarButtons()
{
    return kDrawToolBar;
}

bool IsMainMenuPath(std::string_view menu)
{
    // "User features/Capture live data from GPS" passes, while "(context)" and an empty path fail.
    // The test does not check that the first segment names a real main menu; `BuildMenuBar` throws
    // on one that doesn't.
    return !menu.empty() && menu.front() != '(';
}

std::string PlainCommandText(std::string_view text)
{
    // When there is no tab, `find` returns `npos` and the whole text is kept.
    text = text.substr(0, text.find('\t'));
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
        // A single `&` is dropped and the next character is kept as usual: "Pr&int map..." becomes
        // "Print map...". "A&&B" becomes "A&B", and a `&` at the very end disappears.
        if (text[i] == '&') {
            // "&&" stands for one "&".
            if (i + 1 < text.size() && text[i + 1] == '&')
                plain += '&', ++i;
            continue;
        }
        plain += text[i];
    }
    return plain;
}

std::vector<std::string> SplitShortcuts(std::string_view shortcuts)
{
    std::vector<std::string> keys;
    while (!shortcuts.empty()) {
        // The separator is exactly semicolon plus space, so "+; Num++" splits into "+" and
        // "Num++", while a key such as "Ctrl+;" stays whole.
        size_t end = shortcuts.find("; ");
        std::string_view key = shortcuts.substr(0, end);
        // Empty pieces are skipped: "a; ; b" gives "a" and "b", and an empty field gives an empty
        // list.
        if (!key.empty())
            keys.emplace_back(key);
        if (end == std::string_view::npos)
            break;
        // Removing the two separator characters moves the view to the start of the next key, and
        // the loop ends when the view is empty.
        shortcuts.remove_prefix(end + 2);
    }
    return keys;
}

} // namespace tarnwick
