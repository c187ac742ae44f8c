/*
 * Remembers the track-split gap across runs. UpdateData(false) restores the position and reads the
 * gap from a settings blob into m_dTimeGap, then shows it. UpdateData(true) reads it back as a
 * number. SaveSettings writes the position and m_dTimeGap out again. The remembered gap replaces
 * the caller's only when UpdateData(false) runs.
 */
#include "editing/EnterTimeGapDialog.h"

#include "ui_EnterTimeGapDialog.h"

#include "foundation/ByteStream.h"
#include "foundation/DialogPrompts.h"
#include "foundation/ParameterStreamer.h"
#include "foundation/WinAppX.h"

#include <charconv>

CEnterTimeGapDialog::CEnterTimeGapDialog(QWidget* parent)
    : CDialogFX(kTemplate, parent), m_ui(std::make_unique<Ui::EnterTimeGapDialog>())
{
    m_ui->setupUi(this);
    connect(m_ui->okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

CEnterTimeGapDialog::~CEnterTimeGapDialog() = default;

bool CEnterTimeGapDialog::UpdateData(bool saveAndValidate)
{
    if (!saveAndValidate) {
        if (CWinAppX* app = CWinAppX::GetApp())
            app->RestoreDialogPosition(kPositionRecord, this);
        CByteStream stream;
        CWinAppX::ReadSettingsBlob(kGapRecord, stream);
        // An empty blob, where nothing has been saved yet, leaves the caller's m_dTimeGap in
        // place.
        if (stream.GetSize() != 0) {
            const CParameterStreamer block(stream, CParameterStreamer::modeRead);
            m_dTimeGap = block.GetDouble("TimeGap");
        }
        // Up to 15 significant digits, in C's form whatever the locale.
        char shown[32];
        // to_chars writes no terminator, so end marks where the digits stop. With 15 digits, 1.5
        // shows as "1.5" and 0.1 as "0.1" rather than its longer exact form.
        const auto end = std::to_chars(shown, shown + sizeof shown, m_dTimeGap, std::chars_format::general, 15).ptr;
        m_ui->gapEdit->setText(QString::fromLatin1(shown, static_cast<qsizetype>(end - shown)));
        return true;
    }
    const std::optional<double> gap = tarnwick::CheckNumberField(m_ui->gapEdit);
    // A failed check returns false and leaves m_dTimeGap as it was.
    if (!gap)
        return false;
    m_dTimeGap = *gap;
    return true;
}

void CEnterTimeGapDialog::SaveSettings()
{
    if (CWinAppX* app = CWinAppX::GetApp())
        app->SaveDialogPosition(kPositionRecord, this);
    CByteStream stream;
    {
        // The block is closed at the end of this scope, before the stream is handed to
        // WriteSettingsBlob.
        CParameterStreamer block(stream, CParameterStreamer::modeWrite);
        block.PutDouble("TimeGap", m_dTimeGap);
    }
    CWinAppX::WriteSettingsBlob(kGapRecord, stream);
}
