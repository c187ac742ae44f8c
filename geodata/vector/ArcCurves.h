// Arcs of an ellipse as cubic curves, point for point the curves the
// painter's paths and strokes make of them: the ellipse's quarters as four
// curves with the usual control arm, each cut at the parameters that best
// give the arc's start and end angles.
#pragma once

#include <QPointF>
#include <QRectF>

namespace tarnwick {

// A quarter circle's control arm, in radii.
inline constexpr double kArcKappa = 0.5522847498;

// The control points and end of each curve (three points a curve, at most
// fifteen) of the arc of the ellipse in `rect` from `startAngle` over
// `sweepLength` degrees (counter-clockwise on screen, from three o'clock);
// returns how many points it wrote.
int ArcCurves(const QRectF& rect, double startAngle, double sweepLength, QPointF* curves);

} // namespace tarnwick
