// What a painter will let through: its clip region, or its whole device when
// it has none. Drawing code asks it which rectangles are visible, as a
// device context answers RectVisible.
#pragma once

#include <QRect>
#include <QRegion>

class QPainter;

namespace tarnwick {

QRegion VisibleRegion(const QPainter& painter);
// The region's bounding box (a device context's clip box).
inline QRect ClipBox(const QRegion& visible)
{
    return visible.boundingRect();
}
inline bool RectVisible(const QRegion& visible, const QRect& rect)
{
    return visible.intersects(rect);
}

// A rectangle from its left, top, right and bottom edges, right and bottom
// outside it (as RECT holds them); empty when right <= left or bottom <= top.
inline QRect RectFromEdges(int left, int top, int right, int bottom)
{
    return QRect(left, top, right - left, bottom - top);
}
// The edge just past the rectangle's last column and row.
inline int RightEdge(const QRect& rect)
{
    return rect.left() + rect.width();
}
inline int BottomEdge(const QRect& rect)
{
    return rect.top() + rect.height();
}

} // namespace tarnwick
