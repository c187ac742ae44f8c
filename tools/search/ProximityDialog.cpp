// The proximity dialog: the edit, its check on OK and the value kept per command.
#include "tools/search/ProximityDialog.h"

#include "foundation/ByteStream.h"
#include "foundation/ParameterStreamer.h"
#include "foundation/WinAppX.h"
#include "platform/MessageBox.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The window position is kept under this one name for every command, while the value is kept under
// each command's own record name.
constexpr const char* kPositionName = "ProximityDialog";
constexpr const char* kValueName = "Proximity";

} // namespace

CProximityDialog::CProximityDialog(QWidget* parent) : CDialogFX(kTemplate, parent)
{
    setWindowTitle(QStringLiteral("Enter proximity"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("Enter proximity in km"), this);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("proximityEdit"));
    label->setBuddy(m_edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(label);
    layout->addWidget(m_edit);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { OnCancel(); });
}

// The dialog lives only for this call; only an accepted run returns a value, e.g. typing "25" and
// pressing OK returns 25.
std::optional<int> CProximityDialog::Ask(QWidget* parent, const CStringX& recordName)
{
    CProximityDialog dialog(parent);
    dialog.SetRecordName(recordName);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.GetProximity();
}

bool CProximityDialog::UpdateData(bool saveAndValidate)
{
    if (!saveAndValidate) {
        // Settings are read only on the first fill; later fills show m_text as it stands,
        // including a text the user typed.
        if (!m_loaded) {
            m_loaded = true;
            LoadSettings();
        }
        m_edit->setText(QString::fromStdString(m_text));
        return true;
    }
    // The edit's text is copied before the check, so a rejected text stays in m_text until the
    // user corrects it.
    m_text = m_edit->text().toStdString();
    return CheckText();
}

bool CProximityDialog::CheckText()
{
    const char* message = nullptr;
    // A blank text counts as numeric, and then as 0.
    if (!m_text.IsNumeric(false, false))
        message = "Numeric or blank value expected";
    else if (int value = m_text.ToInt(); value < kMinimum || value > kMaximum)
        message = "Value must be between 1 and 500";
    if (!message)
        return true;
    tarnwick::ShowMessageBox(message, "Error", tarnwick::MessageButtons::Ok, tarnwick::MessageIcon::Error);
    // Focusing and selecting the whole text lets the user retype the value at once.
    m_edit->setFocus();
    m_edit->selectAll();
    return false;
}

void CProximityDialog::LoadSettings()
{
    if (CWinAppX* app = CWinAppX::GetApp())
        app->RestoreDialogPosition(kPositionName, this);
    CByteStream stream;
    CWinAppX::ReadSettingsBlob(m_recordName, stream);
    CParameterStreamer block(stream, CParameterStreamer::modeRead);
    CStringX stored = block.GetString(kValueName);
    // An empty stored value leaves m_text unchanged.
    if (!stored.IsEmpty())
        m_text = stored;
}

void CProximityDialog::SaveSettings()
{
    if (CWinAppX* app = CWinAppX::GetApp())
        app->SaveDialogPosition(kPositionName, this);
    // The position is saved even on Cancel, but the value only after OK, so a cancelled entry
    // never replaces the stored one.
    if (IsCancelled())
        return;
    CByteStream stream;
    {
        // The inner scope ends the streamer's lifetime before the stream is written out.
        CParameterStreamer block(stream, CParameterStreamer::modeWrite);
        block.PutString(kValueName, m_text);
    }
    CWinAppX::WriteSettingsBlob(m_recordName, stream);
}
