// Drawing the tool cursors with QPainter: every shape is stroked twice, a
// wide black pen under a narrow white one, so it shows on any map colour.
#include "app/view/ToolCursors.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace tarnwick {

namespace {

// The numbers match the view's tool indices. kLine has no case of its own and draws the crosshair;
// kToolCount bounds the loop in MakeToolCursorSet.
enum Tool { kPencil = 0, kEraser = 1, kNudge = 2, kLine = 3, kBigNudge = 4, kToolCount = 5 };

void Outlined(QPainter& painter, const QPainterPath& path, bool filled)
{
    // The brush is cleared for the black pass, so only the white pass fills a filled shape. That
    // fill covers the black stroke's inner half, leaving a black rim outside only.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::black, 4.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
    painter.setPen(QPen(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (filled)
        painter.setBrush(Qt::white);
    painter.drawPath(path);
}

QPainterPath PencilPath()
{
    // From the tip at the bottom left up to the top right end.
    QPainterPath path;
    // The tip sits at the hot spot that ToolCursorHotSpot gives the pencil.
    path.moveTo(1.5, 30.5);
    path.lineTo(4.5, 21.5);
    path.lineTo(24.5, 1.5);
    path.lineTo(30.5, 7.5);
    path.lineTo(10.5, 27.5);
    path.closeSubpath();
    // A second, open subpath draws the line across the body that marks off the tip.
    path.moveTo(4.5, 21.5);
    path.lineTo(10.5, 27.5);
    return path;
}

QPainterPath EraserPath()
{
    QPainterPath path;
    path.moveTo(6, 20);
    path.lineTo(18, 8);
    path.lineTo(26, 16);
    path.lineTo(14, 28);
    path.closeSubpath();
    // The open line across the block divides the eraser into two parts.
    path.moveTo(10, 16);
    path.lineTo(18, 24);
    return path;
}

QPainterPath RingPath(double radius)
{
    QPainterPath path;
    // Centred in the 32-pixel square. Radius 13 plus half the 4-pixel black pen reaches 15, inside
    // the 16 available.
    path.addEllipse(QPointF(16, 16), radius, radius);
    return path;
}

QPainterPath CrossPath()
{
    QPainterPath path;
    // The arms stop 4 pixels short of the centre (12 to 20), leaving the hot spot itself
    // uncovered.
    path.moveTo(16, 2);
    path.lineTo(16, 12);
    path.moveTo(16, 20);
    path.lineTo(16, 30);
    path.moveTo(2, 16);
    path.lineTo(12, 16);
    path.moveTo(20, 16);
    path.lineTo(30, 16);
    return path;
}

} // namespace

QImage DrawToolCursorImage(int tool, qreal pixelRatio)
{
    // At a pixel ratio of 1.25 the side is 40; ceil keeps a fractional product from being
    // truncated below the logical size.
    const int side = static_cast<int>(std::ceil(kToolCursorSize * pixelRatio));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // With the ratio set, the painter works in 32 logical units while filling all the image's
    // pixels.
    image.setDevicePixelRatio(pixelRatio);
    // A new QImage's pixels are uninitialised, so it must be cleared before drawing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    switch (tool) {
    case kPencil:
        Outlined(painter, PencilPath(), false);
        break;
    case kEraser:
        Outlined(painter, EraserPath(), true);
        break;
    case kNudge:
        Outlined(painter, RingPath(6), false);
        break;
    case kBigNudge:
        Outlined(painter, RingPath(13), false);
        break;
    // Covers kLine and any number outside the enum.
    default:
        Outlined(painter, CrossPath(), false);
        break;
    }
    return image;
}

QPoint ToolCursorHotSpot(int tool)
{
    // The pencil points with its tip at the bottom left; the other tools act at the centre.
    return tool == kPencil ? QPoint(1, 30) : QPoint(16, 16);
}

std::vector<QCursor> MakeToolCursorSet(qreal pixelRatio)
{
    std::vector<QCursor> cursors;
    // Built in tool order, so a tool's number indexes its cursor in the vector.
    for (int tool = 0; tool < kToolCount; ++tool) {
        const QPoint hot = ToolCursorHotSpot(tool);
        cursors.emplace_back(QPixmap::fromImage(DrawToolCursorImage(tool, pixelRatio)), hot.x(), hot.y());
    }
    return cursors;
}

} // namespace tarnwick
