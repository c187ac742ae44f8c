// Moving over the map: zoom steps, keys, the wheel, double-clicks, the back
// and forward histories, going to a position (ours, the overview's and
// another program's) and the overview window's centre.
#include "app/view/QuillonView.h"

#include "app/commands/CommandRouter.h"
#include "app/shell/MainFrame.h"
#include "app/view/ZoomSteps.h"
#include "geodata/coords/Projections.h"
#include "platform/MessageBox.h"
#include "render/BaseQuillonViewPort.h"
#include "render/3d/3DQuillonViewPort.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

using namespace tarnwick;

namespace {

constexpr int kStopCurrentOperation = 32016;
// One notch of the wheel moves a sixth of the window: 120 / 720.
constexpr int kWheelDivisor = 720;

// An open print preview, 3D preview or page navigator is rebuilt for the
// new place; they have a "Rebuild" slot once they exist.
void RebuildOpenPreviews(std::initializer_list<QPointer<QWidget>*> previews)
{
    for (QPointer<QWidget>* preview : previews)
        if (*preview)
            QMetaObject::invokeMethod(*preview, "Rebuild", Qt::DirectConnection);
}

} // namespace

// ---- Zoom ----

void CQuillonView::SetZoom(int step)
{
    CSourceMap* series = GetCurrentSourceMap();
    if (!series)
        return;
    step = std::clamp(step, series->iMinZoomStep, series->iMaxZoomStep);
    m_nZoomIndex = step;
    m_pViewPort->SetZoom(step, false);
    InvalidateWindow();
    m_pViewPort->LoadVisibleFeatures();
    RebuildPreviews();
    UpdateScaleStatus();
}

void CQuillonView::OnZoomIn()
{
    if (m_nZoomIndex < kHighestZoomStep)
        SetZoom(m_nZoomIndex + 1);
}

void CQuillonView::OnZoomOut()
{
    if (m_nZoomIndex > kLowestZoomStep)
        SetZoom(m_nZoomIndex - 1);
}

int CQuillonView::ZoomPercentToIndex(double ratio) const
{
    const CSourceMap* series = GetCurrentSourceMap();
    if (!series)
        return m_nZoomIndex;
    return ZoomPercentToStep(m_pViewPort->GetZoomPercentShown() * ratio, series->iMinZoomStep);
}

// ---- Keys, wheel and double-click ----

void CQuillonView::keyPressEvent(QKeyEvent* event)
{
    if (!m_bMapLoaded || m_bCaptureDialogOpen) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        ScrollByArrow(event->key());
        return;
    case Qt::Key_Escape:
        // A 3D flight stops first.
        if (IsFlightPlaying()) {
            m_p3DViewPort->StopAnimation();
            InvalidateWindow();
        }
        if (m_bBuildingNavRoute || m_bMoving || m_bDrawing || m_bJoining || m_bPresenting)
            if (CMainFrame* frame = GetMainFrame())
                if (CommandRouter* router = frame->GetRouter())
                    router->Execute(kStopCurrentOperation);
        return;
    case Qt::Key_Control:
        if (m_bDrawing)
            HidePopups();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void CQuillonView::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Control && m_bMapLoaded && m_bDrawing) {
        AfterScroll();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void CQuillonView::ScrollByArrow(int key)
{
    EndDrag();
    if (m_PopupWnd.isVisible())
        m_PopupWnd.hide();
    // The arrow keys do nothing while a 3D flight plays.
    if (IsFlightPlaying())
        return;
    const int width = this->width();
    const int height = this->height();
    HidePopups();
    switch (key) {
    case Qt::Key_Left:
        ScrollBy(-(width / 3), 0);
        break;
    case Qt::Key_Right:
        ScrollBy(width / 3, 0);
        break;
    case Qt::Key_Up:
        ScrollBy(0, -(height / 3));
        break;
    default:
        ScrollBy(0, height / 3);
        break;
    }
    AfterScroll();
}

void CQuillonView::EndDrag()
{
    // A drag of the move tool ends as its button's release ends it: the
    // feature is dropped where the frame is, and the frame is erased.
    if (m_bDragging)
        OnLButtonUp(m_ptDragLast, Qt::NoModifier);
}

void CQuillonView::wheelEvent(QWheelEvent* event)
{
    if (!m_bMapLoaded || !m_pViewPort) {
        QWidget::wheelEvent(event);
        return;
    }
    HidePopups();
    const int delta = event->angleDelta().y();
    if (event->modifiers() & Qt::ControlModifier)
        ScrollBy(delta * width() / kWheelDivisor, 0);
    else
        ScrollBy(0, delta * height() / kWheelDivisor);
    AfterScroll();
    event->accept();
}

void CQuillonView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!m_bMapLoaded || !m_pViewPort || event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    // In 3D mode the point where the view ray meets the terrain.
    const CGroundPoint ground = ScreenPointToGround(event->position().toPoint());
    GoToPosition(ground.north, ground.east, true);
}

