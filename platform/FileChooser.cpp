/*
 * Shows Qt file dialogs for opening one file, opening several files or choosing a save target,
 * unless a hook answers in place of the user. Each hook lives in a function-local static, and each
 * setter moves the old hook out and returns it. When ChooseOpenFiles has no hook of its own, it
 * falls back to the single-file hook. ChooseSaveFile gets the suffix for a bare name from the
 * chosen filter through FilterSuffix.
 */
#include "platform/FileChooser.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace tarnwick {
namespace {

OpenFileHook& Hook()
{
    static OpenFileHook hook;
    return hook;
}

OpenFilesHook& FilesHook()
{
    static OpenFilesHook hook;
    return hook;
}

SaveFileHook& SaveHook()
{
    static SaveFileHook hook;
    return hook;
}

QStringList QtFilters(const std::vector<std::string>& filters)
{
    QStringList list;
    for (const std::string& filter : filters)
        list << QString::fromStdString(filter);
    return list;
}

// The suffix a bare name gets under this filter.
std::string SuffixFor(const std::string& filter, const std::string& defaultSuffix)
{
    std::string suffix = FilterSuffix(filter);
    return suffix.empty() ? defaultSuffix : suffix;
}

} // namespace

std::optional<std::string> ChooseOpenFile(QWidget* parent, const OpenFileRequest& request)
{
    // A non-empty hook answers without any dialog, and parent is then unused.
    if (Hook())
        return Hook()(request);
    QFileDialog dialog(parent, QString::fromStdString(request.title), QString::fromStdString(request.folder));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters(QtFilters(request.filters));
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

std::vector<std::string> ChooseOpenFiles(QWidget* parent, const OpenFileRequest& request)
{
    if (FilesHook())
        return FilesHook()(request);
    if (Hook()) {
        std::optional<std::string> one = Hook()(request);
        return one ? std::vector<std::string>{*one} : std::vector<std::string>{};
    }
    QFileDialog dialog(parent, QString::fromStdString(request.title), QString::fromStdString(request.folder));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters(QtFilters(request.filters));
    if (!request.defaultSuffix.empty())
        dialog.setDefaultSuffix(QString::fromStdString(request.defaultSuffix));
    std::vector<std::string> files;
    if (dialog.exec() != QDialog::Accepted)
        return files;
    for (const QString& file : dialog.selectedFiles())
        files.push_back(file.toStdString());
    return files;
}

OpenFilesHook SetOpenFilesHook(OpenFilesHook hook)
{
    OpenFilesHook previous = std::move(FilesHook());
    FilesHook() = std::move(hook);
    return previous;
}

std::optional<std::string> ChooseSaveFile(QWidget* parent, const SaveFileRequest& request)
{
    // With no filters the first filter is empty, so FilterSuffix finds nothing and the request's
    // default suffix is used.
    const std::string firstFilter = request.filters.empty() ? std::string() : request.filters.front();
    if (SaveHook()) {
        std::optional<std::string> path = SaveHook()(request);
        // An empty path from the hook counts as a cancel. Otherwise the first filter's suffix is
        // added to a bare name, so "track" with "GPX files (*.gpx)" becomes "track.gpx".
        if (path && !path->empty())
            return WithSuffix(*path, SuffixFor(firstFilter, request.defaultSuffix));
        return std::nullopt;
    }
    QString start = QString::fromStdString(request.folder);
    // The proposed name is joined to the folder with '/', so the dialog opens with it filled in;
    // without a folder the name alone is the start.
    if (!request.fileName.empty())
        start = start.isEmpty() ? QString::fromStdString(request.fileName)
                                : start + QLatin1Char('/') + QString::fromStdString(request.fileName);
    QFileDialog dialog(parent, QString::fromStdString(request.title), start);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(QtFilters(request.filters));
    // Qt adds the default suffix to a name typed without one: follow the filter chosen.
    auto followFilter = [&dialog, &request](const QString& filter) {
        dialog.setDefaultSuffix(QString::fromStdString(SuffixFor(filter.toStdString(), request.defaultSuffix)));
    };
    // The lambda holds the dialog and request by reference; the connection is tied to the dialog,
    // which is destroyed when this function returns.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, followFilter);
    // Applies the first filter's suffix at once, since that filter is the one shown first.
    followFilter(QString::fromStdString(firstFilter));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front().toStdString();
}

SaveFileHook SetSaveFileHook(SaveFileHook hook)
{
    SaveFileHook previous = std::move(SaveHook());
    SaveHook() = std::move(hook);
    return previous;
}

std::string FilterSuffix(const std::string& filter)
{
    // The first pattern of the form *.ext inside the parentheses.
    static const QRegularExpression pattern(QStringLiteral(R"(\*\.([^\s*?;)]+))"));
    const QRegularExpressionMatch match = pattern.match(QString::fromStdString(filter));
    return match.hasMatch() ? match.captured(1).toStdString() : std::string();
}

std::string WithSuffix(const std::string& path, const std::string& suffix)
{
    // A file name that already has any suffix is kept, even one that differs: "a.png" stays
    // "a.png" with "jpg".
    if (suffix.empty() || !QFileInfo(QString::fromStdString(path)).suffix().isEmpty())
        return path;
    return path + "." + suffix;
}

} // namespace tarnwick
