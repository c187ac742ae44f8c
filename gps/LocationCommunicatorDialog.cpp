/*
 * Runs the computer's location sensor inside a blocking loop. ReceivePositions connects, which
 * shows the status window and starts a sensor, then pumps events until cancel or close. Reports
 * arrive through OnReport, become fixes and pass through OnFix's throttle, count and grid check to
 * the callback. OnStatusTick flags a stalled sensor and remakes a failed one. closeEvent sets
 * m_bCancelled, which ends the loop and the run.
 */
#include "gps/LocationCommunicatorDialog.h"

#include "foundation/Utilities.h"
#include "geodata/series/SourceMap.h"
#include "gps/LocationReportFix.h"
#include "platform/MessageBox.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

using namespace tarnwick;

namespace {

constexpr const char* kNotSupported = "Internal GPS not supported or disabled";
constexpr const char* kUnexpected = "Unexpected error connecting to internal GPS - ";

// Access refused or the service gone: the sensor cannot be used at all.
bool Refused(LocationError error)
{
    // Only these two errors make the sensor unavailable; any other start error is reported as
    // Failed.
    return error == LocationError::Denied || error == LocationError::Closed;
}

void ShowError(const std::string& text)
{
    ShowMessageBox(text, "Error", MessageButtons::Ok, MessageIcon::Error);
}

} // namespace

CLocationCommunicatorDialog::CLocationCommunicatorDialog(QWidget* parent)
    : CCommunicatorStatusWindow(kPositionValue, parent)
{
}

CLocationCommunicatorDialog::~CLocationCommunicatorDialog() = default;

uint32_t CLocationCommunicatorDialog::Now() const
{
    return m_TickClock ? m_TickClock() : GetTickCount32();
}

CLocationCommunicatorDialog::StartResult CLocationCommunicatorDialog::StartSource()
{
    // Assigning a new source destroys the previous one, and Qt drops that object's connections
    // with it, so a remade sensor does not report twice.
    m_pLocation = NewLocationSource();
    m_bSourceFailed = false;
    if (!m_pLocation)
        return StartResult::Unavailable;
    // Signals are wired before Start, so a report or failure emitted during Start is already
    // caught.
    connect(m_pLocation.get(), &LocationSource::Reported, this,
            [this](const LocationReport& report) { OnReport(report); });
    connect(m_pLocation.get(), &LocationSource::Failed, this, [this](LocationError) { m_bSourceFailed = true; });
    m_pLocation->Start();
    m_StartError = m_pLocation->Error();
    if (m_StartError == LocationError::None)
        return StartResult::Started;
    m_bSourceFailed = true;
    // An error after Start marks the sensor failed, so a later status tick makes it again.
    return Refused(m_StartError) ? StartResult::Unavailable : StartResult::Failed;
}

CLocationCommunicatorDialog::StartResult CLocationCommunicatorDialog::Connect()
{
    // A second call reuses the running sensor and makes no new window.
    if (m_bConnected)
        return StartResult::Started;
    CreateStatusWindow(true);
    const StartResult result = StartSource();
    m_bConnected = result == StartResult::Started;
    return result;
}

void CLocationCommunicatorDialog::ReceivePositions(void* context, LivePositionCallback callback)
{
    switch (Connect()) {
    case StartResult::Unavailable:
        m_pLocation.reset();
        ShowError(kNotSupported);
        return;
    case StartResult::Failed:
        m_pLocation.reset();
        ShowError(kUnexpected + LocationErrorName(m_StartError));
        return;
    case StartResult::Started:
        break;
    }
    m_pCallback = callback;
    m_pContext = context;
    // The throttle counts from now, so a fix within 401 ms of the start is dropped. Started at
    // tick 1000, a fix at 1300 is dropped and one at 1401 passes.
    m_LastFixTick = Now();
    m_bRegistered = true;
    StartStatusTimer(m_StatusPeriod);
    // Fixes are delivered from inside this loop, which returns only after cancel or a closed
    // window ends it.
    while (!m_bCancelled && m_bWindowOpen)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    m_bRegistered = false;
    if (m_pLocation)
        m_pLocation->Stop();
    m_pLocation.reset();
}

void CLocationCommunicatorDialog::OnReport(const LocationReport& report)
{
    LiveFix fix;
    if (!LiveFixFromReport(report, m_UtcClock ? m_UtcClock() : CurrentUtcOleDate(), fix))
        return;
    OnFix(fix.point, fix.speed, fix.heading);
}

void CLocationCommunicatorDialog::OnFix(CGeoPoint fix, double speed, int heading)
{
    if (m_bCancelled || !m_bWindowOpen)
        return;
    const uint32_t now = Now();
    // Unsigned subtraction stays right across the tick counter's wrap: last 0xFFFFFFF0 and now 5
    // give 21 ms.
    if (now - m_LastFixTick < kMinFixIntervalMs)
        return;
    m_LastFixTick = now;
    // A fix is counted before the grid check, so one that EnsureGrid rejects still keeps the
    // status from showing not responding.
    ++m_PacketsReceived;
    if (m_pSourceMap && !fix.EnsureGrid(m_pSourceMap->GetCoordinateSystem()))
        return;
    if (m_pCallback)
        m_pCallback(m_pContext, fix, speed, heading);
}

void CLocationCommunicatorDialog::OnStatusTick()
{
    // Not responding means no fix was counted since the previous tick.
    m_bNotResponding = m_PacketsReceived == m_LastReceived;
    // A sensor that failed is made again at every tick until it runs.
    if (m_bSourceFailed && !m_bCancelled)
        StartSource();
    if (!m_bCancelled && m_bShowStatus) {
        QString text = QString::number(m_PacketsReceived) + QStringLiteral(" packets received\n");
        if (m_bNotResponding)
            text += QStringLiteral("GPS not responding");
        SetStatusText(text);
    }
    m_LastReceived = m_PacketsReceived;
}

void CLocationCommunicatorDialog::CloseDialog()
{
    // close() raises closeEvent, which does the cancelling and cleanup.
    if (m_bWindowOpen)
        close();
}

void CLocationCommunicatorDialog::CloseWindow()
{
    if (!m_bWindowOpen)
        return;
    // The window's position is saved before the window is destroyed.
    SaveWindowPosition();
    DestroyStatusWindow();
}

void CLocationCommunicatorDialog::OnCancel()
{
    m_bCancelled = true;
    CloseDialog();
}

void CLocationCommunicatorDialog::closeEvent(QCloseEvent* event)
{
    // The window closed any way ends the run: no fix could be taken without it.
    m_bCancelled = true;
    CloseWindow();
    event->accept();
}

bool CLocationCommunicatorDialog::IsLocationAvailable()
{
    std::unique_ptr<LocationSource> source = NewLocationSource();
    if (!source)
        return false;
    bool refused = false;
    QEventLoop wait;
    connect(source.get(), &LocationSource::Failed, &wait, [&](LocationError error) {
        if (Refused(error)) {
            refused = true;
            wait.quit();
        }
    });
    source->Start();
    if (Refused(source->Error()))
        return false;
    // Otherwise the wait ends at the first refusal or after 2000 ms; other failures leave the
    // sensor counted as available.
    QTimer::singleShot(kAvailabilityWaitMs, &wait, &QEventLoop::quit);
    // Start may emit a refusal at once, and quitting a loop that has not run yet does not stop a
    // later exec, so exec is skipped when refused is already set.
    if (!refused)
        wait.exec();
    source->Stop();
    return !refused;
}
