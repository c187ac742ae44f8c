/*
 * Drives menus the way a user does and records what each chosen command did, so a test can check
 * every enabled item against a table of rows. A MenuOpener opens a menu and hands it to a callback
 * while it is up. Walker::Walk collects the enabled command items, and Run chooses each one
 * through Watched. Watched pushes a Watch onto m_watches, so the hooks set in the constructor and
 * the 10 ms OnTick timer log boxes, file choosers, links and modal dialogs into the topmost Watch.
 * Once events have settled, Watched pops the Watch and adds the mail and the new windows, and
 * Check compares the Observed result with the row's Effect. The Walker must outlive every walk,
 * because its destructor puts back the earlier hooks and PATH.
 */
#include "MenuWalk.h"

#include "foundation/CommandTarget.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace menuwalk {

namespace {

// Compares by pointer; a QPointer whose widget was deleted reads as null and so never matches a
// live widget.
bool Holds(const std::vector<QPointer<QWidget>>& widgets, const QWidget* widget)
{
    return std::any_of(widgets.begin(), widgets.end(), [&](const QPointer<QWidget>& w) { return w == widget; });
}

// A snapshot of the visible top-level widgets, held as QPointer so an entry whose widget is
// deleted later turns null and does not dangle.
std::vector<QPointer<QWidget>> ShownWindows()
{
    std::vector<QPointer<QWidget>> shown;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible())
            shown.emplace_back(widget);
    return shown;
}

// A window a command opened: not a menu, a tool tip or a popup of the map.
bool IsOwnWindow(const QWidget* widget)
{
    const Qt::WindowType type = widget->windowType();
    // A widget shown without activating is treated like a popup here, so CloseNewWindows neither
    // reports it nor closes it.
    return !qobject_cast<const QMenu*>(widget) && type != Qt::ToolTip && type != Qt::Popup && type != Qt::ToolTip &&
           type != Qt::SplashScreen && !widget->testAttribute(Qt::WA_ShowWithoutActivating);
}

void HideMenus(QMenu& menu)
{
    // Each pass closes the current top popup, so any open sub-menus are closed before the menu
    // itself is hidden.
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    menu.hide();
}

std::string Join(const std::vector<std::string>& texts)
{
    // Puts ", " between items: {"a","b"} gives "a, b", and an empty list gives an empty string.
    std::string joined;
    for (const std::string& text : texts)
        joined += (joined.empty() ? "" : ", ") + text;
    return joined;
}

std::string Printable(const std::string& text)
{
    std::string line = text;
    // Newlines in a box's text become spaces, so the failure message stays on one line.
    std::replace(line.begin(), line.end(), '\n', ' ');
    return line;
}

tarnwick::MessageAnswer CautiousAnswer(tarnwick::MessageButtons buttons)
{
    // OK when it is the only button, No to a yes/no question, and Cancel for every other set of
    // buttons.
    switch (buttons) {
    case tarnwick::MessageButtons::Ok:
        return tarnwick::MessageAnswer::Ok;
    case tarnwick::MessageButtons::YesNo:
        return tarnwick::MessageAnswer::No;
    default:
        return tarnwick::MessageAnswer::Cancel;
    }
}

Effect Of(Effect::Kind kind, std::string what)
{
    // Sets only the kind and the text; every other field keeps its default from Effect.
    Effect effect;
    effect.kind = kind;
    effect.what = std::move(what);
    return effect;
}

} // namespace

std::string Observed::Describe() const
{
    // Lists only the parts that are not empty, each followed by a space, e.g. "boxes [Delete?] a
    // mail "; when every part is empty it returns "nothing".
    std::string text;
    if (!modals.empty())
        text += "modal dialogs [" + Join(modals) + "] ";
    if (!boxes.empty()) {
        std::vector<std::string> lines;
        for (const std::string& box : boxes)
            lines.push_back(Printable(box));
        text += "boxes [" + Join(lines) + "] ";
    }
    if (!windows.empty())
        text += "windows [" + Join(windows) + "] ";
    if (choosers)
        text += "file choosers " + std::to_string(choosers) + " ";
    if (!urls.empty())
        text += "links [" + Join(urls) + "] ";
    if (mailed)
        text += "a mail ";
    if (ended)
        text += "a loop ended ";
    return text.empty() ? "nothing" : text;
}

Effect OpensModal(std::string dialogClass)
{
    return Of(Effect::Modal, std::move(dialogClass));
}

