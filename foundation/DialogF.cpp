#include "foundation/DialogF.h"

#include "foundation/DefaultPlacement.h"
#include "foundation/KeepOnScreen.h"
#include "foundation/ParameterStreamer.h"
#include "foundation/QtText.h"
#include "foundation/StringXVector.h"
#include "foundation/WinAppX.h"
#include "platform/Help.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <algorithm>

namespace {

CStringX FromQString(const QString& text)
{
    return CStringX(text.toStdString());
}

int32_t Signed(uint32_t value)
{
    return static_cast<int32_t>(value);
}

} // namespace

CDialogF::CDialogF(uint32_t templateId, QWidget* parent) : QDialog(parent), m_templateId(templateId) {}

CDialogF::~CDialogF() = default;

bool CDialogF::OnInitDialog()
{
    // The controls show the dialog's members before the user sees them.
    UpdateData(false);
    if (!m_acceleratorTable.empty())
        LoadAccelerators();
    return true;
}

void CDialogF::LoadAccelerators()
{
    if (m_acceleratorsLoaded)
        return;
    m_acceleratorsLoaded = true;
    for (const Accelerator& accelerator : m_acceleratorTable) {
        auto* shortcut = new QShortcut(accelerator.keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        int command = accelerator.command;
        connect(shortcut, &QShortcut::activated, this, [this, command] { ExecuteCommand(command); });
    }
}

void CDialogF::InitialiseNow()
{
    if (m_initialised)
        return;
    m_initialised = true;
    OnInitDialog();
}

void CDialogF::showEvent(QShowEvent* event)
{
    InitialiseNow();
    OwnHelpKey();
    WidenForTitle();
    // A dialog not placed yet is centred on its owner first.
    QDialog::showEvent(event);
    // Whatever placement the dialog was given, stored or default, it opens
    // wholly on its screen.
    if (!event->spontaneous())
        tarnwick::KeepOnScreenAsShown(this);
}

void CDialogF::OwnHelpKey()
{
    // Known only once shown: a page is made as a dialog and then put inside
    // another. Qt runs none of several shortcuts of one key in one window, so
    // the window alone owns F1 and asks the page that holds the focus.
    if (m_helpKey || !isWindow())
        return;
    m_helpKey = new QShortcut(QKeySequence(Qt::Key_F1), this);
    m_helpKey->setContext(Qt::WindowShortcut);
    connect(m_helpKey, &QShortcut::activated, this, [this] {
        CDialogF* asked = this;
        for (QWidget* inside = QApplication::focusWidget(); inside && isAncestorOf(inside);
             inside = inside->parentWidget())
            if (auto* page = qobject_cast<CDialogF*>(inside)) {
                asked = page;
                break;
            }
        asked->OnCommandHelp();
    });
}

void CDialogF::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::WindowTitleChange && isVisible())
        WidenForTitle();
}

void CDialogF::WidenForTitle()
{
    if (!isWindow())
        return; // a page inside another window has no title bar
    const int needed = std::max(tarnwick::MinimumWindowSize(this).width(), tarnwick::TitleBarWidth(this));
    if (width() >= needed)
        return;
    const QPoint centre = geometry().center();
    resize(needed, height());
    OnWidenedForTitle();
    // A window given its place keeps its centre there, on its screen; one not
    // placed yet is placed over its owner as it shows.
    if (testAttribute(Qt::WA_Moved)) {
        QRect area = geometry();
        area.moveCenter(centre);
        tarnwick::PlaceArea(this, area);
    }
}

bool CDialogF::UpdateData(bool)
{
    return true;
}

void CDialogF::accept()
{
    OnOK();
}

void CDialogF::reject()
{
    OnCancel();
}

void CDialogF::OnOK()
{
    if (!UpdateData(true))
        return;
    EndDialogOK();
}

void CDialogF::EndDialogOK()
{
    m_cancelled = false;
    SaveSettings();
    QDialog::accept();
}

void CDialogF::OnCancel()
{
    m_cancelled = true;
    SaveSettings();
    QDialog::reject();
}

void CDialogF::OnCommand(int id, CommandHandler handler)
{
    m_commandTarget.OnCommand(id, std::move(handler));
}

void CDialogF::OnUpdateCommand(int id, UpdateHandler handler)
{
    m_commandTarget.OnUpdateCommand(id, std::move(handler));
}

bool CDialogF::ExecuteCommand(int id)
{
    return m_commandTarget.RunCommand(id);
}

QAction* CDialogF::AddMenuCommand(QMenu* menu, const QString& text, int id)
{
    QAction* action = menu->addAction(text);
    tarnwick::CommandTarget::SetCommandId(action, id);
    // The one way from an item to its command, for the menu bar and the
    // context menus alike: a context menu needs no look at what exec returned.
    connect(action, &QAction::triggered, this, [this, action] { OnMenuCommand(action); });
    return action;
}

void CDialogF::OnMenuCommand(QAction* action)
{
    // The item may have been enabled when its menu last opened, not now.
    tarnwick::CommandTarget* targets[] = {&m_commandTarget};
    tarnwick::UpdateCommandAction(action, targets);
    if (action->isEnabled())
        ExecuteCommand(CommandIdOf(action));
}

