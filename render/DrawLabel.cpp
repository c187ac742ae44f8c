#include "render/DrawLabel.h"

#include "render/MapLabel.h"
#include "render/TextMeasurer.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <QTransform>
#include <cmath>

namespace {

// The direction from a to b in radians from +x, counter-clockwise, as vector
// map points measure it (equal points give +pi/2).
double AngleBetween(QPointF a, QPointF b)
{
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    double angle = dx == 0 ? 1.570796326794895 : std::atan(std::fabs(dy / dx));
    if (dx < 0)
        angle = 3.14159265358979 - angle;
    return dy < 0 ? -angle : angle;
}

QColor ColourOf(const CMapLabel& label)
{
    const uint32_t colour = static_cast<uint32_t>(label.GetColour());
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF), label.GetAlpha());
}

double SquaredLength(QPointF vector)
{
    return vector.x() * vector.x() + vector.y() * vector.y();
}

} // namespace

void DrawLabel(QPainter& painter, const CMapLabel& label, int halo, bool flipped, bool drawTinyText)
{
    const CStringX& text = label.GetText();
    if (text.empty())
        return;
    const QStringList lines = tarnwick::LabelText(text).split(QLatin1Char('\t'));
    const int n = static_cast<int>(lines.size());
    const double em = label.GetHeight() / n;
    if (!(em > 0))
        return;
    const CRotatedRect& rect = label.GetRect();
    const QPointF p0(rect.GetX(0), rect.GetY(0));
    const QPointF p1(rect.GetX(1), rect.GetY(1));
    const QPointF p3(rect.GetX(3), rect.GetY(3));
    const double lineWidth = std::trunc(label.GetLength() + 0.5);

    const QTransform world = painter.worldTransform();
    const QPointF p0Device = world.map(p0);
    const QPointF p3Device = world.map(p3);
    if (SquaredLength(p3Device - p0Device) / (static_cast<double>(n) * n) <= 25 && !drawTinyText)
        return;
    double angle = AngleBetween(p0, p1);
    if (flipped)
        angle = -angle;

    painter.save();
    // Turn about the box's corner in device space, and undo the ground's
    // upward y so that the text stands upright (appended, as GDI+ does).
    QTransform turn = QTransform::fromTranslate(-p0Device.x(), -p0Device.y());
    if (std::fabs(angle) > 0.02)
        turn *= QTransform().rotateRadians(angle);
    turn *= QTransform::fromScale(1, -1);
    turn *= QTransform::fromTranslate(p0Device.x(), p0Device.y());
    painter.setWorldTransform(world * turn);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);

    const QFont font = tarnwick::ReferenceLabelFont(label.GetFontFamily(), label.IsBold(), label.IsItalic());
    const QFontMetricsF metrics(font);
    const double toWorld = em / tarnwick::kReferenceEmPixels;
    QPen haloPen(Qt::white, halo, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    for (int i = 0; i < n; ++i) {
        const QString& line = lines[i];
        double x = p0.x();
        const double y = p0.y() + i * em;
        // Text is placed by the top of its line cell.
        const double measured = metrics.horizontalAdvance(line) * toWorld;
        if (label.GetAlign() == 0)
            x += (lineWidth - measured) / 2;
        else if (label.GetAlign() == 2)
            x += lineWidth - measured;
        QPainterPath shape;
        shape.addText(QPointF(0, metrics.ascent()), font, line);
        QTransform place;
        place.translate(x, y);
        place.scale(toWorld, toWorld);
        const QPainterPath placed = place.map(shape);
        if (halo > 0)
            painter.strokePath(placed, haloPen);
        painter.fillPath(placed, ColourOf(label));
    }
    painter.restore();
}