// ---- Scrolling ----

void CQuillonView::ScrollBy(int dx, int dy)
{
    if (!m_pViewPort)
        return;
    // The 3D view scrolls itself and takes the map along.
    if (m_b3DMode && m_p3DViewPort) {
        m_p3DViewPort->Scroll(dx, dy);
        const CGroundPoint target = m_p3DViewPort->GetTargetPoint();
        m_pViewPort->SetCenter(target.north, target.east);
        InvalidateWindow();
    } else {
        m_pViewPort->Scroll(dx, dy);
    }
    RememberPosition();
}

void CQuillonView::AfterScroll()
{
    if (!m_pViewPort)
        return;
    if (m_b3DMode && m_p3DViewPort) {
        m_p3DViewPort->EndScroll();
        UpdateOverviewWindow();
        // Open previews are made anew at a tick of timer 77 once the scroll's
        // frames have played, not at every release.
        RebuildPreviews();
        return;
    }
    m_pViewPort->LoadVisibleFeatures();
    // The feature being drawn stays drawn: it joins the visible features once
    // the drawing tools exist.
    m_pViewPort->EndScroll();
    // The whole view is drawn again: the picture the scroll moved shows the
    // features that were in view before it, placed from the old corner
    // (rounding can put a point a pixel away from where the new corner puts
    // it), and the strips a drag uncovered were drawn with those features.
    InvalidateWindow();
    // The description popup pointed at a place the map has moved from.
    FollowViewPlace();
    ShowPopupsAgain();
    UpdateOverviewWindow();
    RebuildPreviews();
}

// ---- Histories ----

double CQuillonView::GetViewGroundWidth() const
{
    if (!m_pViewPort)
        return 0.0;
    if (m_b3DMode && m_p3DViewPort)
        return m_p3DViewPort->GetViewWidth();
    CMapRect ground;
    const QRect view = m_pViewPort->GetViewRect();
    m_pViewPort->ScreenRectToGround(&view, &ground);
    return static_cast<double>(ground.right) - ground.left;
}

void CQuillonView::RememberPosition()
{
    const CSourceMap* series = GetCurrentSourceMap();
    if (!series)
        return;
    const double halfWidth = GetViewGroundWidth() / 2;
    const CGeoPoint centre = GetMapCentrePosition();
    if (!m_BackHistory.IsEmpty() &&
        std::sqrt(m_BackHistory.GetAt(m_BackHistory.GetCount() - 1).SquaredChordTo(centre)) <= halfWidth)
        return;
    CGeoPoint point = centre;
    m_BackHistory.AddPointInKind(point);
    m_ForwardHistory = CGeoPath(series->GetCoordinateSystem());
}

bool CQuillonView::PeekHistory(CGeoPoint& point) const
{
    if (m_BackHistory.IsEmpty())
        return false;
    point = m_BackHistory.GetAt(m_BackHistory.GetCount() - 1);
    return true;
}

bool CQuillonView::StepHistory(bool forward, CGeoPoint* moved)
{
    CGeoPath& source = forward ? m_ForwardHistory : m_BackHistory;
    CGeoPath& target = forward ? m_BackHistory : m_ForwardHistory;
    if (source.IsEmpty())
        return false;
    CGeoPoint point = source.PopBack();
    if (moved)
        *moved = point;
    target.AddPointInKind(point);
    return true;
}

void CQuillonView::OnBack()
{
    if (!m_pViewPort)
        return;
    CGeoPoint point;
    if (!PeekHistory(point))
        return;
    // The place just arrived at counts as left: the one before it is the goal.
    if (std::sqrt(point.SquaredChordTo(GetMapCentrePosition())) < GetViewGroundWidth() / 4) {
        StepHistory(false);
        if (!PeekHistory(point))
            return;
    }
    CentreOnHistoryPoint(point);
}

void CQuillonView::OnForward()
{
    const CSourceMap* series = GetCurrentSourceMap();
    CGeoPoint point;
    if (!series || !StepHistory(true, &point))
        return;
    if (!point.EnsureGrid(series->GetCoordinateSystem()))
        return;
    CentreOnHistoryPoint(point);
}

