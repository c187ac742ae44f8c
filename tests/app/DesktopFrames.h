// Windows as the X server has them on a desktop with a window manager: a
// top-level window's own area and the frame the window manager put it in,
// read from the server itself rather than from what Qt last heard of them.
// For tests on the xcb platform (tests/desktop_session.sh).
#pragma once

#include <QRect>

#include <optional>

class QWidget;

struct DesktopFrame {
    QRect area;  // the window's own area, in screen coordinates
    QRect frame; // the window manager's frame around it (the area itself when unframed)
};

// The window's area and frame on the X server; none off the xcb platform or
// before the window exists there.
std::optional<DesktopFrame> ServerFrame(const QWidget& window);

// Waits until the window manager has shown the window, given it the focus,
// framed it and placed it as the program asked (Qt and the server agree on
// its area, and go on agreeing); false when that does not happen within the
// time.
bool WaitUntilFramed(QWidget& window, int timeoutMs = 5000);
