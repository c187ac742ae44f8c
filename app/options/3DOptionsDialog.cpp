/*
 * Shows and stores the flight settings of CQuillonOptions on the 3D options page; with no options
 * set, UpdateData does nothing and succeeds.
 */
#include "app/options/3DOptionsDialog.h"

#include "ui_Options3DDialog.h"

#include "editing/FlyParametersGroup.h"

C3DOptionsDialog::C3DOptionsDialog(QWidget* parent)
    : DialogPage(kTemplate, parent), m_ui(std::make_unique<Ui::Options3DDialog>())
{
    m_ui->setupUi(this);
}

C3DOptionsDialog::~C3DOptionsDialog() = default;

QWidget* C3DOptionsDialog::FirstField() const
{
    return m_ui->pitchEdit;
}

bool C3DOptionsDialog::UpdateData(bool saveAndValidate)
{
    if (!m_pOptions)
        return true;
    CQuillonOptions& options = *m_pOptions;
    // Loading only writes the numbers out as text; all checking happens on save.
    if (!saveAndValidate) {
        m_ui->pitchEdit->setText(QString::number(options.FlyPitchAngle));
        m_ui->clearanceEdit->setText(QString::number(options.FlyClearance));
        m_ui->speedEdit->setText(QString::number(options.FlySpeed));
        m_ui->restoreCheck->setChecked(options.RestoreStateAfterFly);
        return true;
    }
    using tarnwick::FlyParametersGroup;
    // Fields are checked in the order pitch, clearance, speed. The first refusal returns false
    // before any option is written, so a refused save leaves all four options as they were.
    const std::optional<int32_t> pitch =
        FlyParametersGroup::CheckField(m_ui->pitchEdit, FlyParametersGroup::kPitchBounds, std::nullopt);
    if (!pitch)
        return false;
    const std::optional<int32_t> clearance =
        FlyParametersGroup::CheckField(m_ui->clearanceEdit, FlyParametersGroup::kClearanceBounds, std::nullopt);
    if (!clearance)
        return false;
    const std::optional<int32_t> speed =
        FlyParametersGroup::CheckField(m_ui->speedEdit, FlyParametersGroup::kSpeedBounds, std::nullopt);
    if (!speed)
        return false;
    options.FlyPitchAngle = *pitch;
    options.FlyClearance = *clearance;
    options.FlySpeed = *speed;
    options.RestoreStateAfterFly = m_ui->restoreCheck->isChecked();
    return true;
}
