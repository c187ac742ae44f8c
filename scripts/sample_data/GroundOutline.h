// The outline's polygons of New Zealand (mainland, Stewart Island, the
// Chathams and the islets between) projected into NZTM metres, with what the
// maps need of each: bounds, area, whether it is land or water, a name and a
// point inside it for its label.
#pragma once

#include "MapdataOutline.h"
#include "Pn2File.h"

#include <QPointF>
#include <QRectF>

#include <string>
#include <vector>

namespace tarnwick::sample {

// NZTM of a latitude/longitude (degrees), also east of 180 degrees (the
// Chathams), where the grid still holds; x is easting, y northing.
QPointF LatLonToGround(double lat, double lon);
// The inverse, longitudes within -180..180; false off the NZTM extent.
bool GroundToLatLon(const QPointF& ground, double& lat, double& lon);

struct GroundPolygon {
    int number = 0;
    std::string name;      // the full outline name
    std::string placeName; // "" for an unnamed piece
    bool water = false;    // a lake or lagoon, drawn over the land around it
    // Water whose surface lies above the sea (the large inland lakes): the
    // ground under it keeps the relief's heights.
    bool aboveSeaLevel = false;
    std::vector<QPointF> ring;
    // The same ring in degrees: x longitude counted past 180 for the Chathams, y latitude.
    std::vector<QPointF> geographicRing;
    QRectF bounds;         // x east, y north (top() is the southern edge)
    double area = 0;       // square metres
    QPointF labelPoint;    // inside the ring
};

class GroundOutline {
public:
    // The polygons of the outline that lie in New Zealand's box, Chathams
    // included; the others (Kermadecs, sub-Antarctic islands, Norfolk, Lord
    // Howe, Macquarie) are left out.
    explicit GroundOutline(const MapdataOutline& outline);

    // The outer rings in New Zealand's box, as unnamed inland lakes numbered
    // from kLakeNumbers on by their feature ids.
    void AddInlandLakes(const std::vector<Pn2Ring>& rings);

    const std::vector<GroundPolygon>& Polygons() const { return m_polygons; }

    static constexpr int kLakeNumbers = 100000;

private:
    std::vector<GroundPolygon> m_polygons;
};

// Shoelace area of a ring, square units.
double RingArea(const std::vector<QPointF>& ring);
// A point inside the ring: the middle of the widest inside stretch of the
// horizontal line through its centroid (through its bounds' middle when the
// centroid's line meets nothing).
QPointF RingLabelPoint(const std::vector<QPointF>& ring);
// Even-odd test.
bool RingContains(const std::vector<QPointF>& ring, const QPointF& point);

} // namespace tarnwick::sample
