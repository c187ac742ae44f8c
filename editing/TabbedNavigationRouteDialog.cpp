/*
 * Builds the two-page navigation route window, embeds the General and Waypoints pages as child
 * widgets, and coordinates them. OnInitDialog restores the remembered corner and page and
 * initialises both pages. OnOK runs both pages' checks before any write, then makes every write
 * inside one SaveRouteEdit call. SaveSettings stores the window's corner and page, then each
 * page's own settings. Without both SetRoute and SetHosts, OnOK closes the window without storing.
 */
#include "editing/TabbedNavigationRouteDialog.h"

#include "ui_TabbedNavigationRoute.h"

#include "editing/ManageNavigationRouteDialog.h"
#include "editing/NavRouteDialogHost.h"
#include "editing/NavigationRouteDialog.h"
#include "foundation/ByteStream.h"
#include "foundation/ParameterStreamer.h"
#include "foundation/WinAppX.h"
#include "geodata/features/UserFeature.h"

#include <QSignalBlocker>
#include <QTabWidget>

namespace {

// A page is a child widget of its tab, not a window of its own.
void EmbedPage(CDialogF* page, QWidget* tab)
{
    // Reparenting with Qt::Widget makes the page a child instead of a top-level window, and the
    // tab's layout places it, so each tab needs a layout.
    page->setParent(tab, Qt::Widget);
    tab->layout()->addWidget(page);
}

} // namespace

// The pages are created with no parent; EmbedPage gives them their tabs as parents, so Qt deletes
// them along with the window.
CTabbedNavigationRouteDialog::CTabbedNavigationRouteDialog(QWidget* parent)
    : CDialogFX(kTemplate, parent), m_ui(std::make_unique<Ui::TabbedNavigationRoute>()),
      m_pGeneral(new CNavigationRouteDialog(nullptr)), m_pWaypoints(new CManageNavigationRouteDialog(nullptr))
{
    m_ui->setupUi(this);
    EmbedPage(m_pGeneral, m_ui->generalTab);
    EmbedPage(m_pWaypoints, m_ui->waypointsTab);
    m_pGeneral->SetOwnerDialog(this);
    m_pWaypoints->SetOwnerDialog(this);
    connect(m_ui->saveButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // ShowPage blocks the tab widget's signals while it sets the index, so this connection does
    // not loop back into itself.
    connect(m_ui->tabWidget, &QTabWidget::currentChanged, this, [this](int index) { OnSelChangeTab(index); });
}

CTabbedNavigationRouteDialog::~CTabbedNavigationRouteDialog() = default;

QTabWidget* CTabbedNavigationRouteDialog::GetTabs() const
{
    return m_ui->tabWidget;
}

void CTabbedNavigationRouteDialog::SetRoute(CUserFeature* route)
{
    m_pRoute = route;
    m_pGeneral->SetFeature(route);
    m_pWaypoints->SetRoute(route);
}

void CTabbedNavigationRouteDialog::SetHosts(tarnwick::IFeatureDialogHost* host, tarnwick::INavRouteDialogHost* routeHost)
{
    m_pRouteHost = routeHost;
    m_pGeneral->SetHost(host);
    m_pWaypoints->SetHosts(host, routeHost);
}

bool CTabbedNavigationRouteDialog::OnInitDialog()
{
    CDialogFX::OnInitDialog();
    LoadSettings();
    // Each page loads with the window, whichever is shown.
    m_pGeneral->InitialiseNow();
    m_pWaypoints->InitialiseNow();
    ShowPage(m_nFirstPage);
    return false;
}

void CTabbedNavigationRouteDialog::LoadSettings()
{
    CByteStream stream;
    CWinAppX::ReadSettingsBlob(kSettingsRecord, stream);
    if (stream.GetSize() == 0)
        return;
    CParameterStreamer block(stream, CParameterStreamer::modeRead);
    RestorePosition(block);
    // Tab is written only when the page is not General. Whatever value comes back, ShowPage turns
    // anything but kWaypointsPage into General.
    m_nFirstPage = static_cast<int32_t>(block.GetUInt("Tab"));
}

void CTabbedNavigationRouteDialog::ShowPage(int index)
{
    // A page remembered by another program version, or damaged, shows General.
    if (index != kWaypointsPage)
        index = kGeneralPage;
    {
        // Blocking stops setCurrentIndex from emitting currentChanged back into OnSelChangeTab.
        const QSignalBlocker blocker(m_ui->tabWidget);
        m_ui->tabWidget->setCurrentIndex(index);
    }
    if (index == kGeneralPage)
        m_pGeneral->FocusName();
    else
        m_pWaypoints->FocusFirstButton();
}

void CTabbedNavigationRouteDialog::OnSelChangeTab(int index)
{
    ShowPage(index);
}

void CTabbedNavigationRouteDialog::OnOK()
{
    // The General page is checked where it can be seen: a failure leaves it
    // shown with the focus on the field at fault.
    const int shown = m_ui->tabWidget->currentIndex();
    // The switch is silent, so ShowPage does not put the focus on the name before the checks run.
    if (shown != kGeneralPage) {
        const QSignalBlocker blocker(m_ui->tabWidget);
        m_ui->tabWidget->setCurrentIndex(kGeneralPage);
    }
    // Both pages' checks run before anything is written; a false from either returns with the
    // window still open.
    if (!m_pGeneral->UpdateData(true) || !m_pWaypoints->UpdateData(true))
        return;
    // On success the tab shown before is restored, again without signals.
    if (shown != kGeneralPage) {
        const QSignalBlocker blocker(m_ui->tabWidget);
        m_ui->tabWidget->setCurrentIndex(shown);
    }
    // Every check has passed: only now the step, the writes and the save.
    if (m_pRoute && m_pRouteHost) {
        // Both writes run inside the host's callback, so the host wraps them in one operation.
        // m_bStored takes the host's result, and keeps its old value when there is no route or no
        // host.
        m_bStored = m_pRouteHost->SaveRouteEdit(m_pRoute, [this] {
            m_pGeneral->WriteChecked();
            m_pWaypoints->WriteWaypoints();
        });
    }
    // The window closes even when nothing was stored; WasStored tells the two cases apart.
    EndDialogOK();
}

void CTabbedNavigationRouteDialog::SaveSettings()
{
    CByteStream stream;
    {
        CParameterStreamer block(stream, CParameterStreamer::modeWrite);
        SavePosition(block);
        // Page 0 is not written, so a record with no Tab entry restores General.
        if (const int tab = m_ui->tabWidget->currentIndex(); tab != 0)
            block.PutUInt("Tab", static_cast<uint32_t>(tab));
    }
    CWinAppX::WriteSettingsBlob(kSettingsRecord, stream);
    // Each page then saves its own record; for the General page this also lets go of its feature.
    m_pGeneral->SaveSettings();
    m_pWaypoints->SaveSettings();
}
