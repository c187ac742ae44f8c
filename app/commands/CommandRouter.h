// The main window's commands at run time: one action per command of the
// table in the menus, tool bars and shortcuts, routed to the view, the
// document, the frame and the application in that order. Update handlers run
// when a menu opens and, for tool-bar buttons and shortcuts, every 100 ms; a
// command that no target handles shows disabled.
#pragma once

#include "foundation/CommandTarget.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <span>
#include <unordered_map>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QToolBar;
class QWidget;

namespace tarnwick {

class CommandRouter : public QObject {
    Q_OBJECT
public:
    // The targets in routing order, asked afresh for every command.
    using TargetList = std::function<std::vector<CommandTarget*>()>;

    // Makes one action per command of the table, owned by and added to the
    // window so that its shortcuts work wherever the focus is in it.
    CommandRouter(QWidget* window, TargetList targets);
    ~CommandRouter() override;

    // The main menus from the table ("&View", "Map" and the others).
    void BuildMenuBar(QMenuBar* menuBar);
    void FillToolBar(QToolBar* toolBar, std::span<const int> buttons);

    QAction* GetAction(int id) const;
    // The top-level menu whose title is exactly this text ("&View", "Map").
    QMenu* FindMenu(const QString& title) const;
    // A command item made at run time (a map series, a zoom step of the view
    // menu), routed like the table's commands.
    QAction* AddCommand(QMenu* menu, int id, const QString& text);
    // Keeps the items of a menu made elsewhere (a context menu) up to date
    // when it opens, and reports its highlighted item for help.
    void WatchMenu(QMenu* menu);

    // Runs the command's handler when its update leaves it enabled; false when
    // it is disabled or nobody handles it.
    bool Execute(int id);
    // Routes the command from the event loop, as a command posted to the
    // window: its update handler is not asked.
    void PostCommand(int id);
    void UpdateAction(QAction* action);
    // Every command item of the menu and, one level deep, of its sub-menus.
    void UpdateMenu(QMenu* menu);
    // The tool-bar buttons and the commands with shortcuts.
    void UpdateTimedActions();

    // The command of the item highlighted in an open menu; 0 when none.
    int GetHighlightedCommand() const { return m_highlighted; }

signals:
    // F1 was pressed while a menu was open.
    void helpRequested(int highlightedCommand);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* MakeAction(int id, const QString& text);
    std::vector<CommandTarget*> Targets() const;

    QWidget* m_window;
    TargetList m_targets;
    std::unordered_map<int, QAction*> m_actions;
    std::vector<QPointer<QAction>> m_timedActions;
    std::vector<QPointer<QMenu>> m_menus;
    std::vector<QPointer<QMenu>> m_topMenus;
    QTimer m_timer;
    int m_highlighted = 0;
};

} // namespace tarnwick
