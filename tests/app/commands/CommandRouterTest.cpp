// Commands routed as menus, tool bars and keys expect: the first target with
// a handler runs it, update handlers decide what shows enabled and checked,
// and a command nobody handles shows disabled.
#include "app/commands/CommandRouter.h"
#include "app/commands/CommandTable.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace command_router_test {

using namespace tarnwick;

namespace {

class RouterTest : public ::testing::Test {
protected:
    // The lambda is asked for the targets each time a command is routed, and returns them in the
    // order view, document, frame, app. Members are built in the order they are declared, so the
    // window and the four targets exist before the router is given pointers to them.
    RouterTest()
        : m_router(&m_window, [this] { return std::vector<CommandTarget*>{&m_view, &m_document, &m_frame, &m_app}; })
    {
        // The menu bar is built from the command table; the tests later find its menus by their
        // exact titles.
        m_router.BuildMenuBar(m_window.menuBar());
        m_window.addToolBar(m_toolBar);
        m_router.FillToolBar(m_toolBar, MainToolBarButtons());
    }

    QMainWindow m_window;
    // The window is the tool bar's Qt parent and deletes it, so the fixture never deletes it
    // itself.
    QToolBar* m_toolBar = new QToolBar(&m_window);
    CommandTarget m_view, m_document, m_frame, m_app;
    CommandRouter m_router;
    // The name of each handler that ran, in the order they ran; tests compare the whole list.
    std::vector<std::string> m_ran;
};

std::vector<std::string> ItemTexts(QMenu* menu)
{
    std::vector<std::string> texts;
    for (QAction* action : menu->actions())
        texts.push_back(action->isSeparator() ? "-" : action->text().toStdString());
    return texts;
}

} // namespace

// The first Execute finds "frame" before "app" in the target order. Once view and document also
// have handlers, the second Execute stops at "view". The list is then {"frame", "view"}, and app's
// and document's handlers never run.
TEST_F(RouterTest, FirstTargetWithAHandlerRunsTheCommand)
{
    m_app.OnCommand(31778, [this] { m_ran.push_back("app"); });
    m_frame.OnCommand(31778, [this] { m_ran.push_back("frame"); });
    EXPECT_TRUE(m_router.Execute(31778));
    m_document.OnCommand(31778, [this] { m_ran.push_back("document"); });
    m_view.OnCommand(31778, [this] { m_ran.push_back("view"); });
    EXPECT_TRUE(m_router.Execute(31778));
    EXPECT_EQ(m_ran, (std::vector<std::string>{"frame", "view"}));
    // Through the action, as a click on the menu item or the button does.
    m_router.GetAction(31778)->trigger();
    EXPECT_EQ(m_ran.back(), "view");
    // Execute returns false when no target has a handler for the id.
    EXPECT_FALSE(m_router.Execute(31779)); // nobody handles it
}

TEST_F(RouterTest, UpdateHandlersDecideWhatShowsEnabled)
{
    // Each case says whether frame has a handler for the command, what view's update handler does,
    // and whether the action should end up enabled.
    struct Case {
        const char* name;
        bool handler;
        int update; // 0 none, 1 enables, 2 disables, 3 only sets the text
        bool enabled;
    } cases[] = {
        {"no handler: greyed", false, 0, false},
        {"handler without update handler", true, 0, true},
        {"update handler enables", false, 1, true},
        {"update handler disables a handled command", true, 2, false},
        {"update handler silent on enabling, handled", true, 3, true},
        {"update handler silent on enabling, not handled", false, 3, false},
    };
    // Each case gets its own targets and router over only view and frame, so no handler from an
    // earlier case is still in place.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandTarget view, frame;
        CommandRouter router(&m_window, [&] { return std::vector<CommandTarget*>{&view, &frame}; });
        int ran = 0;
        if (c.handler)
            frame.OnCommand(31850, [&] { ++ran; });
        // The update handler sits on view and the command handler on frame, so the update and the
        // handler are found on different targets.
        if (c.update)
            view.OnUpdateCommand(31850, [&](CommandUpdate& update) {
                if (c.update == 1)
                    update.Enable(true);
                if (c.update == 2)
                    update.Enable(false);
                // Mode 3 leaves the enabled state alone. The action then follows whether a handler
                // exists, which is why cases 5 and 6 differ only in that.
                if (c.update == 3)
                    update.SetText("Save screen as JPEG...");
            });
        QAction* action = router.GetAction(31850);
        // UpdateAction runs the update handlers for the action's command and applies the result to
        // the action.
        router.UpdateAction(action);
        EXPECT_EQ(action->isEnabled(), c.enabled);
        // A disabled command does not run, whatever reaches it.
        router.Execute(31850);
        // In the case with a handler but an update that disables it, the expected count is 0,
        // because the disabled command is refused.
        EXPECT_EQ(ran, c.handler && c.enabled ? 1 : 0);
    }
}

