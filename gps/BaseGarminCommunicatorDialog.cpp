/*
 * Holds the shared machinery of a Garmin link's status window: the single-shot probe timer, close
 * and cancel handling, connecting and port probing. The link operations here do nothing and report
 * failure. Connect and ProbePort run through them. State is held in flags: m_bCancelled stops
 * further work and message boxes; m_bTimedOut marks a cancel caused by the probe timer rather than
 * the user; m_bProbing makes a vanished device act like a probe time-out.
 */
#include "gps/BaseGarminCommunicatorDialog.h"

#include "foundation/UserException.h"
#include "foundation/Utilities.h"
#include "foundation/WinAppX.h"
#include "gps/GarminPacketBase.h"
#include "gps/GarminPacketBaseArray.h"
#include "platform/MessageBox.h"
#include "platform/WaitCursor.h"

#include <QApplication>
#include <QCloseEvent>
#include <new>

namespace {

const char* const kCouldNotConnect = "Could not connect to GPS.\nCheck that it is connected and turned on.\n"
                                     "Select  File / Options to check the port settings are correct";

} // namespace

CBaseGarminCommunicatorDialog::CBaseGarminCommunicatorDialog(QWidget* parent)
    : CCommunicatorStatusWindow(kPositionValue, parent)
{
    // Single-shot: one tick per StartTimer, and OnTimerTick also stops it.
    m_ProbeTimer.setTimerType(Qt::PreciseTimer);
    m_ProbeTimer.setSingleShot(true);
    connect(&m_ProbeTimer, &QTimer::timeout, this, [this] { OnTimerTick(kProbeTimer); });
}

CBaseGarminCommunicatorDialog::~CBaseGarminCommunicatorDialog() = default;

// ---- The window ----------------------------------------------------------

void CBaseGarminCommunicatorDialog::DestroyStatusWindow()
{
    StopTimer(kProbeTimer);
    CCommunicatorStatusWindow::DestroyStatusWindow();
}

void CBaseGarminCommunicatorDialog::CloseDialog()
{
    if (m_bWindowOpen)
        OnClose();
}

void CBaseGarminCommunicatorDialog::OnClose()
{
    // Guards against a second close, such as a closeEvent arriving after CloseDialog has already
    // torn the window down.
    if (!m_bWindowOpen)
        return;
    SaveWindowPosition();
    // Sends link commands only while a port is open.
    if (IsPortOpen()) {
        StopPvtData();
        Halt();
    }
    DestroyStatusWindow();
}

void CBaseGarminCommunicatorDialog::OnCancel()
{
    StopPvtData();
    Halt();
}

void CBaseGarminCommunicatorDialog::closeEvent(QCloseEvent* event)
{
    OnClose();
    event->accept();
}

void CBaseGarminCommunicatorDialog::UpdateStatus()
{
    if (m_bShowStatus) {
        QString text = QString::number(m_PacketsSent) + QStringLiteral(" packets sent; \n") +
                       QString::number(m_PacketsReceived) + QStringLiteral(" packets received\n");
        if (m_bNotResponding)
            text += QStringLiteral("GPS not responding");
        SetStatusText(text);
    }
    // Lets queued events, such as the user closing the window, run during a transfer. If the
    // window has closed meanwhile, the port is closed as well.
    PumpMessages();
    if (!m_bWindowOpen)
        ClosePort();
}

void CBaseGarminCommunicatorDialog::StartTimer(int id, int periodMs)
{
    if (id == kProbeTimer)
        m_ProbeTimer.start(periodMs);
    else
        StartStatusTimer(periodMs);
}

void CBaseGarminCommunicatorDialog::StopTimer(int id)
{
    if (id == kProbeTimer)
        m_ProbeTimer.stop();
    else
        StopStatusTimer();
}

void CBaseGarminCommunicatorDialog::OnTimerTick(int id)
{
    if (id != kProbeTimer)
        return;
    StopTimer(kProbeTimer);
    // A time-out counts as a cancel. Closing the port ends whatever read is waiting on it.
    m_bCancelled = true;
    m_bTimedOut = true;
    ClosePort();
}

// ---- Connecting, reporting, probing ----------------------------------------

bool CBaseGarminCommunicatorDialog::Connect()
{
    if (m_bConnected)
        return true;
    CreateStatusWindow(true);
    // On failure, shows the message, marks the dialog cancelled and closes it. m_bConnected stays
    // false, so a later call retries.
    if (!OpenPort(m_nPort, m_PortSettings.c_str())) {
        tarnwick::ShowMessageBox(kCouldNotConnect, "Error", tarnwick::MessageButtons::Ok, tarnwick::MessageIcon::Error);
        m_bCancelled = true;
        CloseDialog();
        return false;
    }
    m_bConnected = true;
    try {
        // Either exception kind halts the link and reports failure to the caller.
        ReadProductData(m_GPS);
    } catch (const CUserException&) {
        Halt();
        return false;
    } catch (const std::exception&) {
        Halt();
        return false;
    }
    return true;
}

