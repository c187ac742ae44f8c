// Hairlines: lines under a pixel wide drawn as the painter draws them, one
// step along the line's longer axis at a time, the line's position across it
// in 16.16 fixed point shared between the two pixels it falls between, from
// end points held to 1/64 pixel; the ends cover their pixels by the share of
// the step they reach into, and the pen's width scales every pixel's strength.
#include "geodata/vector/ImageRaster.h"

#include "geodata/vector/AffineMap.h"
#include "geodata/vector/ElementPath.h"
#include "geodata/vector/PixelBlend.h"
#include "geodata/vector/TransformScale.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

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

// A pen's dashes in 1/64 pixel: where each dash and gap ends, forwards and
// backwards, and how far into the pattern the next line starts.
struct Dashes {
    std::vector<int> forward;
    std::vector<int> backward;
    int length = 0;
    int offset = 0;

    explicit Dashes(const QList<qreal>& pattern)
    {
        const auto size = pattern.size();
        for (qsizetype i = 0; i < size; ++i)
            forward.push_back(length += static_cast<int>(std::max(1., pattern.at(i) * 64.)));
        length = 0;
        for (qsizetype i = 0; i < size; ++i)
            backward.push_back(length += static_cast<int>(std::max(1., pattern.at(size - 1 - i) * 64.)));
    }
};

// The dashes along one line, a step at a time; a line drawn backwards reads
// the pattern backwards. Each line moves the pattern on by its length.
class DashWalk {
public:
    DashWalk(Dashes& dashes, bool backwards, int start, int stop) : m_dashes(dashes)
    {
        const int delta = stop - start;
        if (backwards) {
            m_pattern = &dashes.backward;
            m_offset = dashes.length - dashes.offset - delta - ((start & 63) - 32);
            m_on = 0;
        } else {
            m_pattern = &dashes.forward;
            m_offset = dashes.offset - ((start & 63) - 32);
            m_on = 1;
        }
        m_offset %= dashes.length;
        if (m_offset < 0)
            m_offset += dashes.length;
        while (m_offset >= (*m_pattern)[static_cast<size_t>(m_index)])
            ++m_index;
        dashes.offset = (dashes.offset + delta) % dashes.length;
    }

    bool On() const { return ((m_index + m_on) & 1) != 0; }
    void Step()
    {
        m_offset += 64;
        if (m_offset >= (*m_pattern)[static_cast<size_t>(m_index)])
            m_index = (m_index + 1) % static_cast<int>(m_pattern->size());
        m_offset %= m_dashes.length;
    }

private:
    const Dashes& m_dashes;
    const std::vector<int>* m_pattern = nullptr;
    int m_offset = 0;
    int m_index = 0;
    int m_on = 0;
};

// A solid pen's "dashes": every step is drawn.
struct Solid {
    bool On() const { return true; }
    void Step() {}
};

class HairlineDrawer {
public:
    HairlineDrawer(QImage& image, uint32_t colour, int strength, Dashes* dashes)
        : m_bits(image.bits()), m_stride(image.bytesPerLine()), m_width(image.width()), m_height(image.height()),
          m_colour(colour), m_strength(strength), m_dashes(dashes)
    {
    }

    void Line(QPointF from, QPointF to, int caps);

private:
    bool Clip(double& x1, double& y1, double& x2, double& y2) const;
    // The steps from `along` to `last`, the line at `across` (16.16) on the
    // first, moving by `slope` a step; the first and last steps cover their
    // pixels by their reach (in 1/64 of a step). Only steps on a dash are drawn.
    template <bool alongX, bool checked, typename Dash>
    void Steps(int along, int last, int across, int slope, int reachStart, int reachEnd, Dash& dash)
    {
        if (along < last) {
            if (dash.On())
                Pair<alongX, checked>(along, across, reachStart);
            dash.Step();
            across += slope;
            for (++along; along < last; ++along) {
                if (dash.On())
                    Pair<alongX, checked>(along, across, 64);
                dash.Step();
                across += slope;
            }
        }
        if (reachEnd && dash.On())
            Pair<alongX, checked>(along, across, reachEnd);
    }
    // The pair of pixels at `across` one step along, sharing the reach.
    template <bool alongX, bool checked>
    [[gnu::always_inline]] void Pair(int along, int across, int reach)
    {
        const int at = across >> 16;
        const int share = (across >> 8) & 0xff;
        Pixel<alongX, checked>(along, at, (255 - share) * reach >> 6);
        Pixel<alongX, checked>(along, at + 1, share * reach >> 6);
    }
    // Without branches on the coverage (the blend itself leaves a pixel of
    // no coverage as it was), so that steps waiting on memory overlap.
    template <bool alongX, bool checked>
    void Pixel(int along, int across, int alpha)
    {
        const int x = alongX ? along : across;
        const int y = alongX ? across : along;
        if (checked && (x < 0 || y < 0 || x >= m_width || y >= m_height))
            return;
        const auto coverage = static_cast<uint32_t>(alpha * m_strength >> 8);
        uint32_t& pixel = *(reinterpret_cast<uint32_t*>(m_bits + y * m_stride) + x);
        const uint32_t colour = ByteMul(m_colour, coverage);
        pixel = colour + ByteMul(pixel, 255 - (colour >> 24));
    }

