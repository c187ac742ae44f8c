// The wait cursor over the whole application for as long as a guard lives;
// guards nest.
#pragma once

#include <QCursor>
#include <QGuiApplication>

namespace tarnwick {

class WaitCursor {
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace tarnwick
