// Hairlines: lines under a pixel wide drawn as the painter draws them, one
// step along the line's longer axis at a time, the line's position across it
// in 16.16 fixed point shared between the two pixels it falls between, from
// end points held to 1/64 pixel; the ends cover their pixels by the share of
// the step they reach into, and the pen's width scales every pixel's strength.
#include "geodata/vector/ImageRaster.h"

#include "geodata/vector/PixelBlend.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace tarnwick {

namespace {

enum Caps { kNoCaps = 0, kCapBegin = 1, kCapEnd = 2 };

int ToSixtyFourths(double v)
{
    return static_cast<int>(v * 64.);
}

int FixedDivide(int x, int y)
{
    if (std::abs(x) > 0x7fff)
        return static_cast<int>(static_cast<long long>(x) * 65536 / y);
    return x * 65536 / y;
}

int SwappedCaps(int caps)
{
    return ((caps & kCapBegin) ? kCapEnd : 0) | ((caps & kCapEnd) ? kCapBegin : 0);
}

class HairlineDrawer {
public:
    HairlineDrawer(QImage& image, uint32_t colour, int strength)
        : m_bits(image.bits()), m_stride(image.bytesPerLine()), m_width(image.width()), m_height(image.height()),
          m_colour(colour), m_strength(strength)
    {
    }

    void Line(QPointF from, QPointF to, int caps);

private:
    bool Clip(double& x1, double& y1, double& x2, double& y2) const;
    // The pair of pixels at `across` (16.16) one step along, sharing the
    // reach (in 1/64 of the step: 64 for a whole one).
    void Pair(bool alongX, int along, int across, int reach)
    {
        const int at = across >> 16;
        const int share = (across >> 8) & 0xff;
        Pixel(alongX, along, at, (255 - share) * reach >> 6);
        Pixel(alongX, along, at + 1, share * reach >> 6);
    }
    void Pixel(bool alongX, int along, int across, int alpha)
    {
        const int x = alongX ? along : across;
        const int y = alongX ? across : along;
        const int coverage = alpha * m_strength >> 8;
        if (coverage <= 0 || x < 0 || y < 0 || x >= m_width || y >= m_height)
            return;
        BlendRun(reinterpret_cast<uint32_t*>(m_bits + y * m_stride) + x, 1, m_colour, coverage);
    }

    uchar* m_bits;
    qsizetype m_stride;
    int m_width;
    int m_height;
    uint32_t m_colour;
    int m_strength; // 0-256: the pen's width in pixels
};

// Cuts the line to the image and a pixel or two around it, in floating
// point; false when nothing of it is left.
bool HairlineDrawer::Clip(double& x1, double& y1, double& x2, double& y2) const
{
    const double left = -1, right = m_width + 1, top = -1, bottom = m_height + 1;
    if (x1 < left) {
        if (x2 <= left)
            return false;
        y1 += (y2 - y1) / (x2 - x1) * (left - x1);
        x1 = left;
    } else if (x1 > right) {
        if (x2 >= right)
            return false;
        y1 += (y2 - y1) / (x2 - x1) * (right - x1);
        x1 = right;
    }
    if (x2 < left) {
        y2 += (y2 - y1) / (x2 - x1) * (left - x2);
        x2 = left;
    } else if (x2 > right) {
        y2 += (y2 - y1) / (x2 - x1) * (right - x2);
        x2 = right;
    }
    if (y1 < top) {
        if (y2 <= top)
            return false;
        x1 += (x2 - x1) / (y2 - y1) * (top - y1);
        y1 = top;
    } else if (y1 > bottom) {
        if (y2 >= bottom)
            return false;
        x1 += (x2 - x1) / (y2 - y1) * (bottom - y1);
        y1 = bottom;
    }
    if (y2 < top) {
        x2 += (x2 - x1) / (y2 - y1) * (top - y2);
        y2 = top;
    } else if (y2 > bottom) {
        x2 += (x2 - x1) / (y2 - y1) * (bottom - y2);
        y2 = bottom;
    }
    return true;
}

void HairlineDrawer::Line(QPointF from, QPointF to, int caps)
{
    double fx = from.x(), fy = from.y(), tx = to.x(), ty = to.y();
    if (!Clip(fx, fy, tx, ty))
        return;
    int x1 = ToSixtyFourths(fx), y1 = ToSixtyFourths(fy);
    int x2 = ToSixtyFourths(tx), y2 = ToSixtyFourths(ty);
    const bool alongX = std::abs(x2 - x1) >= std::abs(y2 - y1);
    if (!alongX) {
        std::swap(x1, y1);
        std::swap(x2, y2);
    }
    // From here on the line runs along x, whichever axis that is.
    if (x1 == x2)
        return;
    const int slope = FixedDivide(y2 - y1, x2 - x1);
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
        caps = SwappedCaps(caps);
    }
    int across = (y1 - 32) * (1 << 10);
    across -= (((x1 & 63) - 32) * slope) >> 6;
    if (caps & kCapBegin) {
        x1 -= 32;
        across -= slope >> 1;
    }
    if (caps & kCapEnd)
        x2 += 32;
    int along = x1 >> 6;
    const int last = x2 >> 6;
    int reachStart = 0;
    int reachEnd = x2 - x1;
    if (along != last) {
        reachStart = 64 - (x1 & 63);
        reachEnd = x2 & 63;
    }
    if (along < last) {
        Pair(alongX, along, across, reachStart);
        across += slope;
        for (++along; along < last; ++along) {
            Pair(alongX, along, across, 64);
            across += slope;
        }
    }
    if (reachEnd)
        Pair(alongX, along, across, reachEnd);
}