bool CBaseGarminCommunicatorDialog::GetProductData(CGPS& out)
{
    // Connects on demand. A link cancelled during connecting yields false even when connected.
    if (!m_bConnected && !Connect())
        return false;
    if (m_bCancelled)
        return false;
    out.CopyFrom(m_GPS);
    return true;
}

void CBaseGarminCommunicatorDialog::ReportUnsupportedGPS()
{
    if (!m_bCancelled && m_bShowStatus)
        tarnwick::ShowMessageBox("Unsupported GPS (ID: " + std::to_string(m_GPS.ProductId) + ")", "Error");
    Halt();
}

void CBaseGarminCommunicatorDialog::ReportUnsupportedFeature()
{
    if (!m_bCancelled && m_bShowStatus)
        tarnwick::ShowMessageBox("Unsupported feature (ID: " + std::to_string(m_GPS.ProductId) + ")", "Error");
    Halt();
}

void CBaseGarminCommunicatorDialog::HaltTransfer()
{
    // Runs only once: the first call sets m_bCancelled, so a repeated halt shows no second
    // message.
    if (m_bCancelled)
        return;
    m_bCancelled = true;
    StopTimer(kStatusTimer);
    ClosePort();
    tarnwick::ShowMessageBox("Communications halted", "GPS");
}

void CBaseGarminCommunicatorDialog::OnDeviceVanished()
{
    if (m_bCancelled)
        return;
    // Mirrors OnTimerTick, with no message, so the probe loop moves on.
    if (m_bProbing) {
        // As the probe's time-out: quietly, so that the next port is tried.
        m_bCancelled = true;
        m_bTimedOut = true;
        ClosePort();
        return;
    }
    Halt();
}

bool CBaseGarminCommunicatorDialog::ProbePort(int port, QPointer<QWidget>* window)
{
    CreateStatusWindow(false);
    if (window)
        *window = this;
    // A negative port number means USB.
    SetStatusText(QStringLiteral(" Scanning port: ") + (port < 0 ? QStringLiteral("USB") : QString::number(port)));
    StartTimer(kProbeTimer, kProbeTimeoutMs);
    // Turns off status text and error messages while scanning ports.
    m_bShowStatus = false;
    m_bProbing = true;
    tarnwick::WaitCursor cursor;
    bool found = false;
    try {
        if (OpenPort(port, m_PortSettings.c_str()) && !m_bCancelled) {
            CGPS unit;
            ReadProductData(unit);
            found = !m_bCancelled;
        }
        // A time-out only means this port had no GPS. The cancel is cleared so the next port can
        // still be tried.
        if (m_bTimedOut)
            m_bCancelled = false;
        ClosePort();
    } catch (...) {
        ClosePort();
        CloseDialog();
        m_bProbing = false;
        return false;
    }
    CloseDialog();
    m_bProbing = false;
    return found;
}

// ---- Link operations the base kind does not have -----------------------------

bool CBaseGarminCommunicatorDialog::ReadProductData(CGPS&)
{
    return false;
}

void CBaseGarminCommunicatorDialog::Halt() {}

std::unique_ptr<CGarminPacketBase> CBaseGarminCommunicatorDialog::ReceivePacket(int, bool)
{
    return nullptr;
}

void CBaseGarminCommunicatorDialog::StopPvtData()
{
    // Sends the stop command only if PVT data was started. The flag is cleared first, so repeated
    // calls send it once.
    if (!m_bPvtStarted)
        return;
    m_bPvtStarted = false;
    SendCommand(50);
}

bool CBaseGarminCommunicatorDialog::SendCommand(int)
{
    return false;
}

std::unique_ptr<CGarminPacketBaseArray> CBaseGarminCommunicatorDialog::ReceiveRecords()
{
    return nullptr;
}

bool CBaseGarminCommunicatorDialog::SendRecords(int, CGarminPacketBaseArray*)
{
    return false;
}

std::unique_ptr<CGarminPacketBase> CBaseGarminCommunicatorDialog::NewPacket()
{
    return nullptr;
}

std::unique_ptr<CGarminPacketBaseArray> CBaseGarminCommunicatorDialog::NewPacketArray()
{
    return nullptr;
}

bool CBaseGarminCommunicatorDialog::OpenPort(int, const char*)
{
    return false;
}

void CBaseGarminCommunicatorDialog::ClosePort() {}

void CBaseGarminCommunicatorDialog::ReceiveNmeaPositions(void*, LivePositionCallback) {}
