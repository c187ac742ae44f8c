/*
 * Reads and inserts UserFeatures rows through a raw SQLite connection, reporting errors as
 * non-fatal GoogleTest failures so the test goes on. Rows are held in a std::map, so they come
 * back in id order and are inserted in that order.
 */
#include "support/UserFeatureRows.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace tarnwick::test {

std::map<uint32_t, std::string> ReadUserFeatureRows(sqlite3* connection)
{
    std::map<uint32_t, std::string> rows;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(connection, "SELECT Id, Data FROM UserFeatures", -1, &statement, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(connection);
        // sqlite3_finalize accepts the null handle left behind by a failed prepare.
        sqlite3_finalize(statement);
        return rows;
    }
    // The loop ends at the first result that is not a row, so an error partway through returns the
    // rows read so far without a failure.
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, 1));
        rows[static_cast<uint32_t>(sqlite3_column_int64(statement, 0))] =
            std::string(bytes ? bytes : "", static_cast<size_t>(sqlite3_column_bytes(statement, 1)));
    }
    sqlite3_finalize(statement);
    return rows;
}

void InsertUserFeatureRows(sqlite3* connection, const std::map<uint32_t, std::string>& rows)
{
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_prepare_v2(connection, "INSERT INTO UserFeatures (Id, Data) VALUES (?, ?)", -1, &insert, nullptr) !=
        SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(connection);
        sqlite3_finalize(insert);
        return;
    }
    for (const auto& [id, record] : rows) {
        sqlite3_bind_int64(insert, 1, id);
        // SQLITE_TRANSIENT makes SQLite copy the bytes before the bind returns.
        sqlite3_bind_blob(insert, 2, record.data(), static_cast<int>(record.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE) << sqlite3_errmsg(connection);
        // Resetting lets the one prepared statement run again for the next row with new bindings.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
}

} // namespace tarnwick::test