TEST_F(RouterTest, MenusFromTheTableUpdateWhenTheyOpen)
{
    std::vector<std::string> titles;
    for (QAction* action : m_window.menuBar()->actions())
        titles.push_back(action->text().toStdString());
    // "Map" has no '&', so it has no access key, unlike the other titles.
    EXPECT_EQ(titles, (std::vector<std::string>{"&File", "&Edit", "&View", "&Search", "&User features", "Map", "&Help"}));
    ASSERT_NE(m_router.FindMenu("&View"), nullptr);
    ASSERT_NE(m_router.FindMenu("Map"), nullptr);
    // FindMenu matches the title exactly, '&' included, so "View" is not found.
    EXPECT_EQ(m_router.FindMenu("View"), nullptr);

    // The Map menu holds its placeholder until the series are listed.
    QMenu* map = m_router.FindMenu("Map");
    ASSERT_EQ(map->actions().size(), 1);
    EXPECT_EQ(map->actions().front()->text(), "~");
    EXPECT_FALSE(map->actions().front()->isEnabled());

    QMenu* edit = m_router.FindMenu("&Edit");
    // ItemTexts shows separators as "-". Each item's text carries its shortcut after a tab.
    EXPECT_EQ(ItemTexts(edit), (std::vector<std::string>{"&Undo\tCtrl+Z", "&Redo\tCtrl+Y", "-", "&Copy\tCtrl+C", "-", "&Font..."}));
    EXPECT_EQ(m_router.GetAction(ID_EDIT_UNDO)->shortcut(), QKeySequence("Ctrl+Z"));
    // Font gets a handler but no update handler, so it shows enabled. Copy gets neither, so it
    // shows disabled. Undo's enabled state follows the undoable flag.
    m_frame.OnCommand(ID_EDIT_FONT, [] {});
    bool undoable = false;
    m_view.OnUpdateCommand(ID_EDIT_UNDO, [&](CommandUpdate& update) { update.Enable(undoable); });
    // Emitting aboutToShow is what a menu does when it opens; the router updates that menu's
    // actions then.
    emit edit->aboutToShow();
    EXPECT_TRUE(m_router.GetAction(ID_EDIT_FONT)->isEnabled());
    EXPECT_FALSE(m_router.GetAction(ID_EDIT_UNDO)->isEnabled());
    EXPECT_FALSE(m_router.GetAction(ID_EDIT_COPY)->isEnabled());
    undoable = true;
    // The same signal again picks up the changed flag; the actions do not follow the flag between
    // openings.
    emit edit->aboutToShow();
    EXPECT_TRUE(m_router.GetAction(ID_EDIT_UNDO)->isEnabled());

    // A sub-menu's items are updated with its menu.
    QMenu* features = m_router.FindMenu("&User features");
    QMenu* capture = nullptr;
    // The loop keeps the last item of the User features menu that opens a sub-menu.
    for (QAction* action : features->actions())
        if (action->menu())
            capture = action->menu();
    ASSERT_NE(capture, nullptr);
    EXPECT_EQ(capture->title(), "Capture live data from GPS");
    // No target has a command handler for 31881; the update handler alone enables and checks it.
    m_view.OnUpdateCommand(31881, [](CommandUpdate& update) {
        update.Enable();
        update.SetCheck(true);
    });
    // Only the parent menu is opened, yet the sub-menu's item is updated with it.
    emit features->aboutToShow();
    EXPECT_TRUE(m_router.GetAction(31881)->isEnabled());
    EXPECT_TRUE(m_router.GetAction(31881)->isChecked());
}

