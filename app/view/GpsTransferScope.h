// The guard every GPS transfer and live capture runs under: the busy flag,
// the main window's close gate while a unit is being talked to, and the
// check that closes the running communicator when the program is closing
// anyway.
#pragma once

#include "app/shell/KeepOpenScope.h"
#include "app/view/QuillonView.h"
#include "gps/CommunicatorStatusWindow.h"
#include "foundation/WinAppX.h"

#include <QTimer>

// From the start of a GPS transfer or a live capture to its end, however it
// ends: the view is busy (when asked), and a program that is closing anyway
// (the session ends) cancels the transfer. The main window refuses to close
// while a communicator (a probe or the transfer's) talks to a unit: not once
// it has stopped, while the box of its end ("Communications halted") is up,
// nor for what follows the exchange (the import selection of a download).
class CQuillonView::GpsTransferScope {
    // How often a transfer looks whether the program is closing.
    static constexpr int kClosingCheckMs = 100;

public:
    GpsTransferScope(CQuillonView& view, bool busy) : m_view(view), m_busy(busy)
    {
        m_wasBusy = view.m_bGpsBusy;
        if (m_busy)
            view.m_bGpsBusy = true;
        m_closingCheck.setInterval(kClosingCheckMs);
        QObject::connect(&m_closingCheck, &QTimer::timeout, [this] {
            CWinAppX* running = CWinAppX::GetApp();
            if (running && running->IsClosing() && m_view.m_hGpsDialog)
                m_view.m_hGpsDialog->close();
        });
        m_closingCheck.start();
    }
    ~GpsTransferScope()
    {
        m_closingCheck.stop();
        m_view.m_hGpsDialog = nullptr;
        if (m_busy)
            m_view.m_bGpsBusy = m_wasBusy;
    }
    GpsTransferScope(const GpsTransferScope&) = delete;
    GpsTransferScope& operator=(const GpsTransferScope&) = delete;

    // The communicator running now, for closing the view and the program.
    void Watch(QWidget* communicator) { m_view.m_hGpsDialog = communicator; }

private:
    CQuillonView& m_view;
    bool m_busy;
    bool m_wasBusy = false;
    tarnwick::KeepOpenScope m_keepOpen{[this] {
        auto* communicator = qobject_cast<CCommunicatorStatusWindow*>(m_view.m_hGpsDialog.data());
        return communicator && !communicator->HasStopped();
    }};
    QTimer m_closingCheck;
};

