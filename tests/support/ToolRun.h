// Runs an outside program (xmllint, gpsbabel, cs2cs, python3) with its
// arguments and standard input, for figures the tests compare against.
#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <string>

namespace tarnwick::test {

struct ToolResult {
    int exitCode = -1; // -1 when it did not start, crashed or ran over a minute
    std::string output;
    std::string errors;
};

ToolResult RunTool(const QString& program, const QStringList& arguments, const std::string& input = {},
                   const std::map<std::string, std::string>& environment = {});

} // namespace tarnwick::test
