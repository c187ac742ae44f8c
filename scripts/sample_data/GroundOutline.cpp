/*
 * Projects outline polygons into NZTM ground coordinates and derives each one's bounds, area,
 * water flag and label point. Rings are first screened by the centre of their latitude/longitude
 * box, with negative longitudes shifted past 180 so that the Chathams stay in one continuous
 * range. MakeGroundPolygon then projects every vertex and fills the derived fields. The ring
 * helpers treat a ring as closed, joining its last vertex back to its first.
 */
#include "GroundOutline.h"

#include "geodata/coords/Projections.h"
#include "SampleFrame.h"

#include <algorithm>
#include <cmath>

namespace tarnwick::sample {

namespace {

// New Zealand's box: the North Cape islets down to the Snares, with the
// Chathams beyond 180 degrees.

double UnwrapLongitude(double lon)
{
    // Maps -180..0 to 180..360, so -176.5 becomes 183.5 and a ring straddling 180 degrees gets one
    // continuous longitude range.
    return lon < 0 ? lon + 360.0 : lon;
}

bool IsWaterName(const std::string& name)
{
    // Matches substrings case-sensitively, so any name containing Lake or Lagoon counts as water.
    return name.find("Lake") != std::string::npos || name.find("Lagoon") != std::string::npos;
}

// Centre of the polygon's box in latitude and longitude.
bool InNewZealandBox(const std::vector<LonLat>& ring)
{
    if (ring.empty())
        return false;
    // The sentinels lie beyond any degree value, so the first vertex replaces them.
    double west = 1e9, east = -1e9, south = 1e9, north = -1e9;
    for (const LonLat& point : ring) {
        const double lon = UnwrapLongitude(point.lon);
        west = std::min(west, lon);
        east = std::max(east, lon);
        south = std::min(south, point.lat);
        north = std::max(north, point.lat);
    }
    // Only the box's centre is tested, so a polygon reaching partly outside the box is still kept
    // when its middle lies inside.
    const double lon = (west + east) / 2;
    const double lat = (south + north) / 2;
    return lat >= kOutlineSouth && lat <= kOutlineNorth && lon >= kOutlineWest && lon <= kOutlineEast;
}

// Crossings of the ring with the line y = level, sorted.
std::vector<double> Crossings(const std::vector<QPointF>& ring, double level)
{
    std::vector<double> xs;
    // j trails i by one vertex and starts at the last one, so the closing edge from the last
    // vertex to the first is included.
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const QPointF& a = ring[j];
        const QPointF& b = ring[i];
        // Using strict > at both ends counts a crossing at a vertex only once and skips horizontal
        // edges, which keeps the division below away from zero.
        if ((a.y() > level) != (b.y() > level))
            xs.push_back(a.x() + (level - a.y()) / (b.y() - a.y()) * (b.x() - a.x()));
    }
    std::sort(xs.begin(), xs.end());
    return xs;
}

bool WidestStretch(const std::vector<QPointF>& ring, double level, QPointF& middle)
{
    const std::vector<double> xs = Crossings(ring, level);
    double widest = -1;
    // The sorted crossings pair up as entering and leaving, so pairs (0,1), (2,3) and so on are
    // the inside stretches. For example, crossings 0, 4, 10 and 12 give stretches of 4 and 2, and
    // the middle is (2, level).
    for (size_t i = 0; i + 1 < xs.size(); i += 2)
        if (xs[i + 1] - xs[i] > widest) {
            widest = xs[i + 1] - xs[i];
            middle = QPointF((xs[i] + xs[i + 1]) / 2, level);
        }
    // Returns false when the line meets the ring fewer than twice.
    return widest >= 0;
}

} // namespace

QPointF LatLonToGround(double lat, double lon)
{
    int east = 0;
    int north = 0;
    // The unwrapped longitude keeps the Chathams east of 180 on the same projection. The central
    // meridian is passed in radians.
    TransverseMercatorForward(lat, UnwrapLongitude(lon), &east, &north, tarnwick::kNZTMCentralMeridian * M_PI / 180,
                              tarnwick::kNZTMFalseEasting, tarnwick::kTMFalseNorthing, tarnwick::kTMScale);
    return QPointF(east, north);
}

bool GroundToLatLon(const QPointF& ground, double& lat, double& lon)
{
    if (!NZTMToLatLon(static_cast<int>(std::lround(ground.x())), static_cast<int>(std::lround(ground.y())), &lon,
                      &lat))
        return false;
    // Folds longitudes past 180 back into -180..180, so 183.5 gives -176.5.
    if (lon > 180)
        lon -= 360;
    return true;
}

