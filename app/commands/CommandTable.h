// The command table of the main window: every command of the menus, the
// view's context menus, the tool bars and the keyboard, with its id, where it
// appears, its text, its shortcuts, its tool-bar picture and its prompt.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// The ids of the commands the shell itself handles or names.
enum CommandId : int {
    ID_FILE_NEW = 57600,
    ID_FILE_OPEN = 57601,
    ID_FILE_PRINT_SETUP = 57606,
    ID_EDIT_COPY = 57634,
    ID_EDIT_UNDO = 57643,
    ID_EDIT_REDO = 57644,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_HELP_INDEX = 57667,
    ID_CONTEXT_HELP = 57670,
    ID_HELP_FINDER = 57671,
    ID_VIEW_TOOLBAR = 59392,
    ID_VIEW_STATUS_BAR = 59393,
    ID_COMPACT_DATABASE = 31856,
    ID_EDIT_FONT = 31915,
    ID_ZOOM_IN = 171,
    ID_ZOOM_OUT = 172,
    ID_STOP_DRAWING = 109,
    ID_NEW_TRACK_IN_DRAW_MODE = 31824,
    ID_3D_MODE_BUTTON = 31992,
};

// The first of the Map menu's series commands (45056 + series index).
inline constexpr int kFirstMapCommand = 45056;
inline constexpr int kLastMapCommand = 45311;

// A menu row with this id is a separator ("-") or a placeholder item ("~").
inline constexpr int kNoCommand = 0;

struct CommandInfo {
    int id;
    // The menu path ("File", "User features/Capture live data from GPS") of a
    // main-menu item; a place in parentheses ("(context)", "(tool bar)",
    // "(keyboard)", "(view menu)", "(none)") for a command without one.
    const char* menu;
    // The item text, with "&" before the access key and "\t" before the shortcut shown.
    const char* text;
    // Key sequences in Qt's portable form, separated by "; ".
    const char* shortcuts;
    // The tool-bar picture (a name the icon painter knows); empty when the
    // command has no button.
    const char* icon;
    // The line shown in the status bar while the item is highlighted, and the
    // command's text on the help page.
    const char* prompt;
    // The tool tip of its button; empty: the text without "&" and shortcut.
    const char* tip;
};

// Every row, menus in order of their items (separators and the Map menu's
// placeholder included).
std::span<const CommandInfo> CommandTable();
// The command's row; null for an id the table does not hold.
const CommandInfo* FindCommand(int id);

// The top-level menus of the main window, left to right.
std::span<const char* const> MainMenuTitles();

// Tool bars: the main one (id 1001) and the drawing one (id 1000); 0 is a separator.
inline constexpr int kMainToolBarId = 1001;
inline constexpr int kDrawToolBarId = 1000;
std::span<const int> MainToolBarButtons();
std::span<const int> DrawToolBarButtons();

// True for a menu path of the main menu (not a place in parentheses).
bool IsMainMenuPath(std::string_view menu);
// The text without "&" markers and without the shortcut after "\t".
std::string PlainCommandText(std::string_view text);
// The shortcuts of a row, one key sequence text each.
std::vector<std::string> SplitShortcuts(std::string_view shortcuts);

// Help context ids: a command's is this base plus its id; a window's is the
// resource base plus its template id (the main window's template is 128).
inline constexpr uint32_t kMainFrameTemplateId = 128;

} // namespace tarnwick
