/*
 * Builds the caption, a bar from 0 to 100 and a Cancel button in code. Each new dialog is
 * registered as the one ProgressCallback reaches, through a guarded static pointer. A long copy
 * calls ProgressCallback, which moves the bar, serves waiting events so the window repaints and
 * Cancel can be pressed, and returns whether a cancel was asked for.
 */
#include "app/windows/ProgressDialog.h"

#include "platform/MessagePump.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kCaptionId = 1204;
constexpr int kBarId = 1064;
constexpr int kCancelId = 2;

// Each new dialog takes over from the one before; a deleted one is forgotten
// by itself.
QPointer<CProgressDialog>& Current()
{
    static QPointer<CProgressDialog> current;
    return current;
}

} // namespace

CProgressDialog::CProgressDialog(QWidget* parent) : CDialogFX(kTemplateId, parent)
{
    setWindowTitle(QStringLiteral("Tarnwick"));
    m_caption = new QLabel(this);
    m_caption->setObjectName(QString::number(kCaptionId));
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QString::number(kBarId));
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    m_cancel = buttons->button(QDialogButtonBox::Cancel);
    m_cancel->setObjectName(QString::number(kCancelId));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_caption);
    layout->addWidget(m_bar);
    layout->addWidget(buttons);
    // A dialog made later replaces this one as the callback's target, even while this one is still
    // open.
    Current() = this;
}

CProgressDialog::~CProgressDialog() = default;

void CProgressDialog::SetCaption(const CStringX& text)
{
    m_strCaption = text;
    m_caption->setText(QString::fromStdString(text));
}

bool CProgressDialog::OnInitDialog()
{
    m_caption->setText(QString::fromStdString(m_strCaption));
    m_bar->setRange(0, 100);
    return CDialogFX::OnInitDialog();
}

void CProgressDialog::OnCancel()
{
    m_bCancelled = true;
}

int CProgressDialog::GetPosition() const
{
    return m_bar->value();
}

bool CProgressDialog::SetProgress(double fraction)
{
    m_bUnderWay = true;
    // NaN or infinity shows as 0, and other values are clamped to 0 to 1. The cast truncates, so
    // 0.999 shows as 99.
    const double clamped = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    m_bar->setValue(static_cast<int>(clamped * 100));
    // The events served may close and delete this dialog.
    QPointer<CProgressDialog> self(this);
    PumpMessages();
    // If the dialog was deleted while events were served, the guard is null and the answer is
    // false; no freed member is read.
    return self && self->m_bCancelled;
}

CProgressDialog* CProgressDialog::GetCurrent()
{
    return Current().data();
}

bool ProgressCallback(double fraction)
{
    CProgressDialog* dialog = CProgressDialog::GetCurrent();
    // With no live dialog the answer is false, and the copy goes on.
    return dialog && dialog->SetProgress(fraction);
}
