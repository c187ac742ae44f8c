/*
 * A group box of three flight fields. SetTexts fills them, and Check reads them back in a fixed
 * order through CheckField. CheckField either gives a value or shows the range, puts the focus on
 * the failing field and gives nothing.
 */
#include "editing/FlyParametersGroup.h"

#include "ui_FlyParametersGroup.h"

#include "editing/DialogText.h"
#include "platform/MessageBox.h"

namespace tarnwick {

FlyParametersGroup::FlyParametersGroup(QWidget* parent)
    : QGroupBox(parent), m_ui(std::make_unique<Ui::FlyParametersGroup>())
{
    m_ui->setupUi(this);
}

FlyParametersGroup::~FlyParametersGroup() = default;

CStringX FlyParametersGroup::TextOf(int32_t value)
{
    // 0 is shown as an empty field.
    return value == 0 ? CStringX() : CStringX(std::to_string(value));
}

std::optional<int32_t> FlyParametersGroup::CheckField(QLineEdit* edit, Bounds bounds, std::optional<int32_t> noneValue)
{
    const CStringX text = FromQString(edit->text());
    // Digits only: a sign or a decimal point is refused with the range message.
    if (text.IsNumeric(false, false)) {
        // An empty text that gets here reads as 0. A 0 outside the bounds is taken only when
        // noneValue is given: an empty field then gives noneValue and a typed 0 gives 0. Example
        // with bounds 10..80 and noneValue -1: "0" gives 0, "" gives -1, and "90" is refused.
        const int32_t value = text.empty() ? 0 : text.ToInt();
        if (value >= bounds.minimum && value <= bounds.maximum)
            return value;
        if (value == 0 && noneValue)
            return text.empty() ? *noneValue : 0;
    }
    // This is reached for non-digits and for out-of-bounds values other than an allowed 0; the
    // focus lets the user retype.
    ShowMessageBox("Value must be between " + std::to_string(bounds.minimum) + " and " +
                       std::to_string(bounds.maximum),
                   "Error", MessageButtons::Ok, MessageIcon::None);
    edit->setFocus(Qt::OtherFocusReason);
    return std::nullopt;
}

void FlyParametersGroup::SetTexts(const CStringX& pitch, const CStringX& clearance, const CStringX& speed)
{
    m_ui->pitchEdit->setText(ToQString(pitch));
    m_ui->clearanceEdit->setText(ToQString(clearance));
    m_ui->speedEdit->setText(ToQString(speed));
}

std::optional<FlyParametersGroup::Values> FlyParametersGroup::Check(int32_t emptyValue) const
{
    Values values;
    // Check stops at the first field that fails, so at most one message box shows. emptyValue is
    // passed as noneValue, so here 0 or an empty field is always allowed.
    std::optional<int32_t> clearance = CheckField(m_ui->clearanceEdit, kClearanceBounds, emptyValue);
    if (!clearance)
        return std::nullopt;
    std::optional<int32_t> pitch = CheckField(m_ui->pitchEdit, kPitchBounds, emptyValue);
    if (!pitch)
        return std::nullopt;
    std::optional<int32_t> speed = CheckField(m_ui->speedEdit, kSpeedBounds, emptyValue);
    if (!speed)
        return std::nullopt;
    values.clearance = *clearance;
    values.pitch = *pitch;
    values.speed = *speed;
    return values;
}

QLineEdit* FlyParametersGroup::PitchEdit() const
{
    return m_ui->pitchEdit;
}

QLineEdit* FlyParametersGroup::ClearanceEdit() const
{
    return m_ui->clearanceEdit;
}

QLineEdit* FlyParametersGroup::SpeedEdit() const
{
    return m_ui->speedEdit;
}

} // namespace tarnwick
