// The file dialogs: the user picks one existing file to open, or names a file
// to save. Hooks let tests answer them in place of the user, as the
// message-box hook does.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace tarnwick {

struct OpenFileRequest {
    std::string title;
    std::string folder;               // where the dialog starts
    std::vector<std::string> filters; // Qt's form, "GPX files (*.gpx)", the first one chosen
    std::string defaultSuffix;        // added to a name typed without one
};

using OpenFileHook = std::function<std::optional<std::string>(const OpenFileRequest&)>;

// The chosen file's path, or nothing when the user cancels.
std::optional<std::string> ChooseOpenFile(QWidget* parent, const OpenFileRequest& request);

// Installs a hook that answers every open-file dialog; an empty hook restores
// the real dialog. Returns the previous hook.
OpenFileHook SetOpenFileHook(OpenFileHook hook);

using OpenFilesHook = std::function<std::vector<std::string>(const OpenFileRequest&)>;
// Several existing files, in the order the dialog gives them; none when the
// user cancels. Without a hook of its own, an open-file hook answers with its
// one file.
std::vector<std::string> ChooseOpenFiles(QWidget* parent, const OpenFileRequest& request);
// Installs a hook that answers every several-files dialog; an empty hook
// restores the real dialog (or the open-file hook). Returns the previous hook.
OpenFilesHook SetOpenFilesHook(OpenFilesHook hook);

struct SaveFileRequest {
    std::string title;
    std::string folder;               // where the dialog starts
    std::string fileName;             // the name proposed, empty for none
    std::vector<std::string> filters; // Qt's form, "JPEG files (*.jpg)", the first one chosen
    std::string defaultSuffix;        // for a bare name when the chosen filter has no suffix ("All Files (*)")
};

using SaveFileHook = std::function<std::optional<std::string>(const SaveFileRequest&)>;

// The path to save to, or nothing when the user cancels. A name typed without
// a suffix gets the chosen filter's (the first filter's when a hook answers);
// Qt's dialog asks before an existing file is replaced.
std::optional<std::string> ChooseSaveFile(QWidget* parent, const SaveFileRequest& request);

// Installs a hook that answers every save-file dialog; an empty hook restores
// the real dialog. Returns the previous hook.
SaveFileHook SetSaveFileHook(SaveFileHook hook);

// The suffix a filter offers ("jpg" for "JPEG files (*.jpg *.jpeg)"), empty
// for one that names none ("All Files (*)").
std::string FilterSuffix(const std::string& filter);

// The path with suffix added when its file name has none.
std::string WithSuffix(const std::string& path, const std::string& suffix);

} // namespace tarnwick
