/*
 * Implements the main window: it builds menus and toolbars through a CommandRouter, owns the two
 * status panes and the interface font, and handles close and help. A close goes through the view
 * first, then the KeepOpenScope gate, then stores placement, toolbar layout and font before
 * closing every other top-level window. Help requests from F1, the router, the help menu and
 * posted help events pass through OnCommandHelp or OnHelpContext, which pick a context and open
 * the help page in a browser.
 */
#include "app/shell/MainFrame.h"

#include "app/commands/CommandIcons.h"
#include "app/commands/CommandRouter.h"
#include "app/commands/CommandTable.h"
#include "app/commands/HelpPage.h"
#include "app/shell/KeepOpenScope.h"
#include "app/view/QuillonView.h"
#include "foundation/ByteStream.h"
#include "foundation/ParameterStreamer.h"
#include "foundation/WinAppX.h"
#include "foundation/WndFontMap.h"
#include "platform/Help.h"
#include "platform/MessageBox.h"
#include "platform/OpenUrl.h"
#include "platform/Screens.h"
#include "platform/SettingsStore.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFontDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QShortcut>
#include <QStatusBar>
#include <QToolBar>
#include <QWhatsThis>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

using namespace tarnwick;

namespace {

constexpr const char* kFrameProgramName = "Tarnwick";
constexpr int kPane1Width = 200;
// Draw tools whose buttons are checked one at a time.
constexpr int kDrawTools[] = {31801, 31802, 31809, 31862, 31858};
// A stored interface font is used only when it names a face and has a size one can read.
constexpr int kLargestUiFontPixels = 256;

bool IsUsableUiFont(const LogFont& font)
{
    // Widened to 64 bits before llabs so the most negative 32-bit height cannot overflow; a height
    // of -12 counts as 12.
    int64_t height = std::llabs(static_cast<int64_t>(font.height));
    return font.faceName[0] != 0 && height >= 1 && height <= kLargestUiFontPixels;
}

} // namespace

CMainFrame::CMainFrame()
{
    setObjectName(QStringLiteral("QuillonMainForm"));
    // Closing the frame does not delete it, so the windows kept by CloseWithMainWindow outlive the
    // close and are deleted only with the frame.
    setAttribute(Qt::WA_DeleteOnClose, false);
}

CMainFrame::~CMainFrame()
{
    // Deletes the windows CloseWithMainWindow kept; the guarded pointer is null for any already
    // destroyed, and deleting null does nothing.
    for (const QPointer<QWidget>& window : m_closedWithMainWindow)
        delete window.data();
}

void CMainFrame::CloseWithMainWindow(QWidget* window)
{
    // The flag is cleared before close so the window is not deleted during its own close; it is
    // deleted with the frame instead.
    const bool goesWithItsClose = window->testAttribute(Qt::WA_DeleteOnClose);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    const bool closed = window->close();
    if (!goesWithItsClose)
        return;
    // A window that refused the close gets its flag back, so it still deletes itself when it later
    // closes.
    if (closed)
        m_closedWithMainWindow.append(window);
    else
        window->setAttribute(Qt::WA_DeleteOnClose, true);
}

// The program ends with its main window, as the frame's end ends the message
// loop: every other window of it closes now, each as its own close does
// (keeping its settings), whether the main window owns it or not. The event
// loop then ends with the last window; a window that refuses to close (the
// management window while busy) stays, and the program ends when it closes.
void CMainFrame::CloseOtherWindows()
{
    // The list is taken first with guarded pointers, because closing one window can hide or
    // destroy others; each is checked again before it is closed.
    QList<QPointer<QWidget>> windows;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != this && window->isVisible())
            windows.append(window);
    for (const QPointer<QWidget>& window : windows)
        if (window && window->isVisible())
            CloseWithMainWindow(window);
}