TEST_F(RouterTest, ToolBarButtonsAndShortcutsFollowTheirUpdatesOnATimer)
{
    std::vector<std::string> buttons;
    for (QAction* action : m_toolBar->actions())
        buttons.push_back(action->isSeparator() ? "-" : action->toolTip().toStdString());
    // Buttons are read by tool tip, with separators as "-", in the order FillToolBar placed them.
    EXPECT_EQ(buttons, (std::vector<std::string>{"Back", "Forward", "-", "Zoom in", "Zoom out", "-", "Place", "Coords",
                                                 "-", "Import from file", "Print map", "-",
                                                 "Create new track/route and place in draw mode", "3D"}));
    bool canGoBack = false;
    int back = 0;
    m_view.OnCommand(31892, [&] { ++back; });
    m_view.OnUpdateCommand(31892, [&](CommandUpdate& update) { update.Enable(canGoBack); });
    QAction* action = m_router.GetAction(31892);
    // Waiting lets the event loop run. The update handler reports the command disabled, so the
    // action stays disabled.
    QTest::qWait(150);
    EXPECT_FALSE(action->isEnabled());
    canGoBack = true;
    // The timer's next round enables it; on a busy machine that may take a while.
    QTRY_VERIFY(action->isEnabled());

    // The shortcut reaches the command wherever the focus is in the window.
    m_window.show();
    // Key clicks reach the shortcut only once the window is shown, exposed and active.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
    QApplication::setActiveWindow(&m_window);
    QTest::keyClick(&m_window, Qt::Key_B, Qt::ControlModifier);
    // Ctrl+B ran view's handler for 31892 once.
    EXPECT_EQ(back, 1);
    canGoBack = false;
    // The action must be seen disabled before the second key press. A disabled action's shortcut
    // does not fire, so the count stays 1.
    QTRY_VERIFY(!action->isEnabled());
    QTest::keyClick(&m_window, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(back, 1);
}

TEST_F(RouterTest, RangesAndCommandsMadeAtRunTime)
{
    std::vector<int> chosen;
    // One handler serves the whole range and receives the id. Recording it as an offset gives 0
    // for the first map command and 1 for the second.
    m_view.OnCommandRange(kFirstMapCommand, kLastMapCommand, [&](int id) { chosen.push_back(id - kFirstMapCommand); });
    m_view.OnUpdateCommandRange(kFirstMapCommand, kLastMapCommand,
                                [](CommandUpdate& update) { update.SetCheck(update.GetId() == kFirstMapCommand + 1); });
    QMenu* map = m_router.FindMenu("Map");
    // AddCommand makes a menu action at run time for an id that no table row holds; the range
    // handlers still serve it.
    QAction* first = m_router.AddCommand(map, kFirstMapCommand, "Topo50");
    QAction* second = m_router.AddCommand(map, kFirstMapCommand + 1, "Topo250");
    emit map->aboutToShow();
    EXPECT_TRUE(first->isEnabled());
    EXPECT_FALSE(first->isChecked());
    EXPECT_TRUE(second->isChecked());
    second->trigger();
    first->trigger();
    // Triggering the second item and then the first records the offsets {1, 0}.
    EXPECT_EQ(chosen, (std::vector<int>{1, 0}));
    // A checkable item flips itself when clicked; the update puts it right again.
    EXPECT_TRUE(second->isChecked());
    EXPECT_FALSE(first->isChecked());
    // One past the range has no handler, so Execute returns false.
    EXPECT_FALSE(m_router.Execute(kLastMapCommand + 1));
}

TEST_F(RouterTest, AConditionAddedToACommandDisablesItOnlyWhileItFails)
{
    bool met = false;
    int ran = 0;
    // One command with its own update handler, one of a range, one with none.
    m_view.OnCommand(31850, [&] { ++ran; });
    m_view.OnUpdateCommand(31850, [](CommandUpdate& update) {
        update.Enable(true);
        update.SetText("Save screen as JPEG...");
    });
    m_view.OnCommandRange(kFirstMapCommand, kLastMapCommand, [&](int) { ++ran; });
    m_view.OnUpdateCommandRange(kFirstMapCommand, kLastMapCommand,
                                [](CommandUpdate& update) { update.SetCheck(update.GetId() == kFirstMapCommand); });
    m_view.OnCommand(31898, [&] { ++ran; });
    QAction* map = m_router.AddCommand(m_router.FindMenu("Map"), kFirstMapCommand, "Topo50");
    // The same condition is added to all three commands on view.
    for (int id : {31850, kFirstMapCommand, 31898})
        m_view.AddCommandCondition(id, [&] { return met; });

    for (bool condition : {false, true}) {
        SCOPED_TRACE(condition);
        met = condition;
        ran = 0;
        for (int id : {31850, kFirstMapCommand, 31898}) {
            m_router.UpdateAction(m_router.GetAction(id));
            // With the condition unmet, each of the three shows disabled, including 31850, whose
            // update handler calls Enable(true).
            EXPECT_EQ(m_router.GetAction(id)->isEnabled(), condition) << id;
            m_router.Execute(id);
        }
        // All three handlers ran once only in the round where the condition holds.
        EXPECT_EQ(ran, condition ? 3 : 0);
        // What the handlers say besides stays theirs.
        EXPECT_EQ(m_router.GetAction(31850)->text(), "Save screen as JPEG...");
        // The range update checks the first map command, and it stays checked whether or not the
        // condition holds.
        EXPECT_TRUE(map->isChecked());
    }
}

TEST_F(RouterTest, HelpKeyInAnOpenMenuNamesTheHighlightedItem)
{
    // The spy records each helpRequested emission along with its arguments.
    QSignalSpy help(&m_router, &CommandRouter::helpRequested);
    QMenu* file = m_router.FindMenu("&File");
    // A hovered signal from the menu makes that action's command the highlighted one.
    emit file->hovered(m_router.GetAction(31785));
    EXPECT_EQ(m_router.GetHighlightedCommand(), 31785);
    // F1 sent to the open menu emits helpRequested with the highlighted command's id as its first
    // argument.
    QTest::keyClick(file, Qt::Key_F1);
    ASSERT_EQ(help.count(), 1);
    EXPECT_EQ(help.at(0).at(0).toInt(), 31785);
    emit file->aboutToHide();
    // Closing the menu clears the highlighted command back to 0.
    EXPECT_EQ(m_router.GetHighlightedCommand(), 0);
}

} // namespace command_router_test
