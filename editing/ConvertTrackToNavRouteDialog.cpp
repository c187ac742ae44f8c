/*
 * Shows the conversion settings the caller placed in the public members and, on OK, writes them
 * back only when both numbers pass their range checks. The waypoint count must lie between
 * kMinNavPoints and kMaxNavPoints, and the deviation may be any unsigned 32-bit value.
 */
#include "editing/ConvertTrackToNavRouteDialog.h"

#include "ui_ConvertTrackToNavRouteDialog.h"

#include "foundation/DialogPrompts.h"
#include "foundation/WinAppX.h"

#include <limits>

CConvertTrackToNavRouteDialog::CConvertTrackToNavRouteDialog(QWidget* parent)
    : CDialogFX(kTemplate, parent), m_ui(std::make_unique<Ui::ConvertTrackToNavRouteDialog>())
{
    m_ui->setupUi(this);
    connect(m_ui->okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

CConvertTrackToNavRouteDialog::~CConvertTrackToNavRouteDialog() = default;

std::optional<uint32_t> CConvertTrackToNavRouteDialog::CheckMaxNavPoints(QLineEdit* edit)
{
    // Gives nothing once the user has been prompted about an out-of-range or non-numeric text.
    return tarnwick::CheckUnsignedField(edit, kMinNavPoints, kMaxNavPoints);
}

std::optional<uint32_t> CConvertTrackToNavRouteDialog::CheckTargetDeviation(QLineEdit* edit, uint32_t maximum)
{
    return tarnwick::CheckUnsignedField(edit, 0, maximum);
}

bool CConvertTrackToNavRouteDialog::UpdateData(bool saveAndValidate)
{
    // Loading fills the fields from the members and restores the position, which SaveSettings
    // stores.
    if (!saveAndValidate) {
        m_ui->maxPointsEdit->setText(QString::number(m_nMaxNavPoints));
        m_ui->deviationEdit->setText(QString::number(m_nTargetMaxDeviation));
        m_ui->showNamesCheck->setChecked(m_bShowPointNames);
        if (CWinAppX* app = CWinAppX::GetApp())
            app->RestoreDialogPosition(kPositionRecord, this);
        return true;
    }
    const std::optional<uint32_t> points = CheckMaxNavPoints(m_ui->maxPointsEdit);
    if (!points)
        return false;
    // The deviation is checked only after the point count passed, so the user is prompted about
    // one field at a time.
    const std::optional<uint32_t> deviation =
        CheckTargetDeviation(m_ui->deviationEdit, std::numeric_limits<uint32_t>::max());
    if (!deviation)
        return false;
    // The members change only here, after both checks passed, so a refused OK leaves the caller's
    // values.
    m_nMaxNavPoints = *points;
    m_nTargetMaxDeviation = *deviation;
    m_bShowPointNames = m_ui->showNamesCheck->isChecked();
    return true;
}

void CConvertTrackToNavRouteDialog::SaveSettings()
{
    if (CWinAppX* app = CWinAppX::GetApp())
        app->SaveDialogPosition(kPositionRecord, this);
}
