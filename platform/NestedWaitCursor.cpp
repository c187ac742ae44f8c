/*
 * Counts nested Begin/End pairs and sets Qt's override cursor only on the outer pair, so a single
 * restore undoes the single set.
 */
#include "platform/NestedWaitCursor.h"

#include <QCursor>
#include <QGuiApplication>
#include <QThread>

namespace tarnwick {

namespace {

// The override cursor belongs to the application's thread.
bool CanSetCursor()
{
    return QGuiApplication::instance() && QThread::currentThread() == QGuiApplication::instance()->thread();
}

} // namespace

void NestedWaitCursor::Begin()
{
    // m_shows counts each outer Begin even off the application's thread, where the cursor itself
    // is left alone.
    if (m_depth++ == 0) {
        ++m_shows;
        if (CanSetCursor())
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
}

void NestedWaitCursor::End()
{
    if (m_depth == 0)
        return;
    if (--m_depth == 0 && CanSetCursor())
        QGuiApplication::restoreOverrideCursor();
}

} // namespace tarnwick
