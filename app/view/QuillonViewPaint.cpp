// The view's painting: the map from the back buffer, the markers over it (the
// position circle, the heading arrow of a live fix, the line tool's rubber
// line); the housekeeping timer; and the status line.
#include "app/view/QuillonView.h"

#include "app/shell/MainFrame.h"
#include "app/view/3DViewWidget.h"
#include "app/view/StatusText.h"
#include "geodata/features/UserFeature.h"
#include "render/BaseQuillonViewPort.h"
#include "render/3d/3DQuillonViewPort.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStyle>

#include <cmath>

using namespace tarnwick;

namespace {

constexpr double kDegreesToRadians = 3.14159265358979323846 / 180.0;
constexpr int kRubberBandWidth = 3;

// SM_CXSMICON: the side of a small icon.
int SmallIconSize(const QWidget* widget)
{
    return widget->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, widget);
}

// A COLORREF (0x00BBGGRR) as an opaque colour.
QColor FromColorRef(int32_t colour)
{
    const auto value = static_cast<uint32_t>(colour);
    return QColor(value & 0xFF, value >> 8 & 0xFF, value >> 16 & 0xFF);
}

// The centre of a marker rectangle, where the arrow's tip is.
QPoint MarkerCentre(const QRect& rect)
{
    return QPoint((rect.left() + rect.right() + 1) / 2, (rect.top() + rect.bottom() + 1) / 2);
}

} // namespace

// ---- Painting ----

void CQuillonView::paintEvent(QPaintEvent* event)
{
    // Every way of moving, zooming or changing the map ends in a paint of the
    // view: what hangs on the old place is put right here, once for them all.
    FollowViewPlace();
    QPainter painter(this);
    OnDraw(painter, event->rect());
    // A series with heights has them in the segments that drawing brought
    // in: an altitude asked for before they came (a go-to's) is asked again.
    if (const CSourceMap* series = GetCurrentSourceMap(); series && series->b3D && !m_b3DMode)
        UpdateScaleStatus();
    if (m_bLineActive) {
        // Drawn exclusive-or, as a line that a second drawing would take away.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.setPen(QPen(Qt::white, kRubberBandWidth));
        painter.drawLine(m_ptLineAnchor, m_ptLineEnd);
    }
    if (m_bDragging) {
        // The drag frame of a feature being moved, drawn the same way.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.setPen(QPen(Qt::white, kRubberBandWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(m_rcDrag);
    }
}

void CQuillonView::OnDraw(QPainter& painter, const QRect& clip)
{
    // The 3D surface covers the client area from its making, as 3D mode is
    // entered, and paints itself: the 2D map under it would never be seen.
    if (m_p3DWidget)
        return;
    if (!IsMapReady() || !m_pViewPort) {
        painter.fillRect(clip, Qt::white);
        return;
    }
    // The viewport draws what is waiting in the back buffer; the buffer then
    // shows the clip box. Notices of the draw need no paint of their own.
    m_bPainting = true;
    m_BackBuffer.Redraw(*m_pViewPort);
    m_bPainting = false;
    painter.drawImage(clip.topLeft(), m_BackBuffer.GetImage(), clip);

    // With user features off the map, the feature being measured and the one
    // recorded live still show.
    if (!m_Options.ShowUserFeaturesOnScreen) {
        if (m_bMeasuring && m_pEditFeature)
            m_pEditFeature->Draw(*m_pViewPort, painter);
        if (m_pEditFeature2)
            m_pEditFeature2->Draw(*m_pViewPort, painter);
    }
    if (m_LivePosition.point.east != 0)
        DrawHeadingMarker(painter, m_LivePosition.point.north, m_LivePosition.point.east);
    else if (m_ptMarker.east != 0)
        DrawPositionMarker(painter, m_ptMarker.north, m_ptMarker.east);
}

void CQuillonView::OnBackBufferChanged(const QRegion& region)
{
    if (!m_bPainting)
        update(region);
}

void CQuillonView::InvalidateWindow()
{
    m_BackBuffer.Invalidate(QRegion(m_BackBuffer.GetClientRect()));
    update();
}