Effect AnswersModal(std::string dialogClass, std::function<bool(QWidget*)> answer)
{
    Effect effect = Of(Effect::Modal, std::move(dialogClass));
    effect.answer = std::move(answer);
    return effect;
}

Effect ShowsBox(std::string textStart)
{
    return Of(Effect::Box, std::move(textStart));
}

Effect OpensWindow(std::string windowClass)
{
    return Of(Effect::Window, std::move(windowClass));
}

Effect AsksForFile()
{
    return Of(Effect::Chooser, "a file");
}

Effect ChoosesFile(std::string path)
{
    // The same kind as AsksForFile; the path is what the constructor's chooser hooks return in
    // place of cancelling.
    Effect effect = Of(Effect::Chooser, "a file");
    effect.file = std::move(path);
    return effect;
}

Effect OpensLink()
{
    return Of(Effect::Url, "a link");
}

Effect MailsFile()
{
    return Of(Effect::Mail, "a mail");
}

Effect Changes(std::string name, std::function<std::string()> probe)
{
    Effect effect = Of(Effect::Changes, std::move(name));
    effect.probe = std::move(probe);
    return effect;
}

Effect RunsUntilEnded(std::string name, std::function<bool()> during)
{
    Effect effect = Of(Effect::Runs, std::move(name));
    effect.during = std::move(during);
    return effect;
}

Effect Toggles(std::string name, std::function<std::string()> probe)
{
    // A toggle is a change checked twice: Run chooses the item again and expects the probe to read
    // as it did before the first choice.
    Effect effect = Changes(std::move(name), std::move(probe));
    effect.toggles = true;
    return effect;
}

Effect Skipped(std::string reason)
{
    return Of(Effect::Skip, std::move(reason));
}

Effect First(std::function<void()> before, Effect effect)
{
    effect.before = std::move(before);
    return effect;
}

Effect Then(Effect effect, std::function<void()> after)
{
    effect.after = std::move(after);
    return effect;
}

Effect Keeping(Effect effect)
{
    effect.keepWindows = true;
    return effect;
}

QString PlainText(const QString& text)
{
    // Keeps the text before the first tab and drops every '&', so "&Save\tCtrl+S" becomes "Save".
    QString plain = text.section(QLatin1Char('\t'), 0, 0);
    plain.remove(QLatin1Char('&'));
    return plain;
}

std::vector<Item> CommandItems(QMenu& menu)
{
    std::vector<Item> items;
    // Sub-menus are expanded in place, so items come out depth first in menu order. A command id
    // takes precedence over the action's data, and an action whose data is a non-zero int is
    // marked byData; every other action is left out.
    for (QAction* action : menu.actions()) {
        if (QMenu* sub = action->menu()) {
            std::vector<Item> more = CommandItems(*sub);
            items.insert(items.end(), more.begin(), more.end());
        } else if (const int command = tarnwick::CommandTarget::CommandIdOf(action)) {
            items.push_back({action, command, PlainText(action->text()), &menu});
        } else if (action->data().typeId() == QMetaType::Int && action->data().toInt() != 0) {
            items.push_back({action, action->data().toInt(), PlainText(action->text()), &menu, true});
        }
    }
    return items;
}

MenuOpener MenuOfBar(QMenu* menu)
{
    return [menu](const std::function<void(QMenu&)>& whileUp) {
        // A click on the title, then on each sub-menu: each brings its items up to date.
        menu->popup(QPoint(0, 0));
        for (QAction* action : menu->actions())
            if (QMenu* sub = action->menu()) {
                sub->popup(QPoint(0, 0));
                sub->hide();
            }
        // The callback runs while the menu is still shown; HideMenus then closes whatever the
        // callback or the chosen command left up.
        whileUp(*menu);
        HideMenus(*menu);
    };
}

bool ChooseItem(QMenu& menu, int command)
{
    for (const Item& item : CommandItems(menu)) {
        if (item.command != command)
            continue;
        // The first item with the command decides: if it is disabled the search stops with false,
        // even when a later item has the same command.
        if (!item.action->isEnabled())
            return false;
        if (item.byData) {
            // The menu's run returns the item highlighted when Enter is
            // pressed; an item triggered from outside is not returned.
            item.menu->setActiveAction(item.action);
            QTest::keyClick(item.menu, Qt::Key_Return);
            return true;
        }
        // The menus close before trigger(), so the command runs with no popup active.
        HideMenus(menu);
        item.action->trigger();
        return true;
    }
    return false;
}

