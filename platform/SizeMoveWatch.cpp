/*
 * Groups resize, move and state-change events into runs: each event restarts a single-shot timer,
 * and its timeout ends the run.
 */
#include "platform/SizeMoveWatch.h"

#include <QEvent>
#include <QWidget>

namespace tarnwick {

SizeMoveWatch::SizeMoveWatch(QWidget* window, QObject* parent) : QObject(parent ? parent : window)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kSettleMilliseconds);
    connect(&m_timer, &QTimer::timeout, this, &SizeMoveWatch::Settle);
    window->installEventFilter(this);
}

bool SizeMoveWatch::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Resize || type == QEvent::Move || type == QEvent::WindowStateChange) {
        const bool starting = !m_active;
        m_active = true;
        // A state change earlier in the same run keeps the flag set, and a new run starts with it
        // clear.
        m_stateChanging = (m_stateChanging && !starting) || type == QEvent::WindowStateChange;
        m_timer.start();
        if (starting)
            emit started();
    }
    return QObject::eventFilter(watched, event);
}

void SizeMoveWatch::Settle()
{
    m_active = false;
    emit settled();
    // Cleared only after the signal, so handlers of settled still see StateChanging.
    m_stateChanging = false;
}

} // namespace tarnwick
