// The left mouse button on the map: panning, the drawing tools on the track
// being drawn, the line tool's straight legs, dragging a feature being moved,
// and the description of the feature under a hovering cursor.
#include "app/view/QuillonView.h"

#include "app/undo/FeatureOperationScope.h"
#include "app/view/ToolCursors.h"
#include "geodata/coords/Projections.h"
#include "geodata/features/UserFeature.h"
#include "render/BaseQuillonViewPort.h"
#include "render/3d/3DQuillonViewPort.h"

#include <QMouseEvent>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace tarnwick;

namespace {

constexpr double kPi = 3.14159265358979323846;
// The pan starts only beyond this many pixels from the press.
constexpr int kPanSlack = 2;
// A press this close to a moved feature's root (in x and in y) grabs it.
constexpr int kDragReach = 30;
// Tool sizes in metres at k = 1.
constexpr double kPencilSpacing = 30;
constexpr double kPencilReach = 400;
// The pencil's reach is never less than this many pixels. On a coarse series
// the sizes in metres come to a few pixels at any zoom, and a mouse step
// longer than the reach left the end behind for the rest of the drag.
constexpr double kPencilReachFloorPixels = 20;
constexpr double kEraserRadius = 100;
constexpr double kNudgeRadius = 90;
constexpr double kBigNudgeRadius = 270;
constexpr int kDragFrameWidth = 3;

int Metres(double value)
{
    return static_cast<int>(std::lround(value));
}

} // namespace

// ---- Sizes ----

int CQuillonView::GetScreenDpi() const
{
    return m_dpiSource ? m_dpiSource() : logicalDpiX();
}

double CQuillonView::GetToolScale() const
{
    const double percent = m_pViewPort ? m_pViewPort->GetZoomPercentShown() : 100.0;
    // Below 96 dpi the whole multiple would be 0 and no tool would reach anything.
    const int multiple = std::max(1, GetScreenDpi() / 96);
    return percent > 0 ? multiple * 100.0 / percent : multiple;
}

double CQuillonView::GetPencilScale() const
{
    const double k = GetToolScale();
    if (!m_pViewPort)
        return k;
    // The coarser axis decides, so the floor holds in every direction.
    const double pixelsPerMetre = std::min(m_pViewPort->GetXScale(), m_pViewPort->GetYScale());
    if (pixelsPerMetre <= 0)
        return k;
    // The spacing keeps its share of the reach.
    return std::max(k, kPencilReachFloorPixels / pixelsPerMetre / kPencilReach);
}

// ---- Qt's mouse events ----

void CQuillonView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        OnLButtonDown(event->position().toPoint(), event->modifiers());
    else
        QWidget::mousePressEvent(event);
}

void CQuillonView::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
    OnMouseMove(event->position().toPoint(), event->modifiers(), event->buttons() & Qt::LeftButton);
}

void CQuillonView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        OnLButtonUp(event->position().toPoint(), event->modifiers());
    else
        QWidget::mouseReleaseEvent(event);
}

// ---- The handlers ----

void CQuillonView::OnLButtonDown(QPoint point, Qt::KeyboardModifiers modifiers)
{
    if (!IsMapReady() || !m_pViewPort)
        return;
    const bool ctrl = modifiers & Qt::ControlModifier;
    if (!m_bMoving)
        MoveMarker(0, 0);
    m_PopupWnd.Hide();

    if (!m_bMoving || ctrl) {
        if (!m_bDrawing || m_nDrawTool != kLineTool || ctrl)
            HidePopups(); // a pan
        else
            StartLine(point, modifiers);
    } else if (m_pEditFeature && m_pViewPort->ProjectFeature(m_pEditFeature)) {
        const QPoint root =
            ScreenViewPort()->ProjectToScreen(m_pEditFeature->RootRef().north, m_pEditFeature->RootRef().east);
        if (std::abs(point.x() - root.x()) <= kDragReach && std::abs(point.y() - root.y()) <= kDragReach) {
            m_rcDrag = QRect(root.x() - kDragReach, root.y() - kDragReach, 2 * kDragReach, 2 * kDragReach);
            m_ptDragLast = point;
            m_bDragging = true;
            InvalidateDragRect();
        }
    }
    m_ptDown = point;
    m_bButtonDown = true;
    m_nPencilEnd = -1;
    if (m_bDrawing && m_nDrawTool == kPencilTool && m_pEditFeature && m_pViewPort->ProjectFeature(m_pEditFeature)) {
        const CGroundPoint ground = m_pViewPort->ScreenToGround(point.x(), point.y());
        m_nPencilEnd = m_pEditFeature->NearerEndWithin(ground.north, ground.east, PencilReach());
    }
}

