// Message boxes the user must see ("Error", "Warning", "Information", Yes/No
// questions), with a hook that lets tests record them instead of blocking.
#pragma once

#include <functional>
#include <string>

namespace tarnwick {

enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageIcon { None, Information, Warning, Error, Question };
enum class MessageAnswer { Ok, Cancel, Yes, No };

struct MessageBoxRequest {
    std::string text;
    std::string caption;
    MessageButtons buttons = MessageButtons::Ok;
    MessageIcon icon = MessageIcon::None;
    // Kept above every other window, the program's own and others', and
    // owned by none: for a box no window of the program is there to carry.
    bool topmost = false;
};

using MessageBoxHook = std::function<MessageAnswer(const MessageBoxRequest&)>;

// Shows a modal message box (or hands the request to the installed hook) and
// returns the button chosen. Texts are UTF-8.
MessageAnswer ShowMessageBox(const std::string& text, const std::string& caption,
                             MessageButtons buttons = MessageButtons::Ok,
                             MessageIcon icon = MessageIcon::None);
MessageAnswer ShowMessageBox(const MessageBoxRequest& request);

// Installs a hook that answers every message box in place of the user; an empty
// hook restores the real dialogs. Returns the previous hook.
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);

// The answer a box gives when nobody is there to click: the first button.
MessageAnswer DefaultAnswer(MessageButtons buttons);

} // namespace tarnwick