bool ChooseFromMenuBar(QMenuBar& bar, int command)
{
    for (QAction* title : bar.actions()) {
        QMenu* menu = title->menu();
        if (!menu)
            continue;
        bool chosen = false;
        // Menus are opened and closed in turn, and the loop stops at the first one whose item was
        // chosen.
        MenuOfBar(menu)([&](QMenu& shown) { chosen = ChooseItem(shown, command); });
        if (chosen)
            return true;
    }
    return false;
}

MenuOpener RightClick(QWidget* target, std::function<QPoint()> at)
{
    return [target, at](const std::function<void(QMenu&)>& whileUp) {
        // sendEvent below returns only after the context menu's own loop ends, so the menu is
        // found by polling every 5 ms from inside that loop; the timer stops before whileUp so it
        // cannot fire again while the callback runs nested events.
        QTimer wait;
        wait.setInterval(5);
        QObject::connect(&wait, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            wait.stop();
            whileUp(*menu);
            // whileUp may already have closed the menu by choosing an item.
            if (menu->isVisible())
                menu->close();
        });
        wait.start();
        const QPoint point = at();
        QContextMenuEvent click(QContextMenuEvent::Mouse, point, target->mapToGlobal(point));
        QApplication::sendEvent(target, &click);
        // Stops the timer in case no menu ever came up.
        wait.stop();
    };
}

bool Settle(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // Events run at least once, even with a zero timeout. With no condition the full time is
    // waited and the result is true; with a condition the result is true as soon as it holds and
    // false once timeoutMs has passed without it.
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (condition && condition())
            return true;
    } while (clock.elapsed() < timeoutMs);
    return !condition;
}

Walker::Walker(std::vector<Row> rows) : m_rows(std::move(rows)), m_mailRecord(m_folder.File("mail"))
{
    // A stand-in mail program that writes down that it was asked.
    const std::string bin = m_folder.File("bin");
    std::filesystem::create_directories(bin);
    m_folder.Write("bin/xdg-email", "#!/bin/sh\necho \"$@\" > '" + m_mailRecord + "'\n");
    std::filesystem::permissions(bin + "/xdg-email", std::filesystem::perms::owner_all);
    // PATH is saved before the script's folder is put in front of it, so an xdg-email run by name
    // is the script, which writes its arguments to m_mailRecord; the destructor restores PATH.
    m_path = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(bin) + ":" + m_path);

    // Each hook logs into the innermost Watch, so an item chosen inside a dialog that another item
    // opened is credited to that inner item. Outside any watch a box is still answered but not
    // recorded. The destructor restores the hooks these calls return.
    m_boxes = tarnwick::SetMessageBoxHook([this](const tarnwick::MessageBoxRequest& request) {
        if (!m_watches.empty())
            m_watches.back().seen.boxes.push_back(request.text);
        return CautiousAnswer(request.buttons);
    });
    // Shared by all four file hooks: it counts the chooser and returns the row's file, or nullopt
    // (a cancel) when the row has no file; with no watch running it returns nullopt without
    // counting.
    auto chosen = [this]() -> std::optional<std::string> {
        if (m_watches.empty())
            return std::nullopt;
        Watch& watch = m_watches.back();
        ++watch.seen.choosers;
        if (watch.row->effect.file.empty())
            return std::nullopt;
        return watch.row->effect.file;
    };
    m_open = tarnwick::SetOpenFileHook([chosen](const tarnwick::OpenFileRequest&) { return chosen(); });
    m_openMany = tarnwick::SetOpenFilesHook([chosen](const tarnwick::OpenFileRequest&) {
        const std::optional<std::string> file = chosen();
        // A chooser of several files gets a list of one, or an empty list when cancelled.
        return file ? std::vector<std::string>{*file} : std::vector<std::string>{};
    });
    m_save = tarnwick::SetSaveFileHook([chosen](const tarnwick::SaveFileRequest&) { return chosen(); });
    m_pdf = tarnwick::SetPdfFileChooser([chosen](const std::string&) { return chosen(); });
    m_urls = tarnwick::SetOpenUrlHook([this](const std::string& url) {
        if (!m_watches.empty())
            m_watches.back().seen.urls.push_back(url);
        // Returns true, as if the link had opened.
        return true;
    });
    // The timer fires only while an event loop runs (inside Settle, or a dialog's or menu's own
    // loop); OnTick is what answers or closes modal dialogs.
    m_timer.setInterval(10);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { OnTick(); });
    m_timer.start();
}

