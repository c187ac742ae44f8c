// CSQLiteDatabase: one open SQLite file and the tables its owner declares,
// each held as a CSQLiteRecordSet. The only way the program reaches SQLite.
#pragma once

#include "foundation/SQLiteRecordSet.h"
#include "foundation/StringX.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3;

class CSQLiteDatabase {
public:
    enum class Access { ReadWrite, ReadOnly };

    // Opens (read-write: creating) the file; a file that cannot be opened leaves
    // the database closed, with SQLite's message in GetLastError.
    explicit CSQLiteDatabase(const CStringX& path, Access access = Access::ReadWrite);
    ~CSQLiteDatabase();
    CSQLiteDatabase(const CSQLiteDatabase&) = delete;
    CSQLiteDatabase& operator=(const CSQLiteDatabase&) = delete;

    bool Close();
    bool IsOpen() const { return m_connection != nullptr; }
    // True when the file was missing or empty before it was opened.
    bool IsNewFile() const { return m_newFile; }
    bool IsReadOnly() const { return m_access == Access::ReadOnly; }
    const CStringX& GetFileName() const { return m_fileName; }
    sqlite3* GetConnection() const { return m_connection; }
    // SQLite's message for the last operation that failed.
    const CStringX& GetLastError() const { return m_lastError; }
    // True when the last failure was another connection holding the file:
    // the file itself may be sound.
    bool LastFailureWasBusy() const { return m_lastFailureBusy; }
    // True when the last failure showed the file itself to be unusable: not a
    // database, or damaged.
    bool LastFailureWasDamage() const { return m_lastFailureDamage; }
    // SQLite's primary result code of the last failure (SQLITE_ERROR, SQLITE_IOERR, ...).
    int GetLastFailureCode() const { return m_lastFailureCode; }

    int Exec(const CStringX& sql);
    // Declares a table of the file. A writable file that lacks the table gets
    // it; false when the database is closed, is not an SQLite file, or the
    // table cannot be created.
    bool AddTable(const CStringX& tableName, const char* const* columnNames, const int32_t* columnTypes, int count);
    // Matches the name without regard to case; null when not declared.
    CSQLiteRecordSet* GetRecordSet(const CStringX& tableName) const;
    bool TableExists(const CStringX& tableName);

    // The record set's rows selected by the condition (the text after " WHERE ",
    // all rows when empty). False, with no rows, when SQLite fails.
    bool Load(CSQLiteRecordSet* recordSet, const CStringX& condition);
    // 0 when the table is not declared or SQLite fails.
    int Count(const CStringX& tableName, const CStringX& condition);
    bool LoadIds(const CStringX& tableName, const CStringX& condition, std::vector<uint32_t>& ids);
    // The largest Id of the table (0 when it has no rows); false when the
    // table is not declared or SQLite fails.
    bool MaxId(const CStringX& tableName, int64_t& maximum);
    // Writes the record set in one transaction; false (and the file as it was) on failure.
    bool Save(CSQLiteRecordSet* recordSet);
    int Vacuum();
    // Reads the schema and runs SQLite's quick check: false, with the reason,
    // when the file is not a database or is damaged.
    bool CheckIntegrity();

    // A text as an SQL string literal ('O''Brien'), for conditions that must
    // compare with outside text. The literal ends at an embedded NUL.
    static CStringX QuoteText(std::string_view text);

private:
    bool Fail(int result);

    sqlite3* m_connection = nullptr;
    bool m_newFile = false;
    Access m_access = Access::ReadWrite;
    std::vector<std::pair<CStringX, std::unique_ptr<CSQLiteRecordSet>>> m_tables;
    CStringX m_fileName;
    CStringX m_lastError;
    bool m_lastFailureBusy = false;
    bool m_lastFailureDamage = false;
    int m_lastFailureCode = 0;
};