void CQuillonView::OnMouseMove(QPoint point, Qt::KeyboardModifiers modifiers, bool buttonDown)
{
    if (!m_pViewPort || !IsMapReady())
        return;
    // A release outside the window may not have reached us.
    if (m_bButtonDown && !buttonDown)
        m_bButtonDown = false;
    const bool ctrl = modifiers & Qt::ControlModifier;
    // The popup and the status line are made here for the place on screen now.
    NoteViewPlace();
    m_ptMouse = point;
    m_ptCursorMap = ScreenPointToGround(point);

    if (m_bDragging && !ctrl) {
        InvalidateDragRect();
        m_rcDrag.translate(point - m_ptDragLast);
        InvalidateDragRect();
        m_ptDragLast = point;
    } else if (!m_bDrawing || !m_bButtonDown || (ctrl && !m_bLineActive)) {
        if (m_bButtonDown) {
            const QPoint moved = point - m_ptDown;
            if (std::abs(moved.x()) > kPanSlack || std::abs(moved.y()) > kPanSlack) {
                const bool shift = modifiers & Qt::ShiftModifier;
                if (m_b3DMode && m_p3DViewPort && ctrl && shift)
                    m_p3DViewPort->QueuePitch(m_ptDown.y(), point.y());
                else if (m_b3DMode && m_p3DViewPort && ctrl)
                    m_p3DViewPort->QueueTurn(m_ptDown, point);
                else if (m_b3DMode && m_p3DViewPort && shift)
                    m_p3DViewPort->QueueClimb(moved.x() + moved.y());
                else
                    ScrollBy(moved.x(), moved.y()); // the map follows the mouse
                m_ptDown = point;
            }
        } else if (!m_bDrawing) {
            HoverAt(point);
        }
    } else {
        ApplyDrawTool(point, modifiers);
    }
    UpdateScaleStatus();
}

void CQuillonView::OnLButtonUp(QPoint point, Qt::KeyboardModifiers modifiers)
{
    Q_UNUSED(point);
    if (!m_bMapLoaded || !m_pViewPort)
        return;
    const bool ctrl = modifiers & Qt::ControlModifier;
    // A drag of the 3D view changes what an open 3D preview should show.
    if (m_bButtonDown && m_b3DMode && m_p3DPreview)
        m_b3DPreviewStale = true;
    if (m_bButtonDown) {
        if (!(m_bDrawing && ctrl))
            AfterScroll();
        m_bButtonDown = false;
    }
    m_nPencilEnd = -1;
    if (!m_bDragging) {
        if (m_bDrawing && m_pEditFeature) {
            if (m_bLineActive)
                FinishLine();
            StoreEditFeature();
        }
        return;
    }
    InvalidateDragRect();
    m_bDragging = false;
    const QPoint centre = m_rcDrag.topLeft() + QPoint(m_rcDrag.width() / 2, m_rcDrag.height() / 2);
    const CGroundPoint ground = ScreenPointToGround(centre);
    if (m_pEditFeature) {
        MovePointFeature(m_pEditFeature, ground);
        // A failed write put the feature back: the marker follows it.
        const CGeoPoint& root = m_pEditFeature->RootRef();
        MoveMarker(root.north, root.east);
    }
}

uint32_t CQuillonView::FeatureIdAt(QPoint point) const
{
    return m_Options.ShowUserFeaturesOnScreen ? ScreenViewPort()->HitTestFeatureId(point.x(), point.y()) : 0;
}

