// Stroking a polyline only where it reaches into a rectangle, with the look
// QPainter::drawPolyline gives the whole of it: the same pen, the dashes at
// the same places, round joins.
#pragma once

#include <QPoint>
#include <QRectF>

class QPainter;
class QPen;

namespace tarnwick {

// Strokes the polyline through the points (two or more) with the pen (flat
// caps, round joins) where it lies within the rectangle; what lies beyond is
// not stroked at all, so the time follows what is shown, however far the
// line runs outside it. The rectangle must reach beyond what is seen by more
// than the pen's width: the line's cut ends are not drawn as a whole line's.
// The painter's brush is left empty.
void StrokePolylineWithin(QPainter& painter, const QPen& pen, const QPoint* points, int count, const QRectF& within);

} // namespace tarnwick
