/*
 * Gives the exact path when that file exists, otherwise the first file of the folder's listing
 * whose name matches ignoring case.
 */
#include "foundation/FileLookup.h"

#include "foundation/Utilities.h"

#include <QDir>
#include <QStringList>

CStringX FindFileNoCase(const CStringX& folder, const CStringX& name)
{
    // An empty folder or name finds nothing.
    if (folder.IsEmpty() || name.IsEmpty())
        return CStringX();
    const CStringX exact = folder + "/" + name;
    if (FileExists(exact))
        return exact;
    const QStringList entries = QDir(QString::fromStdString(folder)).entryList(QDir::Files);
    for (const QString& entry : entries)
        if (tarnwick::EqualsNoCase(entry.toStdString(), name))
            return folder + "/" + entry.toStdString();
    return CStringX();
}
