// Pixel measures of the rendering tests: where the ink lies on a plain
// background, and which way it runs.
#pragma once

#include <QImage>
#include <QPolygonF>
#include <QRect>
#include <QTransform>

#include <cmath>
#include <functional>

namespace render_test {

// A pixel differs from the background in any channel by more than the tolerance.
inline bool IsInk(QRgb pixel, QRgb background, int tolerance = 24)
{
    return std::abs(qRed(pixel) - qRed(background)) > tolerance ||
           std::abs(qGreen(pixel) - qGreen(background)) > tolerance ||
           std::abs(qBlue(pixel) - qBlue(background)) > tolerance;
}

inline void ForEachInk(const QImage& image, QRgb background, const std::function<void(int, int)>& visit)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (IsInk(image.pixel(x, y), background))
                visit(x, y);
}

inline int InkCount(const QImage& image, QRgb background, const QRect& within = QRect())
{
    int count = 0;
    ForEachInk(image, background, [&](int x, int y) { count += within.isNull() || within.contains(x, y) ? 1 : 0; });
    return count;
}

// The smallest rectangle holding every ink pixel (null without ink).
inline QRect InkBounds(const QImage& image, QRgb background)
{
    QRect bounds;
    ForEachInk(image, background, [&](int x, int y) { bounds |= QRect(x, y, 1, 1); });
    return bounds;
}

// Ink pixels whose centre lies outside the polygon.
inline int InkOutside(const QImage& image, QRgb background, const QPolygonF& polygon)
{
    int count = 0;
    ForEachInk(image, background, [&](int x, int y) {
        count += polygon.containsPoint(QPointF(x + 0.5, y + 0.5), Qt::OddEvenFill) ? 0 : 1;
    });
    return count;
}

// The direction of the ink's longer principal axis in degrees, counter-
// clockwise from the image's x axis as a map reads it (y up), in -90..90.
inline double InkDirection(const QImage& image, QRgb background)
{
    double n = 0, sx = 0, sy = 0;
    ForEachInk(image, background, [&](int x, int y) {
        n += 1;
        sx += x;
        sy += y;
    });
    const double mx = sx / n;
    const double my = sy / n;
    double xx = 0, yy = 0, xy = 0;
    ForEachInk(image, background, [&](int x, int y) {
        xx += (x - mx) * (x - mx);
        yy += (y - my) * (y - my);
        xy += (x - mx) * (y - my);
    });
    const double angle = 0.5 * std::atan2(2 * xy, xx - yy);
    return -angle * 180 / M_PI;
}

} // namespace render_test