void CQuillonView::HoverAt(QPoint point)
{
    const uint32_t id = FeatureIdAt(point);
    const uint32_t shown = m_pContextFeature ? m_pContextFeature->GetId() : 0;
    if (id != shown && m_PopupWnd.IsShown())
        m_PopupWnd.Hide();
    SetContextFeature(id);
    m_strPopupText.Empty();
    if (!m_pContextFeature) {
        m_PopupWnd.Hide();
        return;
    }
    m_pViewPort->ProjectFeature(m_pContextFeature);
    m_strPopupText = m_pContextFeature->GetTooltipText(m_ptCursorMap.north, m_ptCursorMap.east, m_Options);
    if (!m_strPopupText.IsEmpty())
        ShowFeaturePopup(point);
}

// ---- The drawing tools ----

int CQuillonView::PencilReach() const
{
    return Metres(kPencilReach * GetPencilScale());
}

bool CQuillonView::ExtendWithPencil(CUserFeature* feature, const CGroundPoint& ground, CMapRect& rect)
{
    // The reach only picks the end a drag extends (at the press, or where the
    // drag first comes within reach): a fast mouse moves further than the
    // reach between two events, and the end must not be left behind.
    if (m_nPencilEnd < 0)
        m_nPencilEnd = feature->NearerEndWithin(ground.north, ground.east, PencilReach());
    if (m_nPencilEnd < 0)
        return false;
    const bool atEnd = m_nPencilEnd == 1;
    const CGeoPath& path = feature->PathRef();
    const CGeoPoint& end = path.GetAt(atEnd ? path.GetCount() - 1 : 0);
    const int spacing = Metres(kPencilSpacing * GetPencilScale());
    if (std::hypot(static_cast<double>(end.north) - ground.north, static_cast<double>(end.east) - ground.east) <=
        spacing)
        return false;
    feature->ExtendEnd(atEnd, ground.north, ground.east, rect, spacing);
    return true;
}

bool CQuillonView::ApplyDrawTool(QPoint point, Qt::KeyboardModifiers modifiers)
{
    CUserFeature* feature = m_pEditFeature;
    CSourceMap* series = GetCurrentSourceMap();
    if (!feature || !series || !feature->IsTrackOrRoute() || !m_pViewPort->ProjectFeature(feature))
        return false;
    const CGroundPoint ground = m_pViewPort->ScreenToGround(point.x(), point.y());
    const double k = GetToolScale();
    CMapRect changedRect;
    changedRect.gridKind = series->GetCoordinateSystem();
    bool changed = false;
    switch (m_nDrawTool) {
    case kPencilTool:
        changed = ExtendWithPencil(feature, ground, changedRect);
        break;
    case kEraserTool:
        changed = feature->EraseEndsInCircle(ground.north, ground.east, changedRect, Metres(kEraserRadius * k));
        break;
    case kNudgeTool:
    case kBigNudgeTool: {
        const double radius = m_nDrawTool == kNudgeTool ? kNudgeRadius : kBigNudgeRadius;
        changed = feature->EditInCircle(ground.north, ground.east, changedRect, Metres(radius * k));
        break;
    }
    case kLineTool:
        if (m_bLineActive) {
            DrawRubberBand(); // takes the old line away
            m_ptLineEndMap = ConstrainLineGround(point, modifiers);
            m_ptLineEnd = m_pViewPort->ProjectToScreen(m_ptLineEndMap.north, m_ptLineEndMap.east);
            if (!(modifiers & Qt::ShiftModifier))
                StoreLineDirection();
            DrawRubberBand();
        }
        break;
    default:
        break;
    }
    ShowPathLength();
    if (changed) {
        InvalidateGroundRect(changedRect);
        m_pViewPort->OnFeaturesChanged();
    }
    return changed;
}

void CQuillonView::InvalidateGroundRect(const CMapRect& rect)
{
    QRect screen;
    m_pViewPort->GroundRectToScreen(&rect, &screen);
    const int margin = width() / 100;
    screen = screen.normalized().adjusted(-margin, -margin, margin, margin);
    InvalidateScreenRect(screen);
    update(screen);
}

void CQuillonView::StoreEditFeature()
{
    CUserFeature* feature = m_pEditFeature;
    FillTrackAltitudes(feature);
    // A failed write rolls the stroke back: the feature is as stored again.
    FeatureOperationScope scope(*this);
    SaveFeature(feature);
    scope.End();
    if (m_pEditFeature)
        m_pEditFeature->SetEdited(false);
}

