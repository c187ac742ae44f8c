// The outline of a stroked polyline, point for point the outline the
// painter's own stroker makes of it (and so filled, the painter's picture of
// the stroke): each side's segments pushed out by half the pen's width,
// joined round, mitred or bevelled where they meet, and capped flat, square
// or round at the ends; inner corners are joined through the corner point.
// It goes straight to a sink instead of into a path.
#pragma once

#include <QPointF>
#include <QPen>

namespace tarnwick {

class IOutlineSink {
public:
    virtual ~IOutlineSink() = default;
    virtual void MoveTo(QPointF point) = 0;
    virtual void LineTo(QPointF point) = 0;
    virtual void CubicTo(QPointF control1, QPointF control2, QPointF end) = 0;
};

// Whether the outline of the pen can be made here: solid lines with flat,
// square or round caps and round, mitred or bevelled joins.
bool OutlineStrokable(const QPen& pen);

// The outline of one polyline (a closed one when its ends meet).
void StrokeOutline(const QPointF* points, int count, const QPen& pen, IOutlineSink& sink);

} // namespace tarnwick
