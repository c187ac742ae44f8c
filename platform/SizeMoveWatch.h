// Tells when the user starts and ends resizing or moving a window. X11 and
// Wayland send no message at the end of a drag, so a run of resize and move
// events counts as one drag that settles once no event has come for a while.
// The window manager maximising or restoring the window makes a run too: its
// state changes first and its new area follows.
#pragma once

#include <QObject>
#include <QTimer>

class QWidget;

namespace tarnwick {

class SizeMoveWatch : public QObject {
    Q_OBJECT
public:
    // How long after the last resize or move the drag counts as ended.
    static constexpr int kSettleMilliseconds = 150;

    // Watches window (a top-level window or a child widget) until either is destroyed.
    explicit SizeMoveWatch(QWidget* window, QObject* parent = nullptr);

    // True from the first resize or move of a drag until it settles.
    bool IsActive() const { return m_active; }
    // True while a run in which the window's state changed (maximised,
    // restored, full screen) has not settled, and while it settles: its sizes
    // are the window manager's, not the user's.
    bool StateChanging() const { return m_stateChanging; }

signals:
    // The first resize, move or change of state after a quiet time.
    void started();
    // No resize, move or change of state for kSettleMilliseconds since the last one.
    void settled();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Settle();

    QTimer m_timer;
    bool m_active = false;
    bool m_stateChanging = false;
};

} // namespace tarnwick