void CMainFrame::Create(CQuillonView* view, std::function<std::vector<CommandTarget*>()> targets)
{
    m_view = view;
    if (view)
        setCentralWidget(view);
    // Kept to size the toolbar icons below.
    m_nScreenResolution = logicalDpiX();

    m_router = new CommandRouter(this, std::move(targets));
    m_router->BuildMenuBar(menuBar());
    connect(m_router, &CommandRouter::helpRequested, this, [this](int command) {
        // A command of 0 passes context 0, which OnCommandHelp turns into the highlighted
        // command's page or the main window's own page.
        OnCommandHelp(command ? kHelpIdBaseCommand + static_cast<uint32_t>(command) : 0);
    });

    const int iconSize = ToolBarIconSize(m_nScreenResolution);
    m_mainToolBar = new QToolBar(QStringLiteral("Standard"), this);
    // restoreState matches bars by object name, so the names must be set before the stored state
    // is applied.
    m_mainToolBar->setObjectName(QStringLiteral("ToolBar%1").arg(kMainToolBarId));
    m_drawToolBar = new QToolBar(QStringLiteral("Drawing"), this);
    m_drawToolBar->setObjectName(QStringLiteral("ToolBar%1").arg(kDrawToolBarId));
    for (QToolBar* bar : {m_mainToolBar, m_drawToolBar}) {
        bar->setIconSize(QSize(iconSize, iconSize));
        bar->setAllowedAreas(Qt::AllToolBarAreas);
        addToolBar(Qt::TopToolBarArea, bar);
    }
    m_router->FillToolBar(m_mainToolBar, MainToolBarButtons());
    m_router->FillToolBar(m_drawToolBar, DrawToolBarButtons());
    CreateStatusPanes();

    // A bar state that does not fit these bars is ignored by restoreState.
    std::vector<uint8_t> state = ReadSettingsBytes(kToolBarsRecord);
    if (!state.empty())
        restoreState(QByteArray(reinterpret_cast<const char*>(state.data()), static_cast<qsizetype>(state.size())));
    // The drawing bar starts hidden whatever the stored state said; ShowDrawToolbar shows it.
    m_drawToolBar->hide();
    LoadUiFont();

    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    help->setContext(Qt::WindowShortcut);
    connect(help, &QShortcut::activated, this, [this] { OnCommandHelp(0); });

    OnCommand(ID_VIEW_TOOLBAR, [this] { OnToggleToolBar(); });
    OnUpdateCommand(ID_VIEW_TOOLBAR, [this](CommandUpdate& update) { update.SetCheck(m_mainToolBar->isVisible()); });
    OnCommand(ID_VIEW_STATUS_BAR, [this] { OnToggleStatusBar(); });
    OnUpdateCommand(ID_VIEW_STATUS_BAR, [this](CommandUpdate& update) { update.SetCheck(statusBar()->isVisible()); });
    OnCommand(ID_EDIT_FONT, [this] { OnFont(); });
    // Both index and finder open the help page at its top, bypassing the context choice in
    // OnCommandHelp.
    OnCommand(ID_HELP_INDEX, [this] { OnHelpContext(0); });
    OnCommand(ID_HELP_FINDER, [this] { OnHelpContext(0); });
    OnCommand(ID_CONTEXT_HELP, [] { QWhatsThis::enterWhatsThisMode(); });
    m_router->UpdateTimedActions();
}

void CMainFrame::CreateStatusPanes()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar%1").arg(kStatusBarId));
    for (int pane = 0; pane < 2; ++pane) {
        m_statusPanes[pane] = new QLabel(bar);
        m_statusPanes[pane]->setObjectName(QStringLiteral("StatusPane%1").arg(pane == 0 ? kStatusPane0 : kStatusPane1));
    }
    // The first pane asks for half the full-screen client width; the second, added with stretch 1,
    // takes what is left.
    m_statusPanes[0]->setMinimumWidth(FullScreenClientSize().width() / 2);
    m_statusPanes[1]->setMinimumWidth(kPane1Width);
    bar->addWidget(m_statusPanes[0]);
    bar->addWidget(m_statusPanes[1], 1);
}

void CMainFrame::SetStatusText0(const QString& text)
{
    m_statusPanes[0]->setText(text);
}

void CMainFrame::SetStatusText1(const QString& text)
{
    m_statusPanes[1]->setText(text);
}

QString CMainFrame::GetStatusText(int pane) const
{
    // Any pane number other than 0 or 1 gives empty text.
    return pane >= 0 && pane < 2 && m_statusPanes[pane] ? m_statusPanes[pane]->text() : QString();
}

void CMainFrame::ShowDrawToolbar(bool show)
{
    m_drawToolBar->setVisible(show);
    // Showing the drawing bar also clears the stop-drawing button.
    if (show)
        if (QAction* stop = m_router->GetAction(ID_STOP_DRAWING))
            stop->setChecked(false);
}

void CMainFrame::CheckDrawTool(int command)
{
    for (int tool : kDrawTools)
        if (QAction* action = m_router->GetAction(tool)) {
            action->setCheckable(true);
            // Only the tool equal to command ends up checked; a command not in the list leaves all
            // of them unchecked.
            action->setChecked(tool == command);
        }
    if (QAction* stop = m_router->GetAction(ID_STOP_DRAWING))
        stop->setChecked(false);
}

void CMainFrame::UpdateTitle(const QString& documentTitle)
{
    setWindowTitle(QString::fromLatin1(kFrameProgramName) + QStringLiteral(" - ") + documentTitle);
}

bool CMainFrame::IsCloseAllowed() const
{
    // The frame's own flag and every live KeepOpenScope must both allow the close.
    return m_bCloseAllowed && !KeepOpenScope::IsKeeping();
}

bool CMainFrame::OnShowPosition(float latitude, float longitude)
{
    // Without a view nothing is shown and false is returned.
    return m_view && m_view->OnShowPosition(latitude, longitude);
}

