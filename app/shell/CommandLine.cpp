/*
 * Splits the program's arguments into the hidden-series switch and one file name.
 */
#include "app/shell/CommandLine.h"

namespace tarnwick {

ParsedCommandLine ParseCommandLine(const QStringList& arguments)
{
    ParsedCommandLine parsed;
    QStringList rest = arguments.mid(1);
    if (!rest.isEmpty() && rest.front() == QStringLiteral("/HiddenSeries")) {
        parsed.showHiddenSeries = true;
        rest.pop_front();
    }
    // Empty arguments alone name no file.
    for (const QString& argument : rest)
        if (!argument.isEmpty()) {
            // Joins all remaining arguments with blanks, e.g. "Old" and "Track" give "Old Track".
            parsed.fileName = CStringX(rest.join(QLatin1Char(' ')).toStdString());
            break;
        }
    return parsed;
}

} // namespace tarnwick
