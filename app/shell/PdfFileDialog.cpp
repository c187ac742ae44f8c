/*
 * Builds a modal save dialog for a PDF printout that starts in the user's documents folder with
 * the document's sanitised name plus ".pdf" preselected, and returns the chosen path, or nothing
 * when the dialog is cancelled.
 */
#include "app/shell/PdfFileDialog.h"

#include "foundation/Utilities.h"
#include "platform/UserFolders.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>

namespace tarnwick {

std::optional<std::string> AskForPdfFile(const std::string& documentName)
{
    CStringX name = SanitiseFileName(documentName);
    // When sanitising leaves no characters, the dialog offers "Map.pdf" instead.
    if (name.IsEmpty())
        name = "Map";
    const QString folder = QString::fromStdString(DocumentsFolder());
    QFileDialog dialog(QApplication::activeWindow(), QStringLiteral("Print to PDF file"), folder,
                       QStringLiteral("PDF files (*.pdf)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    dialog.selectFile(QDir(folder).filePath(QString::fromStdString(name + ".pdf")));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first().toStdString();
}

} // namespace tarnwick
