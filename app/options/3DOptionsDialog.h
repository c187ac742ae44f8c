// C3DOptionsDialog: the "3D" page of the options dialog: the pitch, clearance
// and speed of a flight over the map and whether the view comes back after it.
#pragma once

#include "foundation/DialogPage.h"
#include "foundation/QuillonOptions.h"

#include <memory>

namespace Ui {
class Options3DDialog;
}

class C3DOptionsDialog : public tarnwick::DialogPage {
    Q_OBJECT
public:
    static constexpr uint32_t kTemplate = 286;
    // The ranges the page accepts. A stored clearance below 700 reads back as
    // 700 (the options record's own rule), so the page's lower 500 lets a
    // value through that the next load raises.
    static constexpr int32_t kMinPitch = 25, kMaxPitch = 90;
    static constexpr int32_t kMinClearance = 500, kMaxClearance = 10000;
    static constexpr int32_t kMinSpeed = 100, kMaxSpeed = 10000;

    explicit C3DOptionsDialog(QWidget* parent = nullptr);
    ~C3DOptionsDialog() override;

    void SetOptions(CQuillonOptions* options) { m_pOptions = options; }
    // Save: each number within its range, else the range prompt and the focus on it.
    bool UpdateData(bool saveAndValidate) override;
    QWidget* FirstField() const;

private:
    std::unique_ptr<Ui::Options3DDialog> m_ui;
    CQuillonOptions* m_pOptions = nullptr;
};
