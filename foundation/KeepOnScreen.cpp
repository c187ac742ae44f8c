#include "foundation/KeepOnScreen.h"

#include "foundation/DefaultPlacement.h"
#include "platform/Screens.h"
#include "platform/WindowFrame.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <cstdint>

namespace tarnwick {

namespace {

QRect AvailableAreaAt(const QRect& frame)
{
    const QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (!screen)
        screen = QGuiApplication::screenAt(MoveOntoNearestScreen(frame).center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// Whether the window manager gives the window its area (maximised, full
// screen). Qt's state of the window is asked as well as the widget's: the
// widget forgets it is maximised once the program sizes it, while the window
// manager may keep it so.
bool SizedByWindowManager(const QWidget* window)
{
    constexpr Qt::WindowStates kManaged = Qt::WindowMaximized | Qt::WindowFullScreen;
    const QWindow* handle = window->windowHandle();
    return (window->windowState() & kManaged) || (handle && (handle->windowStates() & kManaged));
}

// Watches a shown window until it is hidden. Once the window manager has
// framed it (its frame extents come before it is exposed or focused, but on
// no event of their own), its real frame is kept on the screen, and again
// whenever its size changes: the program sizes some windows after they show,
// and a size the window manager confirms late may arrive after a newer one.
// Moves are the user's and are left alone.
class OnScreenWatch : public QObject {
public:
    static constexpr const char* kName = "tarnwick-on-screen-watch";

    OnScreenWatch(QWidget* window, QWindow* handle) : QObject(handle), m_window(window)
    {
        setObjectName(QLatin1String(kName));
        handle->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Expose:
        case QEvent::Move:
        case QEvent::FocusIn:
        case QEvent::UpdateRequest:
            if (!m_framed)
                KeepOnceTaken();
            break;
        case QEvent::Resize:
            KeepOnceTaken();
            break;
        case QEvent::Hide:
            // The next show watches anew.
            setObjectName(QString());
            m_window = nullptr;
            deleteLater();
            break;
        default:
            break;
        }
        return false;
    }

private:
    // The window takes the area an event brings only once the event is
    // handled, so it is looked at after that. Looked at before, a window the
    // window manager restores from maximised still had its maximised area,
    // and keeping that on the screen asked the window manager for it in
    // place of the normal area it was restoring.
    void KeepOnceTaken()
    {
        QMetaObject::invokeMethod(this, [this] { Keep(); }, Qt::QueuedConnection);
    }

    void Keep()
    {
        if (!m_window || !IsFramed(m_window))
            return;
        m_framed = true;
        KeepOnScreen(m_window);
    }

    QPointer<QWidget> m_window;
    bool m_framed = false;
};

} // namespace

QRect KeepAreaOnScreen(const QWidget* window, const QRect& area)
{
    const QMargins frame = FrameMargins(window);
    const QRect screen = AvailableAreaAt(area.marginsAdded(frame));
    if (screen.isEmpty())
        return area;
    // Larger than the screen: as large as fits, unless the window cannot be used at that.
    const QSize room = screen.marginsRemoved(frame).size();
    const QSize size = area.size().boundedTo(room).expandedTo(MinimumWindowSize(window));
    const QRect wanted(area.topLeft(), size);
    return KeepWithinArea(wanted.marginsAdded(frame), screen).marginsRemoved(frame);
}

void ResizeOnScreenKeepingShape(QWidget* window, QSize size)
{
    if (!window || size.isEmpty() || SizedByWindowManager(window))
        return;
    const QMargins frame = FrameMargins(window);
    const QRect screen = AvailableAreaAt(QRect(window->geometry().topLeft(), size).marginsAdded(frame));
    if (!screen.isEmpty()) {
        // The room KeepAreaOnScreen leaves: a window sized here is not made smaller there.
        const QSize room = screen.marginsRemoved(frame).size();
        const QSize wanted = size;
        if (size.height() > room.height())
            size = QSize(int(int64_t(wanted.width()) * room.height() / wanted.height()), room.height());
        if (size.width() > room.width())
            size = QSize(room.width(), int(int64_t(wanted.height()) * room.width() / wanted.width()));
        size = size.expandedTo(MinimumWindowSize(window));
    }
    if (size != window->size())
        window->resize(size);
}

void KeepOnScreen(QWidget* window)
{
    // Where the window manager sizes the window, the area is its to keep: a
    // maximised window's area as Qt has it midway through maximising (its new
    // size at its old place) lies off the screen, and placing the window
    // asks the window manager to end the maximising.
    if (!window || !window->isWindow() || SizedByWindowManager(window))
        return;
    const QRect area = window->geometry();
    const QRect kept = KeepAreaOnScreen(window, area);
    if (kept != area)
        SetWindowArea(window, kept);
}

void KeepOnScreenAsShown(QWidget* window)
{
    if (!window || !window->isWindow())
        return;
    KeepOnScreen(window);
    QWindow* handle = window->windowHandle();
    if (handle && !handle->findChild<QObject*>(QLatin1String(OnScreenWatch::kName), Qt::FindDirectChildrenOnly))
        new OnScreenWatch(window, handle);
}

} // namespace tarnwick
