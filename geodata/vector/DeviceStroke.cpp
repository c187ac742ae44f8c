#include "geodata/vector/DeviceStroke.h"

#include <QPainter>

#include <cmath>

namespace tarnwick {

namespace {

// The transform's linear scale (exact for the uniform scales of map drawing).
QPen DevicePen(const QTransform& transform, QPen pen)
{
    const double scale = std::sqrt(std::fabs(transform.determinant()));
    if (pen.widthF() > 0)
        pen.setWidthF(pen.widthF() * scale);
    return pen;
}

} // namespace

void StrokeInDevice(QPainter& painter, const QPainterPath& path, const QPen& pen)
{
    const QTransform world = painter.transform();
    painter.save();
    painter.resetTransform();
    painter.strokePath(world.map(path), DevicePen(world, pen));
    painter.restore();
}

void StrokePolylineInDevice(QPainter& painter, const QPolygonF& polyline, const QPen& pen)
{
    const QTransform world = painter.transform();
    painter.save();
    painter.resetTransform();
    painter.setPen(DevicePen(world, pen));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(world.map(polyline));
    painter.restore();
}

} // namespace tarnwick
