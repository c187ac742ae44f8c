/*
 * Builds the About box in code: the drawn icon beside the name, the version and a fixed tagline,
 * then the attribution text when the file gives some, then an OK button. The labels are kept as
 * members so the getters can return their text. The attribution label is created only when the
 * file gave non-empty text, so it stays null otherwise.
 */
#include "app/shell/AboutDlg.h"

#include "app/shell/AppIcon.h"
#include "foundation/Utilities.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

// The attribution file of the data folder, trimmed; empty when there is none.
QString ReadAttribution()
{
    // The file is looked for in the folder GetProgramFolder returns, joined to the name with a
    // slash.
    QFile file(QString::fromStdString(std::string(GetProgramFolder()) + "/" + CAboutDlg::kAttributionFile));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    // Reads at most 64 KiB, so a longer file is cut; a file holding only white space counts as
    // none.
    return QString::fromUtf8(file.read(64 * 1024)).trimmed();
}

} // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : CDialogFX(kTemplateId, parent)
{
    setWindowTitle(QStringLiteral("About Tarnwick"));
    auto* icon = new QLabel(this);
    icon->setPixmap(QPixmap::fromImage(tarnwick::DrawAppIcon(64)));
    m_name = new QLabel(QStringLiteral("Tarnwick"), this);
    m_name->setObjectName(QStringLiteral("name"));
    QFont bold = m_name->font();
    bold.setBold(true);
    m_name->setFont(bold);
    // The version is read from the application object, so it shows whatever was set there before
    // the box is built.
    m_version = new QLabel(QStringLiteral("Version ") + QCoreApplication::applicationVersion(), this);
    m_version->setObjectName(QStringLiteral("version"));
    auto* text = new QVBoxLayout;
    text->addWidget(m_name);
    text->addWidget(m_version);
    text->addWidget(new QLabel(QStringLiteral("Maps and user features of New Zealand"), this));
    auto* row = new QHBoxLayout;
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addLayout(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    const QString attribution = ReadAttribution();
    if (!attribution.isEmpty()) {
        m_attribution = new QLabel(attribution, this);
        m_attribution->setObjectName(QStringLiteral("attribution"));
        // Plain text keeps any markup-like characters in the file shown as written; the text can
        // be selected but not edited.
        m_attribution->setTextFormat(Qt::PlainText);
        m_attribution->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(m_attribution);
    }
    layout->addWidget(buttons);
}

QString CAboutDlg::GetNameText() const
{
    return m_name->text();
}

QString CAboutDlg::GetVersionText() const
{
    return m_version->text();
}

QString CAboutDlg::GetAttributionText() const
{
    // The label is null when the file gave no text, hence the check.
    return m_attribution ? m_attribution->text() : QString();
}
