/*
 * Builds the modeless track profiles window, with a zero-margin layout holding the tab control and
 * an Action menu whose Copy and Save as commands act on the graph in the current tab. The window
 * restores its placement once, on its first OnInitDialog, and SaveSettings writes it back under
 * the same kPlacementName. ShowGraph passes a tab index straight through to the tab control.
 */
#include "tools/graphs/TrackProfileDialog.h"

#include "foundation/WinAppX.h"
#include "tools/graphs/TrackProfileTabCtrl.h"

#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>

CTrackProfileDialog::CTrackProfileDialog(QWidget* parent) : CDialogFX(kTemplateId, parent)
{
    setWindowTitle(tr("Track profiles"));
    setWindowFlags(Qt::Window);
    setSizeGripEnabled(true);
    resize(640, 420);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pTabCtrl = new CTrackProfileTabCtrl(this);
    m_pTabCtrl->setObjectName(QStringLiteral("tabCtrl"));
    layout->addWidget(m_pTabCtrl);
    auto* menuBar = new QMenuBar;
    QMenu* action = menuBar->addMenu(tr("Action"));
    AddMenuCommand(action, tr("Copy"), kCopyCommand);
    AddMenuCommand(action, tr("Save as"), kSaveAsCommand);
    SetDialogMenu(menuBar);
    // The lambdas use m_pTabCtrl, which is created above and is a child of this window, so it
    // exists for as long as these commands can arrive.
    OnCommand(kCopyCommand, [this] { m_pTabCtrl->CopyCurrentGraph(); });
    OnCommand(kSaveAsCommand, [this] { m_pTabCtrl->SaveCurrentGraph(); });
    // The dialog frees itself once it is finished, so anyone who created it with new must not use
    // the pointer after it closes.
    connect(this, &QDialog::finished, this, &QObject::deleteLater);
}

CTrackProfileDialog::~CTrackProfileDialog() = default;

bool CTrackProfileDialog::OnInitDialog()
{
    // Restoring only on the first call means a later OnInitDialog does not move the window back to
    // its stored placement.
    if (m_bFirstTime) {
        m_bFirstTime = false;
        if (CWinAppX* app = CWinAppX::GetApp())
            app->RestoreWindowPlacement(kPlacementName, this, false, true);
    }
    return CDialogFX::OnInitDialog();
}

void CTrackProfileDialog::ShowGraph(int index)
{
    m_pTabCtrl->ShowGraph(index);
}

void CTrackProfileDialog::SaveSettings()
{
    if (CWinAppX* app = CWinAppX::GetApp())
        app->SaveWindowPlacement(kPlacementName, this, false);
}
