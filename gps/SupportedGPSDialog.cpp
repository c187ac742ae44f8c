/*
 * A dialog that shows the names it is given as a one-column list and closes on OK. Loading fills
 * the list and restores the saved placement; SaveSettings stores the placement.
 */
#include "gps/SupportedGPSDialog.h"

#include "ui_SupportedGPSDialog.h"

#include "foundation/WinAppX.h"

CSupportedGPSDialog::CSupportedGPSDialog(QWidget* parent)
    : CDialogF(kTemplate, parent), m_ui(std::make_unique<Ui::SupportedGPSDialog>())
{
    m_ui->setupUi(this);
    connect(m_ui->okButton, &QPushButton::clicked, this, &QDialog::accept);
}

CSupportedGPSDialog::~CSupportedGPSDialog() = default;

bool CSupportedGPSDialog::UpdateData(bool saveAndValidate)
{
    // Nothing is edited, so saving has nothing to check and succeeds.
    if (saveAndValidate)
        return true;
    // Cleared first, so loading twice does not list each name twice.
    m_ui->receiverList->clear();
    for (const std::string& name : m_names)
        new QTreeWidgetItem(m_ui->receiverList, {QString::fromStdString(name)});
    m_ui->receiverList->resizeColumnToContents(0);
    if (CWinAppX* app = CWinAppX::GetApp())
        app->RestoreWindowPlacement(kPlacementRecord, this, false, true);
    return true;
}

void CSupportedGPSDialog::SaveSettings()
{
    if (CWinAppX* app = CWinAppX::GetApp())
        app->SaveWindowPlacement(kPlacementRecord, this, false);
}

std::vector<std::string> CSupportedGPSDialog::GetListedNames() const
{
    std::vector<std::string> names;
    for (int row = 0; row < m_ui->receiverList->topLevelItemCount(); ++row)
        names.push_back(m_ui->receiverList->topLevelItem(row)->text(0).toStdString());
    return names;
}
