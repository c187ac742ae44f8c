// Stroking a polyline only where it reaches into a rectangle. A long line
// that crosses the rectangle costs only what it shows there; a polyline
// whose legs cross each other many times is stroked leg by leg, which Qt's
// antialiased filling does in time along the legs, where the whole polyline
// as one outline costs it the square of the legs crossing each row.
#include "geodata/features/PolylineStroke.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace tarnwick {
namespace {

// The part of the segment from a to b within the rectangle (Liang and
// Barsky's clipping), the ends moved along it; false when none is.
bool ClipSegment(QPointF& a, QPointF& b, const QRectF& within)
{
    const QPointF step = b - a;
    const double p[4] = {-step.x(), step.x(), -step.y(), step.y()};
    const double q[4] = {a.x() - within.left(), within.right() - a.x(), a.y() - within.top(), within.bottom() - a.y()};
    double enter = 0;
    double leave = 1;
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false; // alongside the edge, outside
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            enter = std::max(enter, t);
        else
            leave = std::min(leave, t);
        if (enter > leave)
            return false;
    }
    const QPointF from = a;
    if (leave < 1)
        b = from + leave * step;
    if (enter > 0)
        a = from + enter * step;
    return true;
}

// How far along a segment its dashes run. Qt draws a pen of one pixel a
// step at a time along the segment's longer axis and counts the dashes in
// those steps; a wider pen's dashes run along the segment's length.
double DashRun(const QPointF& a, const QPointF& b, bool thin)
{
    const double dx = std::abs(b.x() - a.x());
    const double dy = std::abs(b.y() - a.y());
    return thin ? std::max(dx, dy) : std::hypot(dx, dy);
}

// The pen's dashes and gaps in pixels, and where along the line the pattern starts.
class Dashes {
public:
    Dashes(const QPen& pen, double width) : m_offset(pen.dashOffset() * width)
    {
        if (pen.style() == Qt::SolidLine)
            return;
        for (qreal length : pen.dashPattern()) {
            m_lengths.push_back(std::max(length, qreal(0)) * width);
            m_total += m_lengths.back();
        }
    }

    // Whether the point so far along the line lies within a dash, and how
    // much of the dash lies before it and after it (all of the line for a
    // solid pen).
    bool Inked(double along, double& before, double& after) const
    {
        before = along;
        after = std::numeric_limits<double>::infinity();
        if (m_total <= 0)
            return true;
        double phase = std::fmod(m_offset + along, m_total);
        if (phase < 0)
            phase += m_total;
        for (size_t i = 0; i < m_lengths.size(); ++i) {
            if (phase < m_lengths[i]) {
                before = std::min(before, phase);
                after = m_lengths[i] - phase;
                return i % 2 == 0 && phase > 0;
            }
            phase -= m_lengths[i];
        }
        return false;
    }

private:
    std::vector<double> m_lengths;
    double m_total = 0;
    double m_offset = 0;
};

// Two legs' round join at their common point, where the line is inked.
struct Join {
    QPointF from; // where the leg into it starts
    QPointF at;
    QPointF to; // where the leg out of it ends
    double along = 0;  // the point's way along the line
    double before = 0; // of the dash, before the point and after it
    double after = 0;
};

double Degrees(const QPointF& direction)
{
    // Qt's angles run counter-clockwise on the screen, whose y grows downwards.
    return std::atan2(-direction.y(), direction.x()) * 180 / std::numbers::pi;
}

// The join: a disc of the pen's width where the line is inked for half the
// width on both sides of the point (the legs hide the rest of it), else
// only the wedge between the legs' outer edges that a stroke of the whole
// line adds there, as where a dash or the line begins or ends near the
// point. inkedAfter: the dash after the point, within the line.
void DrawJoin(QPainter& painter, const Join& join, double radius, double inkedAfter)
{
    if (join.before >= radius && inkedAfter >= radius) {
        painter.drawEllipse(join.at, radius, radius);
        return;
    }
    const QPointF in = join.at - join.from;
    const QPointF out = join.to - join.at;
    const double cross = in.x() * out.y() - in.y() * out.x();
    const double dot = in.x() * out.x() + in.y() * out.y();
    if (cross == 0 && dot >= 0)
        return; // straight on: the legs meet flush
    // The outer edges' normals: on the side away from the turn.
    const auto outer = [cross](const QPointF& d) {
        return cross >= 0 ? QPointF(d.y(), -d.x()) : QPointF(-d.y(), d.x());
    };
    const double start = Degrees(outer(in));
    double span = std::remainder(Degrees(outer(out)) - start, 360.0);
    if (cross == 0) // turned right back: the half on the far side of the point
        span = std::remainder(Degrees(in) - start, 360.0) > 0 ? 180 : -180;
    QPainterPath wedge(join.at);
    wedge.arcTo(QRectF(join.at.x() - radius, join.at.y() - radius, 2 * radius, 2 * radius), start, span);
    wedge.closeSubpath();
    painter.drawPath(wedge);
}

