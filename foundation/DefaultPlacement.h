// Where a window opens when it has no usable placement of its own stored:
// at the size it was made for, centred on the main window. A stored corner
// of (0, 0), taken before the window manager has framed the window, put the
// title bar above the screen; a stored rectangle below the window's minimum
// left a window too small to use.
#pragma once

#include <QSize>

class QWidget;

namespace tarnwick {

// The least size the window works at: its minimum size, or what its layout
// needs, whichever is larger.
QSize MinimumWindowSize(const QWidget* window);
// The width of the window's area at which the window manager's title bar
// shows its title whole (an estimate: the window manager draws it).
int TitleBarWidth(const QWidget* window);
// The size it was made at (its form's size, else the size it asks for),
// never below its minimum nor narrower than its title needs.
QSize DefaultWindowSize(const QWidget* window);
// Whether a window of that size would be below the window's minimum.
bool IsBelowMinimum(const QWidget* window, QSize size);
// Gives the window's area the rectangle, moved as far as needed for the
// window with its frame (when known yet) to lie on a screen.
void PlaceArea(QWidget* window, const QRect& area);
// Gives the window its default size and centres its area on the main
// window's (on the primary screen's work area when there is no main window,
// or when it is the main window itself), keeping it on a screen.
void PlaceAtDefault(QWidget* window);

} // namespace tarnwick
