// CEnterTimeGapDialog: the time gap in hours, fractions allowed, at which a
// track is split. The gap last given is offered again, also after a restart.
#pragma once

#include "foundation/DialogFX.h"

#include <cstdint>
#include <memory>

namespace Ui {
class EnterTimeGapDialog;
}

class CEnterTimeGapDialog : public CDialogFX {
    Q_OBJECT
public:
    static constexpr uint32_t kTemplate = 257;
    static constexpr const char* kPositionRecord = "TimeGapDialog";
    static constexpr const char* kGapRecord = "EnterTimeGap";

    explicit CEnterTimeGapDialog(QWidget* parent = nullptr);
    ~CEnterTimeGapDialog() override;

    // Hours; the one last kept replaces the caller's when the dialog opens.
    double m_dTimeGap = 0.0;

    // Load: the position and the gap last kept. Save: a number ("Enter a number.").
    bool UpdateData(bool saveAndValidate) override;
    // The position and the gap, on OK and on Cancel (which keeps the gap shown at opening).
    void SaveSettings() override;

private:
    std::unique_ptr<Ui::EnterTimeGapDialog> m_ui;
};
