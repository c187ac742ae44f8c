// Outside programs run to the end.
#include "support/ToolRun.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace tarnwick::test {

ToolResult RunTool(const QString& program, const QStringList& arguments, const std::string& input,
                   const std::map<std::string, std::string>& environment)
{
    QProcess process;
    // Starts from the test process's whole environment; the given entries add to it or replace
    // variables.
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : environment)
        variables.insert(QString::fromStdString(name), QString::fromStdString(value));
    process.setProcessEnvironment(variables);
    process.start(program, arguments);
    ToolResult result;
    // A program that does not start within 10 seconds gives exitCode -1 with empty output.
    if (!process.waitForStarted(10000))
        return result;
    process.write(input.data(), static_cast<qint64>(input.size()));
    // Closing standard input lets tools that read until end of input finish.
    process.closeWriteChannel();
    // Output is read only after the program finishes. One running past 60 seconds gives exitCode
    // -1 with empty output.
    if (!process.waitForFinished(60000))
        return result;
    // A crash is reported as -1 rather than as the exit code.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = process.readAllStandardOutput().toStdString();
    result.errors = process.readAllStandardError().toStdString();
    return result;
}

} // namespace tarnwick::test
