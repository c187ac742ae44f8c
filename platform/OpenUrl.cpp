#include "platform/OpenUrl.h"

#include <QDesktopServices>
#include <QUrl>
#include <mutex>

namespace tarnwick {
namespace {
std::mutex g_hookMutex;
OpenUrlHook g_hook;
} // namespace

bool OpenUrl(const std::string& url)
{
    OpenUrlHook hook;
    {
        std::lock_guard lock(g_hookMutex);
        hook = g_hook;
    }
    if (hook)
        return hook(url);
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

OpenUrlHook SetOpenUrlHook(OpenUrlHook hook)
{
    std::lock_guard lock(g_hookMutex);
    std::swap(g_hook, hook);
    return hook;
}

std::string FileUrl(const std::string& path, const std::string& fragment)
{
    QUrl url = QUrl::fromLocalFile(QString::fromStdString(path));
    if (!fragment.empty())
        url.setFragment(QString::fromStdString(fragment));
    return url.toString(QUrl::FullyEncoded).toStdString();
}

} // namespace tarnwick