// The scale the painter gives a pen's width under the transform.
double WidthScale(const QTransform& t)
{
    if (t.type() < QTransform::TxScale)
        return 1;
    return std::sqrt(std::max(t.m11() * t.m11() + t.m21() * t.m21(), t.m12() * t.m12() + t.m22() * t.m22()));
}

// Whether every point is straight (no curves) and near enough for the fixed point.
bool StraightAndNear(const QPainterPath& path, const QTransform& transform)
{
    for (int i = 0; i < path.elementCount(); ++i)
        if (path.elementAt(i).isCurveTo())
            return false;
    const QRectF bounds = transform.mapRect(path.controlPointRect());
    constexpr double kFar = 1 << 20;
    return bounds.left() > -kFar && bounds.top() > -kFar && bounds.right() < kFar && bounds.bottom() < kFar;
}

} // namespace

bool StrokeHairlinesOnImage(QPainter& painter, const QPainterPath& path, const QPen& pen)
{
    QImage* image = PlainImageTarget(painter);
    const QTransform& transform = painter.transform();
    if (!image || transform.type() > QTransform::TxScale || pen.style() != Qt::SolidLine || pen.isCosmetic() ||
        pen.brush().style() != Qt::SolidPattern)
        return false;
    const double width = pen.widthF() * WidthScale(transform);
    if (!(width > 0 && width < 0.999) || !StraightAndNear(path, transform))
        return false;
    const int strength = std::clamp(static_cast<int>(256 * pen.widthF() * WidthScale(transform)), 0, 256);
    HairlineDrawer drawer(*image, PremultipliedPixel(pen.color()), strength);
    const bool capped = pen.capStyle() != Qt::FlatCap;
    const int count = path.elementCount();
    for (int start = 0; start < count;) {
        int end = start + 1;
        while (end < count && !path.elementAt(end).isMoveTo())
            ++end;
        // A closed figure has no ends to cap.
        const bool closed = end - start > 1 && QPointF(path.elementAt(start)) == QPointF(path.elementAt(end - 1));
        int caps = capped && !closed ? kCapBegin : kNoCaps;
        QPointF from = transform.map(QPointF(path.elementAt(start)));
        for (int i = start + 1; i < end; ++i) {
            const QPointF to = transform.map(QPointF(path.elementAt(i)));
            if (capped && !closed && i == end - 1)
                caps |= kCapEnd;
            drawer.Line(from, to, caps);
            from = to;
            caps = kNoCaps;
        }
        start = end;
    }
    return true;
}

} // namespace tarnwick
