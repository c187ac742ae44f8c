/*
 * Turns a polyline and a pen into the outline of its stroke, sent to an outline sink as moves,
 * lines and cubic curves. A Stroker walks the points forwards along one side, offset half the
 * pen's width, then backwards along the other, so the offset falls on the opposite side. Between
 * segments it inserts the pen's join and, at open ends, its cap. It keeps the last two points it
 * put out, and every join reads the last side's direction from them, so all output must go through
 * its own MoveTo, LineTo and CubicTo.
 */
#include "geodata/vector/OutlineStroker.h"

#include "geodata/vector/ArcCurves.h"

#include <QLineF>
#include <QRectF>

#include <cmath>

namespace tarnwick {

namespace {

// Flat serves both bevel joins and flat caps, as any style not matched below maps to it.
enum class Joint { Flat, Square, Miter, Round, RoundCap };

Joint JointForJoin(Qt::PenJoinStyle join)
{
    switch (join) {
    case Qt::MiterJoin: return Joint::Miter;
    case Qt::RoundJoin: return Joint::Round;
    default: return Joint::Flat;
    }
}

Joint JointForCap(Qt::PenCapStyle cap)
{
    switch (cap) {
    case Qt::SquareCap: return Joint::Square;
    case Qt::RoundCap: return Joint::RoundCap;
    default: return Joint::Flat;
    }
}

class Stroker {
public:
    Stroker(const QPen& pen, IOutlineSink& sink)
        : m_sink(sink), m_width(pen.widthF()), m_offset(pen.widthF() / 2), m_miterLimit(pen.miterLimit()),
          m_join(JointForJoin(pen.joinStyle())), m_cap(JointForCap(pen.capStyle()))
    {
    }

    // An open figure runs forward side, end cap, backward side, start cap; a closed one is two
    // separate rings, each closed by a join. When no segment has length, forwardStart stays null
    // and no start cap is drawn.
    void Figure(const QPointF* points, int count)
    {
        QLineF forwardStart;
        QLineF backwardStart;
        const bool closed = Side(points, count, 1, false, forwardStart);
        const bool backClosed = Side(points, count, -1, !closed, backwardStart);
        if (!backClosed && !forwardStart.isNull())
            Join(points[0], forwardStart, m_cap);
    }

private:
    // One side of the figure, forwards (step 1) or backwards (step -1): true
    // when the side closes on itself.
    bool Side(const QPointF* points, int count, int step, bool capFirst, QLineF& startTangent)
    {
        const int first = step > 0 ? 0 : count - 1;
        const QPointF start = points[first];
        QPointF previous = start;
        bool starting = true;
        // Zero-length segments are skipped, so repeated points neither turn the outline nor start
        // it.
        for (int i = first + step; i >= 0 && i < count; i += step) {
            QLineF line(previous, points[i]);
            if (line.p1() == line.p2())
                continue;
            QLineF normal = line.normalVector();
            normal.setLength(m_offset);
            line.translate(normal.dx(), normal.dy());
            if (starting) {
                if (capFirst)
                    Join(previous, line, m_cap);
                else
                    MoveTo(line.p1());
                startTangent = line;
                starting = false;
            } else {
                Join(previous, line, m_join);
            }
            LineTo(line.p2());
            previous = points[i];
        }
        // The side closes when its last point matches its first; the join back to the first offset
        // segment then finishes the ring.
        if (qFuzzyCompare(start.x(), previous.x()) && qFuzzyCompare(start.y(), previous.y())) {
            Join(previous, startTangent, m_join);
            return true;
        }
        return false;
    }

    void Join(QPointF focal, const QLineF& next, Joint joint);
    void MiterJoin(const QLineF& previous, const QLineF& next, QLineF::IntersectionType type, QPointF crossing);
    void RoundJoin(QPointF focal, const QLineF& previous, const QLineF& next, bool inner);
    void SquareCap(const QLineF& previous, const QLineF& next);
    void RoundCap(QPointF focal, const QLineF& previous, const QLineF& next);

    void MoveTo(QPointF p)
    {
        m_back2 = m_back1;
        m_back1 = p;
        m_sink.MoveTo(p);
    }
    void LineTo(QPointF p)
    {
        m_back2 = m_back1;
        m_back1 = p;
        m_sink.LineTo(p);
    }
    // When the second control point sits on the end, the first one gives the curve's end direction
    // for the next join.
    void CubicTo(QPointF c1, QPointF c2, QPointF end)
    {
        m_back2 = c2 == end ? c1 : c2;
        m_back1 = end;
        m_sink.CubicTo(c1, c2, end);
    }

