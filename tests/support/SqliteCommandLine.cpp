#include "support/SqliteCommandLine.h"

#include <QProcess>
#include <QStringList>

std::string RunSqlite3(const std::string& databasePath, const std::string& sql)
{
    QProcess process;
    process.start("sqlite3", QStringList{QString::fromStdString(databasePath), QString::fromStdString(sql)});
    if (!process.waitForFinished(10000))
        return std::string();
    return process.readAllStandardOutput().toStdString();
}
