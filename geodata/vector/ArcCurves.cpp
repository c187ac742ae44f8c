/*
 * Approximates an elliptic arc in a rectangle with cubic Bézier curves, one per quarter of the
 * ellipse the arc touches. It writes three points per curve (two control points, then the end
 * point), not the start point, and returns how many points it wrote. Angles are in degrees, and
 * positive ones turn counter-clockwise on screen from three o'clock. A quarter that is only partly
 * covered is cut by de Casteljau splitting at the curve parameter of its angle, which
 * ParameterAtAngle finds. The last end point is then recomputed from the end angle by PointAt.
 */
#include "geodata/vector/ArcCurves.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

namespace tarnwick {

namespace {

// The parameter on a quarter curve (from 0 at three o'clock to 1 at twelve)
// whose point lies at the angle (degrees, 0-90): two Newton steps each for
// the cosine and the sine, averaged.
double ParameterAtAngle(double angle)
{
    // The ends return exact parameters. At angle 0 the first guess would be t = 0, where the
    // cosine step's denominator is zero.
    if (qFuzzyIsNull(angle))
        return 0;
    if (qFuzzyCompare(angle, 90.0))
        return 1;
    const double radians = qDegreesToRadians(angle);
    const double cosine = std::cos(radians);
    const double sine = std::sin(radians);
    auto cosineStep = [&](double t) {
        return ((((2 - 3 * kArcKappa) * t + 3 * (kArcKappa - 1)) * t) * t + 1 - cosine) /
               (((6 - 9 * kArcKappa) * t + 6 * (kArcKappa - 1)) * t);
    };
    auto sineStep = [&](double t) {
        return ((((3 * kArcKappa - 2) * t - 6 * kArcKappa + 3) * t + 3 * kArcKappa) * t - sine) /
               (((9 * kArcKappa - 6) * t + 12 * kArcKappa - 6) * t + 3 * kArcKappa);
    };
    // The linear guess angle/90 starts Newton's method. Each cosine step subtracts the quarter
    // curve's x minus the cosine, divided by that polynomial's derivative.
    double byCosine = angle / 90;
    byCosine -= cosineStep(byCosine);
    byCosine -= cosineStep(byCosine);
    double bySine = byCosine;
    bySine -= sineStep(bySine);
    bySine -= sineStep(bySine);
    return 0.5 * (byCosine + bySine);
}

struct ArcPiece {
    QPointF p1, p2, p3, p4;

    // Cuts at t: the part before goes into `left`, this keeps the part after.
    void SplitLeft(double t, ArcPiece& left)
    {
        left.p1 = p1;
        // Steps of de Casteljau at t: the control polygon is interpolated, then those points, then
        // the two results. The last point ends the left part and starts this one.
        left.p2 = QPointF(p1.x() + t * (p2.x() - p1.x()), p1.y() + t * (p2.y() - p1.y()));
        QPointF mid(p2.x() + t * (p3.x() - p2.x()), p2.y() + t * (p3.y() - p2.y()));
        p3 = QPointF(p3.x() + t * (p4.x() - p3.x()), p3.y() + t * (p4.y() - p3.y()));
        p2 = QPointF(mid.x() + t * (p3.x() - mid.x()), mid.y() + t * (p3.y() - mid.y()));
        left.p3 = QPointF(left.p2.x() + t * (mid.x() - left.p2.x()), left.p2.y() + t * (mid.y() - left.p2.y()));
        p1 = QPointF(left.p3.x() + t * (p2.x() - left.p3.x()), left.p3.y() + t * (p2.y() - left.p3.y()));
        left.p4 = p1;
    }

