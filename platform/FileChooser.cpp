#include "platform/FileChooser.h"

#include <QFileDialog>
#include <QStringList>

namespace tarnwick {
namespace {

OpenFileHook& Hook()
{
    static OpenFileHook hook;
    return hook;
}

} // namespace

std::optional<std::string> ChooseOpenFile(QWidget* parent, const OpenFileRequest& request)
{
    if (Hook())
        return Hook()(request);
    QFileDialog dialog(parent, QString::fromStdString(request.title), QString::fromStdString(request.folder));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    QStringList filters;
    for (const std::string& filter : request.filters)
        filters << QString::fromStdString(filter);
    dialog.setNameFilters(filters);
    if (!request.defaultSuffix.empty())
        dialog.setDefaultSuffix(QString::fromStdString(request.defaultSuffix));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front().toStdString();
}

OpenFileHook SetOpenFileHook(OpenFileHook hook)
{
    OpenFileHook previous = std::move(Hook());
    Hook() = std::move(hook);
    return previous;
}

} // namespace tarnwick