// Calls visit (leg, entry, exit, entry's way along, end's way along) for each
// leg with a part within the rectangle, in order: that part's ends and how
// far along the line (as its dashes run) it enters and the leg ends. Gives
// the line's length.
template <class Visit>
double ForEachLegWithin(const QPoint* points, int count, const QRectF& within, bool thin, Visit&& visit)
{
    double along = 0;
    for (int i = 0; i + 1 < count; ++i) {
        QPointF a = points[i];
        QPointF b = points[i + 1];
        const double run = DashRun(a, b, thin);
        if (ClipSegment(a, b, within))
            visit(i, a, b, along + DashRun(points[i], a, thin), along + run);
        along += run;
    }
    return along;
}

// An opaque pen: each leg on its own, their round joins added where the line
// is inked at their common point. Legs and joins overlap, which only a
// see-through colour would show.
void StrokeLegs(QPainter& painter, const QPen& pen, const QPoint* points, int count, const QRectF& within)
{
    const double width = pen.widthF();
    const bool thin = width <= 1;
    const bool dashed = pen.style() != Qt::SolidLine;
    const Dashes dashes(pen, width);
    QPen leg(pen);
    painter.setPen(pen);
    std::vector<Join> joins;
    const double length = ForEachLegWithin(points, count, within, thin,
                                           [&](int i, const QPointF& a, const QPointF& b, double entry, double end) {
        if (dashed) {
            // The pattern goes on where the leg enters, as along the whole line.
            leg.setDashOffset(pen.dashOffset() + entry / width);
            painter.setPen(leg);
        }
        painter.drawLine(a, b);
        // A pen of one pixel has no join to speak of.
        double before = 0;
        double after = 0;
        if (!thin && i + 2 < count && within.contains(QPointF(points[i + 1])) && dashes.Inked(end, before, after))
            joins.push_back({points[i], points[i + 1], points[i + 2], end, before, after});
    });
    if (joins.empty())
        return;
    painter.setPen(Qt::NoPen);
    painter.setBrush(pen.brush());
    for (const Join& join : joins)
        DrawJoin(painter, join, width / 2, std::min(join.after, length - join.along));
}

// A see-through pen: the stretches within the rectangle each stroked whole,
// so that where the line overlaps itself it is no darker than Qt makes it.
void StrokeStretches(QPainter& painter, const QPen& pen, const QPoint* points, int count, const QRectF& within)
{
    const double width = pen.widthF();
    const bool dashed = pen.style() != Qt::SolidLine;
    std::vector<QPointF> stretch;
    double stretchAlong = 0;
    const auto stroke = [&] {
        if (stretch.size() > 1) {
            QPen piece(pen);
            if (dashed)
                piece.setDashOffset(pen.dashOffset() + stretchAlong / width);
            painter.setPen(piece);
            painter.drawPolyline(stretch.data(), static_cast<int>(stretch.size()));
        }
        stretch.clear();
    };
    ForEachLegWithin(points, count, within, width <= 1,
                     [&](int i, const QPointF& a, const QPointF& b, double entry, double) {
        if (stretch.empty() || stretch.back() != a) {
            stroke();
            stretch.push_back(a);
            stretchAlong = entry;
        }
        stretch.push_back(b);
        if (b != QPointF(points[i + 1]))
            stroke(); // the line leaves the rectangle
    });
    stroke();
}

// The paint device's area in the painter's coordinates; the rectangle given
// where it cannot be had.
QRectF DeviceArea(const QPainter& painter, const QRectF& otherwise)
{
    const QPaintDevice* device = painter.device();
    bool invertible = false;
    const QTransform toPainter = painter.combinedTransform().inverted(&invertible);
    if (!device || !invertible)
        return otherwise;
    return toPainter.mapRect(QRectF(0, 0, device->width(), device->height()));
}

} // namespace

void StrokePolylineWithin(QPainter& painter, const QPen& pen, const QPoint* points, int count, const QRectF& within)
{
    painter.setBrush(Qt::NoBrush);
    if (count < 2 || pen.style() == Qt::NoPen)
        return;
    // Qt cuts a line of one pixel at its device's edges without carrying
    // its dashes over the part cut off: such a line is cut there first, its
    // dashes set going where it enters.
    const QRectF area = pen.widthF() <= 1 ? within & DeviceArea(painter, within) : within;
    if (pen.color().alpha() == 255)
        StrokeLegs(painter, pen, points, count, area);
    else
        StrokeStretches(painter, pen, points, count, area);
    painter.setBrush(Qt::NoBrush);
}

} // namespace tarnwick
