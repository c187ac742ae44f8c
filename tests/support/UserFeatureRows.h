// The rows of a user-feature file (id, stored record bytes) read and written
// through an SQLite connection of the test's own, beside the program's.
#pragma once

#include <cstdint>
#include <map>
#include <string>

struct sqlite3;

namespace tarnwick::test {

// Every row of the "UserFeatures" table by id; a failure is a test failure.
std::map<uint32_t, std::string> ReadUserFeatureRows(sqlite3* connection);
// Adds the rows to the table; a row that cannot be added is a test failure.
void InsertUserFeatureRows(sqlite3* connection, const std::map<uint32_t, std::string>& rows);

} // namespace tarnwick::test
