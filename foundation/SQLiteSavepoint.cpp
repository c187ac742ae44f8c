/*
 * Wraps an SQLite savepoint in an object: the constructor opens it, Commit releases it, and
 * Rollback or the destructor undoes it. If autocommit was on at the start, this savepoint began
 * the transaction, so undoing it rolls back the whole transaction. m_active turns every step after
 * the first ending into a no-op.
 */
#include "foundation/SQLiteSavepoint.h"

#include <sqlite3.h>

namespace tarnwick {

SQLiteSavepoint::SQLiteSavepoint(sqlite3* connection, const char* name) : m_connection(connection), m_name(name)
{
    if (!m_connection) {
        m_beginResult = SQLITE_MISUSE;
        m_error = "the database is not open";
        return;
    }
    m_outermost = sqlite3_get_autocommit(m_connection) != 0;
    m_beginResult = Exec("SAVEPOINT " + m_name);
    m_active = m_beginResult == SQLITE_OK;
    if (!m_active)
        m_error = sqlite3_errmsg(m_connection);
}

SQLiteSavepoint::~SQLiteSavepoint()
{
    Rollback();
}

int SQLiteSavepoint::Exec(const CStringX& sql)
{
    return sqlite3_exec(m_connection, sql.c_str(), nullptr, nullptr, nullptr);
}

int SQLiteSavepoint::Commit()
{
    if (!m_active)
        return m_beginResult == SQLITE_OK ? SQLITE_MISUSE : m_beginResult;
    int result = Exec("RELEASE " + m_name);
    if (result == SQLITE_OK) {
        m_active = false;
        return result;
    }
    m_error = sqlite3_errmsg(m_connection);
    Rollback();
    return result;
}

void SQLiteSavepoint::Rollback()
{
    if (!m_active)
        return;
    m_active = false;
    if (m_outermost) {
        // Fails harmlessly when SQLite already ended the transaction itself.
        if (!sqlite3_get_autocommit(m_connection))
            Exec("ROLLBACK");
        return;
    }
    Exec("ROLLBACK TO " + m_name);
    Exec("RELEASE " + m_name);
}

} // namespace tarnwick
