/*
 * Rasterises the outline's polygons into a grayscale latitude/longitude grid once, land white and
 * lakes black on a black fill. Lookups then turn a position into a cell and read one byte.
 */
#include "LandMask.h"
#include "SampleFrame.h"

#include <QPainter>
#include <QPolygonF>

#include <cmath>

namespace tarnwick::sample {

// Columns and rows round up, so a box 10.005 degrees wide at 0.01-degree cells gets 1001 columns
// and the edge is still covered.
LandMask::LandMask(const GroundOutline& outline, double cellDegrees)
    : m_cell(cellDegrees),
      m_mask(static_cast<int>(std::ceil((kOutlineEast - kOutlineWest) / cellDegrees)),
             static_cast<int>(std::ceil((kOutlineNorth - kOutlineSouth) / cellDegrees)), QImage::Format_Grayscale8)
{
    m_mask.fill(0);
    QPainter painter(&m_mask);
    painter.setPen(Qt::NoPen);
    // Degrees to cells: x grows east, y south.
    painter.setTransform(QTransform(1 / cellDegrees, 0, 0, -1 / cellDegrees, -kOutlineWest / cellDegrees, kOutlineNorth / cellDegrees));
    // Land is painted first and water second, so lakes drawn black cut holes in the land. Polygons
    // marked above sea level are left out of both passes.
    for (bool water : {false, true}) {
        painter.setBrush(water ? Qt::black : Qt::white);
        for (const GroundPolygon& polygon : outline.Polygons())
            if (polygon.water == water && !polygon.aboveSeaLevel)
                painter.drawPolygon(QPolygonF(QList<QPointF>(polygon.geographicRing.begin(), polygon.geographicRing.end())),
                                    Qt::WindingFill);
    }
}

bool LandMask::IsLand(double lat, double lon) const
{
    // A longitude west of the box is taken one turn further east, so -176 is read as 184.
    if (lon < kOutlineWest)
        lon += 360;
    const double x = (lon - kOutlineWest) / m_cell;
    const double y = (kOutlineNorth - lat) / m_cell;
    if (x < 0 || y < 0 || x >= m_mask.width() || y >= m_mask.height())
        return false;
    // Truncation picks the cell that holds the point; any non-zero byte is land.
    return m_mask.constScanLine(static_cast<int>(y))[static_cast<int>(x)] != 0;
}

} // namespace tarnwick::sample