void CQuillonView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_BackBuffer.Resize(size());
    if (!m_pViewPort)
        return;
    if (m_bMapLoadWaitsForSize) {
        OnMapLoaded();
        return;
    }
    if (m_pViewPort->GetViewRect().isEmpty())
        return;
    // The map keeps its centre: a window that settles its size after the map
    // opened (a window manager maximising it) leaves it where it was put.
    m_pViewPort->SetViewRect(rect());
    m_pViewPort->LoadVisibleFeatures();
    // The 3D surface covers the new size; its view is made anew once the size settles.
    if (m_p3DWidget)
        m_p3DWidget->setGeometry(rect());
    if (m_DistanceWnd.IsShown())
        m_DistanceWnd.ShowText();
}

// ---- Markers ----

QRect CQuillonView::GetMarkerRect(int north, int east) const
{
    const CBaseQuillonViewPort* viewport = ScreenViewPort();
    if (!viewport)
        return {};
    const QPoint at = viewport->ProjectToScreen(north, east);
    const int half = SmallIconSize(this) / 2;
    return QRect(QPoint(at.x() - half, at.y() - half), QPoint(at.x() + half - 1, at.y() + half - 1));
}

void CQuillonView::MoveMarker(int north, int east)
{
    // The 3D view draws the marker itself.
    if (m_b3DMode && m_p3DViewPort) {
        m_p3DViewPort->SetTargetMarkerPoint({north, east});
        m_ptMarker = {north, east};
        if (m_p3DWidget)
            m_p3DWidget->update();
        return;
    }
    const int margin = SmallIconSize(this) / 2;
    if (m_ptMarker.east != 0)
        update(GetMarkerRect(m_ptMarker.north, m_ptMarker.east).adjusted(-margin, -margin, margin, margin));
    m_ptMarker = {north, east};
    if (east != 0)
        update(GetMarkerRect(north, east).adjusted(-margin, -margin, margin, margin));
}

void CQuillonView::DrawPositionMarker(QPainter& painter, int north, int east)
{
    const QRect rect = GetMarkerRect(north, east);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(QColor(255, 0, 0), rect.width() / 3));
    painter.setBrush(QColor(0, 0, 0));
    painter.drawEllipse(rect);
    painter.restore();
}

void CQuillonView::DrawHeadingMarker(QPainter& painter, int north, int east)
{
    const QRect rect = GetMarkerRect(north, east);
    const QPoint centre = MarkerCentre(rect);
    const double side = rect.height();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(FromColorRef(m_Options.CapturePointerColor), static_cast<double>(rect.width() / 5)));
    const auto lineTo = [&](double degrees, double length) {
        const double angle = degrees * kDegreesToRadians;
        painter.drawLine(centre, QPoint(centre.x() + static_cast<int>(std::sin(angle) * length),
                                        centre.y() - static_cast<int>(std::cos(angle) * length)));
    };
    // The tip is the position; the arrow points along the heading.
    const double heading = m_LivePosition.heading;
    lineTo(heading + 180, 1.5 * side);
    lineTo(heading + 135, side);
    lineTo(heading + 225, side);
    painter.restore();
}

void CQuillonView::SetGpsPosition(const CGeoPoint& position, double speed, int heading)
{
    const auto invalidateArrow = [this] {
        // The arrow's longest line is one and a half marker sides from the
        // centre, and its pen's square cap and anti-aliasing go beyond that.
        const QRect rect = GetMarkerRect(m_LivePosition.point.north, m_LivePosition.point.east);
        const int reach = (3 * rect.height() + 1) / 2 + rect.width() / 5 + 1;
        const QPoint centre = MarkerCentre(rect);
        update(QRect(centre - QPoint(reach, reach), centre + QPoint(reach, reach)));
    };
    if (m_LivePosition.point.east != 0)
        invalidateArrow();
    m_LivePosition.point = {position.north, position.east};
    m_LivePosition.fix = position;
    m_LivePosition.speed = speed;
    if (position.east != 0)
        invalidateArrow();
    m_LivePosition.heading = heading;
    if (m_b3DMode && m_p3DWidget)
        m_p3DWidget->update();
}

void CQuillonView::SetLineTool(QPoint anchor, QPoint end)
{
    m_ptLineAnchor = anchor;
    m_ptLineEnd = end;
}

