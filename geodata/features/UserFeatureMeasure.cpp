// Measures of a user feature (leg lengths, hit distances, symbol sizes) and
// the extents that the view invalidates and the feature table stores.
#include "geodata/features/UserFeature.h"

#include "foundation/DatabaseObjectCollection.h"
#include "foundation/QuillonOptions.h"
#include "geodata/coords/Projections.h"
#include "geodata/features/FeatureGeometry.h"
#include "geodata/features/FeatureViewport.h"
#include "geodata/features/LabelFont.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

// Semicircles per ground metre, roughly: 2^31 / 180 / 111 km.
constexpr double kSemicirclesPerMetre = 1569;

// The label's height in pixels at a font size held at least at the floor:
// the series' scale turns the size into ground units, the vertical scale into pixels.
int LabelPixelHeight(const tarnwick::IFeatureViewport& viewport, int fontSize, int floor)
{
    // The size is first held at the floor, then multiplied by the series scale over 50000 in 64
    // bits so the int product cannot overflow, then turned into pixels with +0.5 to round.
    // Example: size 40 with floor 60 uses 60; a series scale of 50000 gives 60 ground units, and a
    // y scale of 0.5 gives 30 + 0.5 = 30.5 for TruncateToInt.
    const int64_t ground = static_cast<int64_t>(std::max(fontSize, floor)) * viewport.GetSeriesScale() / 50000;
    return tarnwick::TruncateToInt(static_cast<double>(ground) * viewport.GetYScale() + 0.5);
}

// The name's extent in the label font of the height, measured on the device.
QSize MeasureName(const CStringX& name, const tarnwick::IFeatureViewport& viewport, int pixelHeight,
                  QPaintDevice* device)
{
    // A height of zero or less needs no font, so none is looked up and the name takes no room.
    if (pixelHeight <= 0)
        return QSize(0, 0);
    tarnwick::LabelFont& font =
        tarnwick::LabelFontFor(viewport.GetOptions(), pixelHeight, device, tarnwick::LabelUse::Room);
    return QSize(font.Width(name), font.Height());
}

// Grows without a margin: each axis moves the one side the point lies beyond.
void Grow(CMapRect& rect, double north, double east)
{
    tarnwick::GrowWithMargin(rect, tarnwick::TruncateToInt(north), tarnwick::TruncateToInt(east), 0);
}

void GrowLatitude(CGeoPath::LatLonBounds& extent, int64_t latitude)
{
    // Sums such as a root latitude plus a label offset are formed in 64 bits and brought back into
    // int range here by keeping their low 32 bits. How the wrapped value orders is left to
    // CompareSemicircles.
    const int value = static_cast<int>(static_cast<uint32_t>(latitude)); // wraps as angles do
    if (CompareSemicircles(value, extent.maxLatitude) > 0)
        extent.maxLatitude = value;
    if (CompareSemicircles(value, extent.minLatitude) < 0)
        extent.minLatitude = value;
}

void GrowLongitude(CGeoPath::LatLonBounds& extent, int64_t longitude)
{
    const int value = static_cast<int>(static_cast<uint32_t>(longitude));
    if (CompareSemicircles(value, extent.maxLongitude) > 0)
        extent.maxLongitude = value;
    if (CompareSemicircles(value, extent.minLongitude) < 0)
        extent.minLongitude = value;
}

// Keeps the no-hit maximum at the maximum instead of letting the product wrap to a small number.
// factor must not be zero, because it divides.
uint64_t SaturatingTimes(uint64_t value, uint64_t factor)
{
    return value > std::numeric_limits<uint64_t>::max() / factor ? std::numeric_limits<uint64_t>::max()
                                                                 : value * factor;
}

} // namespace

