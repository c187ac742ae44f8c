// CBaseGarminCommunicatorDialog: talks to a Garmin receiver behind a small
// status window ("Communicating"): connects, identifies the unit and runs
// Garmin's application protocols for waypoints, proximity waypoints, routes,
// tracks and live position data, choosing records by the unit's capability
// tags. The link steps are virtual: the serial and USB kinds implement them.
// Everything runs on the UI thread; waits serve its events, so Cancel, the
// timers and the rest of the program stay live.
#pragma once

#include "foundation/StringX.h"
#include "gps/GPS.h"
#include "gps/GarminPacketBase.h"
#include "gps/GarminPacketBaseArray.h"
#include "gps/CommunicatorStatusWindow.h"
#include "gps/GarminRecordChoice.h"
#include "gps/LivePositionCallback.h"
#include "gps/UtcClock.h"

#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

class CGarminObject;
class CGarminObjectArray;

namespace tarnwick {
// Reads a route or a track from its packets; null when they are refused.
using GarminGroupReader = std::function<std::unique_ptr<CGarminObject>(CGarminPacketBaseArray&)>;
} // namespace tarnwick

class CBaseGarminCommunicatorDialog : public CCommunicatorStatusWindow {
    Q_OBJECT
public:
    // The status timer (counters, "GPS not responding") and the probe's time-out.
    static constexpr int kStatusTimer = 101;
    static constexpr int kProbeTimer = 102;
    static constexpr int kProbeTimeoutMs = 3000;
    // The settings value the window's position is kept in.
    static constexpr const char* kPositionValue = "GarminCommunicator";

    explicit CBaseGarminCommunicatorDialog(QWidget* parent = nullptr);
    ~CBaseGarminCommunicatorDialog() override;

    // ---- What the map view calls; each returns when the transfer ends ----
    // Connects as needed; false when that failed or the transfer was
    // cancelled, else the unit's description is copied into out.
    bool GetProductData(CGPS& out);
    // Append what arrives; connect makes them call Connect first.
    // With the routes the caller received already, the unit is not asked for them again.
    void ReceiveWaypoints(CGarminObjectArray& out, bool connect, const CGarminObjectArray* receivedRoutes = nullptr);
    void ReceiveRoutes(CGarminObjectArray& out, bool connect);
    void ReceiveTracks(CGarminObjectArray& out, bool connect);
    void ReceiveProximityWaypoints(CGarminObjectArray& out);
    // Upload; true when some names collide once cut to the unit's limit,
    // false otherwise and on failure.
    bool SendWaypoints(CGarminObjectArray& list);
    bool SendProximityWaypoints(CGarminObjectArray& list);
    bool SendRoutes(CGarminObjectArray& list);
    bool SendTracks(CGarminObjectArray& list);
    // Live Garmin positions until the transfer is cancelled.
    void ReceivePvtPositions(void* context, LivePositionCallback callback);
    // Looks for a unit on one port (negative: USB) for at most 3 s; the
    // window is handed to the caller through window while it is open.
    virtual bool ProbePort(int port, QPointer<QWidget>* window);
    // Closes the status window when it exists.
    void CloseDialog();
    bool HasStopped() const override { return m_bCancelled; }

    // ---- The link's operations ----
    virtual bool ReadProductData(CGPS& gps);
    virtual void Halt();
    virtual std::unique_ptr<CGarminPacketBase> ReceivePacket(int timeoutMs, bool ackOnly);
    std::unique_ptr<CGarminPacketBase> ReceivePacket() { return ReceivePacket(300, false); }
    virtual void StopPvtData();
    virtual bool SendCommand(int command);
    virtual std::unique_ptr<CGarminPacketBaseArray> ReceiveRecords();
    virtual bool SendRecords(int command, CGarminPacketBaseArray* packets);
    virtual std::unique_ptr<CGarminPacketBase> NewPacket();
    virtual std::unique_ptr<CGarminPacketBaseArray> NewPacketArray();
    virtual bool OpenPort(int port, const char* settings);
    virtual void OnTimerTick(int id);
    virtual bool Connect();
    virtual void ClosePort();
    virtual void ReceiveNmeaPositions(void* context, LivePositionCallback callback);

