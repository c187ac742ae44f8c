/*
 * Builds the program's paths from Qt's standard writable locations.
 */
#include "platform/UserFolders.h"

#include <QDir>
#include <QStandardPaths>

namespace tarnwick {

std::string AppDataFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + "/.local/share";
    return (base + "/DelvarnSoftware/Tarnwick").toStdString();
}

std::string DocumentsFolder()
{
    // An empty string when Qt cannot determine the folder.
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
}

} // namespace tarnwick
