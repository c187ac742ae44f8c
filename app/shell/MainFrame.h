// CMainFrame: the program's one main window around the map view: the menus,
// the main and drawing tool bars, the two-pane status bar, the interface font
// and the window's placement kept between runs, the help page, and the gate
// that decides whether a close request may go ahead.
#pragma once

#include "foundation/CommandTarget.h"
#include "foundation/LogFont.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CQuillonView;
class QLabel;
class QToolBar;

namespace tarnwick {
class CommandRouter;
}

class CMainFrame : public QMainWindow, public tarnwick::CommandTarget {
    Q_OBJECT
public:
    // Ids of the status bar and its two panes.
    static constexpr int kStatusBarId = 59393;
    static constexpr int kStatusPane0 = 100;
    static constexpr int kStatusPane1 = 101;
    // The settings records of the window.
    static constexpr const char* kPlacementRecord = "QuillonMainForm";
    static constexpr const char* kFontRecord = "Font";
    static constexpr const char* kToolBarsRecord = "ToolBars"; // in the group "Settings": "Settings/ToolBars"

    CMainFrame();
    ~CMainFrame() override;

    // Builds the window around the view: menus, tool bars, status bar, the
    // saved bar state and the interface font. The targets are the view, the
    // document, the frame and the application, in that order.
    void Create(CQuillonView* view, std::function<std::vector<tarnwick::CommandTarget*>()> targets);
    CQuillonView* GetActiveView() const { return m_view; }
    tarnwick::CommandRouter* GetRouter() const { return m_router; }
    QToolBar* GetMainToolBar() const { return m_mainToolBar; }
    QToolBar* GetDrawToolBar() const { return m_drawToolBar; }

    void SetStatusText0(const QString& text);
    void SetStatusText1(const QString& text);
    QString GetStatusText(int pane) const;

    // Shows or hides the drawing tool bar; showing it releases "Stop drawing".
    void ShowDrawToolbar(bool show);
    // Checks the drawing tool's button and releases the other tools' and "Stop drawing".
    void CheckDrawTool(int command);

    // False while the program must not close for a reason of its caller's
    // own (the options' GPS page describing a unit): close requests are then
    // ignored. Work that a close must not cut off holds a KeepOpenScope.
    void AllowClose(bool allow) { m_bCloseAllowed = allow; }
    // Whether a close request would go ahead now: allowed, and no work keeps the program.
    bool IsCloseAllowed() const;
    // A close request was put off until the view had stopped its 3D flight,
    // and is on its way again.
    bool IsCloseAskedAgain() const { return m_bCloseAskedAgain; }

    // "Tarnwick - <document title>".
    void UpdateTitle(const QString& documentTitle);
    const LogFont& GetUiFont() const { return m_uiFont; }

    // Closes a window as the main window closes: as the window's own close
    // does, but one that goes with its close is kept until the main window
    // goes. The close may come while a question waits in an event loop of its
    // own, run by that window's code (a printout from the page navigator
    // asking where to write its file), and the window must outlive that code.
    void CloseWithMainWindow(QWidget* window);

    // Another program asks to see a position (degrees); the view answers.
    bool OnShowPosition(float latitude, float longitude);

    // A help request: the context id, or 0 for the highlighted menu item or
    // else the main window; the page opens once the menus have closed.
    void OnCommandHelp(uint32_t context);
    // Opens the help page at the context's topic (the top for 0).
    void OnHelpContext(uint32_t context);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void CloseOtherWindows();
    void CreateStatusPanes();
    void LoadUiFont();
    void OnFont();
    void OnToggleToolBar();
    void OnToggleStatusBar();

    CQuillonView* m_view = nullptr;
    tarnwick::CommandRouter* m_router = nullptr;
    QToolBar* m_mainToolBar = nullptr;
    QToolBar* m_drawToolBar = nullptr;
    QLabel* m_statusPanes[2] = {nullptr, nullptr};
    LogFont m_uiFont;
    bool m_bCloseAllowed = true;
    bool m_bCloseAskedAgain = false;
    int m_nScreenResolution = 96;
    // Closed with this window, to go with it (CloseWithMainWindow).
    QList<QPointer<QWidget>> m_closedWithMainWindow;
};
