// The wait cursor over the whole program for as long as a WaitCursor lives
// (the hourglass of a long operation on the UI thread); they nest.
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