void CQuillonView::DrawRubberBand()
{
    m_bLineActive = !m_bLineActive;
    const int margin = kRubberBandWidth;
    update(QRect(m_ptLineAnchor, m_ptLineEnd).normalized().adjusted(-margin, -margin, margin, margin));
}

void CQuillonView::HidePopups()
{
    // The shown flags stay: the popups come back after the scroll. What they covered is painted again
    // as they go.
    if (m_PopupWnd.IsShown())
        m_PopupWnd.hide();
    if (m_DistanceWnd.IsShown())
        m_DistanceWnd.hide();
}

CQuillonView::ViewPlace CQuillonView::CurrentViewPlace() const
{
    if (!m_pViewPort || !IsMapReady())
        return {};
    return {m_strCurrentMap, m_pViewPort->GetTopNorthing(), m_pViewPort->GetLeftEasting(), m_pViewPort->GetXScale(),
            m_pViewPort->GetYScale()};
}

bool CQuillonView::NoteViewPlace()
{
    ViewPlace place = CurrentViewPlace();
    if (place == m_ShownPlace)
        return false;
    m_ShownPlace = std::move(place);
    if (m_PopupWnd.IsShown())
        m_PopupWnd.Hide();
    return true;
}

void CQuillonView::FollowViewPlace()
{
    // The 3D view keeps its own popups and has no scale in the status line.
    if (m_b3DMode || !NoteViewPlace() || !m_pViewPort)
        return;
    m_ptCursorMap = ScreenPointToGround(m_ptMouse.value_or(rect().center()));
    UpdateScaleStatus();
}

void CQuillonView::ShowPopupsAgain()
{
    if (m_PopupWnd.IsShown())
        m_PopupWnd.show();
    if (m_DistanceWnd.IsShown())
        m_DistanceWnd.show();
}

// ---- The housekeeping timer ----

void CQuillonView::OnTimer(int id)
{
    // While the view is held (a page printing, a copy in progress) nothing starts.
    if (id != kHousekeepingTimer || m_bInTimer || m_bInitialising || HoldsCommands())
        return;
    if (m_bMapLoaded) {
        // Series that came (a disc put in) or went.
        BuildMapMenu();
        if (!HasUserFeatureDatabase())
            RetryUserFeatureDatabase();
        return;
    }
    // No map: the first update is tried again. Past the third try, with no
    // maps folder set, the getting-started dialog takes the turn.
    if (m_nInitTicks < 3 || !m_Options.MapPath.IsEmpty() || !m_Options.SecondaryMapPath.IsEmpty() ||
        m_Options.DontShowGettingStartedDialog) {
        m_bInTimer = true;
        OnInitialUpdate();
        ++m_nInitTicks;
        m_bInTimer = false;
        return;
    }
    OfferGettingStarted();
}

// ---- The status line ----

CStringX CQuillonView::GetSheetDescription(int north, int east)
{
    CSourceMap* series = GetCurrentSourceMap();
    if (!series || !series->SegmentExists(north, east))
        return "Map not available";
    return DescribeSheet(m_SheetsTable, *series, north, east);
}

void CQuillonView::UpdateScaleStatus()
{
    CSourceMap* series = GetCurrentSourceMap();
    CMainFrame* frame = GetMainFrame();
    if (!series || !frame)
        return;
    const CGroundPoint cursor = m_ptCursorMap;
    std::string scaleText = GetSheetDescription(cursor.north, cursor.east);
    if (!m_b3DMode)
        scaleText += " 1:" + GroupThousands(series->fScale) + "(" + m_pViewPort->FormatZoomPercent() + ")";

    std::string positionText;
    CGeoPoint point;
    if (point.SetFromGrid(cursor.east, cursor.north, 0, 0, series->GetCoordinateSystem())) {
        positionText = point.FormatGridRef() + "   " + point.FormatCoordinates(m_Options);
        if (series->b3D) {
            const int altitude = m_pViewPort->GetAltitude(cursor.north, cursor.east);
            positionText += m_Options.AltitudeUnits != 0
                                ? "(~" + std::to_string(static_cast<int>(altitude * 3.281)) + "ft)"
                                : "(~" + std::to_string(altitude) + "m)";
        }
    }
    frame->SetStatusText0(QString::fromStdString(positionText));
    frame->SetStatusText1(QString::fromStdString(scaleText));
}
