/*
 * Strokes paths and polylines in device pixels. Each maps its points through the painter's
 * transform and scales the pen's width by that transform's scale. The image rasteriser is tried
 * first, and the painter strokes in device space when that declines. Pens a pixel wide or thinner
 * instead stay under the transform and go the hairline way. DevicePolylines holds the painter in
 * device space from construction to destruction, with Stroke called in between.
 */
#include "geodata/vector/DeviceStroke.h"

#include "geodata/vector/ElementPath.h"
#include "geodata/vector/ImageRaster.h"

#include <QPainter>

#include <cmath>

namespace tarnwick {

namespace {

// A path stroked in device pixels by our rasteriser where it can, else by the painter.
void StrokeFigure(QPainter& painter, const QPainterPath& figure, const QPen& devicePen)
{
    // When the image rasteriser does not take the figure, the painter strokes it with the same
    // device pen and no transform.
    if (!StrokeOnImage(painter, figure, devicePen))
        painter.strokePath(figure, devicePen);
}

// A path stroked under the painter's transform with a pen of a pixel or less.
void StrokeHairlines(QPainter& painter, const QPainterPath& path, const QPen& pen)
{
    if (!StrokeHairlinesOnImage(painter, path, pen))
        painter.strokePath(path, pen);
}

void StrokeHairlines(QPainter& painter, const ElementPath& path, const QPen& pen)
{
    if (!StrokeHairlinesOnImage(painter, path, pen))
        painter.strokePath(path.ToPath(), pen);
}

} // namespace

// The transform's linear scale (exact for the uniform scales of map drawing).
QPen DevicePen(const QTransform& transform, QPen pen)
{
    // Example: a uniform scale of 2 has determinant 4, so the scale is 2, and a 1.5 pen becomes 3
    // pixels wide.
    const double scale = std::sqrt(std::fabs(transform.determinant()));
    // A width of zero is Qt's cosmetic pen, one pixel wide whatever the transform, so it is left
    // as it is.
    if (pen.widthF() > 0)
        pen.setWidthF(pen.widthF() * scale);
    return pen;
}

DevicePolylines::DevicePolylines(QPainter& painter, const QPen& pen)
    : m_painter(painter), m_world(painter.transform()), m_pen(DevicePen(m_world, pen))
{
    // Saved before the reset, so the destructor's restore brings back the caller's transform, pen
    // and brush.
    m_painter.save();
    m_painter.resetTransform();
    m_painter.setPen(m_pen);
    m_painter.setBrush(Qt::NoBrush);
}

DevicePolylines::~DevicePolylines()
{
    m_painter.restore();
}

void DevicePolylines::Stroke()
{
    if (!StrokePolylineOnImage(m_painter, m_points, m_pen))
        m_painter.drawPolyline(m_points);
}

void StrokeInDevice(QPainter& painter, const QPainterPath& path, const QPen& pen)
{
    const QTransform world = painter.transform();
    painter.save();
    painter.resetTransform();
    // Both the path and the pen are mapped before the transform is reset, so the stroke lands
    // where the transformed stroke would.
    StrokeFigure(painter, world.map(path), DevicePen(world, pen));
    painter.restore();
}

void StrokeThinInDevice(QPainter& painter, const QPainterPath& path, const QPen& pen)
{
    // Example: a 0.4 pen under a scale of 2 is 0.8 device pixels wide, so it takes the hairline
    // way with the original pen.
    if (DevicePen(painter.transform(), pen).widthF() < 0.999)
        StrokeHairlines(painter, path, pen);
    else
        StrokeInDevice(painter, path, pen);
}

void StrokeThinInDevice(QPainter& painter, const ElementPath& path, const QPen& pen)
{
    if (DevicePen(painter.transform(), pen).widthF() < 0.999)
        StrokeHairlines(painter, path, pen);
    else
        StrokeInDevice(painter, path.ToPath(), pen);
}

void StrokePolylineInDevice(QPainter& painter, const QPolygonF& polyline, const QPen& pen)
{
    const QTransform world = painter.transform();
    painter.save();
    painter.resetTransform();
    const QPen devicePen = DevicePen(world, pen);
    const QPolygonF device = world.map(polyline);
    if (!StrokePolylineOnImage(painter, device, devicePen)) {
        painter.setPen(devicePen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(device);
    }
    painter.restore();
}

void StrokeSubpathsInDevice(QPainter& painter, const QPainterPath& path, const QPen& pen)
{
    const QTransform world = painter.transform();
    const QPen devicePen = DevicePen(world, pen);
    // Lines of a pixel or less take Qt's fast path whole, mapping the points
    // as they go; translucent ones must not blend twice where figures overlap.
    if (devicePen.widthF() <= 1) {
        StrokeHairlines(painter, path, pen);
        return;
    }
    if (pen.color().alpha() != 255) {
        StrokeInDevice(painter, path, pen);
        return;
    }
    // Only opaque pens wider than a pixel get this far. Each figure is stroked on its own, because
    // overlapping opaque strokes look the same drawn separately.
    const QPainterPath device = world.map(path);
    painter.save();
    painter.resetTransform();
    QPainterPath figure;
    for (int i = 0; i < device.elementCount(); ++i) {
        const QPainterPath::Element& e = device.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            // A figure holding only its MoveTo would draw nothing, so it is skipped.
            if (figure.elementCount() > 1)
                StrokeFigure(painter, figure, devicePen);
            figure.clear();
            figure.moveTo(e.x, e.y);
            break;
        case QPainterPath::LineToElement:
            figure.lineTo(e.x, e.y);
            break;
        case QPainterPath::CurveToElement:
            // A curve element's two control data elements follow it. Skipping them keeps them from
            // being read as elements of their own.
            if (i + 2 < device.elementCount()) {
                const QPainterPath::Element& c2 = device.elementAt(i + 1);
                const QPainterPath::Element& end = device.elementAt(i + 2);
                figure.cubicTo(e.x, e.y, c2.x, c2.y, end.x, end.y);
                i += 2;
            }
            break;
        default:
            break;
        }
    }
    // The last figure has no MoveTo after it to flush it.
    if (figure.elementCount() > 1)
        StrokeFigure(painter, figure, devicePen);
    painter.restore();
}

void StrokeSubpathsInDevice(QPainter& painter, const ElementPath& path, const QPen& pen)
{
    // Thin pens take the hairline way on the path as it is. Wider ones need a QPainterPath to
    // split into figures.
    if (DevicePen(painter.transform(), pen).widthF() <= 1)
        StrokeHairlines(painter, path, pen);
    else
        StrokeSubpathsInDevice(painter, path.ToPath(), pen);
}

} // namespace tarnwick
