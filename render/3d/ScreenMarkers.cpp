/*
 * Paints the overlay pictures of the 3D view with QPainter and gives where each one goes on the
 * frame. Each picture is painted on a fresh transparent image.
 */
#include "render/3d/ScreenMarkers.h"

#include <QPainter>
#include <QPolygonF>

namespace tarnwick {

namespace {

QImage Transparent(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels until it is filled.
    image.fill(Qt::transparent);
    return image;
}

// Painted anti-aliased with the half-pixel offset of the pictures' first painting.
void BeginPainting(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Moves painting by half a pixel, so a 12 wide box from 26 spans pixel centres 26.5 to 38.5.
    painter.translate(0.5, 0.5);
}

void Dot(QPainter& painter, QRectF box, QColor colour)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(box);
}

} // namespace

QImage MakeLookAtMarkerImage()
{
    QImage image = Transparent(64, 64);
    QPainter painter(&image);
    BeginPainting(painter);
    Dot(painter, QRectF(26, 26, 12, 12), QColor(0, 0, 0));
    return image;
}

QImage MakeTargetMarkerImage()
{
    QImage image = Transparent(64, 64);
    QPainter painter(&image);
    BeginPainting(painter);
    Dot(painter, QRectF(22, 22, 20, 20), QColor(255, 0, 0));
    Dot(painter, QRectF(27, 27, 10, 10), QColor(0, 0, 0));
    return image;
}

QImage MakeNorthArrowImage()
{
    QImage image = Transparent(16, 64);
    QPainter painter(&image);
    BeginPainting(painter);
    // The tip is at (8, 0), the head's base at y 16 and the shaft ends at y 32, which fills the
    // top half of the 64 tall image.
    const QPolygonF arrow({QPointF(8, 0), QPointF(16, 16), QPointF(12, 16), QPointF(12, 32), QPointF(4, 32),
                           QPointF(4, 16), QPointF(0, 16), QPointF(8, 0)});
    painter.setBrush(Qt::white);
    painter.setPen(QPen(Qt::black, 2));
    painter.drawPolygon(arrow);
    return image;
}

QPoint MarkerCorner(QPoint screenPoint)
{
    // For a 64 × 64 image, screen point (100, 50) gives corner (68, 18).
    return screenPoint - QPoint(32, 32);
}

// Qt applies the left factor first. With heading 0, image (0, 0) goes to (-8, -16) + (72, 80) =
// (64, 64), and the centre (8, 16) always lands on (72, 80).
QTransform NorthArrowTransform(double heading)
{
    // Scaling 1, rotation centre (8, 16), translation (64, 64): p -> R(p - c) + c + t.
    return QTransform::fromTranslate(-8, -16) * QTransform().rotateRadians(-heading) *
           QTransform::fromTranslate(64 + 8, 64 + 16);
}

} // namespace tarnwick
