// The towns of a raster series: a dot at each town and its name beside it,
// placed once for the whole series in its pixel space (larger towns first,
// right, left, above or below the dot, never over another name or dot), so
// that names crossing segment edges are drawn alike by every segment.
#pragma once

#include "CityPlacemarks.h"

#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <vector>

class QPainter;

namespace tarnwick::sample {

struct PlacedTown {
    QPointF dot;    // series pixels from the origin, y down
    QString name;
    bool city = false;
    bool labelled = false;
    QPointF textOrigin; // baseline start
    QRectF nameBox; // the name with its halo
    QRectF bounds;  // dot and name
};

class TownLayer {
public:
    // metresPerPixel of the series; fontPixels the name's size; towns
    // smaller than minimumPopulation are left out.
    TownLayer(const std::vector<Town>& towns, int metresPerPixel, int fontPixels, int64_t minimumPopulation);

    const std::vector<PlacedTown>& Towns() const { return m_towns; }
    // Whether anything of the layer lies in the pixel rectangle.
    bool Touches(const QRectF& pixels) const;
    // Draws what lies in the pixel rectangle; the painter's transform maps
    // series pixels to its device.
    void Draw(QPainter& painter, const QRectF& pixels) const;

private:
    QFont Font(bool city) const;

    std::vector<PlacedTown> m_towns;
    int m_fontPixels;
};

// Series pixels of an NZTM position, for a series of that resolution.
QPointF GroundToSeriesPixels(const QPointF& ground, int metresPerPixel);

} // namespace tarnwick::sample
