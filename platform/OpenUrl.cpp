/*
 * Routes URLs either to a test hook or to QDesktopServices. A link of unknown origin is sorted
 * into links opened at once, links that need the user's Yes, and failures reported in a message
 * box.
 */
#include "platform/OpenUrl.h"

#include "platform/MessageBox.h"

#include <QDesktopServices>
#include <QUrl>
#include <mutex>

namespace tarnwick {
namespace {
std::mutex g_urlHookMutex;
OpenUrlHook g_urlHook;
} // namespace

bool OpenUrl(const std::string& url)
{
    // The hook is copied under the lock and called outside it, so a hook may itself install
    // another hook without a deadlock.
    OpenUrlHook hook;
    {
        std::lock_guard lock(g_urlHookMutex);
        hook = g_urlHook;
    }
    if (hook)
        return hook(url);
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

OpenUrlHook SetOpenUrlHook(OpenUrlHook hook)
{
    std::lock_guard lock(g_urlHookMutex);
    std::swap(g_urlHook, hook);
    return hook;
}

namespace {

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    // Cuts blanks from both ends, so "  x " gives "x"; a last non-blank exists because a first one
    // does.
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    return QString::fromStdString(text).startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
}

bool IsWebLink(const std::string& text)
{
    for (const char* scheme : {"http://", "https://", "ftp://", "mailto:"})
        if (StartsWithNoCase(text, scheme))
            return true;
    return false;
}

// A text with a scheme of two letters or more is a URL; anything else ("/home/x.jpg",
// "C:\\x", a bare name) is taken as a local file.
bool HasScheme(const std::string& text)
{
    // StrictMode makes a malformed text invalid, and such a text is then opened as a local file.
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    return url.isValid() && url.scheme().size() >= 2;
}

} // namespace

bool OpenUrlSafely(const std::string& text)
{
    const std::string link = Trimmed(text);
    if (link.empty())
        return false;
    std::string url;
    if (IsWebLink(link))
        url = link;
    else if (StartsWithNoCase(link, "www."))
        url = "http://" + link;
    else if (ShowMessageBox("Open " + link + "?", "Warning", MessageButtons::YesNo, MessageIcon::Warning) !=
             MessageAnswer::Yes)
        return false;
    else
        url = HasScheme(link) ? link : FileUrl(link);
    if (OpenUrl(url))
        return true;
    // Without a browser or a desktop to hand it to, nothing else would show.
    ShowMessageBox("The link " + link + " could not be opened: no program to open it could be started.", "Error",
                   MessageButtons::Ok, MessageIcon::Error);
    return false;
}

std::string FileUrl(const std::string& path, const std::string& fragment)
{
    QUrl url = QUrl::fromLocalFile(QString::fromStdString(path));
    if (!fragment.empty())
        url.setFragment(QString::fromStdString(fragment));
    return url.toString(QUrl::FullyEncoded).toStdString();
}

} // namespace tarnwick
