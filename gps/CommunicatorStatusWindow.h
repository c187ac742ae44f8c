// CCommunicatorStatusWindow: the small "Communicating" window every live GPS
// source shows while it runs: a Cancel button (32002) that closes it, a status
// text (32003), a status timer, and its position kept under a settings value
// of the communicator's own.
#pragma once

#include "foundation/DialogFX.h"

#include <QTimer>

class QLabel;
class QPushButton;

class CCommunicatorStatusWindow : public CDialogFX {
    Q_OBJECT
public:
    static constexpr uint32_t kTemplateId = 32001;
    static constexpr int kCancelButtonId = 32002;
    static constexpr int kStatusTextId = 32003;

    CCommunicatorStatusWindow(const char* positionValue, QWidget* parent);
    ~CCommunicatorStatusWindow() override;

    // Whether the status window is up (created and not yet closed).
    bool IsWindowOpen() const { return m_bWindowOpen; }
    // Whether the exchange with the source has ended (cancelled, halted,
    // failed), though the window or a box of its end may still be up.
    virtual bool HasStopped() const = 0;
    QString GetStatusText() const;

protected:
    // Shows the window centred over its parent and, when asked, where it was last.
    void CreateStatusWindow(bool restorePosition);
    // The window's end: status timer stopped, hidden.
    void DestroyStatusWindow();
    // Keeps where the window is, for the next time.
    void SaveWindowPosition();
    void SetStatusText(const QString& text);
    void StartStatusTimer(int periodMs) { m_StatusTimer.start(periodMs); }
    void StopStatusTimer() { m_StatusTimer.stop(); }
    // Each tick of the status timer.
    virtual void OnStatusTick() = 0;

    bool m_bWindowOpen = false;

private:
    const char* m_PositionValue;
    QPushButton* m_CancelButton = nullptr;
    QLabel* m_StatusText = nullptr;
    QTimer m_StatusTimer;
};