void CQuillonView::FillTrackAltitudes(CUserFeature* feature)
{
    const CSourceMap* series = GetCurrentSourceMap();
    if (!feature || !series || !series->b3D || !feature->IsTrackOrRoute() || !m_pViewPort)
        return;
    CGeoPath& path = feature->GetPath();
    for (int i = 0; i < path.GetCount(); ++i) {
        CGeoPoint& point = path.GetAt(i);
        if (point.altitude < 1 && point.gridKind != 0)
            point.altitude = m_pViewPort->GetAltitude(point.north, point.east);
    }
}

// ---- The line tool ----

CGroundPoint CQuillonView::LineAnchorGround() const
{
    const CGeoPath& path = m_pEditFeature->PathRef();
    const CGeoPoint& end = path.GetAt(m_nLineEnd == 1 ? path.GetCount() - 1 : 0);
    return {end.north, end.east};
}

void CQuillonView::StartLine(QPoint point, Qt::KeyboardModifiers modifiers)
{
    CUserFeature* feature = m_pEditFeature;
    if (!feature || !feature->IsTrackOrRoute() || !m_pViewPort->ProjectFeature(feature))
        return;
    const CGeoPath& path = feature->GetPath();
    if (path.IsEmpty())
        return;
    const CGeoPoint& first = path.GetAt(0);
    const CGeoPoint& last = path.GetAt(path.GetCount() - 1);
    const QPoint firstAt = m_pViewPort->ProjectToScreen(first.north, first.east);
    const QPoint lastAt = m_pViewPort->ProjectToScreen(last.north, last.east);
    const auto squared = [&](QPoint at) {
        const int64_t dx = at.x() - point.x();
        const int64_t dy = at.y() - point.y();
        return dx * dx + dy * dy;
    };
    // On a tie (always so for a single point) the line goes on from the last
    // point, so that the path keeps the order it was drawn in.
    m_nLineEnd = squared(firstAt) < squared(lastAt) ? 0 : 1;
    m_ptLineAnchor = m_nLineEnd == 0 ? firstAt : lastAt;
    m_dLineAngle = path.GetRecentHeading(m_nLineEnd == 1);
    m_ptLineEndMap = ConstrainLineGround(point, modifiers);
    m_ptLineEnd = m_pViewPort->ProjectToScreen(m_ptLineEndMap.north, m_ptLineEndMap.east);
    m_bLineActive = false;
    DrawRubberBand(); // shows it
    ShowPathLength();
}

CGroundPoint CQuillonView::ConstrainLineGround(QPoint point, Qt::KeyboardModifiers modifiers) const
{
    const CGroundPoint cursor = m_pViewPort->ScreenToGround(point.x(), point.y());
    if (!(modifiers & Qt::ShiftModifier) || !m_pEditFeature || m_pEditFeature->PathRef().IsEmpty())
        return cursor;
    const CGroundPoint anchor = LineAnchorGround();
    const double dn = static_cast<double>(cursor.north) - anchor.north;
    const double de = static_cast<double>(cursor.east) - anchor.east;
    const double h = std::atan2(dn, de);
    const double r = std::hypot(dn, de) * std::cos(m_dLineAngle - h);
    return {static_cast<int32_t>(std::lround(anchor.north + r * std::sin(m_dLineAngle))),
            static_cast<int32_t>(std::lround(anchor.east + r * std::cos(m_dLineAngle)))};
}

QPoint CQuillonView::ConstrainLineEnd(QPoint point, Qt::KeyboardModifiers modifiers) const
{
    if (!(modifiers & Qt::ShiftModifier) || !m_pViewPort)
        return point;
    const CGroundPoint end = ConstrainLineGround(point, modifiers);
    return m_pViewPort->ProjectToScreen(end.north, end.east);
}

void CQuillonView::StoreLineDirection()
{
    if (!m_bLineActive || !m_pEditFeature || m_pEditFeature->PathRef().IsEmpty())
        return;
    const CGroundPoint anchor = LineAnchorGround();
    const double dn = static_cast<double>(m_ptLineEndMap.north) - anchor.north;
    const double de = static_cast<double>(m_ptLineEndMap.east) - anchor.east;
    if (dn != 0 || de != 0)
        m_dLineAngle = std::atan2(dn, de);
}

