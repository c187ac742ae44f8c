/*
 * Asks for the old and new photo folder, each in a line edit with a browse button beside it.
 * UpdateData copies the edited texts into the members only in the save direction. The load
 * direction writes nothing into the edits, so they show only what is typed or browsed during this
 * run. The browse handlers change an edit only when a folder was chosen, and the getters return
 * the copies taken at OK.
 */
#include "editing/photos/ChangePhotoPathsDialog.h"

#include "foundation/Utilities.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CChangePhotoPathsDialog::CChangePhotoPathsDialog(QWidget* parent) : CDialogFX(kTemplateId, parent)
{
    setWindowTitle(tr("Change photo paths"));
    m_pOldPathEdit = new QLineEdit(this);
    m_pNewPathEdit = new QLineEdit(this);
    m_pOldPathEdit->setMinimumWidth(320);
    auto* browseOld = new QPushButton(QStringLiteral("..."), this);
    auto* browseNew = new QPushButton(QStringLiteral("..."), this);
    browseOld->setObjectName(QStringLiteral("browseOldButton"));
    browseNew->setObjectName(QStringLiteral("browseNewButton"));
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("Old photo path"), this), 0, 0);
    grid->addWidget(m_pOldPathEdit, 0, 1);
    grid->addWidget(browseOld, 0, 2);
    grid->addWidget(new QLabel(tr("New photo path"), this), 1, 0);
    grid->addWidget(m_pNewPathEdit, 1, 1);
    grid->addWidget(browseNew, 1, 2);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
    connect(browseOld, &QPushButton::clicked, this, &CChangePhotoPathsDialog::OnBrowseOldPath);
    connect(browseNew, &QPushButton::clicked, this, &CChangePhotoPathsDialog::OnBrowseNewPath);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

CChangePhotoPathsDialog::~CChangePhotoPathsDialog() = default;

// The texts are taken as typed, without trimming or checking. The load direction leaves the edits
// untouched and also returns true.
bool CChangePhotoPathsDialog::UpdateData(bool saveAndValidate)
{
    if (saveAndValidate) {
        m_strOldPath = m_pOldPathEdit->text().toStdString();
        m_strNewPath = m_pNewPathEdit->text().toStdString();
    }
    return true;
}

void CChangePhotoPathsDialog::OnBrowseOldPath()
{
    const CStringX folder = BrowseForFolder(this, "Browse for old photo path");
    // An empty result, as when the folder browser is cancelled, leaves the typed text in place.
    if (!folder.empty())
        m_pOldPathEdit->setText(QString::fromStdString(folder));
}

void CChangePhotoPathsDialog::OnBrowseNewPath()
{
    const CStringX folder = BrowseForFolder(this, "Browse for new photo path");
    if (!folder.empty())
        m_pNewPathEdit->setText(QString::fromStdString(folder));
}
