#include "DesktopFrames.h"

#include <QGuiApplication>
#include <QTest>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

xcb_connection_t* Connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

template <typename Reply> using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply> Owned<Reply> Own(Reply* reply)
{
    return Owned<Reply>(reply, &std::free);
}

} // namespace

std::optional<DesktopFrame> ServerFrame(const QWidget& window)
{
    xcb_connection_t* connection = Connection();
    if (!connection || !window.internalWinId())
        return std::nullopt;
    const auto client = static_cast<xcb_window_t>(window.internalWinId());
    auto geometry = Own(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, client), nullptr));
    if (!geometry)
        return std::nullopt;
    const xcb_window_t root = geometry->root;
    auto place =
        Own(xcb_translate_coordinates_reply(connection, xcb_translate_coordinates(connection, client, root, 0, 0), nullptr));
    if (!place)
        return std::nullopt;
    DesktopFrame result;
    result.area = QRect(place->dst_x, place->dst_y, geometry->width, geometry->height);
    // The frame is the window's ancestor just below the root.
    xcb_window_t outer = client;
    for (;;) {
        auto tree = Own(xcb_query_tree_reply(connection, xcb_query_tree(connection, outer), nullptr));
        if (!tree)
            return std::nullopt;
        if (tree->parent == root || tree->parent == XCB_WINDOW_NONE)
            break;
        outer = tree->parent;
    }
    result.frame = result.area;
    if (outer != client) {
        auto frame = Own(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, outer), nullptr));
        if (!frame)
            return std::nullopt;
        const int border = frame->border_width;
        result.frame = QRect(frame->x, frame->y, frame->width + 2 * border, frame->height + 2 * border);
    }
    return result;
}

bool WaitUntilFramed(QWidget& window, int timeoutMs)
{
    if (!QTest::qWaitForWindowActive(&window, timeoutMs))
        return false;
    // A window the program sizes as it shows may be reported at an older
    // size once more by the window manager: it has settled once the server
    // shows it the same on several looks in a row, each after the events
    // that came meanwhile.
    constexpr int kSameLooks = 5;
    std::optional<QRect> last;
    int same = 0;
    return QTest::qWaitFor(
        [&] {
            const std::optional<DesktopFrame> seen = ServerFrame(window);
            const bool placed = seen && seen->frame != seen->area && seen->frame.contains(seen->area) &&
                                seen->area == window.geometry();
            same = placed && last == seen->frame ? same + 1 : 0;
            last = placed ? std::optional<QRect>(seen->frame) : std::nullopt;
            return same >= kSameLooks;
        },
        timeoutMs);
}

namespace {

// Sends the window manager a request about the window, as a pager or a
// user's tool does.
void AskWindowManager(const QWidget& window, const char* request, const std::array<uint32_t, 5>& data)
{
    xcb_connection_t* connection = Connection();
    const xcb_atom_t type = ServerAtom(request);
    if (!connection || !window.internalWinId() || type == XCB_ATOM_NONE)
        return;
    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(window.internalWinId());
    message.type = type;
    std::copy(data.begin(), data.end(), message.data.data32);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}

} // namespace

void ResizeByWindowManager(const QWidget& window, QSize size)
{
    // The window's own gravity; width and height given (bits 10 and 11); from
    // a pager or a user's tool (source 2, bits 12 and 13).
    AskWindowManager(window, "_NET_MOVERESIZE_WINDOW",
                     {(1u << 10) | (1u << 11) | (2u << 12), 0, 0, static_cast<uint32_t>(size.width()),
                      static_cast<uint32_t>(size.height())});
}

void MoveByWindowManager(const QWidget& window, QPoint frameCorner)
{
    // North-west gravity (1): the point is the frame's corner; x and y given
    // (bits 8 and 9); from a pager or a user's tool (source 2).
    AskWindowManager(window, "_NET_MOVERESIZE_WINDOW",
                     {1u | (1u << 8) | (1u << 9) | (2u << 12), static_cast<uint32_t>(frameCorner.x()),
                      static_cast<uint32_t>(frameCorner.y()), 0, 0});
}

void MaximiseByWindowManager(const QWidget& window, bool maximised)
{
    // Add (1) or remove (0) both states, from a pager or a user's tool (source 2).
    AskWindowManager(window, "_NET_WM_STATE",
                     {maximised ? 1u : 0u, ServerAtom("_NET_WM_STATE_MAXIMIZED_VERT"),
                      ServerAtom("_NET_WM_STATE_MAXIMIZED_HORZ"), 2, 0});
}

WindowManagerHeld::WindowManagerHeld()
{
    if (xcb_connection_t* connection = Connection()) {
        xcb_grab_server(connection);
        xcb_flush(connection);
    }
}

WindowManagerHeld::~WindowManagerHeld()
{
    if (xcb_connection_t* connection = Connection()) {
        xcb_ungrab_server(connection);
        xcb_flush(connection);
    }
}

void SendUnmanagedNotice(const QWidget& window, const QMargins& frame)
{
    xcb_connection_t* connection = Connection();
    if (!connection || !window.internalWinId())
        return;
    const auto client = static_cast<xcb_window_t>(window.internalWinId());
    auto geometry = Own(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, client), nullptr));
    if (!geometry)
        return;
    // openbox's frame for a window it pretends to manage stands at the
    // screen's corner, wherever the window is (seen with xcb under openbox
    // 3.6: a window at (300, 60) was told (1, 20)); the window would lie
    // inside it by the frame's edges.
    xcb_configure_notify_event_t notice {};
    notice.response_type = XCB_CONFIGURE_NOTIFY;
    notice.event = client;
    notice.window = client;
    notice.above_sibling = XCB_WINDOW_NONE;
    notice.x = static_cast<int16_t>(frame.left());
    notice.y = static_cast<int16_t>(frame.top());
    notice.width = geometry->width;
    notice.height = geometry->height;
    xcb_send_event(connection, 0, client, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&notice));
    xcb_flush(connection);
}

bool ServerSaysMaximised(const QWidget& window)
{
    if (!window.internalWinId())
        return false;
    const std::vector<uint32_t> state =
        ServerListProperty(static_cast<uint32_t>(window.internalWinId()), "_NET_WM_STATE");
    const auto holds = [&state](const char* name) {
        const uint32_t atom = ServerAtom(name);
        return atom != 0 && std::find(state.begin(), state.end(), atom) != state.end();
    };
    return holds("_NET_WM_STATE_MAXIMIZED_VERT") && holds("_NET_WM_STATE_MAXIMIZED_HORZ");
}

uint32_t ServerAtom(const char* name)
{
    xcb_connection_t* connection = Connection();
    if (!connection)
        return XCB_ATOM_NONE;
    auto reply = Own(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : XCB_ATOM_NONE;
}

std::vector<uint32_t> ServerListProperty(uint32_t window, const char* property)
{
    xcb_connection_t* connection = Connection();
    const xcb_atom_t atom = ServerAtom(property);
    if (!connection || atom == XCB_ATOM_NONE)
        return {};
    auto reply = Own(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr));
    if (!reply || reply->format != 32)
        return {};
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

std::vector<uint32_t> ServerStacking()
{
    xcb_connection_t* connection = Connection();
    if (!connection)
        return {};
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    return ServerListProperty(root, "_NET_CLIENT_LIST_STACKING");
}
