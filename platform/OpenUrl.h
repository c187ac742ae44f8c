// Opening a web link, a help page or a file in the user's chosen program,
// with a hook that lets tests record the request instead.
#pragma once

#include <functional>
#include <string>

namespace tarnwick {

using OpenUrlHook = std::function<bool(const std::string& url)>;

// Hands the URL (a file:// URL for local pages) to the desktop; false when
// nothing could open it.
bool OpenUrl(const std::string& url);

// Installs a hook that receives every URL in place of the desktop; an empty
// hook restores the desktop. Returns the previous hook.
OpenUrlHook SetOpenUrlHook(OpenUrlHook hook);

// Opens a feature's link, which may come from an imported file. Web and mail
// links (http, https, ftp, mailto) open at once, and a text starting "www."
// as an http link. Anything else (a path, a file: URL, another scheme) could
// run a program, so it opens only after the user answers Yes to "Open <text>?".
// When nothing could open it, a message box says so, naming the link.
// False when the text is empty, the user says No or nothing could open it.
bool OpenUrlSafely(const std::string& text);

// The file:// URL of a local file, with an optional fragment ("#..." left out when empty).
std::string FileUrl(const std::string& path, const std::string& fragment = {});

} // namespace tarnwick
