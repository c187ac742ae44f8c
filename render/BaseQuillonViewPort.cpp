// The base viewport's geometry: zoom levels, ground/screen transforms, the
// centre and origin, and the forwarding of series look-ups.
#include "render/BaseQuillonViewPort.h"

#include "foundation/DatabaseObjectCollection.h"
#include "foundation/QuillonOptions.h"
#include "geodata/series/SourceMap.h"
#include "geodata/vector/DigitalMapFeature.h"
#include "render/PainterClip.h"
#include "render/ProjectedPath.h"
#include "render/ViewWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

using tarnwick::TruncateToInt;

namespace {

constexpr double kZoomFactors[] = {0.02, 0.05, 0.1, 0.15, 0.2, 1.0 / 3, 0.5, 0.75, 1, 1.5, 2, 3, 4, 6, 8, 12};
constexpr double kZoomPercents[] = {2, 5, 10, 15, 20, 100.0 / 3, 50, 75, 100, 150, 200, 300, 400, 600, 800, 1200};

// Sums and products of ground values stay within int32 for any input.
int32_t Clamped(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// The nearest whole metre, saturating as TruncateToInt does.
int32_t RoundedToInt(double value)
{
    return TruncateToInt(std::floor(value + 0.5));
}

bool IsZoomLevel(int level)
{
    return level >= CBaseQuillonViewPort::kMinZoomLevel && level <= CBaseQuillonViewPort::kMaxZoomLevel;
}

// The detail level of a packed series drawn at the scale 1:d.
int DetailLevelForDenominator(int d)
{
    if (d >= 250001)
        return 0;
    if (d >= 150000)
        return 1;
    if (d >= 33333)
        return 2;
    if (d >= 16666)
        return 3;
    return 4;
}

} // namespace

double CBaseQuillonViewPort::GetZoomFactor(int level)
{
    return IsZoomLevel(level) ? kZoomFactors[level - kMinZoomLevel] : 1.0;
}

double CBaseQuillonViewPort::GetZoomPercent(int level)
{
    return IsZoomLevel(level) ? kZoomPercents[level - kMinZoomLevel] : 0.0;
}

CBaseQuillonViewPort::CBaseQuillonViewPort(CSourceMap* series, tarnwick::IViewWindow* window)
    : m_sourceMap(series), m_window(window)
{
    if (series && series->bPacked)
        EnsureProjectedPath();
}

CBaseQuillonViewPort::~CBaseQuillonViewPort()
{
    // The layout asks this viewport its detail level as it goes.
    m_projectedPath.reset();
}

void CBaseQuillonViewPort::EnsureProjectedPath()
{
    if (!m_projectedPath)
        m_projectedPath = std::make_unique<CProjectedPath>(this);
}

void CBaseQuillonViewPort::ClearCache() {}

void CBaseQuillonViewPort::Draw(QPainter*, int, int, int, int, int) {}

void CBaseQuillonViewPort::Scroll(int, int) {}

void CBaseQuillonViewPort::EndScroll() {}

void CBaseQuillonViewPort::BeginScroll() {}

bool CBaseQuillonViewPort::IsGroundPointInView(int north, int east)
{
    CMapRect ground;
    ScreenRectToGround(&m_viewRect, &ground);
    return ground.left <= east && east <= ground.right && ground.bottom <= north && north <= ground.top;
}

int CBaseQuillonViewPort::GetAltitude(int, int)
{
    return 0;
}

uint32_t CBaseQuillonViewPort::GetPixelColour(int, int, int)
{
    return 0;
}

uint32_t CBaseQuillonViewPort::HitTestFeatureId(int, int)
{
    return 0;
}

void CBaseQuillonViewPort::OnFeaturesChanged() {}

void CBaseQuillonViewPort::SetZoom(int level, bool keepOrigin)
{
    const ShownPlace shown = GetShownPlace();
    const double top = m_topNorthing;
    const double left = m_leftEasting;
    if (IsZoomLevel(level) && m_sourceMap && m_sourceMap->iSegmentGroundWidth != 0 &&
        m_sourceMap->iSegmentGroundHeight != 0) {
        const double factor = GetZoomFactor(level);
        m_xScale = static_cast<double>(m_sourceMap->iSegmentPixelWidth) / m_sourceMap->iSegmentGroundWidth * factor;
        m_yScale = static_cast<double>(m_sourceMap->iSegmentPixelHeight) / m_sourceMap->iSegmentGroundHeight * factor;
        m_zoomPercent = GetZoomPercent(level);
        m_zoomFactor = factor;
        if (m_sourceMap->bPacked)
            m_detailLevel = DetailLevelForDenominator(TruncateToInt(m_sourceMap->fScale / factor + 0.001));
    }
    ClearCache();
    ClearHitCache();
    // The centre is held as it was, to the fraction of a metre, so that a
    // step out and a step back in show the same ground again.
    if (keepOrigin && m_placed) {
        m_topNorthing = top;
        m_leftEasting = left;
        HoldCentreOfOrigin();
    } else {
        PlaceOrigin();
    }
    InvalidateWindowOnceMoved(shown);
}

QPoint CBaseQuillonViewPort::GroundToScreen(int north, int east) const
{
    return QPoint(TruncateToInt((east - m_leftEasting) * m_xScale + m_viewRect.left()),
                  TruncateToInt((m_topNorthing - north) * m_yScale + m_viewRect.top()));
}

QPoint CBaseQuillonViewPort::GroundXYToScreen(int east, int north) const
{
    return GroundToScreen(north, east);
}

void CBaseQuillonViewPort::PointsToScreen(const int32_t* points, int count, QPoint* screen) const
{
    for (int i = 0; i < count; ++i)
        screen[i] = GroundToScreen(points[2 * i + 1], points[2 * i]);
}

void CBaseQuillonViewPort::GroundRectToScreen(const CMapRect* rect, QRect* screen) const
{
    const QPoint topLeft = GroundToScreen(rect->top, rect->left);
    const QPoint bottomRight = GroundToScreen(rect->bottom, rect->right);
    *screen = tarnwick::RectFromEdges(topLeft.x(), topLeft.y(), bottomRight.x(), bottomRight.y());
}

void CBaseQuillonViewPort::BoundsToScreen(const CMapRect* rect, QRect* screen) const
{
    GroundRectToScreen(rect, screen);
}

QPoint CBaseQuillonViewPort::ProjectToScreen(int north, int east) const
{
    return GroundToScreen(north, east);
}

void CBaseQuillonViewPort::ScreenRectToGround(const QRect* rect, CMapRect* ground) const
{
    const CGroundPoint topLeft = ScreenToGround(rect->left(), rect->top());
    const CGroundPoint bottomRight = ScreenToGround(tarnwick::RightEdge(*rect), tarnwick::BottomEdge(*rect));
    ground->left = topLeft.east;
    ground->top = topLeft.north;
    ground->right = bottomRight.east;
    ground->bottom = bottomRight.north;
}

CGroundPoint CBaseQuillonViewPort::ScreenToGround(int x, int y) const
{
    return {TruncateToInt(m_topNorthing - (y - m_viewRect.top()) / m_yScale),
            TruncateToInt((x - m_viewRect.left()) / m_xScale + m_leftEasting)};
}

void CBaseQuillonViewPort::ReservedSlot(void*) {}

void CBaseQuillonViewPort::SetOptions(const CQuillonOptions* options)
{
    m_options = options;
}

void CBaseQuillonViewPort::SetShowHidden(bool show)
{
    m_showHidden = show;
}

void CBaseQuillonViewPort::SetViewRect(QRect rect)
{
    const ShownPlace shown = GetShownPlace();
    m_viewRect = rect;
    PlaceOrigin();
    InvalidateWindowOnceMoved(shown);
}

void CBaseQuillonViewPort::SetCenter(int north, int east)
{
    const ShownPlace shown = GetShownPlace();
    m_centreNorth = north;
    m_centreEast = east;
    m_placed = true;
    PlaceOrigin();
    InvalidateWindowOnceMoved(shown);
}

void CBaseQuillonViewPort::SetDetailLevel(int level)
{
    m_detailLevel = level;
}

CGroundPoint CBaseQuillonViewPort::GetCenter() const
{
    return {RoundedToInt(m_centreNorth), RoundedToInt(m_centreEast)};
}

CGeoPoint CBaseQuillonViewPort::GetCenterPoint() const
{
    const CGroundPoint centre = GetCenter();
    CGeoPoint point;
    point.SetFromGrid(centre.east, centre.north, 0, 0, m_sourceMap ? m_sourceMap->GetCoordinateSystem() : 0);
    return point;
}

CGroundPoint CBaseQuillonViewPort::GetOrigin() const
{
    // The height rounded as the top is (and as a page's ground height is): a
    // truncated one put a page's corner a metre above its real bottom edge.
    return {Clamped(int64_t{TruncateToInt(m_topNorthing + 0.5)} - TruncateToInt(m_viewRect.height() / m_yScale + 0.5)),
            TruncateToInt(m_leftEasting + 0.5)};
}

CGroundPoint CBaseQuillonViewPort::SnapToGrid(CGroundPoint point) const
{
    if (!m_sourceMap)
        return point;
    const auto [xSpacing, ySpacing] = m_sourceMap->GetGridSpacing();
    // A spacing of 0 along either axis leaves the point alone: there is no grid to snap to.
    if (xSpacing <= 0 || ySpacing <= 0 || (m_options && m_options->DontAlignPrintoutOnGrid))
        return point;
    return {Clamped(int64_t{TruncateToInt(static_cast<double>(point.north) / ySpacing + 0.5)} * ySpacing),
            Clamped(int64_t{TruncateToInt(static_cast<double>(point.east) / xSpacing + 0.5)} * xSpacing)};
}

CSegmentFile CBaseQuillonViewPort::GetSegmentFile(int north, int east) const
{
    return m_sourceMap ? m_sourceMap->GetSegmentFile({north, east}) : CSegmentFile();
}

std::unique_ptr<CDigitalMapFeature> CBaseQuillonViewPort::FindFeatureAt(int north, int east) const
{
    return m_sourceMap ? m_sourceMap->FindFeatureAt({north, east}) : nullptr;
}

CStringX CBaseQuillonViewPort::FormatZoomPercent() const
{
    char text[64];
    std::snprintf(text, sizeof text, "%.0f%%", m_zoomPercent);
    return CStringX(text);
}

int CBaseQuillonViewPort::GetSeriesScale() const
{
    return m_sourceMap ? m_sourceMap->fScale : 0;
}

bool CBaseQuillonViewPort::IsSeriesPacked() const
{
    return m_sourceMap && m_sourceMap->bPacked;
}

void CBaseQuillonViewPort::SetZoomPercent(double percent)
{
    m_zoomPercent = percent;
    m_zoomFactor = percent / 100.0;
}

void CBaseQuillonViewPort::SetTopLeft(double topNorthing, double leftEasting)
{
    const ShownPlace shown = GetShownPlace();
    // The corner as given, not as the centre would give it back.
    m_topNorthing = topNorthing;
    m_leftEasting = leftEasting;
    HoldCentreOfOrigin();
    InvalidateWindowOnceMoved(shown);
}

void CBaseQuillonViewPort::SetScales(double xScale, double yScale)
{
    const ShownPlace shown = GetShownPlace();
    m_xScale = xScale;
    m_yScale = yScale;
    PlaceOrigin();
    InvalidateWindowOnceMoved(shown);
}

void CBaseQuillonViewPort::MoveByPixels(int dx, int dy)
{
    // The scroll moves the window's pixels itself: nothing more is invalidated.
    if (m_xScale > 0)
        m_centreEast -= dx / m_xScale;
    if (m_yScale > 0)
        m_centreNorth += dy / m_yScale;
    PlaceOrigin();
}

CBaseQuillonViewPort::HalfView CBaseQuillonViewPort::GetHalfView() const
{
    return {m_xScale > 0 ? (m_viewRect.width() / m_xScale) * 0.5 : 0.0,
            m_yScale > 0 ? (m_viewRect.height() / m_yScale) * 0.5 : 0.0};
}

void CBaseQuillonViewPort::PlaceOrigin()
{
    // Until it is given a place the viewport has none: a left easting of 0
    // is what its draws take for that.
    if (!m_placed)
        return;
    const HalfView half = GetHalfView();
    m_leftEasting = m_centreEast - half.width;
    m_topNorthing = half.height + m_centreNorth;
}

void CBaseQuillonViewPort::HoldCentreOfOrigin()
{
    const HalfView half = GetHalfView();
    m_centreNorth = m_topNorthing - half.height;
    m_centreEast = m_leftEasting + half.width;
    m_placed = true;
}

CBaseQuillonViewPort::ShownPlace CBaseQuillonViewPort::GetShownPlace() const
{
    return {m_topNorthing, m_leftEasting, m_xScale, m_yScale, m_viewRect};
}

void CBaseQuillonViewPort::InvalidateWindowOnceMoved(const ShownPlace& before)
{
    // The window shows the ground of the old place; a full repaint is what
    // would show the new one. (A scroll moves the pixels and draws the strip
    // it uncovered instead.)
    if (m_window && m_placed && !(GetShownPlace() == before))
        m_window->Invalidate(QRegion(m_window->GetClientRect()));
}
