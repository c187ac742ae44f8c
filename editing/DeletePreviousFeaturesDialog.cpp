/*
 * Wires the three answer buttons so that each ends the dialog with its own result code, puts the
 * caller's question into the label when data is loaded, and turns Esc or the close box into the
 * cancel result.
 */
#include "editing/DeletePreviousFeaturesDialog.h"

#include "ui_DeletePreviousFeaturesDialog.h"

CDeletePreviousFeaturesDialog::CDeletePreviousFeaturesDialog(QWidget* parent)
    : CDialogFX(kTemplate, parent), m_ui(std::make_unique<Ui::DeletePreviousFeaturesDialog>())
{
    m_ui->setupUi(this);
    // Each answer ends the dialog at once.
    connect(m_ui->deleteButton, &QPushButton::clicked, this, [this] { done(kDeletePrevious); });
    connect(m_ui->keepButton, &QPushButton::clicked, this, [this] { done(kKeepPrevious); });
    connect(m_ui->cancelButton, &QPushButton::clicked, this, [this] { done(kCancelExport); });
}

CDeletePreviousFeaturesDialog::~CDeletePreviousFeaturesDialog() = default;

bool CDeletePreviousFeaturesDialog::UpdateData(bool saveAndValidate)
{
    // Only loading writes the label: saving has nothing to read back, so it always succeeds.
    if (!saveAndValidate)
        m_ui->questionLabel->setText(m_strQuestion);
    return true;
}

void CDeletePreviousFeaturesDialog::reject()
{
    done(kCancelExport);
}
