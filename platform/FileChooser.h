// The open-file dialog: the user picks one existing file. A hook lets tests
// answer it in place of the user, as the message-box hook does.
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

} // namespace tarnwick
