// CDialogF: the base of nearly every dialog: accelerators, a dialog menu whose
// items follow their update handlers, context help sent to the main window,
// settings saved on OK and on Cancel, combo box histories and positions kept
// in parameter blocks.
#pragma once

#include "foundation/CommandTarget.h"

#include <QDialog>
#include <QKeySequence>
#include <QString>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

class CParameterStreamer;
class QAction;
class QComboBox;
class QMenu;
class QMenuBar;
class QShortcut;

class CDialogF : public QDialog {
    Q_OBJECT
public:
    using CommandHandler = std::function<void()>;
    using UpdateHandler = std::function<void(tarnwick::CommandUpdate&)>;
    struct Accelerator {
        QKeySequence keys;
        int command;
    };

    // The template id names the dialog (its help context is the id + 0x20000).
    explicit CDialogF(uint32_t templateId, QWidget* parent = nullptr);
    ~CDialogF() override;

    // Runs once, just before the dialog is first shown: fills the controls
    // from the members (UpdateData(false)), then loads the accelerators;
    // overrides call it first.
    virtual bool OnInitDialog();
    // Runs OnInitDialog now unless it has run: a page inside another window
    // loads with that window, shown or not.
    void InitialiseNow();
    // OK: exchanges and checks the data; a failure keeps the dialog open and
    // saves nothing. Otherwise not cancelled, SaveSettings, and the dialog ends.
    virtual void OnOK();
    // Cancel (also Escape and closing the window): cancelled, SaveSettings, end.
    virtual void OnCancel();
    // Where derived dialogs write their records; IsCancelled() tells OK from Cancel.
    virtual void SaveSettings() {}
    // Moves the data between the controls and the dialog's members; false when
    // what was entered is not acceptable.
    virtual bool UpdateData(bool saveAndValidate);
    bool IsCancelled() const { return m_cancelled; }
    uint32_t GetTemplateId() const { return m_templateId; }

    // Command routing within the dialog.
    void OnCommand(int id, CommandHandler handler);
    void OnUpdateCommand(int id, UpdateHandler handler);
    // Runs the command's handler; false when it has none.
    bool ExecuteCommand(int id);

    // The accelerators a derived dialog sets in its constructor; they work from
    // OnInitDialog on.
    void SetAcceleratorTable(std::vector<Accelerator> table) { m_acceleratorTable = std::move(table); }
    // Makes the menu bar the dialog's menu (the dialog owns it). Items are the
    // actions made by AddMenuCommand.
    void SetDialogMenu(QMenuBar* menu);
    QMenuBar* GetDialogMenu() const { return m_menu; }
    bool IsMenuLoaded() const { return m_menuLoaded; }
    // An item of the dialog's menu bar or of a context menu: choosing it (a
    // click, its key, QAction::trigger) runs the command, unless the command's
    // update handler disables it by then.
    QAction* AddMenuCommand(QMenu* menu, const QString& text, int id);
    static int CommandIdOf(const QAction* action);
    // Updates every command item of the popup before it shows: an item whose
    // command has neither an update nor a command handler is disabled.
    void UpdateMenu(QMenu* popup);

    // The context id help is asked for now, and the request to the main window.
    uint32_t GetHelpContext() const;
    bool OnCommandHelp();
    // The command of the menu item last highlighted; 0 when none.
    int GetHelpItem() const { return m_helpItem; }

    // Combo box histories: element 0 is the text, the rest the list.
    static void LoadComboHistory(QComboBox* combo, const CParameterStreamer& block, std::string_view key);
    static void SaveComboHistory(QComboBox* combo, CParameterStreamer& block, std::string_view key);
    static void PushComboText(QComboBox* combo);
    static constexpr int kComboHistoryLength = 16;

    // The window's own area's corner ("L", "T") or rectangle (also "R", "B"),
    // placed exactly there whether the window manager has framed it yet or not;
    // a window maximised keeps the area a restore gives back (CWinAppX).
    void SavePosition(CParameterStreamer& block) const;
    void RestorePosition(const CParameterStreamer& block);
    void SaveRect(CParameterStreamer& block) const;
    void RestoreRect(const CParameterStreamer& block);

    void accept() override;
    void reject() override;

protected:
    // The end of a successful OK: not cancelled, SaveSettings, the dialog ends.
    // For an OnOK that has made its own checks.
    void EndDialogOK();
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    // The window was widened for its title (as it showed or as its title
    // changed): a window that keeps proportions of its own fits them again.
    virtual void OnWidenedForTitle() {}
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A window narrower than its title bar needs (the window manager would cut
    // the title) grows to that width, staying on its screen.
    void WidenForTitle();
    // F1 asks for help wherever the focus is in the window; in a page inside
    // it, for the page's.
    void OwnHelpKey();
    void LoadAccelerators();
    void WatchMenu(QMenu* menu);
    void OnMenuCommand(QAction* action);

    uint32_t m_templateId;
    std::vector<Accelerator> m_acceleratorTable;
    bool m_acceleratorsLoaded = false;
    bool m_menuLoaded = false;
    QMenuBar* m_menu = nullptr;
    QShortcut* m_helpKey = nullptr;
    int m_helpItem = 0;
    bool m_cancelled = false;
    bool m_initialised = false;
    tarnwick::CommandTarget m_commandTarget;
};