    // The computer's clock in UTC; tests set their own.
    void SetUtcClock(tarnwick::UtcClock clock) { m_UtcClock = std::move(clock); }

    int m_nPort = 0;
    bool m_bPvtStarted = false;
    CStringX m_PortSettings;
    bool m_bConnected = false;
    bool m_bCancelled = false;
    bool m_bTimedOut = false;
    CGPS m_GPS;
    int m_PacketsSent = 0;
    int m_PacketsReceived = 0;
    int m_LastSent = 0;
    int m_LastReceived = 0;
    bool m_bNotResponding = false;
    int m_StatusPeriod = 300;
    bool m_bShowStatus = true;
    int m_Heading = 0;

protected:
    // Reports a unit that cannot take part (unless cancelled and while the
    // status shows), then halts.
    void ReportUnsupportedGPS();
    void ReportUnsupportedFeature();
    // The counters and "GPS not responding" into the status text, then the
    // waiting events are served; a window closed meanwhile closes the port.
    void UpdateStatus();
    // The window's end: timers stopped, hidden.
    void DestroyStatusWindow();
    void OnStatusTick() override { OnTimerTick(kStatusTimer); }
    void StartTimer(int id, int periodMs);
    void StopTimer(int id);
    // The device has gone (unplugged, hung up): the transfer ends as Halt
    // ends it, and a probe ends quietly as its time-out does.
    void OnDeviceVanished();
    // Halt as both links do it: once, the transfer marked cancelled first (so
    // that whatever runs while the box is up halts nothing twice), the status
    // timer stopped, the port closed, then "Communications halted".
    void HaltTransfer();
    // Whether the link's port or device is open; closing the window stops
    // position data and halts only then.
    virtual bool IsPortOpen() const { return true; }
    bool IsProbing() const { return m_bProbing; }
    double UtcNow() const { return m_UtcClock ? m_UtcClock() : tarnwick::CurrentUtcOleDate(); }

    // The Cancel button and closing the window.
    virtual void OnClose();
    void OnCancel() override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Repeats the command until its records arrive; null when cancelled.
    std::unique_ptr<CGarminPacketBaseArray> RequestRecords(int command);
    // The import-list check every transfer starts with.
    bool IsSupportedUnit();
    bool HasImport(const char* tag) const;
    bool HasExport(const char* tag) const;
    // A record the readers refuse counts as a missing record type; its bytes go to the log.
    void LogRefusedRecords(const char* what, const CGarminPacketBaseArray& packets);
    using GroupReader = tarnwick::GarminGroupReader;
    // Closes the packets of a route or track collected so far; false when the transfer must end.
    using GroupCloser = std::function<bool(std::unique_ptr<CGarminPacketBaseArray>&)>;
    // Closes the group: dropped when shorter than the minimum, else read into
    // out; without a reader (no record type) or refused, the unit is reported
    // unsupported and false returned.
    bool CloseGroup(std::unique_ptr<CGarminPacketBaseArray>& packets, CGarminObjectArray& out, int minimum,
                    const char* what, const GroupReader& read);
    // Copies the records into groups, each header starting a new one, and
    // closes each (the last with its own closer); stops when one fails.
    void SplitAtHeaders(const CGarminPacketBaseArray& records, uint32_t headerId, const GroupCloser& close,
                        const GroupCloser& closeLast);
    // Waypoints or proximity waypoints, once connected: records of the packet
    // id, sent with the command.
    bool SendWaypointList(CGarminObjectArray& list, tarnwick::GarminTransfer transfer, uint32_t id, int command);
    void DecodePvtPacket(CGarminPacketBase& packet, void* context, LivePositionCallback callback);

    QTimer m_ProbeTimer;
    bool m_bProbing = false;
    tarnwick::UtcClock m_UtcClock;
};