    uchar* m_bits;
    qsizetype m_stride;
    int m_width;
    int m_height;
    uint32_t m_colour;
    int m_strength; // 0-256: the pen's width in pixels
    Dashes* m_dashes; // null for a solid pen
};

// Moves the ends of a line onto [low, high] along one axis (a), sliding
// them along the line (b follows); false when the line lies wholly outside.
bool ClipAxis(double& a1, double& b1, double& a2, double& b2, double low, double high)
{
    if (a1 < low) {
        if (a2 <= low)
            return false;
        b1 += (b2 - b1) / (a2 - a1) * (low - a1);
        a1 = low;
    } else if (a1 > high) {
        if (a2 >= high)
            return false;
        b1 += (b2 - b1) / (a2 - a1) * (high - a1);
        a1 = high;
    }
    if (a2 < low) {
        b2 += (b2 - b1) / (a2 - a1) * (low - a2);
        a2 = low;
    } else if (a2 > high) {
        b2 += (b2 - b1) / (a2 - a1) * (high - a2);
        a2 = high;
    }
    return true;
}

// Cuts the line to the image and a pixel around it, in floating point;
// false when nothing of it is left.
bool HairlineDrawer::Clip(double& x1, double& y1, double& x2, double& y2) const
{
    const auto within = [](double v, double limit) { return v >= -1 && v <= limit + 1; };
    if (within(x1, m_width) && within(x2, m_width) && within(y1, m_height) && within(y2, m_height))
        return true; // most lines: nothing to cut
    return ClipAxis(x1, y1, x2, y2, -1, m_width + 1) && ClipAxis(y1, x1, y2, x2, -1, m_height + 1);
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
    const bool backwards = x1 > x2;
    if (backwards) {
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
    if (m_dashes) {
        DashWalk dashes(*m_dashes, backwards, x1, x2);
        if (alongX)
            Steps<true, true>(along, last, across, slope, reachStart, reachEnd, dashes);
        else
            Steps<false, true>(along, last, across, slope, reachStart, reachEnd, dashes);
        return;
    }
    // Pixels are checked against the image's edges only where the line may
    // reach past them.
    const int acrossEnd = across + slope * (last - along);
    const int alongLimit = alongX ? m_width : m_height;
    const int acrossLimit = alongX ? m_height : m_width;
    const bool inside = along >= 0 && last < alongLimit && std::min(across, acrossEnd) >= 0 &&
                        (std::max(across, acrossEnd) >> 16) + 1 < acrossLimit;
    Solid solid;
    if (alongX)
        inside ? Steps<true, false>(along, last, across, slope, reachStart, reachEnd, solid)
               : Steps<true, true>(along, last, across, slope, reachStart, reachEnd, solid);
    else
        inside ? Steps<false, false>(along, last, across, slope, reachStart, reachEnd, solid)
               : Steps<false, true>(along, last, across, slope, reachStart, reachEnd, solid);
}

// Halves the curve at p[0..3] into p[3..6] (the first half) and p[0..3].
void SplitReversed(QPointF* p)
{
    p[6] = p[3];
    const QPointF c = p[1];
    const QPointF d = p[2];
    const QPointF a1 = (p[0] + c) * .5;
    const QPointF b1 = (p[6] + d) * .5;
    const QPointF mid = (c + d) * .5;
    const QPointF a2 = (a1 + mid) * .5;
    const QPointF b2 = (b1 + mid) * .5;
    p[1] = a1;
    p[5] = b1;
    p[2] = a2;
    p[4] = b2;
    p[3] = (a2 + b2) * .5;
}

// Whether the curve's control points lie within a quarter of its chord's
// length (by the sum of its sides) of the chord.
bool Straight(const QPointF* p)
{
    const double dx = p[3].x() - p[0].x();
    const double dy = p[3].y() - p[0].y();
    const double length = .25 * (std::fabs(dx) + std::fabs(dy));
    return std::fabs(dx * (p[0].y() - p[2].y()) - dy * (p[0].x() - p[2].x())) < length &&
           std::fabs(dx * (p[0].y() - p[1].y()) - dy * (p[0].x() - p[1].x())) < length;
}

// The curve (in device pixels, its points from its end back to its start so
// that halving it leaves both halves in one array) as lines, halved at most
// six times.
void CurveLines(HairlineDrawer& drawer, QPointF* p, int halvings, int caps)
{
    if (halvings > 0 && !Straight(p)) {
        SplitReversed(p);
        CurveLines(drawer, p + 3, halvings - 1, caps & kCapBegin);
        CurveLines(drawer, p, halvings - 1, caps & kCapEnd);
        return;
    }
    drawer.Line(p[3], p[0], caps);
}

// The element after the last of the figure that starts at `start`.
template <typename Elements>
size_t FigureEnd(const Elements& elements, size_t start)
{
    size_t end = start + 1;
    while (end < elements.size() && !elements[end].isMoveTo())
        ++end;
    return end;
}

// Whether every point is near enough for the fixed point.
bool Near(const QRectF& controlPoints, const QTransform& transform)
{
    const QRectF bounds = transform.mapRect(controlPoints);
    constexpr double kFar = 1 << 20;
    return bounds.left() > -kFar && bounds.top() > -kFar && bounds.right() < kFar && bounds.bottom() < kFar;
}

// The elements (a path's, within their control points) as hairlines.
template <typename Elements>
bool StrokeHairlineElements(QPainter& painter, const Elements& elements, const QRectF& controlPoints, const QPen& pen)
{
    QImage* image = PlainImageTarget(painter);
    const QTransform& transform = painter.transform();
    bool keepsShapes = false;
    const double scale = TransformScale(transform, &keepsShapes);
    // 16.16 positions across the line hold images of up to 16384 pixels.
    constexpr int kLargestImage = 16384;
    if (!image || image->width() > kLargestImage || image->height() > kLargestImage ||
        !keepsShapes || pen.style() == Qt::NoPen || pen.isCosmetic() ||
        pen.brush().style() != Qt::SolidPattern)
        return false;
    const double width = pen.widthF() * scale;
    if (!(width > 0 && width < 0.999) || !Near(controlPoints, transform))
        return false;
    const int strength = std::clamp(static_cast<int>(256 * pen.widthF() * scale), 0, 256);
    const QList<qreal> pattern = pen.style() == Qt::SolidLine ? QList<qreal>() : pen.dashPattern();
    // Dashes are counted in 1/64 pixel in whole numbers: absurd lengths are the painter's to draw.
    constexpr double kLongestDashes = 1e6;
    double patternLength = 0;
    for (qreal length : pattern)
        patternLength += std::isfinite(length) ? std::fabs(length) : kLongestDashes;
    if (patternLength >= kLongestDashes)
        return false;
    std::optional<Dashes> dashes;
    if (!pattern.isEmpty())
        dashes.emplace(pattern);
    HairlineDrawer drawer(*image, PremultipliedPixel(pen.color()), strength, dashes ? &*dashes : nullptr);
    const AffineMap map(transform);
    const bool capped = pen.capStyle() != Qt::FlatCap;
    const size_t count = elements.size();
    for (size_t i = 0; i < count;) {
        const size_t start = i;
        // Only caps need the figure's end before it is drawn: a closed figure has none.
        const size_t end = capped ? FigureEnd(elements, start) : count;
        const bool closed = capped && end - start > 1 && QPointF(elements[start]) == QPointF(elements[end - 1]);
        int caps = capped && !closed ? kCapBegin : kNoCaps;
        if (dashes)
            dashes->offset = static_cast<int>(pen.dashOffset() * 64); // each figure starts the pattern afresh
        QPointF from = map(QPointF(elements[start]));
        for (i = start + 1; i < end; ++i) {
            const QPainterPath::Element& e = elements[i];
            if (e.isMoveTo())
                break;
            const bool curve = e.isCurveTo() && i + 2 < end;
            if (capped && !closed && (curve ? i + 2 : i) == end - 1)
                caps |= kCapEnd;
            if (curve) {
                QPointF points[3 * 6 + 4];
                points[3] = from;
                points[2] = map(QPointF(e));
                points[1] = map(QPointF(elements[i + 1]));
                points[0] = map(QPointF(elements[i + 2]));
                CurveLines(drawer, points, 6, caps);
                from = points[0];
                i += 2;
            } else {
                const QPointF to = map(QPointF(e));
                drawer.Line(from, to, caps);
                from = to;
            }
            caps = kNoCaps;
        }
    }
    return true;
}

} // namespace

bool StrokeHairlinesOnImage(QPainter& painter, const QPainterPath& path, const QPen& pen)
{
    return StrokeHairlineElements(painter, PainterPathElements{path}, path.controlPointRect(), pen);
}

bool StrokeHairlinesOnImage(QPainter& painter, const ElementPath& path, const QPen& pen)
{
    return StrokeHairlineElements(painter, path.Elements(), path.ControlPointRect(), pen);
}

} // namespace tarnwick
