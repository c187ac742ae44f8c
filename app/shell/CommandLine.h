// What the command line asks of the program: the switch that lists hidden
// map series and a file to open.
#pragma once

#include "foundation/StringX.h"

#include <QStringList>

namespace tarnwick {

struct ParsedCommandLine {
    bool showHiddenSeries = false;
    // Empty when none was given.
    CStringX fileName;
};

// The arguments after the program's name: "/HiddenSeries", exactly and first,
// is the switch; all other arguments joined by single blanks name the file
// (an unquoted path with blanks stays whole; a leading "/" is an absolute path).
ParsedCommandLine ParseCommandLine(const QStringList& arguments);

} // namespace tarnwick
