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
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <new>

namespace {

const char* const kCouldNotConnect = "Could not connect to GPS.\nCheck that it is connected and turned on.\n"
                                     "Select  File / Options to check the port settings are correct";

} // namespace

CBaseGarminCommunicatorDialog::CBaseGarminCommunicatorDialog(QWidget* parent) : CDialogFX(kTemplateId, parent)
{
    setWindowTitle(QStringLiteral("Communicating"));
    setModal(false);
    // 125 x 65 dialog units: a dialog unit is a quarter of the average
    // character's width across and an eighth of the font's height down.
    const QFontMetrics metrics(font());
    const auto across = [&](int units) { return units * metrics.averageCharWidth() / 4; };
    const auto down = [&](int units) { return units * metrics.height() / 8; };
    setFixedSize(across(125), down(65));
    m_CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    m_CancelButton->setObjectName(QStringLiteral("32002"));
    m_CancelButton->setGeometry(across(36), down(8), across(50), down(14));
    m_StatusText = new QLabel(this);
    m_StatusText->setObjectName(QStringLiteral("32003"));
    m_StatusText->setGeometry(across(7), down(27), across(112), down(35));
    m_StatusText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_StatusText->setWordWrap(true);
    // The button asks the window to close, as the window's own close does.
    connect(m_CancelButton, &QPushButton::clicked, this, [this] { close(); });

    m_StatusTimer.setTimerType(Qt::PreciseTimer);
    m_ProbeTimer.setTimerType(Qt::PreciseTimer);
    m_ProbeTimer.setSingleShot(true);
    connect(&m_StatusTimer, &QTimer::timeout, this, [this] { OnTimerTick(kStatusTimer); });
    connect(&m_ProbeTimer, &QTimer::timeout, this, [this] { OnTimerTick(kProbeTimer); });
}

CBaseGarminCommunicatorDialog::~CBaseGarminCommunicatorDialog() = default;

// ---- The window ----------------------------------------------------------

void CBaseGarminCommunicatorDialog::CreateStatusWindow(bool restorePosition)
{
    m_StatusText->clear();
    m_bWindowOpen = true;
    if (QWidget* owner = parentWidget()) {
        const QPoint centre = owner->mapToGlobal(owner->rect().center());
        move(centre.x() - width() / 2, centre.y() - height() / 2);
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    show();
    if (restorePosition) {
        if (CWinAppX* app = CWinAppX::GetApp())
            app->RestoreDialogPosition(kPositionValue, this);
    }
}

void CBaseGarminCommunicatorDialog::DestroyStatusWindow()
{
    if (!m_bWindowOpen)
        return;
    m_bWindowOpen = false;
    StopTimer(kStatusTimer);
    StopTimer(kProbeTimer);
    hide();
}

void CBaseGarminCommunicatorDialog::CloseDialog()
{
    if (m_bWindowOpen)
        OnClose();
}

void CBaseGarminCommunicatorDialog::OnClose()
{
    if (!m_bWindowOpen)
        return;
    if (CWinAppX* app = CWinAppX::GetApp())
        app->SaveDialogPosition(kPositionValue, this);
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

QString CBaseGarminCommunicatorDialog::GetStatusText() const
{
    return m_StatusText->text();
}

void CBaseGarminCommunicatorDialog::SetStatusText(const QString& text)
{
    m_StatusText->setText(text);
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
    PumpMessages();
    if (!m_bWindowOpen)
        ClosePort();
}

void CBaseGarminCommunicatorDialog::StartTimer(int id, int periodMs)
{
    QTimer& timer = id == kProbeTimer ? m_ProbeTimer : m_StatusTimer;
    timer.start(periodMs);
}

void CBaseGarminCommunicatorDialog::StopTimer(int id)
{
    QTimer& timer = id == kProbeTimer ? m_ProbeTimer : m_StatusTimer;
    timer.stop();
}

void CBaseGarminCommunicatorDialog::OnTimerTick(int id)
{
    if (id != kProbeTimer)
        return;
    StopTimer(kProbeTimer);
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
    if (!OpenPort(m_nPort, m_PortSettings.c_str())) {
        tarnwick::ShowMessageBox(kCouldNotConnect, "Error", tarnwick::MessageButtons::Ok, tarnwick::MessageIcon::Error);
        m_bCancelled = true;
        CloseDialog();
        return false;
    }
    m_bConnected = true;
    try {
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
    SetStatusText(QStringLiteral(" Scanning port: ") + (port < 0 ? QStringLiteral("USB") : QString::number(port)));
    StartTimer(kProbeTimer, kProbeTimeoutMs);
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
