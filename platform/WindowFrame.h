// The frame a window manager puts around a top-level window, and placing a
// window by its own area. On X11 the frame is known only once the window
// manager has framed the window, after it first shows: a window is placed
// and remembered by its own area, which lands where it is put whether the
// frame is known yet or not.
#pragma once

#include <QMargins>
#include <QPoint>

class QWidget;

namespace tarnwick {

// The window's frame (title bar and borders) around its own area: its own
// once it is framed; before, the frame of another visible window the window
// manager has framed; none without a window manager.
QMargins FrameMargins(const QWidget* window);

// Whether the window manager has framed the window.
bool IsFramed(const QWidget* window);

// Moves the window's own area (not its frame) to the point on the screen,
// leaving its size to be set as it would have been.
void MoveWindowArea(QWidget* window, QPoint topLeft);

} // namespace tarnwick
