// SQLiteSavepoint: a savepoint around one save. When no transaction is open
// it is the transaction itself, and then a failure ends that transaction
// outright: otherwise a commit refused by a busy file would leave the
// connection inside a transaction that later saves join without ever
// reaching the file.
#pragma once

#include "foundation/StringX.h"

struct sqlite3;

namespace tarnwick {

class SQLiteSavepoint {
public:
    // Opens the savepoint; GetBeginResult tells whether that worked.
    SQLiteSavepoint(sqlite3* connection, const char* name);
    // Rolls back what was not committed.
    ~SQLiteSavepoint();
    SQLiteSavepoint(const SQLiteSavepoint&) = delete;
    SQLiteSavepoint& operator=(const SQLiteSavepoint&) = delete;

    int GetBeginResult() const { return m_beginResult; }
    // Releases the savepoint (commits, when it is the transaction); on
    // failure rolls it back and returns SQLite's result code.
    int Commit();
    // SQLite's message for a failed begin or commit, kept past the roll-back.
    const CStringX& GetError() const { return m_error; }
    // Undoes the savepoint; a transaction it opened is ended.
    void Rollback();

private:
    int Exec(const CStringX& sql);

    sqlite3* m_connection;
    CStringX m_name;
    CStringX m_error;
    bool m_outermost = false;
    bool m_active = false;
    int m_beginResult;
};

} // namespace tarnwick