// Leg index runs from child index-1 to child index. Index 0, an index past the last child, a
// missing collection, a child that is not a user feature, or points on different or unset grids
// all give 0 and 0. The bearing is in degrees clockwise from grid north: de 0, dn 10 gives 0; de
// -10, dn 0 gives 90-180 = -90, then 270; de 10, dn -10 gives 90+45 = 135.
void CUserFeature::GetLegDistanceBearing(double& distance, double& bearing, int index)
{
    distance = 0;
    bearing = 0;
    if (!m_children || index < 1 || index >= m_children->GetCount())
        return;
    auto* from = dynamic_cast<CUserFeature*>(m_children->GetAt(index - 1));
    auto* to = dynamic_cast<CUserFeature*>(m_children->GetAt(index));
    if (!from || !to || from->m_root.gridKind == 0 || from->m_root.gridKind != to->m_root.gridKind)
        return;
    const double de = static_cast<double>(to->m_root.east) - from->m_root.east;
    const double dn = static_cast<double>(to->m_root.north) - from->m_root.north;
    distance = std::sqrt(de * de + dn * dn);
    // With no east change the angle is taken as a right angle instead of dividing by zero. When
    // both changes are zero this gives a bearing of 0.
    const double c = de == 0 ? std::numbers::pi / 2 : std::atan(std::fabs(dn / de));
    const double t = de < 0 ? std::numbers::pi - c : c;
    bearing = 90 - (dn < 0 ? -t : t) * 180 / std::numbers::pi;
    if (bearing < 0)
        bearing += 360;
    else if (bearing > 360)
        bearing -= 360;
}

// Takes the squared ground distance to the root or to the path, whichever is smaller. An unset
// grid on both leaves the maximum, meaning no hit. Because the value is squared, weighting tracks
// by 4 and navigation routes by 9 ranks them as if they were two and three times as far as a
// waypoint at the same spot.
uint64_t CUserFeature::HitDistance(int north, int east)
{
    uint64_t distance = std::numeric_limits<uint64_t>::max();
    if (m_root.gridKind != 0)
        distance = static_cast<uint64_t>(tarnwick::SquaredDistance64(m_root.north, m_root.east, north, east));
    const CGeoPath& path = GetPath();
    if (!path.IsEmpty() && path.GetGridKind() != 0)
        distance = std::min(distance, static_cast<uint64_t>(path.SquaredDistanceTo(north, east)));
    if (GetKind() == 1)
        return SaturatingTimes(distance, 4);
    return m_type == uftNavigationRoute ? SaturatingTimes(distance, 9) : distance;
}

// Returns the length along the path after thinning, kept in m_lengthState between calls so that a
// path which only grows is measured from where the last call stopped. Each time ThinPoint keeps a
// point, the distance from state.thin.kept to the point it passes is added.
double CUserFeature::GetPathLength()
{
    constexpr double kThinning = 80;
    const CGeoPath& path = GetPath();
    const int count = path.GetCount();
    // Fewer than two points have no length, and the cached state is left untouched.
    if (count < 2)
        return 0.0;
    LengthState& state = m_lengthState;
    const auto same = [](const CGeoPoint& a, const CGeoPoint& b) {
        return a.latitude == b.latitude && a.longitude == b.longitude && a.north == b.north && a.east == b.east;
    };
    // Carried on only while the judged points are still there as they were.
    const bool carries = state.valid && state.gridKind == path.GetGridKind() && state.next <= count &&
                         same(path.GetAt(0), state.first) && same(path.GetAt(state.next - 1), state.judged);
    // Otherwise the whole path is judged again from point 0, which becomes the first kept point.
    if (!carries) {
        state = LengthState();
        state.valid = true;
        state.gridKind = path.GetGridKind();
        state.next = 1;
        state.first = state.judged = state.thin.kept = path.GetAt(0);
    }
    // Only interior points are judged here. The loop stops before the last point, so state.next
    // ends at count - 1, and a later call judges that point as an interior one once more points
    // follow.
    for (; state.next < count - 1; ++state.next) {
        const CGeoPoint& point = path.GetAt(state.next);
        CGeoPath::ThinPoint(state.thin, point, false, kThinning,
                            [&](const CGeoPoint& kept) { state.length += state.thin.kept.DistanceTo(kept); });
        state.judged = point;
    }
    // The last point is always kept: judged on a copy, as it may not stay the last.
    CGeoPath::ThinState last = state.thin;
    double tail = 0.0;
    CGeoPath::ThinPoint(last, path.GetAt(count - 1), true, kThinning,
                        [&](const CGeoPoint& kept) { tail += last.kept.DistanceTo(kept); });
    return state.length + tail;
}