void CMainFrame::LoadUiFont()
{
    CByteStream stream;
    CWinAppX::ReadSettingsBlob(kFontRecord, stream);
    LogFont font;
    if (stream.GetSize() > 0) {
        CParameterStreamer block(stream, CParameterStreamer::modeRead);
        font = block.GetLogFont(kFontRecord);
    }
    // An absent or unusable record falls back to 9-point Verdana at weight 400; at 96 dpi the
    // height is -round(9 * 96 / 72) = -12.
    if (!IsUsableUiFont(font)) {
        font = LogFont();
        std::strcpy(font.faceName, "Verdana");
        font.height = -static_cast<int32_t>(std::lround(9.0 * logicalDpiY() / 72.0));
        font.weight = 400;
    }
    m_uiFont = font;
    if (CWinAppX* app = CWinAppX::GetApp())
        app->SetWindowFont(this, &m_uiFont);
}

void CMainFrame::OnFont()
{
    bool chosen = false;
    QFont font = QFontDialog::getFont(&chosen, tarnwick::FontFromLogFont(m_uiFont), this);
    // A cancelled dialog leaves the font as it was; the chosen font is written to the settings
    // only when the main window closes.
    if (!chosen)
        return;
    m_uiFont = tarnwick::LogFontFromFont(font, logicalDpiY());
    if (CWinAppX* app = CWinAppX::GetApp())
        app->SetWindowFont(this, &m_uiFont);
    update();
}

void CMainFrame::OnToggleToolBar()
{
    m_mainToolBar->setVisible(!m_mainToolBar->isVisible());
}

void CMainFrame::OnToggleStatusBar()
{
    statusBar()->setVisible(!statusBar()->isVisible());
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // The view first closes its previews; a 3D flight that must stop first
    // has the close asked again once it has.
    m_bCloseAskedAgain = false;
    if (m_view && m_view->OnQueryClose()) {
        event->ignore();
        // Marks that a close is pending again; the flag is reset at the start of every closeEvent,
        // and the queued close runs after this event has ended.
        m_bCloseAskedAgain = true;
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    // The refused request is dropped, not queued; only a new request can close the program later.
    if (!IsCloseAllowed()) {
        event->ignore();
        return;
    }
    CWinAppX* app = CWinAppX::GetApp();
    // Without an application object nothing is stored, and the close still goes ahead.
    if (app) {
        app->SaveWindowPlacement(kPlacementRecord, this, false);
        QByteArray state = saveState();
        WriteSettingsBytes(kToolBarsRecord, state.constData(), static_cast<size_t>(state.size()));
        CByteStream stream;
        {
            CParameterStreamer block(stream, CParameterStreamer::modeWrite);
            block.PutLogFont(kFontRecord, m_uiFont);
        }
        CWinAppX::WriteSettingsBlob(kFontRecord, stream);
        app->SetClosing(true);
    }
    event->accept();
    // The other windows are closed only after this close is accepted, each through its own close.
    CloseOtherWindows();
}

bool CMainFrame::event(QEvent* event)
{
    // Help events posted by other code are answered the same way as a command's help.
    if (event->type() == CommandHelpEvent::EventType()) {
        OnCommandHelp(static_cast<CommandHelpEvent*>(event)->Context());
        return true;
    }
    return QMainWindow::event(event);
}

void CMainFrame::OnCommandHelp(uint32_t context)
{
    if (context == 0) {
        int highlighted = m_router ? m_router->GetHighlightedCommand() : 0;
        // For example with highlighted command 5 the context is kHelpIdBaseCommand + 5; with none,
        // the main window's resource page.
        context = highlighted ? kHelpIdBaseCommand + static_cast<uint32_t>(highlighted)
                              : kHelpIdBaseResource + kMainFrameTemplateId;
    }
    // Menus and drags end first; the page opens from the event loop.
    while (QWidget* popup = QApplication::activePopupWidget())
        if (!popup->close())
            break;
    // A menu opened from the keyboard leaves the menu bar holding the keys
    // when it closes without a choice: the map takes them back, as it had them.
    if (m_view && menuBar()->hasFocus())
        m_view->setFocus(Qt::OtherFocusReason);
    // Queued so the page opens after the popups and the current event have finished.
    QMetaObject::invokeMethod(this, [this, context] { OnHelpContext(context); }, Qt::QueuedConnection);
}

void CMainFrame::OnHelpContext(uint32_t context)
{
    std::string page = HelpPagePath();
    std::error_code error;
    // The error_code overload reports a missing or unreadable path as false instead of throwing.
    if (!std::filesystem::is_regular_file(page, error)) {
        ShowMessageBox("The help file " + page + " cannot be found.", "Error", MessageButtons::Ok, MessageIcon::Error);
        return;
    }
    // A context of 0 opens the page without an anchor.
    if (!OpenUrl(FileUrl(page, context ? HelpAnchor(context) : std::string())))
        ShowMessageBox("The help file " + page + " could not be opened: no program to show it could be started.",
                       "Error", MessageButtons::Ok, MessageIcon::Error);
}