Walker::~Walker()
{
    m_timer.stop();
    tarnwick::SetMessageBoxHook(m_boxes);
    tarnwick::SetOpenFileHook(m_open);
    tarnwick::SetOpenFilesHook(m_openMany);
    tarnwick::SetSaveFileHook(m_save);
    tarnwick::SetOpenUrlHook(m_urls);
    tarnwick::SetPdfFileChooser(m_pdf);
    qputenv("PATH", m_path);
}

const Row* Walker::FindRow(const std::string& window, int command) const
{
    // The first row that matches both window and command wins, so a duplicate row is never used.
    for (const Row& row : m_rows)
        if (row.window == window && row.command == command)
            return &row;
    return nullptr;
}

void Walker::Walk(const std::string& window, const MenuOpener& open, const std::function<void()>& prepare)
{
    // Prepare runs once before the items are collected and again in Run before each item, so every
    // item starts from the same state.
    if (prepare)
        prepare();
    std::vector<Item> offered;
    // Items are collected with the menu up and then chosen one by one, each time with the menu
    // opened afresh, because choosing an item closes the menu.
    open([&](QMenu& menu) {
        for (const Item& item : CommandItems(menu))
            if (item.action->isEnabled())
                offered.push_back(item);
    });
    for (const Item& item : offered) {
        const Row* row = FindRow(window, item.command);
        if (!row) {
            ADD_FAILURE() << window << ": the enabled item \"" << item.text.toStdString() << "\" (" << item.command
                          << ") has no row";
            continue;
        }
        // An item already reached, in this walk or an earlier one, is not chosen again.
        if (m_reached.count({window, item.command}))
            continue;
        Run(*row, open, prepare);
    }
}

bool Walker::Choose(const std::string& window, const MenuOpener& open, int command)
{
    const Row* row = FindRow(window, command);
    if (!row) {
        ADD_FAILURE() << window << ": no row for " << command;
        return false;
    }
    // Succeeds when the row is reached by now, or when any row was newly reached during this call,
    // e.g. by a walk nested inside the command.
    const size_t reached = m_reached.size();
    Run(*row, open, {});
    return m_reached.size() > reached || m_reached.count({window, command});
}

void Walker::Run(const Row& row, const MenuOpener& open, const std::function<void()>& prepare)
{
    SCOPED_TRACE(row.window + " / " + row.item);
    // A skipped row is marked reached without its menu being opened, so ExpectEveryRowReached
    // passes for it.
    if (row.effect.kind == Effect::Skip) {
        m_reached.insert({row.window, row.command});
        return;
    }
    if (prepare)
        prepare();
    if (row.effect.before)
        row.effect.before();
    // The probe reads after prepare and before() have run, so the comparison sees only what the
    // item itself changed.
    const std::string before = row.effect.probe ? row.effect.probe() : std::string();
    Observed seen;
    // When the item is missing or disabled, the row is not marked reached and its effect is not
    // checked.
    if (!Watched(row, open, seen)) {
        ADD_FAILURE() << row.window << ": \"" << row.item << "\" (" << row.command << ") was not offered enabled";
        return;
    }
    m_reached.insert({row.window, row.command});
    const std::string after = row.effect.probe ? row.effect.probe() : std::string();
    Check(row, seen, before, after);
    // A toggle is chosen a second time, with prepare run again but not before(), and the probe
    // must return to its first reading.
    if (row.effect.toggles) {
        Observed again;
        if (prepare)
            prepare();
        ASSERT_TRUE(Watched(row, open, again)) << "the second time";
        EXPECT_EQ(row.effect.probe(), before) << row.window << ": \"" << row.item << "\" chosen again puts "
                                              << row.effect.what << " back";
    }
    // after runs only when the item was chosen; both earlier failures return from Run before it.
    if (row.effect.after)
        row.effect.after();
}

bool Walker::Watched(const Row& row, const MenuOpener& open, Observed& seen)
{
    // The window snapshot is taken before the menu opens, so new windows and new modals can be
    // told apart from those already up.
    m_watches.push_back({&row, {}, ShownWindows(), {}});
    bool chosen = false;
    open([&](QMenu& menu) { chosen = ChooseWhileUp(menu, row); });
    // For a mail, events run for up to 10 s until the script has written its record; for any other
    // effect they run for 20 ms.
    if (row.effect.kind == Effect::Mail)
        Settle([&] { return std::filesystem::exists(m_mailRecord); }, 10000);
    else
        Settle({}, 20);
    // Copied before pop_back so no reference is kept to the popped element; nested watches pushed
    // during Settle have been popped again by now, leaving this one on top.
    Watch watch = m_watches.back();
    m_watches.pop_back();
    seen = watch.seen;
    // The record is removed each time, so the next item starts with no mail seen.
    seen.mailed = std::filesystem::exists(m_mailRecord);
    std::filesystem::remove(m_mailRecord);
    CloseNewWindows(watch, seen, row.effect.keepWindows);
    return chosen;
}

