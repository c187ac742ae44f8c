// CLocationCommunicatorDialog: reads live positions from the computer's own
// location sensor behind the "Communicating" status window and hands each fix
// to the caller's live-position callback, at most one every 401 ms and only
// inside the current map's grid. A sensor that fails while it runs is made
// again at each status tick; only Cancel or closing the window ends the run.
#pragma once

#include "gps/CommunicatorStatusWindow.h"
#include "gps/LivePositionCallback.h"
#include "gps/UtcClock.h"
#include "platform/LocationSource.h"

#include <cstdint>
#include <functional>
#include <memory>

class CSourceMap;

namespace tarnwick {
// Milliseconds of a steady clock (GetTickCount32's); tests give their own.
using TickClock = std::function<uint32_t()>;
} // namespace tarnwick

class CLocationCommunicatorDialog : public CCommunicatorStatusWindow {
    Q_OBJECT
public:
    static constexpr const char* kPositionValue = "LocationCommunicator";
    static constexpr int kStatusTimer = 101;
    // Fixes closer together than this are dropped.
    static constexpr uint32_t kMinFixIntervalMs = 401;
    // How long IsLocationAvailable waits for the sensor to refuse.
    static constexpr int kAvailabilityWaitMs = 2000;

    explicit CLocationCommunicatorDialog(QWidget* parent = nullptr);
    ~CLocationCommunicatorDialog() override;

    // Reads positions until the user cancels or closes the window.
    void ReceivePositions(void* context, LivePositionCallback callback);
    // Whether a sensor exists that does not refuse to start within 2 s.
    bool IsLocationAvailable();
    // A converted report: throttled, counted, put into the map's grid, passed on.
    void OnFix(CGeoPoint fix, double speed, int heading);
    // Closes the status window when it exists.
    void CloseDialog();
    bool HasStopped() const override { return m_bCancelled; }
    virtual void CloseWindow();
    // Nothing to halt: the sensor stops when the run ends.
    virtual void Halt() {}

    void SetTickClock(tarnwick::TickClock clock) { m_TickClock = std::move(clock); }
    void SetUtcClock(tarnwick::UtcClock clock) { m_UtcClock = std::move(clock); }

    LivePositionCallback m_pCallback = nullptr;
    void* m_pContext = nullptr;
    const CSourceMap* m_pSourceMap = nullptr;
    bool m_bRegistered = false;
    bool m_bConnected = false;
    bool m_bCancelled = false;
    int m_PacketsReceived = 0;
    int m_LastReceived = 0;
    bool m_bNotResponding = false;
    int m_StatusPeriod = 300;
    bool m_bShowStatus = true;
    uint32_t m_LastFixTick = 0;

protected:
    void OnCancel() override;
    void closeEvent(QCloseEvent* event) override;
    void OnStatusTick() override;

private:
    // How starting the sensor went.
    enum class StartResult { Started, Unavailable, Failed };
    // Shows the window and starts the sensor.
    StartResult Connect();
    // Makes and starts a sensor, its reports and failures wired to this window.
    StartResult StartSource();
    void OnReport(const tarnwick::LocationReport& report);
    uint32_t Now() const;

    std::unique_ptr<tarnwick::LocationSource> m_pLocation;
    tarnwick::LocationError m_StartError = tarnwick::LocationError::None;
    // The sensor failed since it was last made.
    bool m_bSourceFailed = false;
    tarnwick::TickClock m_TickClock;
    tarnwick::UtcClock m_UtcClock;
};
