// The view's construction, its commands, its state and its teardown.
#include "app/view/QuillonView.h"
#include "app/view/ViewGraphHost.h"

#include "app/commands/CommandTable.h"
#include "app/shell/MainFrame.h"
#include "app/shell/QuillonDoc.h"
#include "app/view/ZoomSteps.h"
#include "editing/ImportHost.h"
#include "geodata/tables/TextColumnIndex.h"
#include "platform/MessageBox.h"
#include "render/BaseQuillonViewPort.h"
#include "render/3d/3DQuillonViewPort.h"
#include "tools/search/MapObjectInfoDialog.h"

#include <QApplication>
#include <QClipboard>

#include <cstdio>

using namespace tarnwick;

namespace {

constexpr int kCopyPositionCommand = 32047;
constexpr int kMapPointColourCommand = 31884;
constexpr int kBackCommand = 31892;
constexpr int kForwardCommand = 31891;

} // namespace

CQuillonView::CQuillonView(CQuillonDoc* document, QWidget* parent) : QWidget(parent), m_pDocument(document)
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_BackBuffer.SetChangeHandler([this](const QRegion& region) { OnBackBufferChanged(region); });
    m_HousekeepingTimer.setInterval(kHousekeepingMs);
    connect(&m_HousekeepingTimer, &QTimer::timeout, this, [this] { OnTimer(kHousekeepingTimer); });
    RegisterCommands();
    RegisterEditModeCommands();
    RegisterDatabaseConditions();
    MakeToolCursors();
    PrepareWindowFor3D();
}

CQuillonView::~CQuillonView()
{
    m_HousekeepingTimer.stop();
    // A running GPS transfer and the management window close first; then the
    // place and scale of the map shown are written.
    for (QPointer<QWidget>* window : {&m_hGpsDialog, &m_hManageFeaturesWnd})
        if (*window)
            (*window)->close();
    // The information window has no parent: it goes with the view, its
    // settings kept as it closes.
    if (m_hMapObjectInfo) {
        m_hMapObjectInfo->close();
        delete m_hMapObjectInfo.data();
    }
    // The graphs ask this view for their features: they go with it.
    for (const QPointer<QWidget>& window : m_TrackProfileWnds)
        delete window.data();
    SaveMapScale();
    SaveMapCentre();
    SaveViewSettings();
    // The frame is being deleted: the editing modes end without it.
    EndEditModes(true);
    UnloadMap();
    m_BackBuffer.SetChangeHandler({});
}

void CQuillonView::RegisterCommands()
{
    RegisterPrintCommands();
    OnCommand(ID_COMPACT_DATABASE, [this] { OnCompactDatabase(); });
    OnUpdateCommand(ID_COMPACT_DATABASE, [this](CommandUpdate& update) { update.Enable(IsFree()); });

    for (const ZoomStep& zoom : ZoomSteps()) {
        const int step = zoom.step;
        OnCommand(zoom.command, [this, step] { SetZoom(step); });
        OnUpdateCommand(zoom.command, [this, step](CommandUpdate& update) {
            // The smallest steps would lay out too many pages in the page navigator.
            update.Enable(m_bMapLoaded && !m_bMoving && !m_b3DMode && !(step <= 1 && m_pNavigator));
            update.SetCheck(step == m_nZoomIndex);
        });
    }
    OnCommand(ID_ZOOM_IN, [this] { OnZoomIn(); });
    OnUpdateCommand(ID_ZOOM_IN, [this](CommandUpdate& update) {
        const CSourceMap* series = GetCurrentSourceMap();
        update.Enable(IsFree() && !m_bMoving && !m_b3DMode && series && m_nZoomIndex < series->iMaxZoomStep);
    });
    OnCommand(ID_ZOOM_OUT, [this] { OnZoomOut(); });
    OnUpdateCommand(ID_ZOOM_OUT, [this](CommandUpdate& update) {
        const CSourceMap* series = GetCurrentSourceMap();
        update.Enable(IsFree() && !m_bMoving && !m_b3DMode && series && m_nZoomIndex > series->iMinZoomStep &&
                      !(m_pNavigator && m_nZoomIndex < 2));
    });

    OnCommand(kBackCommand, [this] { OnBack(); });
    OnUpdateCommand(kBackCommand,
                    [this](CommandUpdate& update) { update.Enable(IsMapReady() && m_BackHistory.GetCount() > 1); });
    OnCommand(kForwardCommand, [this] { OnForward(); });
    OnUpdateCommand(kForwardCommand,
                    [this](CommandUpdate& update) { update.Enable(IsMapReady() && !m_ForwardHistory.IsEmpty()); });

    OnCommand(kCopyPositionCommand, [this] { OnCopyPosition(); });
    OnUpdateCommand(kCopyPositionCommand, [this](CommandUpdate& update) { update.Enable(IsMapReady()); });
    OnCommand(kMapPointColourCommand, [this] { OnMapPointColour(); });
    OnUpdateCommand(kMapPointColourCommand, [this](CommandUpdate& update) { update.Enable(IsMapReady()); });

    RegisterUndoCommands();
    RegisterFeatureOperationCommands();
    RegisterNavRouteCommands();
    RegisterSearchCommands();
    RegisterImportCommands();
    RegisterGpsCommands();
    RegisterExportCommands();
    RegisterMenuCommands();
    RegisterWindowCommands();
    RegisterManageFeaturesCommands();
    RegisterScreenImageCommands();
    RegisterPhotoCommands();
    RegisterProfileCommands();
    Register3DCommands();
    RegisterPresentationCommands();
    OnCommandRange(kFirstMapCommand, kLastMapCommand, [this](int id) { OnSelectMap(id); });
    OnUpdateCommandRange(kFirstMapCommand, kLastMapCommand,
                         [this](CommandUpdate& update) { UpdateMapCommand(update); });
}