void CQuillonView::GetLineLengthAndBearing(double& leg, double& bearing) const
{
    leg = 0.0;
    bearing = 0.0;
    if (!m_pEditFeature || m_pEditFeature->PathRef().IsEmpty())
        return;
    const CGroundPoint anchor = LineAnchorGround();
    const double dn = static_cast<double>(m_ptLineEndMap.north) - anchor.north;
    const double de = static_cast<double>(m_ptLineEndMap.east) - anchor.east;
    leg = std::sqrt(dn * dn + de * de);
    double g = de == 0 ? kPi / 2 : std::atan(std::fabs(dn / de));
    if (de < 0)
        g = kPi - g;
    bearing = 90.0 - std::copysign(g, dn) * 180.0 / kPi;
    bearing = std::fmod(bearing + 360.0, 360.0);
    // Shown as the true bearing: turned by the grid convergence at the line's start.
    if (const CSourceMap* series = GetCurrentSourceMap(); series && leg > 0)
        bearing = GridToTrueBearing(bearing, anchor.east, anchor.north, series->GetCoordinateSystem());
}

void CQuillonView::FinishLine()
{
    CSourceMap* series = GetCurrentSourceMap();
    DrawRubberBand(); // takes the line away
    if (!series || !m_pEditFeature || m_pEditFeature->PathRef().IsEmpty())
        return;
    double leg = 0;
    double bearing = 0;
    GetLineLengthAndBearing(leg, bearing);
    const int spacing = series->fScale * 30 / 50000;
    CMapRect changedRect;
    changedRect.gridKind = series->GetCoordinateSystem();
    m_pEditFeature->ExtendEnd(m_nLineEnd == 1, m_ptLineEndMap.north, m_ptLineEndMap.east, changedRect, spacing);
    InvalidateGroundRect(changedRect);
    m_pViewPort->OnFeaturesChanged();
    m_DistanceFigures.shown = true;
    m_DistanceFigures.total = m_pEditFeature->GetPathLength();
    m_DistanceFigures.legShown = true;
    m_DistanceFigures.leg = leg;
    m_DistanceFigures.bearing = bearing;
    ShowDistanceFigures();
}

// ---- The distance display ----

void CQuillonView::ShowPathLength()
{
    if (!m_pEditFeature)
        return;
    m_DistanceFigures.shown = true;
    m_DistanceFigures.total = m_pEditFeature->GetPathLength();
    m_DistanceFigures.legShown = m_bLineActive;
    if (m_bLineActive) {
        GetLineLengthAndBearing(m_DistanceFigures.leg, m_DistanceFigures.bearing);
        m_DistanceFigures.total += m_DistanceFigures.leg;
    }
    ShowDistanceFigures();
}

void CQuillonView::ShowDistanceFigures()
{
    if (m_DistanceFigures.legShown)
        ShowLegAndBearing(m_DistanceFigures.total, m_DistanceFigures.leg, m_DistanceFigures.bearing);
    else
        ShowTotalDistance(m_DistanceFigures.total);
}

// ---- The drag frame and the cursors ----

void CQuillonView::InvalidateDragRect()
{
    update(m_rcDrag.adjusted(-kDragFrameWidth, -kDragFrameWidth, kDragFrameWidth, kDragFrameWidth));
}

void CQuillonView::MakeToolCursors()
{
    const QScreen* shown = screen();
    m_hToolCursors = MakeToolCursorSet(shown ? shown->devicePixelRatio() : 1.0);
}

const QCursor& CQuillonView::GetToolCursor(int tool) const
{
    static const QCursor arrow;
    return tool >= 0 && tool < static_cast<int>(m_hToolCursors.size()) ? m_hToolCursors[static_cast<size_t>(tool)] : arrow;
}

void CQuillonView::UpdateToolCursor()
{
    if (m_bDrawing)
        setCursor(GetToolCursor(m_nDrawTool));
    else
        unsetCursor();
}