    IOutlineSink& m_sink;
    double m_width;
    double m_offset;
    double m_miterLimit;
    Joint m_join;
    Joint m_cap;
    QPointF m_back1; // the last point put out
    QPointF m_back2; // the one before it (or the last curve's last control point)
};

// Joins the last output segment (m_back2 to m_back1) to the next offset segment, which starts half
// a width from the focal point, the original corner.
void Stroker::Join(QPointF focal, const QLineF& next, Joint joint)
{
    // Points connected already.
    if (qFuzzyCompare(m_back1.x(), next.x1()) && qFuzzyCompare(m_back1.y(), next.y1()))
        return;
    const QLineF previous(m_back2, m_back1);
    QPointF crossing;
    const QLineF::IntersectionType type = previous.intersects(next, &crossing);
    // Inner corners go through the corner point: where the sides cross, or
    // where the short cut between them turns back from the previous side.
    // Round joins take a corner as inner a little later, and only before a
    // side longer than the arc's radius. Caps need neither.
    const bool crossed = type == QLineF::BoundedIntersection;
    const bool cap = joint == Joint::Square || joint == Joint::RoundCap;
    const double angle = crossed || cap ? 0 : QLineF(previous.p2(), next.p1()).angleTo(previous);
    const bool inner = crossed || (angle > 90 && !qFuzzyCompare(angle, 90.0));
    switch (joint) {
    case Joint::Flat:
    case Joint::Miter:
        if (inner) {
            LineTo(focal);
            LineTo(next.p1());
            return;
        }
        if (joint == Joint::Miter)
            MiterJoin(previous, next, type, crossing);
        else
            LineTo(next.p1());
        return;
    case Joint::Square: SquareCap(previous, next); return;
    case Joint::Round: RoundJoin(focal, previous, next, (crossed || angle > 90.01) && next.length() > m_offset); return;
    case Joint::RoundCap: RoundCap(focal, previous, next); return;
    }
}

// When the sides are parallel or the miter is longer than width times miter limit, the tip is cut
// flat at that distance. Example: width 4 and limit 2 give 8, so the path goes 8 past the previous
// side's end, to 8 before the next side's start, then to that start.
void Stroker::MiterJoin(const QLineF& previous, const QLineF& next, QLineF::IntersectionType type, QPointF crossing)
{
    // The miter is measured from the end of the previous side.
    const double limit = m_width * m_miterLimit;
    const QLineF miter(previous.p2(), crossing);
    if (type == QLineF::NoIntersection || miter.length() > limit) {
        QLineF l1(previous);
        l1.setLength(limit);
        l1.translate(previous.dx(), previous.dy());
        QLineF l2(next);
        l2.setLength(limit);
        l2.translate(-l2.dx(), -l2.dy());
        LineTo(l1.p2());
        LineTo(l2.p1());
        LineTo(next.p1());
    } else {
        LineTo(crossing);
        LineTo(next.p1());
    }
}

void Stroker::RoundJoin(QPointF focal, const QLineF& previous, const QLineF& next, bool inner)
{
    if (inner) {
        LineTo(focal);
        LineTo(next.p1());
        return;
    }
    // The arc turns clockwise from the previous line's direction by the
    // difference of the two directions as angles from 0 to 360 degrees.
    const double from = previous.angle();
    // QLineF angles run counter-clockwise from 0 to 360 degrees; the arc on a circle of half the
    // width about the corner is drawn from the output ArcCurves returns, taken three points per
    // cubic.
    const double sweep = std::fabs(next.angle() - from);
    QPointF curves[15];
    const int count = ArcCurves(QRectF(focal.x() - m_offset, focal.y() - m_offset, m_offset * 2, m_offset * 2),
                                from + 90, -sweep, curves);
    for (int i = 0; i + 2 < count; i += 3)
        CubicTo(curves[i], curves[i + 1], curves[i + 2]);
    LineTo(next.p1());
}

// Both helper lines point away from the way the next side heads, whichever way the previous one
// runs (the dot product decides), so the cap stands out half a width past the figure's end, from
// the previous side's end to the next side's start.
void Stroker::SquareCap(const QLineF& previous, const QLineF& next)
{
    QLineF l1(previous);
    const double along = QPointF::dotProduct(QPointF(previous.dx(), previous.dy()), QPointF(next.dx(), next.dy()));
    if (along > 0)
        l1 = QLineF(previous.p2(), previous.p1());
    else
        l1.translate(l1.dx(), l1.dy());
    l1.setLength(m_offset);
    QLineF l2(next.p2(), next.p1());
    l2.translate(l2.dx(), l2.dy());
    l2.setLength(m_offset);
    LineTo(l1.p2());
    LineTo(l2.p2());
    LineTo(l2.p1());
}

// Two cubics, control arms kArcKappa times the half width: the first from the previous side's end
// to the point half a width from the focal point, square to the line to that end; the second from
// there to the next side's start, its arms the first's turned back.
void Stroker::RoundCap(QPointF focal, const QLineF& previous, const QLineF& next)
{
    QLineF l1 = previous;
    const double along = QPointF::dotProduct(QPointF(previous.dx(), previous.dy()), QPointF(next.dx(), next.dy()));
    if (along > 0)
        l1 = QLineF(previous.p2(), previous.p1());
    else
        l1.translate(l1.dx(), l1.dy());
    l1.setLength(kArcKappa * m_offset);
    QLineF l2(focal, previous.p2());
    l2.translate(-l2.dy(), l2.dx());
    l2.setLength(kArcKappa * m_offset);
    CubicTo(l1.p2(), l2.p2(), l2.p1());
    l2 = QLineF(l2.x1(), l2.y1(), l2.x1() - l2.dx(), l2.y1() - l2.dy());
    l1.translate(next.x1() - l1.x1(), next.y1() - l1.y1());
    CubicTo(l2.p2(), l1.p2(), next.p1());
}

} // namespace

// Only solid pens with round, miter or bevel joins and finite width and miter limit are stroked
// here.
bool OutlineStrokable(const QPen& pen)
{
    const Qt::PenJoinStyle join = pen.joinStyle();
    return pen.style() == Qt::SolidLine &&
           (join == Qt::RoundJoin || join == Qt::MiterJoin || join == Qt::BevelJoin) &&
           std::isfinite(pen.widthF()) && std::isfinite(pen.miterLimit());
}

// Fewer than two points give no outline at all.
void StrokeOutline(const QPointF* points, int count, const QPen& pen, IOutlineSink& sink)
{
    if (count < 2)
        return;
    Stroker(pen, sink).Figure(points, count);
}

} // namespace tarnwick