bool CQuillonView::IsMapReady() const
{
    // Frames queued or playing keep the 3D view busy.
    return m_bMapLoaded && !Is3DBusy();
}

bool CQuillonView::IsFree() const
{
    return IsMapReady() && !m_bGpsBusy && !m_hManageFeaturesWnd;
}

CSourceMap* CQuillonView::GetCurrentSourceMap() const
{
    return m_pViewPort ? m_pViewPort->GetSourceMap() : nullptr;
}

CGroundPoint CQuillonView::GetCentre() const
{
    return m_pViewPort ? m_pViewPort->GetCenter() : CGroundPoint{};
}

CGeoPoint CQuillonView::GetMapCentrePosition() const
{
    CGeoPoint point;
    const CSourceMap* series = GetCurrentSourceMap();
    if (!series)
        return point;
    const CGroundPoint centre = GetCentre();
    point.SetFromGrid(centre.east, centre.north, 0, 0, series->GetCoordinateSystem());
    return point;
}

CMainFrame* CQuillonView::GetMainFrame() const
{
    return qobject_cast<CMainFrame*>(window());
}

int CQuillonView::OnLoadCollection(CDatabaseObjectCollection* collection)
{
    if (m_pDocument)
        m_pDocument->LoadCollection(collection);
    return 0;
}

bool CQuillonView::OnQueryClose()
{
    // The print previews and the page navigator close with the window; a 3D
    // flight stops first, and the close is asked again once it has.
    CMainFrame* frame = GetMainFrame();
    for (QPointer<QWidget>* preview : {&m_pNavigator, &m_pPreview, &m_pPreview2, &m_p3DPreview})
        if (*preview) {
            if (frame)
                frame->CloseWithMainWindow(*preview);
            else
                (*preview)->close();
            *preview = nullptr;
        }
    if (IsFlightPlaying()) {
        m_p3DViewPort->StopAnimation();
        return true;
    }
    return false;
}

void CQuillonView::OnCopyPosition()
{
    char text[32];
    std::snprintf(text, sizeof text, " %.7d %.7d", m_ptCursorMap.east, m_ptCursorMap.north);
    QApplication::clipboard()->setText(QString::fromLatin1(text));
}

void CQuillonView::OnMapPointColour()
{
    if (!m_pViewPort)
        return;
    const uint32_t colour = m_pViewPort->GetPixelColour(0, m_ptContext.north, m_ptContext.east);
    ShowMessageBox("RGB(" + std::to_string(colour & 0xFF) + ", " + std::to_string(colour >> 8 & 0xFF) + ", " +
                       std::to_string(colour >> 16 & 0xFF) + ")",
                   "Map point colour");
}

void CQuillonView::OnCompactDatabase()
{
    CQuillonDatabaseManager* database = m_pDocument ? m_pDocument->GetDatabaseManager() : nullptr;
    if (database && !database->Compact())
        ShowMessageBox("The user features database could not be compacted: " + std::string(database->GetLastError()),
                       "Error", MessageButtons::Ok, MessageIcon::Error);
}

bool CQuillonView::ConnectRapi()
{
    // The connection needs CeRapiInitEx, CeRapiUninit and CeRapiInvoke, which
    // no library on this platform provides.
    return false;
}

void CQuillonView::DisconnectRapi()
{
    // CeRapiUninit would end the connection; there is none and no such entry.
}