double RingArea(const std::vector<QPointF>& ring)
{
    double twice = 0;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
        twice += ring[j].x() * ring[i].y() - ring[i].x() * ring[j].y();
    // The sign of the shoelace sum follows the winding order; abs makes clockwise and
    // counter-clockwise rings give the same area.
    return std::abs(twice) / 2;
}

bool RingContains(const std::vector<QPointF>& ring, const QPointF& point)
{
    bool inside = false;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const QPointF& a = ring[j];
        const QPointF& b = ring[i];
        // Casts a ray towards +x: each edge that crosses the point's horizontal line to its right
        // toggles inside.
        if ((a.y() > point.y()) != (b.y() > point.y()) &&
            point.x() < a.x() + (point.y() - a.y()) / (b.y() - a.y()) * (b.x() - a.x()))
            inside = !inside;
    }
    return inside;
}

QPointF RingLabelPoint(const std::vector<QPointF>& ring)
{
    // For rings too small to enclose area, returns the first vertex, or (0, 0) for an empty ring.
    if (ring.size() < 3)
        return ring.empty() ? QPointF() : ring.front();
    // The area's centroid (vertices crowd along intricate coasts, so their mean would not do).
    double twiceArea = 0, sumY = 0;
    // Coordinates are taken relative to the first vertex, so the cross products stay small even
    // though NZTM values run into the millions.
    const QPointF origin = ring.front();
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const QPointF a = ring[j] - origin;
        const QPointF b = ring[i] - origin;
        const double cross = a.x() * b.y() - b.x() * a.y();
        twiceArea += cross;
        sumY += (a.y() + b.y()) * cross;
    }
    QPointF middle;
    // Only the centroid's y is needed: sumY / (3 × twiceArea) is its offset from the origin. The
    // label goes in the widest inside stretch on that line, so it stays inside even when a concave
    // ring's centroid falls outside.
    if (twiceArea != 0 && WidestStretch(ring, origin.y() + sumY / (3 * twiceArea), middle))
        return middle;
    double south = ring.front().y(), north = south;
    for (const QPointF& point : ring) {
        south = std::min(south, point.y());
        north = std::max(north, point.y());
    }
    // Used when the area is zero or the centroid's line finds no stretch: it tries the line
    // halfway between the ring's southern and northern extremes.
    if (WidestStretch(ring, (south + north) / 2, middle))
        return middle;
    return ring.front();
}

namespace {

GroundPolygon MakeGroundPolygon(int number, const std::string& name, const std::vector<LonLat>& ring)
{
    GroundPolygon polygon;
    polygon.number = number;
    polygon.name = name;
    polygon.placeName = PolygonPlaceName(name);
    polygon.water = IsWaterName(polygon.placeName);
    polygon.ring.reserve(ring.size());
    polygon.geographicRing.reserve(ring.size());
    for (const LonLat& point : ring) {
        polygon.ring.push_back(LatLonToGround(point.lat, point.lon));
        polygon.geographicRing.emplace_back(UnwrapLongitude(point.lon), point.lat);
    }
    // The bounds come from the projected ring in metres. Because y runs north, QRectF's top is the
    // southern edge.
    double west = 1e12, east = -1e12, south = 1e12, north = -1e12;
    for (const QPointF& point : polygon.ring) {
        west = std::min(west, point.x());
        east = std::max(east, point.x());
        south = std::min(south, point.y());
        north = std::max(north, point.y());
    }
    polygon.bounds = QRectF(QPointF(west, south), QPointF(east, north));
    polygon.area = RingArea(polygon.ring);
    polygon.labelPoint = RingLabelPoint(polygon.ring);
    return polygon;
}

} // namespace

GroundOutline::GroundOutline(const MapdataOutline& outline)
{
    // Rings with fewer than three points are dropped before projection.
    for (const OutlinePolygon& source : outline.Polygons())
        if (source.ring.size() >= 3 && InNewZealandBox(source.ring))
            m_polygons.push_back(MakeGroundPolygon(source.number, source.name, source.ring));
}

void GroundOutline::AddInlandLakes(const std::vector<Pn2Ring>& rings)
{
    for (const Pn2Ring& ring : rings) {
        if (ring.kind != Pn2Ring::OuterBoundary && ring.kind != Pn2Ring::Ring)
            continue;
        if (ring.points.size() < 3 || !InNewZealandBox(ring.points))
            continue;
        // The number is offset by kLakeNumbers plus the feature id, and the lake is given an empty
        // name.
        GroundPolygon lake = MakeGroundPolygon(kLakeNumbers + ring.featureId, std::string(), ring.points);
        // Water is set here directly rather than derived from the name.
        lake.water = true;
        lake.aboveSeaLevel = true;
        m_polygons.push_back(std::move(lake));
    }
}

} // namespace tarnwick::sample