void CQuillonView::CentreOnHistoryPoint(const CGeoPoint& point)
{
    m_pViewPort->SetCenter(point.north, point.east);
    if (m_b3DMode && m_p3DViewPort)
        m_p3DViewPort->LookAtPoint({point.north, point.east}, 0, false);
    InvalidateWindow();
    UpdateOverviewWindow();
    m_pViewPort->LoadVisibleFeatures();
    RebuildPreviews();
}

// ---- Going to a position ----

void CQuillonView::GoToPosition(int north, int east, bool force)
{
    CSourceMap* series = GetCurrentSourceMap();
    if (!series)
        return;
    if (!series->SegmentExists(north, east)) {
        ShowMessageBox("Coordinates not in currently selected map", "Error", MessageButtons::Ok, MessageIcon::Error);
        return;
    }
    if (force || !m_pViewPort->IsGroundPointInView(north, east)) {
        m_pViewPort->SetCenter(north, east);
        if (m_p3DViewPort && !m_bPresenting)
            m_p3DViewPort->LookAtPoint({north, east}, 0, false);
        // Inside an operation (an undo that brings back many points) the
        // features are read once, where the operation leaves the map.
        ReloadVisibleFeatures();
        RebuildPreviews();
        RememberPosition();
    }
    InvalidateWindow();
    if (!(m_p3DViewPort && m_bPresenting))
        MoveMarker(north, east);
    UpdateOverviewWindow();
    // The status line describes the place gone to, not the ground under the mouse.
    NoteViewPlace();
    m_ptCursorMap = {north, east};
    UpdateScaleStatus();
}

int CQuillonView::OnGoToNZMG(int north, int east)
{
    const CSourceMap* series = GetCurrentSourceMap();
    if (!series)
        return 0;
    CGeoPoint point;
    if (point.SetFromGrid(east, north, 0, 0, 1) && point.EnsureGrid(series->GetCoordinateSystem()))
        GoToPosition(point.north, point.east, true);
    else
        ShowMessageBox("Coordinates not in currently selected map", "Error", MessageButtons::Ok, MessageIcon::Error);
    return 0;
}

bool CQuillonView::OnShowPosition(float latitude, float longitude)
{
    // Nothing off the globe (or not a number) is converted; 180 degrees east
    // is the meridian of 180 west.
    int latitudeUnits = 0;
    int longitudeUnits = 0;
    if (!DegreesToSemicircles(latitude, longitude, &latitudeUnits, &longitudeUnits))
        return false;
    if (m_bMeasuring || m_bMoving || m_bCaptureDialogOpen || m_bJoining || m_bDrawing || m_bBuildingNavRoute ||
        !IsMapReady() || !m_pViewPort)
        return false;
    const CSourceMap* series = GetCurrentSourceMap();
    CGeoPoint point(latitudeUnits, longitudeUnits, 0, 0);
    if (!point.EnsureGrid(series->GetCoordinateSystem()))
        return false;
    if (m_pViewPort->IsGroundPointInView(point.north, point.east)) {
        MoveMarker(0, 0);
        HidePopups();
        // The map moves by the position's distance from the centre, so that it
        // comes to the centre.
        const CGroundPoint centre = GetCentre();
        const int dx = static_cast<int>((point.east - centre.east) * m_pViewPort->GetXScale() + 0.5);
        const int dy = static_cast<int>((centre.north - point.north) * m_pViewPort->GetYScale() + 0.5);
        ScrollBy(-dx, -dy);
        AfterScroll();
    } else {
        m_pViewPort->SetCenter(point.north, point.east);
        m_pViewPort->LoadVisibleFeatures();
        InvalidateWindow();
    }
    NoteViewPlace();
    m_ptCursorMap = {point.north, point.east};
    UpdateScaleStatus();
    return true;
}

void CQuillonView::UpdateOverviewWindow()
{
    const CSourceMap* series = GetCurrentSourceMap();
    if (!m_hOverviewWnd || !series)
        return;
    const CGroundPoint centre = GetCentre();
    CGeoPoint point;
    if (!point.SetFromGrid(centre.east, centre.north, 0, 0, series->GetCoordinateSystem()) || !point.EnsureGrid(1))
        return;
    QMetaObject::invokeMethod(m_hOverviewWnd, "ShowPosition", Qt::DirectConnection, Q_ARG(int, point.north),
                              Q_ARG(int, point.east));
}

void CQuillonView::RebuildPreviews()
{
    RebuildOpenPreviews({&m_pPreview, &m_p3DPreview, &m_pNavigator});
}
