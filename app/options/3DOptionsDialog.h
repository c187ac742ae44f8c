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
    explicit C3DOptionsDialog(QWidget* parent = nullptr);
    ~C3DOptionsDialog() override;

    void SetOptions(CQuillonOptions* options) { m_pOptions = options; }
    // Save: each number within the range a track's own flight takes (a
    // captured track starts with these), else that dialog's message and the
    // focus on it; unlike a track's, none may be left empty or 0.
    bool UpdateData(bool saveAndValidate) override;
    QWidget* FirstField() const;

private:
    std::unique_ptr<Ui::Options3DDialog> m_ui;
    CQuillonOptions* m_pOptions = nullptr;
};