int CUserFeature::GetSymbolSize(int symbolClass) const
{
    // Classes 1 to 4 scale the type's base size by 2, 1, 0.5 or 0.25, and any other class gives 0.
    // Example: a hut at class 3 is 0.5 × 40 = 20.
    static constexpr double kClassFactors[] = {0, 2, 1, 0.5, 0.25};
    const double factor = symbolClass >= 1 && symbolClass <= 4 ? kClassFactors[symbolClass] : 0;
    int size = 50;
    if (m_type == uftHut || m_type == uftBivvyRock || m_type == uftGeocache)
        size = 40;
    else if (m_type == uftPlace || m_type == uftInformation)
        size = 30;
    else if (m_type == uftRiverCrossing)
        size = 100;
    return static_cast<int>(factor * size);
}

void CUserFeature::GetPathBounds(CMapRect& rect)
{
    if (GetKind() != 0 && !GetPath().IsEmpty()) {
        rect = m_path.GetGridBounds();
        return;
    }
    rect.left = rect.right = m_root.east;
    rect.top = rect.bottom = m_root.north;
    rect.gridKind = m_root.gridKind;
}

void CUserFeature::GetBoundingRect(CMapRect& rect, const tarnwick::IFeatureViewport& viewport, QPaintDevice* device)
{
    RebuildNavRoutePath();
    m_path.SetGridKind(m_gridKind);
    const double n = m_root.north;
    const double e = m_root.east;
    if (GetKind() != 0 && !m_path.IsEmpty()) {
        rect = m_path.GetGridBounds();
        Grow(rect, n, e);
    } else {
        rect.left = rect.right = m_root.east;
        rect.top = rect.bottom = m_root.north;
    }
    rect.gridKind = m_gridKind;
    const QSize label = GetLabelExtent(viewport, device);
    // c and d are the label's height and width in ground units, with 90 added to d as a gap. A
    // scale of zero or less gives 0 for that term.
    const double c = viewport.GetYScale() > 0 ? label.height() / viewport.GetYScale() : 0;
    const double d = (viewport.GetXScale() > 0 ? label.width() / viewport.GetXScale() : 0) + 90;
    // The label's two corners about the root, north first, by layout.
    const double corners[8][4] = {
        {n + c / 3, e, n - 2 * c / 3, e + d},     {n + 5 * c / 6, e, n - c / 6, e + d},
        {n - c / 6, e, n - 7 * c / 6, e + d},     {n + c, e - d / 2, n, e + d / 2},
        {n, e - d / 2, n - c, e + d / 2},         {n + c / 3, e - d, n - 2 * c / 3, e},
        {n + 5 * c / 6, e - d, n - c / 6, e},     {n - c / 6, e - d, n - 7 * c / 6, e},
    };
    // Layouts 0 to 2 put the label east of the root, 3 and 4 centre it above and below, and 5 to 7
    // put it west; an out-of-range layout uses 0. Example: layout 3 with c 300 and d 600 reaches
    // from north n+300, east e-300 to north n, east e+300.
    const double* corner = corners[m_layout >= 0 && m_layout < 8 ? m_layout : 0];
    Grow(rect, corner[0], corner[1]);
    Grow(rect, corner[2], corner[3]);
    // A fixed margin of 100 east and west and 50 north and south surrounds the label and path. top
    // is the northern side, so it grows upward.
    rect.left -= 100;
    rect.right += 100;
    rect.top += 50;
    rect.bottom -= 50;
}

