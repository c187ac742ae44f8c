// The frame a window manager puts around a top-level window, and placing a
// window by its own area. On X11 the frame is known only once the window
// manager has framed the window, after it first shows: a window is placed
// and remembered by its own area, which lands where it is put whether the
// frame is known yet or not.
#pragma once

#include <QMargins>
#include <QRect>

class QWidget;

namespace tarnwick {

// The window's frame (title bar and borders) around its own area: its own
// once it is framed; before, the frame of another visible window the window
// manager has framed; none without a window manager.
QMargins FrameMargins(const QWidget* window);

// Whether the window manager has framed the window.
bool IsFramed(const QWidget* window);

// Gives the window's own area (not its frame) that rectangle. At the size
// the window has, it is only moved: its size is left to be set as it would
// have been.
void SetWindowArea(QWidget* window, const QRect& area);

} // namespace tarnwick
