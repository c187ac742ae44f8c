/*
 * Builds the tabbed options dialog from three pages that all edit the dialog's own m_options, and
 * moves settings and data between them. UpdateData(false) reads the stored position and last tab,
 * then loads every page; UpdateData(true) has each page save in page order and stops at the first
 * refusal. ShowPage is the one place in this file that selects a tab and sets focus, reached both
 * from tab clicks and from OnInitDialog. SaveSettings writes the position and the current tab back
 * to the same settings record that loading reads.
 */
#include "app/options/TabbedOptionsDialog.h"

#include "ui_TabbedOptionsDialog.h"

#include "app/options/3DOptionsDialog.h"
#include "app/options/OptionsDialog.h"
#include "foundation/ByteStream.h"
#include "foundation/ParameterStreamer.h"
#include "foundation/WinAppX.h"

CTabbedOptionsDialog::CTabbedOptionsDialog(QWidget* parent)
    : CDialogFX(kTemplate, parent), m_ui(std::make_unique<Ui::TabbedOptionsDialog>())
{
    m_ui->setupUi(this);
    m_general = new COptionsDialog(m_ui->tabWidget);
    m_gps = new CGPSOptionsDialog(m_ui->tabWidget);
    m_3d = new C3DOptionsDialog(m_ui->tabWidget);
    m_ui->tabWidget->addTab(m_general, QStringLiteral("General"));
    m_ui->tabWidget->addTab(m_gps, QStringLiteral("GPS"));
    m_ui->tabWidget->addTab(m_3d, QStringLiteral("3D"));
    // Every page holds a pointer to this member copy, so the dialog's SetOptions must come before
    // the pages load, and the pointer stays good for the dialog's whole life.
    m_general->SetOptions(&m_options);
    m_gps->SetOptions(&m_options);
    m_3d->SetOptions(&m_options);
    for (int page = 0; page < kPageCount; ++page)
        PageAt(page)->SetOwnerDialog(this);
    connect(m_ui->tabWidget, &QTabWidget::currentChanged, this, [this](int page) {
        // currentChanged reports -1 when no tab is current; ShowPage would reject it too.
        if (page >= 0)
            ShowPage(page);
    });
    connect(m_ui->saveButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

CTabbedOptionsDialog::~CTabbedOptionsDialog() = default;

void CTabbedOptionsDialog::SetGpsHost(GpsOptionsHost host)
{
    m_gps->SetHost(std::move(host));
}

tarnwick::DialogPage* CTabbedOptionsDialog::PageAt(int page) const
{
    switch (page) {
    case kGeneralPage:
        return m_general;
    case kGpsPage:
        return m_gps;
    // Any number other than the first two pages, kPageCount included, gives the 3D page; the loops
    // in this file pass only 0 to kPageCount - 1.
    default:
        return m_3d;
    }
}

QWidget* CTabbedOptionsDialog::FirstFieldOf(int page) const
{
    switch (page) {
    case kGeneralPage:
        return m_general->FirstField();
    case kGpsPage:
        return m_gps->FirstField();
    default:
        return m_3d->FirstField();
    }
}

bool CTabbedOptionsDialog::UpdateData(bool saveAndValidate)
{
    if (!saveAndValidate) {
        CByteStream stream;
        CWinAppX::ReadSettingsBlob(kSettingsRecord, stream);
        if (stream.GetSize() != 0) {
            const CParameterStreamer block(stream, CParameterStreamer::modeRead);
            RestorePosition(block);
            const int tab = static_cast<int>(block.GetUInt("Tab"));
            // A stored tab outside the pages, for example 7, falls back to the General page; with
            // no stored blob m_nTab keeps the value it had.
            m_nTab = tab >= 0 && tab < kPageCount ? tab : 0;
        }
        for (int page = 0; page < kPageCount; ++page)
            PageAt(page)->UpdateData(false);
        return true;
    }
    const int shown = GetCurrentPage();
    for (int page = 0; page < kPageCount; ++page) {
        // The page is shown while it checks, so that a refused field can take the focus.
        m_ui->tabWidget->setCurrentIndex(page);
        if (!PageAt(page)->UpdateData(true))
            return false;
    }
    // Reached only when every page accepted; on a refusal the refusing page stays shown and the
    // dialog stays open.
    m_ui->tabWidget->setCurrentIndex(shown);
    return true;
}

bool CTabbedOptionsDialog::OnInitDialog()
{
    CDialogFX::OnInitDialog();
    ShowPage(m_nTab);
    return true;
}

void CTabbedOptionsDialog::ShowPage(int page)
{
    if (page < 0 || page >= kPageCount)
        return;
    // Blocks currentChanged so that setting the index here does not call ShowPage again through
    // the connection made in the constructor.
    const QSignalBlocker quiet(m_ui->tabWidget);
    m_ui->tabWidget->setCurrentIndex(page);
    PageAt(page)->setFocus(Qt::OtherFocusReason);
    FirstFieldOf(page)->setFocus(Qt::OtherFocusReason);
}

int CTabbedOptionsDialog::GetCurrentPage() const
{
    return m_ui->tabWidget->currentIndex();
}

void CTabbedOptionsDialog::SaveSettings()
{
    CByteStream stream;
    {
        CParameterStreamer block(stream, CParameterStreamer::modeWrite);
        SavePosition(block);
        // currentIndex is -1 only when there are no tabs; since the stored value is unsigned, max
        // turns that into 0.
        block.PutUInt("Tab", static_cast<uint32_t>(std::max(0, GetCurrentPage())));
    }
    CWinAppX::WriteSettingsBlob(kSettingsRecord, stream);
}
