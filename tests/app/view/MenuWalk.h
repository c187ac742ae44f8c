// Walking menus as a user does: a menu is opened (its items brought up to
// date), an enabled item is chosen through QAction::trigger(), and what the
// command did is watched: the modal dialogs that came up (closed by a timer
// as soon as they are up, or answered by the row), the message boxes (answered
// as a cautious user does: OK, No, Cancel), the file choosers (cancelled,
// the one asking where a printout on "PDF file" goes among them), the
// links handed to the desktop, the mails handed to a stand-in mail program,
// and the windows that appeared. A table of rows says what each item must do.
#pragma once

#include "support/TempFolder.h"

#include "platform/FileChooser.h"
#include "platform/MessageBox.h"
#include "platform/OpenUrl.h"
#include "platform/Printers.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace menuwalk {

// What one chosen item did.
struct Observed {
    std::vector<std::string> modals;  // classes of the modal dialogs that came up
    std::vector<std::string> boxes;   // texts of the message boxes
    std::vector<std::string> windows; // classes of the windows that appeared
    int choosers = 0;                 // file dialogs asked
    std::vector<std::string> urls;    // links handed to the desktop
    bool mailed = false;              // a file handed to the mail program
    bool ended = false;               // a command running a loop of its own was seen and ended
    std::string Describe() const;
};

// What a row expects of its item.
struct Effect {
    enum Kind { Modal, Box, Window, Chooser, Url, Mail, Changes, Runs, Skip } kind = Skip;
    // A dialog's or window's class, the start of a box's text, the name of the
    // state a change is seen in, or why the item is not chosen.
    std::string what;
    // Changes: the state, read before and after.
    std::function<std::string()> probe;
    // Changes: chosen once more, the item changes it back.
    bool toggles = false;
    // Runs: while the command runs its loop, true once it has seen it running
    // and ended it as a user ends it.
    std::function<bool()> during;
    // Modal: answers the dialog (true when it did) in place of closing it.
    std::function<bool(QWidget*)> answer;
    // Chooser: the file chosen, when not empty (else the chooser is cancelled).
    std::string file;
    // Puts the program where the item has work to do (another series shown,
    // for the series shown now), before the item's menu opens.
    std::function<void()> before;
    // Puts the program back as the rest of the walk needs it.
    std::function<void()> after;
    // The windows the item opens stay open (a later part of the walk uses them).
    bool keepWindows = false;
};

Effect OpensModal(std::string dialogClass);
Effect AnswersModal(std::string dialogClass, std::function<bool(QWidget*)> answer);
Effect ShowsBox(std::string textStart);
Effect OpensWindow(std::string windowClass);
Effect AsksForFile();
// A file chooser that is given the file.
Effect ChoosesFile(std::string path);
Effect OpensLink();
Effect MailsFile();
Effect Changes(std::string name, std::function<std::string()> probe);
// The command runs a loop of its own (a photo viewer, a presentation) until
// the function, run from the event loop, sees it and ends it.
Effect RunsUntilEnded(std::string name, std::function<bool()> during);
Effect Toggles(std::string name, std::function<std::string()> probe);
Effect Skipped(std::string reason);
// The same effect, the function run first.
Effect First(std::function<void()> before, Effect effect);
// The same effect, then the function.
Effect Then(Effect effect, std::function<void()> after);
Effect Keeping(Effect effect);

// One item of a window's menu: the window, its command and its text (without
// "&" and the key shown after a tab).
struct Row {
    std::string window;
    int command;
    std::string item;
    Effect effect;
};

// An item as its menu shows it.
struct Item {
    QPointer<QAction> action;
    int command = 0;
    QString text;
    // The menu the item is in.
    QPointer<QMenu> menu;
    // The command is the item's data, which the menu's run returns for the
    // item a user clicks or presses Enter on (the track-profile graph's menu).
    bool byData = false;
};
// "&Save\tCtrl+S" as "Save".
QString PlainText(const QString& text);
// Every item with a command, or with a command as its data, of the menu and
// its sub-menus, in order.
std::vector<Item> CommandItems(QMenu& menu);

// Opens a menu and hands it to the function while it is up; a context menu
// runs its own loop, so the chosen command may run once the function returns.
using MenuOpener = std::function<void(const std::function<void(QMenu&)>& whileUp)>;
// A menu of a menu bar: opened by a click on its title, its sub-menus too.
MenuOpener MenuOfBar(QMenu* menu);
// With the menu up: closes it and chooses the item with the command, as a
// click does (an item with a command through QAction::trigger(), an item with
// its command as data by Enter on it); false when the menu has no such item or
// it is disabled.
bool ChooseItem(QMenu& menu, int command);
// Opens each menu of the bar in turn and chooses the item with the command.
bool ChooseFromMenuBar(QMenuBar& bar, int command);
// The context menu a right click at the point of the widget opens.
MenuOpener RightClick(QWidget* target, std::function<QPoint()> at);

class Walker {
public:
    explicit Walker(std::vector<Row> rows);
    ~Walker();
    Walker(const Walker&) = delete;
    Walker& operator=(const Walker&) = delete;

    // Chooses every enabled item of the menu that the row of the window
    // names, once each, checking what it did; prepare runs before each
    // opening (a selection the items need).
    void Walk(const std::string& window, const MenuOpener& open, const std::function<void()>& prepare = {});
    // Chooses the one item with the command and checks it as its row says.
    bool Choose(const std::string& window, const MenuOpener& open, int command);
    // Every row not skipped was reached.
    void ExpectEveryRowReached() const;

private:
    // One chosen item being watched; an item chosen inside a dialog that
    // another item opened is watched on top of it.
    struct Watch {
        const Row* row;
        Observed seen;
        std::vector<QPointer<QWidget>> windowsBefore;
        std::vector<QPointer<QWidget>> handled;
    };

    const Row* FindRow(const std::string& window, int command) const;
    void Run(const Row& row, const MenuOpener& open, const std::function<void()>& prepare);
    // Chooses the item and watches it; false when it was not offered enabled.
    bool Watched(const Row& row, const MenuOpener& open, Observed& seen);
    bool ChooseWhileUp(QMenu& menu, const Row& row);
    void CloseNewWindows(const Watch& watch, Observed& seen, bool keep) const;
    void OnTick();
    void Check(const Row& row, const Observed& seen, const std::string& before, const std::string& after) const;

    std::vector<Row> m_rows;
    std::set<std::pair<std::string, int>> m_reached;
    TempFolder m_folder;
    std::string m_mailRecord;
    QByteArray m_path;
    QTimer m_timer;
    std::vector<Watch> m_watches;
    tarnwick::MessageBoxHook m_boxes;
    tarnwick::OpenFileHook m_open;
    tarnwick::OpenFilesHook m_openMany;
    tarnwick::SaveFileHook m_save;
    tarnwick::OpenUrlHook m_urls;
    tarnwick::PdfFileChooser m_pdf;
};

// The first visible top-level window of the class, nullptr when none is up.
template <typename Window> Window* Shown()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<Window*>(widget); window && window->isVisible())
            return window;
    return nullptr;
}

// Lets the events through until the condition holds or the time is up.
bool Settle(const std::function<bool()>& condition, int timeoutMs);

} // namespace menuwalk
