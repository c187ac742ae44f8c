// The map-object info window: appending entries, its File menu, saving the
// text and the placement and folder kept between runs.
#include "tools/search/MapObjectInfoDialog.h"

#include "foundation/ByteStream.h"
#include "foundation/CommandUpdate.h"
#include "foundation/ParameterStreamer.h"
#include "foundation/WinAppX.h"
#include "platform/FileChooser.h"
#include "platform/MessageBox.h"

#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

// Runs a modeless text window that collects map-object entries. AppendText adds each entry at the
// end as one undo step. The File menu saves the whole text as CRLF lines to a file chosen in a
// save dialog. The window placement and last save folder are read and written under the same
// settings names by RestoreSettings and SaveSettings. CreateModeless builds the window, restores
// its settings, shows it, and lets it delete itself when closed.
constexpr const char* kPlacementName = "MapObjectInfo";
constexpr const char* kDataName = "MapObjectInfoData";
constexpr const char* kFolderValue = "SaveDirectory";

} // namespace

CMapObjectInfoDialog::CMapObjectInfoDialog(QWidget* parent) : CDialogFX(kTemplate, parent)
{
    setWindowTitle(QStringLiteral("Map object info"));
    setModal(false);
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("infoText"));
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(m_text);

    auto* bar = new QMenuBar;
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    AddMenuCommand(file, QStringLiteral("&Save"), ID_INFO_SAVE);
    AddMenuCommand(file, QStringLiteral("E&xit"), ID_INFO_EXIT);
    SetDialogMenu(bar);
    OnCommand(ID_INFO_SAVE, [this] { OnSave(); });
    // Save is enabled only while the box holds some text.
    OnUpdateCommand(ID_INFO_SAVE, [this](tarnwick::CommandUpdate& update) { update.Enable(CanSave()); });
    OnCommand(ID_INFO_EXIT, [this] { close(); });
}

CMapObjectInfoDialog* CMapObjectInfoDialog::CreateModeless()
{
    auto* dialog = new CMapObjectInfoDialog();
    // Qt deletes the window when it closes, so the returned pointer must not be used after that.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Settings are restored before showing, so the window first appears at its saved placement.
    dialog->RestoreSettings();
    dialog->show();
    return dialog;
}

void CMapObjectInfoDialog::RestoreSettings()
{
    if (CWinAppX* app = CWinAppX::GetApp()) {
        if (QWidget* main = app->GetMainWindow())
            app->CopyWindowFont(this, main);
        app->RestoreWindowPlacement(kPlacementName, this, false, true);
    }
    CByteStream stream;
    CWinAppX::ReadSettingsBlob(kDataName, stream);
    CParameterStreamer block(stream, CParameterStreamer::modeRead);
    m_saveFolder = block.GetString(kFolderValue);
}

void CMapObjectInfoDialog::SaveSettings()
{
    if (CWinAppX* app = CWinAppX::GetApp())
        app->SaveWindowPlacement(kPlacementName, this, false);
    CByteStream stream;
    {
        // The inner scope ends the streamer before the stream is written to the settings.
        CParameterStreamer block(stream, CParameterStreamer::modeWrite);
        block.PutString(kFolderValue, m_saveFolder);
    }
    CWinAppX::WriteSettingsBlob(kDataName, stream);
}

void CMapObjectInfoDialog::AppendText(const CStringX& text)
{
    // The box keeps its lines apart by itself; line ends come back on saving.
    QString entry = QString::fromStdString(text);
    entry.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Each tab-separated field shows on its own line, and entries after the first are set apart by
    // a blank line.
    entry.replace(QLatin1Char('\t'), QLatin1Char('\n'));
    if (!m_text->document()->isEmpty())
        entry.prepend(QStringLiteral("\n\n"));
    QTextCursor cursor = m_text->textCursor();
    // The cursor is moved to the end first, so the entry goes after all the text even if the user
    // clicked elsewhere.
    cursor.movePosition(QTextCursor::End);
    m_text->setTextCursor(cursor);
    m_text->ensureCursorVisible();
    // One edit of the box's own: undone as one step.
    m_text->insertPlainText(entry);
    m_text->ensureCursorVisible();
}

bool CMapObjectInfoDialog::CanSave() const
{
    return !m_text->document()->isEmpty();
}

void CMapObjectInfoDialog::OnSave()
{
    tarnwick::SaveFileRequest request;
    request.folder = m_saveFolder;
    request.filters = {"text files (*.txt)", "All Files (*)"};
    request.defaultSuffix = "txt";
    std::optional<std::string> path = tarnwick::ChooseSaveFile(this, request);
    if (!path)
        return;
    // The folder is remembered as soon as a path is chosen, even if the write then fails.
    m_saveFolder = QFileInfo(QString::fromStdString(*path)).absolutePath().toStdString();
    QString text = m_text->toPlainText();
    // The box holds bare line feeds, which become CRLF in the file.
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    // Written whole or not at all; a file that cannot be written is said so,
    // and the text stays for another try.
    QSaveFile file(QString::fromStdString(*path));
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        tarnwick::ShowMessageBox("Could not create file", "Error", tarnwick::MessageButtons::Ok,
                                 tarnwick::MessageIcon::Error);
}