int CDialogF::CommandIdOf(const QAction* action)
{
    return tarnwick::CommandTarget::CommandIdOf(action);
}

void CDialogF::SetDialogMenu(QMenuBar* menu)
{
    if (!menu)
        return;
    delete m_menu;
    m_menu = menu;
    menu->setParent(this);
    if (layout())
        layout()->setMenuBar(menu);
    for (QMenu* popup : menu->findChildren<QMenu*>())
        WatchMenu(popup);
    m_menuLoaded = true;
}

void CDialogF::WatchMenu(QMenu* popup)
{
    connect(popup, &QMenu::aboutToShow, this, [this, popup] { UpdateMenu(popup); });
    connect(popup, &QMenu::hovered, this, [this](QAction* action) {
        // An item that opens a sub-menu has no help of its own.
        m_helpItem = action && !action->menu() ? CommandIdOf(action) : 0;
    });
    connect(popup, &QMenu::aboutToHide, this, [this] { m_helpItem = 0; });
    // An open menu keeps the keyboard; F1 still asks for the highlighted item's help.
    popup->installEventFilter(this);
}

bool CDialogF::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1 &&
        qobject_cast<QMenu*>(watched)) {
        OnCommandHelp();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void CDialogF::UpdateMenu(QMenu* popup)
{
    if (!popup)
        return;
    tarnwick::CommandTarget* targets[] = {&m_commandTarget};
    for (QAction* action : popup->actions())
        tarnwick::UpdateCommandAction(action, targets);
}

uint32_t CDialogF::GetHelpContext() const
{
    if (m_helpItem != 0)
        return static_cast<uint32_t>(m_helpItem) + tarnwick::kHelpIdBaseCommand;
    QWidget* focus = QApplication::focusWidget();
    if (focus && (focus == this || isAncestorOf(focus))) {
        if (uint32_t id = tarnwick::GetHelpId(focus))
            return id;
    }
    return m_templateId + tarnwick::kHelpIdBaseResource;
}

bool CDialogF::OnCommandHelp()
{
    CWinAppX* app = CWinAppX::GetApp();
    QWidget* main = app ? app->GetMainWindow() : nullptr;
    if (!main)
        return true;
    tarnwick::CommandHelpEvent request(GetHelpContext());
    QCoreApplication::sendEvent(main, &request);
    return true;
}

void CDialogF::LoadComboHistory(QComboBox* combo, const CParameterStreamer& block, std::string_view key)
{
    if (!combo)
        return;
    CStringXVector list;
    block.GetStringList(key, list);
    if (list.empty())
        return;
    // Items first: the first item added to an empty combo box would replace its text.
    for (size_t i = 1; i < list.size(); ++i)
        combo->addItem(tarnwick::ToQString(list[i]));
    if (combo->isEditable())
        combo->setEditText(tarnwick::ToQString(list[0]));
    else
        combo->setCurrentText(tarnwick::ToQString(list[0]));
}

void CDialogF::SaveComboHistory(QComboBox* combo, CParameterStreamer& block, std::string_view key)
{
    if (!combo)
        return;
    CStringXVector list;
    CStringX text = FromQString(combo->currentText());
    list.Add(text);
    if (!text.IsEmpty())
        list.Add(text);
    for (int i = 0; i < combo->count() && list.GetCount() < kComboHistoryLength; ++i) {
        CStringX item = FromQString(combo->itemText(i));
        if (!item.IsEmpty() && list.Find(item) < 0)
            list.Add(item);
    }
    block.PutStringList(key, list);
}

void CDialogF::PushComboText(QComboBox* combo)
{
    if (!combo)
        return;
    QString text = combo->currentText();
    if (text.isEmpty())
        return;
    // Fixed-string matching ignores case, so "auckland" gives way to "Auckland".
    int existing = combo->findText(text, Qt::MatchFixedString);
    if (existing >= 0)
        combo->removeItem(existing);
    combo->insertItem(0, text);
    combo->setCurrentIndex(0);
}

void CDialogF::SavePosition(CParameterStreamer& block) const
{
    CWinAppX::SaveWindowCorner(block, this);
}

void CDialogF::RestorePosition(const CParameterStreamer& block)
{
    CWinAppX::RestoreWindowCorner(block, this);
}

void CDialogF::SaveRect(CParameterStreamer& block) const
{
    CWinAppX::SaveWindowArea(block, this);
}

void CDialogF::RestoreRect(const CParameterStreamer& block)
{
    int left = Signed(block.GetUInt("L"));
    int top = Signed(block.GetUInt("T"));
    // 64 bits: damaged edges must not overflow on the way to a width.
    int64_t width = std::clamp<int64_t>(int64_t(Signed(block.GetUInt("R"))) - left, 0, 1 << 16);
    int64_t height = std::clamp<int64_t>(int64_t(Signed(block.GetUInt("B"))) - top, 0, 1 << 16);
    const QRect area(left, top, int(width), int(height));
    // No rectangle stored, or one the dialog cannot be used at.
    if (area.isEmpty() || tarnwick::IsBelowMinimum(this, area.size())) {
        tarnwick::PlaceAtDefault(this);
        return;
    }
    tarnwick::PlaceArea(this, area);
}
