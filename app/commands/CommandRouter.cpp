/*
 * Turns the command table into `QAction`s owned by the main window, then reuses those same actions
 * in the menu bar, the tool bars and any watched menus. Every trigger goes through `Execute`,
 * which refreshes the action and passes the id to `RouteCommand` with the target list fetched
 * afresh. The constructor must run before `BuildMenuBar` and `FillToolBar`, because both look up
 * actions with `at()`. Watched menus update their items on `aboutToShow`, while tool-bar and
 * shortcut actions are refreshed by a repeating timer. F1 inside a watched menu emits
 * `helpRequested` with the hovered command.
 */
#include "app/commands/CommandRouter.h"

#include "app/commands/CommandIcons.h"
#include "app/commands/CommandTable.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QWidget>

#include <map>

namespace tarnwick {
namespace {

// Each timer tick asks the targets about every timed action, so this gives ten rounds per second.
constexpr int kToolBarUpdateMs = 100;

// The main menus' titles as the menu bar shows them.
const std::map<std::string, QString, std::less<>>& MenuTitles()
{
    // "Map" has no `&`, so that menu gets no Alt mnemonic. `BuildMenuBar` reads this map with
    // `at()`, so every name in `MainMenuTitles` needs an entry here.
    static const std::map<std::string, QString, std::less<>> titles = {
        {"File", "&File"},     {"Edit", "&Edit"},          {"View", "&View"}, {"Search", "&Search"},
        {"User features", "&User features"}, {"Map", "Map"}, {"Help", "&Help"},
    };
    return titles;
}

QString FromUtf8(std::string_view text)
{
    // Passing the length explicitly lets the view be converted without relying on a terminating
    // null.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

CommandRouter::CommandRouter(QWidget* window, TargetList targets)
    : QObject(window), m_window(window), m_targets(std::move(targets))
{
    for (const CommandInfo& row : CommandTable()) {
        // Separator and placeholder rows get no action. An id that appears in several rows keeps
        // the action made from its first row.
        if (row.id == kNoCommand || m_actions.count(row.id))
            continue;
        QAction* action = MakeAction(row.id, QString::fromUtf8(row.text));
        action->setStatusTip(QString::fromUtf8(row.prompt));
        action->setWhatsThis(QString::fromUtf8(row.prompt));
        // An empty tip column falls back to the menu text with mnemonics and the tab hint removed:
        // "Zoom &in\t+" becomes "Zoom in".
        std::string tip = *row.tip ? std::string(row.tip) : PlainCommandText(row.text);
        action->setToolTip(FromUtf8(tip));
        QList<QKeySequence> keys;
        for (const std::string& key : SplitShortcuts(row.shortcuts))
            keys.append(QKeySequence(QString::fromStdString(key), QKeySequence::PortableText));
        action->setShortcuts(keys);
        if (*row.icon)
            action->setIcon(CommandIcon(row.icon));
        // Only actions with shortcuts join the timed list here; tool-bar buttons are added by
        // `FillToolBar`.
        if (!keys.isEmpty())
            m_timedActions.emplace_back(action);
        // An action added to the window keeps its shortcuts live wherever the focus is within that
        // window.
        m_window->addAction(action);
    }
    connect(&m_timer, &QTimer::timeout, this, &CommandRouter::UpdateTimedActions);
    m_timer.start(kToolBarUpdateMs);
}

CommandRouter::~CommandRouter() = default;

QAction* CommandRouter::MakeAction(int id, const QString& text)
{
    // The window is the parent and owner. The lambda captures the id, not the action, and a second
    // call for the same id replaces the map entry.
    auto* action = new QAction(text, m_window);
    CommandTarget::SetCommandId(action, id);
    connect(action, &QAction::triggered, this, [this, id] { Execute(id); });
    m_actions[id] = action;
    return action;
}

std::vector<CommandTarget*> CommandRouter::Targets() const
{
    // Without a target function, every command is routed to an empty list.
    return m_targets ? m_targets() : std::vector<CommandTarget*>();
}

void CommandRouter::BuildMenuBar(QMenuBar* menuBar)
{
    std::map<std::string, QMenu*, std::less<>> menus;
    // Top menus are created in `MainMenuTitles` order. Items are then added in table order, so the
    // table's row order is the order shown in each menu.
    for (const char* title : MainMenuTitles()) {
        QMenu* menu = menuBar->addMenu(MenuTitles().at(title));
        menus[title] = menu;
        m_topMenus.emplace_back(menu);
        WatchMenu(menu);
    }
    for (const CommandInfo& row : CommandTable()) {
        std::string_view path = row.menu;
        if (!IsMainMenuPath(path))
            continue;
        // Sub-menus are made as their first item arrives.
        auto found = menus.find(path);
        if (found == menus.end()) {
            // For "User features/Capture live data from GPS", the parent is "User features" and
            // the sub-menu title is "Capture live data from GPS". The parent must already be in
            // `menus`, or `at()` throws.
            size_t slash = path.rfind('/');
            QMenu* parent = menus.at(std::string(path.substr(0, slash)));
            QMenu* sub = parent->addMenu(FromUtf8(path.substr(slash + 1)));
            WatchMenu(sub);
            found = menus.emplace(std::string(path), sub).first;
        }
        QMenu* menu = found->second;
        std::string_view text = row.text;
        if (row.id == kNoCommand && text == "-")
            menu->addSeparator();
        else if (row.id == kNoCommand)
            menu->addAction(FromUtf8(text))->setEnabled(false); // a placeholder the menu's owner replaces
        else
            menu->addAction(m_actions.at(row.id));
    }
}

void CommandRouter::FillToolBar(QToolBar* toolBar, std::span<const int> buttons)
{
    // The ids must already have actions, or `at()` throws. An action that has both a shortcut and
    // a button sits twice in the timed list and is updated twice per tick.
    for (int id : buttons) {
        if (id == kNoCommand) {
            toolBar->addSeparator();
            continue;
        }
        QAction* action = m_actions.at(id);
        toolBar->addAction(action);
        m_timedActions.emplace_back(action);
    }
}

QAction* CommandRouter::GetAction(int id) const
{
    auto found = m_actions.find(id);
    return found == m_actions.end() ? nullptr : found->second;
}

QMenu* CommandRouter::FindMenu(const QString& title) const
{
    // The comparison includes the `&`, so "View" does not find "&View". Menus already deleted are
    // skipped through their `QPointer`.
    for (const QPointer<QMenu>& menu : m_topMenus)
        if (menu && menu->title() == title)
            return menu;
    return nullptr;
}

QAction* CommandRouter::AddCommand(QMenu* menu, int id, const QString& text)
{
    // A known id keeps its action and only gets the new text. A null menu still makes or returns
    // the action. These actions are not timed, so only an open watched menu updates them.
    QAction* action = GetAction(id);
    if (!action)
        action = MakeAction(id, text);
    else
        action->setText(text);
    if (menu)
        menu->addAction(action);
    return action;
}

void CommandRouter::WatchMenu(QMenu* menu)
{
    // Each call appends the menu again and connects again, so watching one menu twice runs its
    // handlers twice.
    if (!menu)
        return;
    m_menus.emplace_back(menu);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { UpdateMenu(menu); });
    connect(menu, &QMenu::hovered, this, [this](QAction* action) {
        // An item that opens a sub-menu has no help of its own.
        m_highlighted = action && !action->menu() ? CommandTarget::CommandIdOf(action) : 0;
    });
    connect(menu, &QMenu::aboutToHide, this, [this] { m_highlighted = 0; });
    // An open menu keeps the keyboard; F1 there asks for the highlighted item's help.
    menu->installEventFilter(this);
}

bool CommandRouter::eventFilter(QObject* watched, QEvent* event)
{
    // F1 is consumed only when the watched object is a menu, so the menu never receives it. All
    // other events pass on unchanged.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1 &&
        qobject_cast<QMenu*>(watched)) {
        emit helpRequested(m_highlighted);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

bool CommandRouter::Execute(int id)
{
    // The action is refreshed before it runs, so a shortcut or direct call cannot run a command
    // whose targets leave it disabled. An id without an action is routed with no check at all.
    QAction* action = GetAction(id);
    if (action) {
        UpdateAction(action);
        if (!action->isEnabled())
            return false;
    }
    bool handled = RouteCommand(id, Targets());
    if (action)
        UpdateAction(action); // a checkable item flipped itself when triggered
    return handled;
}

void CommandRouter::PostCommand(int id)
{
    // With `this` as the context object, the queued call is dropped if the router is destroyed
    // first. The routing result is discarded.
    QMetaObject::invokeMethod(this, [this, id] { RouteCommand(id, Targets()); }, Qt::QueuedConnection);
}

void CommandRouter::UpdateAction(QAction* action)
{
    std::vector<CommandTarget*> targets = Targets();
    UpdateCommandAction(action, targets);
}

void CommandRouter::UpdateMenu(QMenu* menu)
{
    if (!menu)
        return;
    std::vector<CommandTarget*> targets = Targets();
    // Items inside a sub-menu are updated here, but their own sub-menus are not descended into.
    for (QAction* action : menu->actions()) {
        if (QMenu* sub = action->menu()) {
            for (QAction* item : sub->actions())
                UpdateCommandAction(item, targets);
            continue;
        }
        UpdateCommandAction(action, targets);
    }
}

void CommandRouter::UpdateTimedActions()
{
    std::vector<CommandTarget*> targets = Targets();
    // Entries are never removed; actions that have been deleted are skipped through their
    // `QPointer`.
    for (const QPointer<QAction>& action : m_timedActions)
        if (action)
            UpdateCommandAction(action, targets);
}

} // namespace tarnwick
