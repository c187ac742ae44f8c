// The command line: the hidden-series switch, exact and first, and the file
// named by all other arguments.
#include "app/shell/CommandLine.h"

#include <gtest/gtest.h>

namespace command_line_test {

using namespace tarnwick;

TEST(CommandLine, SwitchAndFileName)
{
    struct Case {
        QStringList arguments; // after the program's name
        bool hidden;
        const char* file;
    } cases[] = {
        {{}, false, ""},
        {{"/HiddenSeries"}, true, ""},
        {{"/HiddenSeries", "/home/kiri/Tracks/Tararua.gpx"}, true, "/home/kiri/Tracks/Tararua.gpx"},
        // An unquoted path with blanks stays whole.
        {{"/home/kiri/My", "tracks/Day", "one.gpx"}, false, "/home/kiri/My tracks/Day one.gpx"},
        {{"/HiddenSeries", "My", "hut.xmlf"}, true, "My hut.xmlf"},
        // Only exactly "/HiddenSeries", and only first, is the switch; the rest is the file.
        {{"/hiddenseries"}, false, "/hiddenseries"},
        {{"hut.gpx", "/HiddenSeries"}, false, "hut.gpx /HiddenSeries"},
        {{"/HiddenSeries", "/HiddenSeries"}, true, "/HiddenSeries"},
        // A leading "/" is a path, not a switch.
        {{"/tmp/a.gpx"}, false, "/tmp/a.gpx"},
        {{""}, false, ""},
        {{"", "x.gpx"}, false, " x.gpx"},
    };
    for (const Case& c : cases) {
        QStringList arguments = QStringList{"tarnwick"} + c.arguments;
        SCOPED_TRACE(arguments.join('|').toStdString());
        ParsedCommandLine parsed = ParseCommandLine(arguments);
        EXPECT_EQ(parsed.showHiddenSeries, c.hidden);
        EXPECT_EQ(std::string(parsed.fileName), c.file);
    }
}

} // namespace command_line_test