    ArcPiece Between(double t0, double t1) const
    {
        if (t0 == 0 && t1 == 1)
            return *this;
        ArcPiece rest = *this;
        ArcPiece part;
        rest.SplitLeft(t0, part);
        // After the first cut, the rest spans t0..1, so t1 is rescaled onto it. For example, t0
        // 0.25 and t1 0.75 cut at 0.5/0.75, which is 2/3.
        rest.SplitLeft((t1 - t0) / (1 - t0), part);
        return part;
    }
};

// The point of the ellipse at the angle, on its quarter curves.
QPointF PointAt(const QRectF& rect, double angle)
{
    // The angle is wrapped into [0,360). For example, -30 becomes 330, which is quadrant 3 with a
    // fraction of 2/3 before mapping.
    const double theta = angle - 360 * std::floor(angle / 360);
    double t = theta / 90;
    const int quadrant = static_cast<int>(t);
    t -= quadrant;
    t = ParameterAtAngle(90 * t);
    // Odd quadrants run along the unit quarter curve from its other end, so the parameter is
    // mirrored.
    if (quadrant & 1)
        t = 1 - t;
    const double rest = 1. - t;
    double b = rest * rest;
    double c = t * t;
    const double d = c * t;
    const double a = b * rest;
    b *= 3. * t;
    c *= 3. * rest;
    // These are the Bernstein weights of the unit quarter from (1,0), with controls (1,k) and
    // (k,1), to (0,1). The signs then set the quadrant, and y is negated for the upper half
    // because screen y grows downward.
    QPointF p(a + b + c * kArcKappa, d + c + b * kArcKappa);
    if (quadrant == 1 || quadrant == 2)
        p.rx() = -p.x();
    if (quadrant == 0 || quadrant == 1)
        p.ry() = -p.y();
    return rect.center() + QPointF(rect.width() / 2 * p.x(), rect.height() / 2 * p.y());
}

} // namespace

int ArcCurves(const QRectF& rect, double startAngle, double sweepLength, QPointF* curves)
{
    const double x = rect.x(), y = rect.y();
    const double w = rect.width(), w2 = rect.width() / 2, w2k = w2 * kArcKappa;
    const double h = rect.height(), h2 = rect.height() / 2, h2k = h2 * kArcKappa;
    // The four quarters, clockwise on screen from three o'clock.
    const QPointF quarters[13] = {
        {x + w, y + h2},
        {x + w, y + h2 + h2k}, {x + w2 + w2k, y + h}, {x + w2, y + h},
        {x + w2 - w2k, y + h}, {x, y + h2 + h2k}, {x, y + h2},
        {x, y + h2 - h2k}, {x + w2 - w2k, y}, {x + w2, y},
        {x + w2 + w2k, y}, {x + w, y + h2 - h2k}, {x + w, y + h2},
    };
    int count = 0;
    // Sweeps beyond one full turn are cut to one turn.
    sweepLength = std::clamp(sweepLength, -360.0, 360.0);
    // A full turn from 0 is written directly as four curves, 12 points, back to the start. The
    // exact comparison sends full turns from other starts through the general path.
    if (startAngle == 0.0 && sweepLength == 360.0) {
        for (int i = 11; i >= 0; --i)
            curves[count++] = quarters[i];
        return count;
    }
    if (startAngle == 0.0 && sweepLength == -360.0) {
        for (int i = 1; i <= 12; ++i)
            curves[count++] = quarters[i];
        return count;
    }
    // Segments are quarter indexes, with 0 running from three o'clock to twelve. startT and endT
    // are the fractions of their quarters.
    int startSegment = static_cast<int>(std::floor(startAngle / 90));
    int endSegment = static_cast<int>(std::floor((startAngle + sweepLength) / 90));
    double startT = (startAngle - startSegment * 90) / 90;
    double endT = (startAngle + sweepLength - endSegment * 90) / 90;
    const int step = sweepLength > 0 ? 1 : -1;
    // A negative sweep walks each quarter from its other end, so the fractions are measured from
    // that end. For example, start 30 and sweep -60 give startT 2/3 and endT 1/3.
    if (step < 0) {
        startT = 1 - startT;
        endT = 1 - endT;
    }
    // No empty first or last quarter.
    if (qFuzzyIsNull(startT - 1.0)) {
        startT = 0;
        startSegment += step;
    }
    // For example, start 0 with sweep 90 ends at the very start of quarter 1, so it ends at the
    // end of quarter 0 instead.
    if (qFuzzyIsNull(endT)) {
        endT = 1;
        endSegment -= step;
    }
    // The angle fractions become Bézier parameters on the quarter curve.
    startT = ParameterAtAngle(startT * 90);
    endT = ParameterAtAngle(endT * 90);
    const bool splitAtStart = !qFuzzyIsNull(startT);
    const bool splitAtEnd = !qFuzzyIsNull(endT - 1.0);
    const int end = endSegment + step;
    // No quarter, or a zero-length piece of a single quarter, gives no curves.
    if (startSegment == end || (startSegment == endSegment && qFuzzyCompare(startT, endT)))
        return 0;
    for (int i = startSegment; i != end; i += step) {
        // Maps a quarter index of either sign to the first of its four points in quarters. For
        // example, i = 0 gives j = 9 and i = -1 gives j = 0.
        const int j = 3 * (3 - ((i % 4) + 4) % 4);
        ArcPiece quarter = step > 0 ? ArcPiece{quarters[j + 3], quarters[j + 2], quarters[j + 1], quarters[j]}
                                 : ArcPiece{quarters[j], quarters[j + 1], quarters[j + 2], quarters[j + 3]};
        if (i == startSegment) {
            if (i == endSegment && splitAtEnd)
                quarter = quarter.Between(startT, endT);
            else if (splitAtStart)
                quarter = quarter.Between(startT, 1);
        } else if (i == endSegment && splitAtEnd) {
            quarter = quarter.Between(0, endT);
        }
        curves[count++] = quarter.p2;
        curves[count++] = quarter.p3;
        curves[count++] = quarter.p4;
    }
    // The final end point comes straight from the end angle rather than from the successive
    // splits.
    curves[count - 1] = PointAt(rect, startAngle + sweepLength);
    return count;
}

} // namespace tarnwick
