/*
 * Draws the program icon with QPainter into an image of any size: a rounded sea square with a
 * vertical gradient, two islands, and a red track ending in a dot. All coordinates are in a
 * 100-unit design square that is scaled to the requested size. AppIcon draws it at several sizes
 * into one QIcon.
 */
#include "app/shell/AppIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace tarnwick {
namespace {

// Outlines in a 100 x 100 design square: two islands on a sea, a track
// across the northern one ending at a red point.
QPainterPath NorthIsland()
{
    QPainterPath path;
    path.moveTo(44, 12);
    path.cubicTo(50, 16, 52, 24, 60, 28);
    path.cubicTo(70, 32, 80, 30, 82, 38);
    path.cubicTo(84, 46, 72, 50, 66, 58);
    path.cubicTo(62, 64, 56, 62, 52, 56);
    path.cubicTo(48, 50, 52, 44, 46, 38);
    path.cubicTo(42, 32, 40, 20, 44, 12);
    path.closeSubpath();
    return path;
}

QPainterPath SouthIsland()
{
    QPainterPath path;
    path.moveTo(48, 60);
    path.cubicTo(52, 66, 46, 74, 40, 80);
    path.cubicTo(34, 86, 26, 92, 20, 88);
    path.cubicTo(16, 84, 24, 76, 30, 72);
    path.cubicTo(36, 68, 42, 62, 48, 60);
    path.closeSubpath();
    return path;
}

} // namespace

QImage DrawAppIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Scales the design square to the image, pen widths included; at size 32 the factor is 0.32,
    // so the 2.5-unit coast line comes out 0.8 pixels wide.
    painter.scale(size / 100.0, size / 100.0);

    QLinearGradient sea(0, 0, 0, 100);
    sea.setColorAt(0, QColor(0x3A, 0x8F, 0xD0));
    sea.setColorAt(1, QColor(0x1C, 0x4F, 0x8C));
    painter.setPen(Qt::NoPen);
    painter.setBrush(sea);
    // The rounded square leaves a 4-unit margin on every side that stays transparent from the fill
    // above.
    painter.drawRoundedRect(QRectF(4, 4, 92, 92), 18, 18);

    painter.setBrush(QColor(0x6D, 0xB3, 0x4A));
    painter.setPen(QPen(QColor(0xF4, 0xEE, 0xD0), 2.5));
    painter.drawPath(NorthIsland());
    painter.drawPath(SouthIsland());

    QPen track(QColor(0xC6, 0x28, 0x28), 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(track);
    painter.setBrush(Qt::NoBrush);
    QPainterPath route;
    route.moveTo(47, 22);
    route.cubicTo(56, 30, 50, 38, 60, 44);
    painter.drawPath(route);
    painter.setPen(QPen(Qt::white, 2));
    painter.setBrush(QColor(0xC6, 0x28, 0x28));
    // The dot is centred on the track's end point (60, 44) and drawn with a white rim.
    painter.drawEllipse(QPointF(60, 44), 5.5, 5.5);
    return image;
}

QIcon AppIcon()
{
    QIcon icon;
    // Each size is drawn on its own rather than scaled from one image, so QIcon can pick the
    // nearest drawn size for each use.
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(QPixmap::fromImage(DrawAppIcon(size)));
    return icon;
}

} // namespace tarnwick
