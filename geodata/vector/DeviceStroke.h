// Strokes of ground geometry made in device pixels. Qt flattens the curves
// and round joins of a stroke in the painter's logical units, so at map
// scales (a twentieth of a pixel per metre) it would cut every round join
// and glyph curve into hundreds of pieces; mapped to pixels first, a stroke
// costs what the picture needs.
#pragma once

#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QTransform>

class QPainter;

namespace tarnwick {

class ElementPath;

// The pen as it strokes in device pixels under the transform: its width (and
// so its dashes, counted in widths) scaled; a width of 0 stays a one-pixel line.
QPen DevicePen(const QTransform& transform, QPen pen);

// The pen's width (and so its dashes, counted in widths) scale with the
// painter's transform; a width of 0 stays a one-pixel line.
void StrokeInDevice(QPainter& painter, const QPainterPath& path, const QPen& pen);
// A pen of a pixel or less, for which Qt maps the points as it draws: the
// painter's transform stays, unless the pen is so near a pixel wide that Qt
// might take it for a wider one.
void StrokeThinInDevice(QPainter& painter, const QPainterPath& path, const QPen& pen);
void StrokeThinInDevice(QPainter& painter, const ElementPath& path, const QPen& pen);
void StrokePolylineInDevice(QPainter& painter, const QPolygonF& polyline, const QPen& pen);
// Each subpath of the path by itself: a wide stroke of many figures at once is
// rasterised as one shape of many overlapping pieces, far more slowly than its
// figures one by one. For opaque pens the picture is the same; dashes start
// again with each figure either way.
void StrokeSubpathsInDevice(QPainter& painter, const QPainterPath& path, const QPen& pen);
void StrokeSubpathsInDevice(QPainter& painter, const ElementPath& path, const QPen& pen);

// Polylines stroked one after another with one pen in device pixels, the
// painter's state saved once for all of them.
class DevicePolylines {
public:
    DevicePolylines(QPainter& painter, const QPen& pen);
    ~DevicePolylines();
    DevicePolylines(const DevicePolylines&) = delete;
    DevicePolylines& operator=(const DevicePolylines&) = delete;

    // Ground points in, mapped as the painter's transform maps them.
    void Begin(int count) { m_points.resize(count); }
    void Set(int index, double x, double y) { m_points[index] = m_world.map(QPointF(x, y)); }
    void Stroke();

private:
    QPainter& m_painter;
    QTransform m_world;
    QPen m_pen; // in device pixels
    QPolygonF m_points;
};

} // namespace tarnwick
