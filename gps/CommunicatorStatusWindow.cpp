/*
 * Builds the small non-modal "Communicating" window from plain widgets sized in dialog units, and
 * handles showing it, hiding it and keeping its position for subclasses. A subclass shows it with
 * CreateStatusWindow, updates the label through SetStatusText, starts the status timer to have
 * OnStatusTick called, and ends with DestroyStatusWindow. m_bWindowOpen records which of these
 * phases it is in. The position is saved and restored under the settings value given at
 * construction.
 */
#include "gps/CommunicatorStatusWindow.h"

#include "foundation/WinAppX.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

CCommunicatorStatusWindow::CCommunicatorStatusWindow(const char* positionValue, QWidget* parent)
    : CDialogFX(kTemplateId, parent), m_PositionValue(positionValue)
{
    setWindowTitle(QStringLiteral("Communicating"));
    setModal(false);
    // 125 x 65 dialog units: a dialog unit is a quarter of the average
    // character's width across and an eighth of the font's height down.
    const QFontMetrics metrics(font());
    // The multiply comes before the integer division: with an average character width of 7 pixels,
    // 125 units across gives 125 * 7 / 4 = 218 pixels.
    const auto across = [&](int units) { return units * metrics.averageCharWidth() / 4; };
    const auto down = [&](int units) { return units * metrics.height() / 8; };
    setFixedSize(across(125), down(65));
    m_CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    // The object names carry the control ids as text, so each child can be looked up by its id.
    m_CancelButton->setObjectName(QString::number(kCancelButtonId));
    m_CancelButton->setGeometry(across(36), down(8), across(50), down(14));
    m_StatusText = new QLabel(this);
    m_StatusText->setObjectName(QString::number(kStatusTextId));
    m_StatusText->setGeometry(across(7), down(27), across(112), down(35));
    m_StatusText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_StatusText->setWordWrap(true);
    // The button asks the window to close, as the window's own close does.
    connect(m_CancelButton, &QPushButton::clicked, this, [this] { close(); });

    // A precise timer aims at millisecond accuracy, so ticks keep close to the period the subclass
    // starts it with.
    m_StatusTimer.setTimerType(Qt::PreciseTimer);
    // The timer only fires between StartStatusTimer and StopStatusTimer.
    connect(&m_StatusTimer, &QTimer::timeout, this, [this] { OnStatusTick(); });
}

CCommunicatorStatusWindow::~CCommunicatorStatusWindow() = default;

void CCommunicatorStatusWindow::CreateStatusWindow(bool restorePosition)
{
    // The text of an earlier run is cleared before the window shows again.
    m_StatusText->clear();
    m_bWindowOpen = true;
    if (QWidget* owner = parentWidget()) {
        // Centres on the parent's centre in global coordinates: a parent centre of (600, 400) and
        // a 218 x 130 window give a top-left corner of (491, 335).
        const QPoint centre = owner->mapToGlobal(owner->rect().center());
        move(centre.x() - width() / 2, centre.y() - height() / 2);
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    show();
    // Restoring comes after the centring and show, so a restored position replaces the centred
    // one.
    if (restorePosition) {
        if (CWinAppX* app = CWinAppX::GetApp())
            app->RestoreDialogPosition(m_PositionValue, this);
    }
}

void CCommunicatorStatusWindow::DestroyStatusWindow()
{
    // A second call, or a call before CreateStatusWindow, does nothing.
    if (!m_bWindowOpen)
        return;
    m_bWindowOpen = false;
    StopStatusTimer();
    // The window is hidden, not deleted, so the same object can be shown again by
    // CreateStatusWindow.
    hide();
}

void CCommunicatorStatusWindow::SaveWindowPosition()
{
    // Without an application object the position is not kept.
    if (CWinAppX* app = CWinAppX::GetApp())
        app->SaveDialogPosition(m_PositionValue, this);
}

QString CCommunicatorStatusWindow::GetStatusText() const
{
    return m_StatusText->text();
}

void CCommunicatorStatusWindow::SetStatusText(const QString& text)
{
    m_StatusText->setText(text);
}
