#include "platform/FrameRequestNotices.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QPointer>

#include <xcb/xcb.h>

#include <set>

namespace tarnwick {

namespace {

// The server marks an event another client sent with the top bit of its type.
constexpr uint8_t kSentByClient = 0x80;

// Drops the window manager's notices to the windows it has not taken in yet.
// Qt's event filters run on the application's thread, as its asks do.
class UnmanagedNoticeFilter : public QAbstractNativeEventFilter {
public:
    static UnmanagedNoticeFilter& Instance()
    {
        static UnmanagedNoticeFilter filter;
        return filter;
    }

    void Watch(xcb_window_t window)
    {
        // Installed on each application the program makes (tests make more than one).
        if (m_installedOn != QCoreApplication::instance()) {
            m_installedOn = QCoreApplication::instance();
            if (m_installedOn)
                m_installedOn->installNativeEventFilter(this);
        }
        m_windows.insert(window);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (m_windows.empty() || type != QByteArrayLiteral("xcb_generic_event_t"))
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        switch (event->response_type & ~kSentByClient) {
        case XCB_CONFIGURE_NOTIFY: {
            const auto* notice = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
            return (event->response_type & kSentByClient) && m_windows.count(notice->window) != 0;
        }
        // Taken in: from now on the window manager's notices say where it put the window.
        case XCB_REPARENT_NOTIFY:
            m_windows.erase(reinterpret_cast<const xcb_reparent_notify_event_t*>(event)->window);
            break;
        case XCB_MAP_NOTIFY:
            m_windows.erase(reinterpret_cast<const xcb_map_notify_event_t*>(event)->window);
            break;
        // Its number may be given to another window.
        case XCB_DESTROY_NOTIFY:
            m_windows.erase(reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window);
            break;
        default:
            break;
        }
        return false;
    }

private:
    std::set<xcb_window_t> m_windows;
    QPointer<QCoreApplication> m_installedOn;
};

} // namespace

void DropNoticesUntilManaged(uint32_t window)
{
    UnmanagedNoticeFilter::Instance().Watch(xcb_window_t(window));
}

} // namespace tarnwick
