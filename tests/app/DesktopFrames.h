// Windows as the X server has them on a desktop with a window manager: a
// top-level window's own area and the frame the window manager put it in,
// read from the server itself rather than from what Qt last heard of them.
// For tests on the xcb platform (tests/desktop_session.sh).
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <optional>
#include <vector>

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

// Asks the window manager to size the window's area, as a user's drag of its
// edge does (_NET_MOVERESIZE_WINDOW from a user's tool); the window hears of
// it from the window manager, as of a drag. Nothing off the xcb platform.
void ResizeByWindowManager(const QWidget& window, QSize size);

// Asks the window manager to move the window's frame to the point, as a
// user's drag of its title bar does (_NET_MOVERESIZE_WINDOW from a user's
// tool, in the window's own gravity); the window hears of it from the window
// manager. Nothing off the xcb platform.
void MoveByWindowManager(const QWidget& window, QPoint frameCorner);

// Asks the window manager to maximise the window both ways, or to restore it,
// as a user's click on its title bar's button does (_NET_WM_STATE from a
// user's tool); the window hears of it from the window manager. Nothing off
// the xcb platform.
void MaximiseByWindowManager(const QWidget& window, bool maximised);

// While one lives the X server serves this program alone (it is grabbed on
// the program's connection): the window manager waits, as on a machine too
// busy to run it, and what the program asks of it waits in its queue.
// Nothing off the xcb platform.
class WindowManagerHeld {
public:
    WindowManagerHeld();
    ~WindowManagerHeld();
    WindowManagerHeld(const WindowManagerHeld&) = delete;
    WindowManagerHeld& operator=(const WindowManagerHeld&) = delete;
};

// Sends the window the notice openbox sends a window it has not taken in yet
// as it answers the program's request for the window's frame extents: a
// synthetic ConfigureNotify of the window's size as the server has it now,
// inside a frame at the screen's top left corner. Nothing off the xcb
// platform.
void SendUnmanagedNotice(const QWidget& window, const QMargins& frame);

// Whether the window manager has the window maximised both ways, as the
// server holds it (_NET_WM_STATE), not as Qt last heard.
bool ServerSaysMaximised(const QWidget& window);

// The server's atom of the name; 0 (none) when the server has no such atom,
// or off the xcb platform.
uint32_t ServerAtom(const char* name);

// The window's property holding a list of 32-bit values (windows or atoms),
// as the server holds it; empty when the window has none.
std::vector<uint32_t> ServerListProperty(uint32_t window, const char* property);

// The windows the window manager manages, as it stacks them, bottom first
// (_NET_CLIENT_LIST_STACKING); empty off the xcb platform.
std::vector<uint32_t> ServerStacking();
