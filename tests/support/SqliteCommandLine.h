// Runs the sqlite3 command-line tool on a database file, for tests that
// want a second, independent reader of what the program wrote.
#pragma once

#include <string>

// The tool's standard output for the SQL text (or dot-command); empty when
// the tool cannot run. Arguments are passed as a list, never through a shell.
std::string RunSqlite3(const std::string& databasePath, const std::string& sql);
