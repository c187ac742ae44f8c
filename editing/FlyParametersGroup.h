// The "3D fly parameters" group of the track and bulk properties dialogs:
// pitch angle, clearance altitude and speed of a flight along the track, each
// empty or 0 for the program's own choice, else within its bounds.
#pragma once

#include "foundation/QuillonOptions.h"
#include "foundation/StringX.h"

#include <QGroupBox>

#include <cstdint>
#include <memory>
#include <optional>

class QLineEdit;

namespace Ui {
class FlyParametersGroup;
}

namespace tarnwick {

class FlyParametersGroup : public QGroupBox {
    Q_OBJECT
public:
    // A track's own flight and the flight the options give new tracks alike.
    using Bounds = CQuillonOptions::Range;
    static constexpr Bounds kPitchBounds = CQuillonOptions::kFlyPitchAngleRange;
    static constexpr Bounds kClearanceBounds = CQuillonOptions::kFlyClearanceRange;
    static constexpr Bounds kSpeedBounds = CQuillonOptions::kFlySpeedRange;

    struct Values {
        int32_t pitch = 0;
        int32_t clearance = 0;
        int32_t speed = 0;
    };

    explicit FlyParametersGroup(QWidget* parent = nullptr);
    ~FlyParametersGroup() override;

    // The text a value is shown as: empty for 0.
    static CStringX TextOf(int32_t value);
    // A value typed into a field: digits only and within the bounds; where a
    // track may have none (noneValue given), also 0, or an empty field, which
    // gives noneValue. Otherwise "Value must be between <minimum> and
    // <maximum>" in an "Error" box, the focus on the field, and nothing. The
    // options' defaults of flights are held to it too.
    static std::optional<int32_t> CheckField(QLineEdit* edit, Bounds bounds, std::optional<int32_t> noneValue);
    void SetTexts(const CStringX& pitch, const CStringX& clearance, const CStringX& speed);
    // The values as typed, checked in the order clearance, pitch, speed: digits
    // only, and 0 or within the bounds. An empty field gives emptyValue (0 for
    // a single track, "don't change" for the bulk dialog). At the first that
    // fails: "Value must be between <minimum> and <maximum>" in an "Error"
    // box, the focus on the field, and nothing.
    std::optional<Values> Check(int32_t emptyValue) const;

    QLineEdit* PitchEdit() const;
    QLineEdit* ClearanceEdit() const;
    QLineEdit* SpeedEdit() const;

private:
    std::unique_ptr<Ui::FlyParametersGroup> m_ui;
};

} // namespace tarnwick
