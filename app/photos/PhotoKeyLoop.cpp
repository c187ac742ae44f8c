/*
 * Runs a nested event loop for a photo sequence and feeds it the viewer keys from the whole
 * application. Run installs the object as an application-wide event filter, so Esc, Left and Right
 * reach the sequence from any window and go no further. The loop quits through CheckOpen once the
 * sequence's window is hidden or destroyed or the program is closing, and also on aboutToQuit.
 * Watch ties the destroyed signal of each window the sequence shows to CheckOpen.
 */
#include "app/photos/PhotoKeyLoop.h"

#include "app/photos/PhotoSequence.h"
#include "foundation/WinAppX.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

namespace tarnwick {
namespace {

bool IsViewerKey(const QEvent* event)
{
    // Called only for key and shortcut-override events, which are QKeyEvents, so the cast holds.
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Escape || key == Qt::Key_Left || key == Qt::Key_Right;
}

bool IsClosing()
{
    const CWinAppX* app = CWinAppX::GetApp();
    return app && app->IsClosing();
}

} // namespace

PhotoKeyLoop::PhotoKeyLoop(PhotoSequence& sequence, std::function<void()> changed)
    : m_sequence(sequence), m_changed(std::move(changed))
{
    // Lets the program's quit end the nested loop, so Run returns instead of holding up shutdown.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &m_loop, &QEventLoop::quit);
}

PhotoKeyLoop::~PhotoKeyLoop()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

int PhotoKeyLoop::Run()
{
    Watch();
    // When the sequence showed nothing or the program is closing, the result is returned at once
    // without entering the loop.
    if (!m_sequence.IsOpen() || IsClosing())
        return m_sequence.GetResult();
    QCoreApplication::instance()->installEventFilter(this);
    m_loop.exec();
    QCoreApplication::instance()->removeEventFilter(this);
    return m_sequence.GetResult();
}

void PhotoKeyLoop::Watch()
{
    if (QWidget* window = m_sequence.GetWindow())
        connect(window, &QObject::destroyed, this, &PhotoKeyLoop::CheckOpen, Qt::UniqueConnection);
}

void PhotoKeyLoop::CheckOpen()
{
    if (!m_sequence.IsOpen() || IsClosing())
        m_loop.quit();
}

bool PhotoKeyLoop::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // The keys are the viewer's, not any shortcut's.
        if (IsViewerKey(event)) {
            event->accept();
            return true;
        }
        break;
    case QEvent::KeyPress:
        if (IsViewerKey(event)) {
            QWidget* before = m_sequence.GetWindow();
            m_sequence.OnKey(static_cast<QKeyEvent*>(event)->key());
            // Comparing the window pointers tells whether the step opened another window; only
            // then does the new one need watching and the callback.
            if (m_sequence.GetWindow() != before) {
                Watch();
                if (m_changed)
                    m_changed();
            }
            CheckOpen();
            return true;
        }
        break;
    case QEvent::KeyRelease:
        if (IsViewerKey(event))
            return true;
        break;
    case QEvent::Hide:
    case QEvent::Close:
        // The user closed the window some other way; whether it is gone is
        // known once the event has done its work.
        if (watched == m_sequence.GetWindow())
            QTimer::singleShot(0, this, &PhotoKeyLoop::CheckOpen);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tarnwick