bool Walker::ChooseWhileUp(QMenu& menu, const Row& row)
{
    for (const Item& item : CommandItems(menu)) {
        // A wrong text only raises a test failure; the item is still chosen by its command.
        if (item.command == row.command) {
            EXPECT_TRUE(item.text.contains(QString::fromStdString(row.item)))
                << row.window << ": the item of " << row.command << " reads \"" << item.text.toStdString() << "\"";
        }
    }
    return ChooseItem(menu, row.command);
}

void Walker::CloseNewWindows(const Watch& watch, Observed& seen, bool keep) const
{
    for (const QPointer<QWidget>& window : ShownWindows()) {
        // Only new windows of the command's own kind that are still alive count; a window deleted
        // in the meantime is a null QPointer.
        if (!window || Holds(watch.windowsBefore, window) || !IsOwnWindow(window))
            continue;
        seen.windows.push_back(window->metaObject()->className());
        if (!keep)
            window->close();
    }
    // Widgets scheduled with deleteLater by those closes are destroyed now, before the next item
    // looks at the windows.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void Walker::OnTick()
{
    if (m_watches.empty())
        return;
    Watch& watch = m_watches.back();
    // during is called on each tick until it returns true once; after that, ended stays set.
    if (watch.row->effect.during && !watch.seen.ended)
        watch.seen.ended = watch.row->effect.during();
    QWidget* modal = QApplication::activeModalWidget();
    // Each modal is handled once per watch, and a modal that was up before the item was chosen is
    // left to the outer watch.
    if (!modal || Holds(watch.handled, modal) || Holds(watch.windowsBefore, modal))
        return;
    watch.handled.emplace_back(modal);
    watch.seen.modals.push_back(modal->metaObject()->className());
    const Row* row = watch.row;
    // When the row's answer returns true the dialog is left to it; otherwise a QDialog is rejected
    // and any other modal is closed.
    if (row->effect.answer && row->effect.answer(modal))
        return;
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
    else
        modal->close();
}

void Walker::Check(const Row& row, const Observed& seen, const std::string& before, const std::string& after) const
{
    const Effect& effect = row.effect;
    bool done = false;
    std::string wanted;
    switch (effect.kind) {
    case Effect::Modal:
        // Modal and Window need an exact class name.
        done = std::find(seen.modals.begin(), seen.modals.end(), effect.what) != seen.modals.end();
        wanted = "the modal dialog " + effect.what;
        break;
    case Effect::Box:
        // Box needs only a prefix (rfind at 0), so an empty what matches any box.
        done = std::any_of(seen.boxes.begin(), seen.boxes.end(),
                           [&](const std::string& text) { return text.rfind(effect.what, 0) == 0; });
        wanted = "a box \"" + effect.what + "...\"";
        break;
    case Effect::Window:
        done = std::find(seen.windows.begin(), seen.windows.end(), effect.what) != seen.windows.end();
        wanted = "the window " + effect.what;
        break;
    case Effect::Chooser:
        done = seen.choosers > 0;
        wanted = "a file chooser";
        break;
    case Effect::Url:
        done = !seen.urls.empty();
        wanted = "a link handed to the desktop";
        break;
    case Effect::Mail:
        done = seen.mailed;
        wanted = "a mail handed to the mail program";
        break;
    case Effect::Runs:
        done = seen.ended;
        wanted = effect.what + ", seen running and ended";
        break;
    case Effect::Changes:
        // Only the two probe readings need to differ: a zoom of "3" before and "4" after passes.
        done = before != after;
        wanted = "a change of " + effect.what + " (it stayed \"" + before + "\")";
        break;
    case Effect::Skip:
        done = true;
        break;
    }
    EXPECT_TRUE(done) << row.window << ": \"" << row.item << "\" (" << row.command << ") should give " << wanted
                      << "; it gave " << seen.Describe();
}

void Walker::ExpectEveryRowReached() const
{
    // Skipped rows are marked in Run, so a row fails here only when its item was never chosen.
    for (const Row& row : m_rows)
        EXPECT_TRUE(m_reached.count({row.window, row.command}))
            << row.window << ": \"" << row.item << "\" (" << row.command << ") was never offered enabled";
}

} // namespace menuwalk
