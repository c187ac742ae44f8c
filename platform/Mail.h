// Sending a file by e-mail through the desktop's mail program (xdg-email),
// and the private folder where attachments wait until the program ends:
// xdg-email returns before the mail program has read them.
#pragma once

#include <string>

namespace tarnwick {

// True when xdg-email is on the PATH.
bool IsMailAvailable();

// A folder of this run's own (created at the first call, mode 0700), removed
// with what it holds when the program ends. Empty when it cannot be made.
std::string MailAttachmentFolder();

} // namespace tarnwick
