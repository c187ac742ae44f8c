#include "platform/Mail.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>
#include <mutex>

namespace tarnwick {

bool IsMailAvailable()
{
    return !QStandardPaths::findExecutable(QStringLiteral("xdg-email")).isEmpty();
}

std::string MailAttachmentFolder()
{
    // Destroyed at exit, which removes the folder and the attachments in it.
    static std::mutex mutex;
    static std::unique_ptr<QTemporaryDir> folder;
    std::lock_guard lock(mutex);
    if (!folder) {
        folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tarnwick-mail-XXXXXX"));
        if (!folder->isValid()) {
            folder.reset();
            return {};
        }
    }
    return folder->path().toStdString();
}

} // namespace tarnwick
