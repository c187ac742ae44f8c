#include "platform/WindowFrame.h"

#include "platform/FrameRequestNotices.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>

namespace tarnwick {

namespace {

xcb_connection_t* XConnection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

template <typename Reply> using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

xcb_atom_t Atom(xcb_connection_t* connection, const char* name)
{
    Owned<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The frame extents the window manager has set on the window, read from the
// X server as they are now. Qt's own frame of a window is worked out once and
// kept until the window next moves: worked out before the window manager
// framed the window, it stays wrong.
std::optional<QMargins> ServerFrameExtents(xcb_connection_t* connection, xcb_window_t window)
{
    static const xcb_atom_t extents = Atom(connection, "_NET_FRAME_EXTENTS");
    if (extents == XCB_ATOM_NONE)
        return std::nullopt;
    Owned<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4),
                               nullptr),
        &std::free);
    if (!reply || reply->type != XCB_ATOM_CARDINAL || reply->format != 32 ||
        xcb_get_property_value_length(reply.get()) != 16)
        return std::nullopt;
    // Left, right, top, bottom.
    const auto* sides = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    return QMargins(int(sides[0]), int(sides[2]), int(sides[1]), int(sides[3]));
}

// Whether a running window manager says it supports the protocol.
bool WindowManagerSupports(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t protocol)
{
    static const xcb_atom_t supported = Atom(connection, "_NET_SUPPORTED");
    Owned<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, root, supported, XCB_ATOM_ATOM, 0, 1024),
                               nullptr),
        &std::free);
    if (!reply || reply->type != XCB_ATOM_ATOM || reply->format != 32)
        return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
    return std::find(atoms, atoms + count, protocol) != atoms + count;
}

bool IsMapped(xcb_connection_t* connection, xcb_window_t window)
{
    Owned<xcb_get_window_attributes_reply_t> reply(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr), &std::free);
    return reply && reply->map_state != XCB_MAP_STATE_UNMAPPED;
}

// The frame the window manager will give a window not mapped yet: asked of it
// as the window manager specification provides (it sets the window's
// extents in answer), waiting a little for the answer. None when no window
// manager answers.
std::optional<QMargins> RequestedFrameExtents(xcb_connection_t* connection, xcb_window_t window)
{
    if (std::optional<QMargins> set = ServerFrameExtents(connection, window))
        return set;
    static const xcb_atom_t request = Atom(connection, "_NET_REQUEST_FRAME_EXTENTS");
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    if (request == XCB_ATOM_NONE || !screens.rem || !WindowManagerSupports(connection, screens.data->root, request))
        return std::nullopt;
    // The window manager may answer for a window it has not taken in with a
    // notice of where the window was.
    if (!IsMapped(connection, window))
        DropNoticesUntilManaged(window);
    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = request;
    xcb_send_event(connection, 0, screens.data->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
    // Each look is a round trip to the server; the window manager answers
    // within a few of them when it runs at all.
    constexpr int kLooks = 50;
    for (int look = 0; look < kLooks; ++look) {
        if (std::optional<QMargins> set = ServerFrameExtents(connection, window))
            return set;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return std::nullopt;
}

bool IsShownOnScreen(const QWidget* window)
{
    return window && window->isVisible() && window->windowHandle() && window->windowHandle()->isExposed();
}

// The frame of a window the window manager has framed: its extents from the
// server where there is one; else Qt's, asked only once the window is mapped
// (asked before, Qt works one out from a window not framed yet and keeps it).
std::optional<QMargins> KnownFrame(const QWidget* window)
{
    if (!IsShownOnScreen(window))
        return std::nullopt;
    if (xcb_connection_t* connection = XConnection()) {
        std::optional<QMargins> extents = ServerFrameExtents(connection, xcb_window_t(window->internalWinId()));
        if (extents && extents->isNull())
            return std::nullopt;
        return extents;
    }
    const QRect area = window->geometry();
    const QRect frame = window->frameGeometry();
    const QMargins margins(area.left() - frame.left(), area.top() - frame.top(), frame.right() - area.right(),
                           frame.bottom() - area.bottom());
    // A frame that does not hold the window's area is not one yet.
    if (margins.isNull() || margins.left() < 0 || margins.top() < 0 || margins.right() < 0 || margins.bottom() < 0)
        return std::nullopt;
    return margins;
}

} // namespace

bool IsFramed(const QWidget* window)
{
    return KnownFrame(window).has_value();
}

QMargins FrameMargins(const QWidget* window)
{
    if (std::optional<QMargins> own = KnownFrame(window))
        return *own;
    // A window about to show: the window manager says what its frame will be.
    xcb_connection_t* connection = XConnection();
    if (connection && window && window->isVisible() && window->internalWinId()) {
        if (std::optional<QMargins> coming = RequestedFrameExtents(connection, xcb_window_t(window->internalWinId())))
            return *coming;
    }
    // The window manager frames the program's windows alike; a maximised
    // window may have lost its side borders, so one that is not is preferred.
    QMargins seen;
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other == window || other->windowType() == Qt::Popup || other->windowType() == Qt::ToolTip ||
            other->windowType() == Qt::SplashScreen)
            continue;
        const std::optional<QMargins> frame = KnownFrame(other);
        if (!frame)
            continue;
        seen = *frame;
        if (!other->isMaximized() && !other->isFullScreen())
            break;
    }
    return seen;
}

void SetWindowArea(QWidget* window, const QRect& area)
{
    if (!window)
        return;
    if (area.size() != window->size()) {
        window->setGeometry(area);
        return;
    }
    // A window's move() places its frame before it is made and its own area
    // after, while the window manager has not framed it yet; setGeometry
    // always places its own area. Moved at the size it has, whether it was
    // sized on purpose stays as it was, so that a window never sized still
    // takes the size its layout asks for as it shows.
    const bool sized = window->testAttribute(Qt::WA_Resized);
    window->setGeometry(area);
    window->setAttribute(Qt::WA_Resized, sized);
}

} // namespace tarnwick