void CUserFeature::GetLatLonExtent(CGeoPath::LatLonBounds& extent, const tarnwick::IFeatureViewport& viewport,
                                   QPaintDevice* device)
{
    const int64_t lat = m_root.latitude;
    const int64_t lon = m_root.longitude;
    extent = {m_root.longitude, m_root.longitude, m_root.latitude, m_root.latitude};
    if (GetKind() != 0 && !GetPath().IsEmpty()) {
        extent = m_path.GetLatLonBounds();
        GrowLatitude(extent, lat);
        GrowLongitude(extent, lon);
    }
    const QSize label = MeasureName(GetName(), viewport, LabelPixelHeight(viewport, m_fontSize, 60), device);
    const double yScale = viewport.GetYScale() > 0 ? viewport.GetYScale() : 1;
    const double xScale = viewport.GetXScale() > 0 ? viewport.GetXScale() : 1;
    // f and g turn the label height, and the width plus 90, from ground distance into semicircles.
    // Example: 20 pixels at a y scale of 0.1 are 200, which times 1569 gives 313800.
    const int64_t f = static_cast<int64_t>(label.height() / yScale * kSemicirclesPerMetre);
    const int64_t g = static_cast<int64_t>((label.width() / xScale + 90) * kSemicirclesPerMetre);
    const int layout = m_layout >= 0 && m_layout < 8 ? m_layout : 0;
    // Latitudes and longitudes the label reaches, by layout.
    switch (layout) {
    // The layouts pair up as in GetBoundingRect: 0 and 5, 1 and 6, and 2 and 7 reach the same
    // latitudes. Layout 3 reaches only up and 4 only down, because the root's own latitude is
    // already in the extent.
    case 0:
    case 5:
        GrowLatitude(extent, lat + f / 3);
        GrowLatitude(extent, lat - 2 * f / 3);
        break;
    case 1:
    case 6:
        GrowLatitude(extent, lat + 5 * f / 6);
        GrowLatitude(extent, lat - f / 6);
        break;
    case 2:
    case 7:
        GrowLatitude(extent, lat - f / 6);
        GrowLatitude(extent, lat - 7 * f / 6);
        break;
    case 3:
        GrowLatitude(extent, lat + f);
        break;
    case 4:
        GrowLatitude(extent, lat - f);
        break;
    }
    // Longitude follows the label's side: east only for 0 to 2, half each way for 3 and 4, and
    // west only for 5 to 7.
    if (layout <= 2) {
        GrowLongitude(extent, lon + g);
    } else if (layout <= 4) {
        GrowLongitude(extent, lon - g / 2);
        GrowLongitude(extent, lon + g / 2);
    } else {
        GrowLongitude(extent, lon - g);
    }
}

QRect CUserFeature::GetLabelRect(const tarnwick::IFeatureViewport& viewport, QPaintDevice* device)
{
    const QPoint at = viewport.GroundToScreen(m_root.north, m_root.east);
    const QSize label = MeasureName(GetName(), viewport, LabelPixelHeight(viewport, m_fontSize, 30), device);
    const int w = label.width();
    const int h = label.height();
    const int64_t ground = static_cast<int64_t>(viewport.GetSeriesScale()) * 20 / 50000;
    const int a = tarnwick::TruncateToInt(static_cast<double>(ground) * viewport.GetYScale() + 0.5);
    QRect rect;
    // Before the layout shift, the rectangle runs from a left of the root to w+a right of it, and
    // from 2h/3+3 above to h/3+3 below. Here a is 20 size units scaled like the label height.
    rect.setCoords(at.x() - a, at.y() - (2 * h) / 3 - 3, at.x() + w + a, at.y() + h / 3 + 3);
    static constexpr int kOffsets[8][2][2] = {
        {{0, 0}, {0, 0}},  {{0, 0}, {-1, 2}}, {{0, 0}, {1, 2}},  {{-1, 2}, {-2, 3}},
        {{-1, 2}, {2, 3}}, {{-1, 1}, {0, 1}}, {{-1, 1}, {-1, 2}}, {{-1, 1}, {1, 2}},
    };
    // Each offset is a fraction numerator/denominator of the width or height, divided as integers.
    const auto& offset = kOffsets[m_layout >= 0 && m_layout < 8 ? m_layout : 0];
    // A zero denominator means no shift. Example: layout 3 with w 90 and h 30 moves by -90/2 = -45
    // in x and -2×30/3 = -20 in y, centring the label above the root.
    const int dx = offset[0][1] ? offset[0][0] * w / offset[0][1] : 0;
    const int dy = offset[1][1] ? offset[1][0] * h / offset[1][1] : 0;
    rect.translate(dx, dy);
    return rect;
}

void CUserFeature::GetLabelMapRect(CMapRect& rect, const tarnwick::IFeatureViewport& viewport, QPaintDevice* device)
{
    const QRect label = GetLabelRect(viewport, device);
    // The label's screen corners are turned back into ground coordinates, and the result takes the
    // feature's grid kind.
    const CGroundPoint topLeft = viewport.ScreenToGround(label.left(), label.top());
    const CGroundPoint bottomRight = viewport.ScreenToGround(label.right(), label.bottom());
    rect.left = topLeft.east;
    rect.top = topLeft.north;
    rect.right = bottomRight.east;
    rect.bottom = bottomRight.north;
    rect.gridKind = m_gridKind;
}
