// CDeletePreviousFeaturesDialog: asked during an export to a unit whether the
// feature files an earlier export left there are deleted first. Its result is
// kDeletePrevious (Enter), kKeepPrevious, or kCancelExport (also Esc and the
// window's close box); it keeps no settings.
#pragma once

#include "foundation/DialogFX.h"

#include <QString>
#include <cstdint>
#include <memory>

namespace Ui {
class DeletePreviousFeaturesDialog;
}

class CDeletePreviousFeaturesDialog : public CDialogFX {
    Q_OBJECT
public:
    static constexpr uint32_t kTemplate = 294;
    // The results, numbered as the answers Yes, No and Cancel of a question box.
    static constexpr int kDeletePrevious = 6;
    static constexpr int kKeepPrevious = 7;
    static constexpr int kCancelExport = 2;

    explicit CDeletePreviousFeaturesDialog(QWidget* parent = nullptr);
    ~CDeletePreviousFeaturesDialog() override;

    // Set by the caller before the dialog runs.
    QString m_strQuestion;

    bool UpdateData(bool saveAndValidate) override;
    // Esc and the close box: the export is cancelled.
    void reject() override;

private:
    std::unique_ptr<Ui::DeletePreviousFeaturesDialog> m_ui;
};
