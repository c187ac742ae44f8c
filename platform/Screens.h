// The screens windows are placed on: the full-screen client area that default
// window sizes derive from, and keeping stored positions reachable.
#pragma once

#include <QRect>
#include <QSize>

namespace tarnwick {

// The client area of a full-screen window on the primary screen (its work area).
QSize FullScreenClientSize();

// A rectangle that lies off every current screen, moved (not resized) onto the
// nearest one; any other rectangle comes back unchanged.
QRect MoveOntoNearestScreen(const QRect& rect);

// The rectangle moved (not resized) within the area, as far as it fits there
// with its top-left corner, and so its caption, inside.
QRect KeepWithinArea(const QRect& rect, const QRect& area);

} // namespace tarnwick
