// Keeping a window wholly on the screen it opens on, frame included, whatever
// placement it was given, stored or default.
#pragma once

#include <QRect>

class QWidget;

namespace tarnwick {

// The window's own area moved (and made smaller, never below the window's
// minimum, when it is larger) so that with its frame it lies inside the
// available area of the screen it lands on (the nearest screen when it lands
// on none).
QRect KeepAreaOnScreen(const QWidget* window, const QRect& area);

// Gives the window the size, made smaller at its own shape (never below the
// window's minimum) as far as needed for it to lie with its frame inside
// the available area of the screen it is on. A window the window manager
// sizes (maximised, full screen) keeps the size it was given. For windows
// whose shape is a page's.
void ResizeOnScreenKeepingShape(QWidget* window, QSize size);

// Gives the window that place; a window already wholly on its screen stays
// exactly where it is, and so does one the window manager sizes.
void KeepOnScreen(QWidget* window);

// The same now, as the window shows; again once the window manager has
// framed it, in case its frame is not the one expected, and whenever its
// size changes while it is shown (nothing happens while it is on the screen,
// or without a window manager).
void KeepOnScreenAsShown(QWidget* window);

} // namespace tarnwick
