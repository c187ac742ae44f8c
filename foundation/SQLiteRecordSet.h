// CSQLiteRecordSet: one table of an SQLite file held in memory: its declared
// columns, the rows of the last load (or the rows to save next) and the ids
// noted for deletion. Every SQL text is written here from the declaration.
#pragma once

#include "foundation/NameCodeVector.h"
#include "foundation/SQLiteRecord.h"
#include "foundation/StringX.h"

#include <cstdint>
#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

class CSQLiteRecordSet {
public:
    CSQLiteRecordSet(const CStringX& tableName, CNameCodeVector columns);
    virtual ~CSQLiteRecordSet();
    CSQLiteRecordSet(const CSQLiteRecordSet&) = delete;
    CSQLiteRecordSet& operator=(const CSQLiteRecordSet&) = delete;

    // Deletes every row and forgets every id to delete.
    void Clear();
    int GetRecordCount() const { return static_cast<int>(m_records.size()); }
    // Throws std::out_of_range for an index outside 0 .. count - 1.
    CSQLiteRecord* GetRecord(int index) const { return m_records.at(static_cast<size_t>(index)).get(); }

    int GetColumnCount() const { return m_columns.GetCount(); }
    CStringX GetColumnName(int index) const { return m_columns.GetNameAt(index); }
    int32_t GetColumnType(int index) const { return m_columns.GetCodeAt(index); }
    const CStringX& GetTableName() const { return m_tableName; }
    // First column whose name matches without regard to case; -1 when none.
    int FindColumn(const CStringX& name) const;

    // Appends a row with one zeroed cell per column; the caller fills it.
    CSQLiteRecord* AddRecord();
    void MarkDeleted(uint32_t id);
    const std::vector<uint32_t>& GetDeletedIds() const { return m_deletedIds; }

    // The statements, as run against the connection.
    CStringX CreateTableSql() const;
    CStringX SelectSql(const CStringX& condition) const;
    CStringX InsertSql() const;
    CStringX DeleteSql() const;

    // Each returns SQLite's result code: SQLITE_OK on success (a read that
    // found nothing is a success), else the code of the first failure.
    int CreateTable(sqlite3* connection);
    int Load(sqlite3* connection, const CStringX& condition);
    int LoadIds(sqlite3* connection, const CStringX& condition, std::vector<uint32_t>& ids);
    int Count(sqlite3* connection, const CStringX& condition, int& count);
    // The largest Id of the rows selected; 0 when there are none.
    int MaxId(sqlite3* connection, const CStringX& condition, int64_t& maximum);
    // Writes every row (insert or replace) and deletes the noted ids, all in
    // one transaction: on failure nothing of it stays in the file. Rows and
    // noted ids stay in the record set.
    int Save(sqlite3* connection);
    // SQLite's message for the last failed Save; empty after one that succeeded.
    const CStringX& GetSaveError() const { return m_saveError; }
    int Exec(sqlite3* connection, const CStringX& sql);
    // Lets go of the statement kept for writing, before its connection closes.
    void FinalizeStatements();

private:
    int WriteRows(sqlite3* connection);
    int PrepareInsert(sqlite3* connection);

    CNameCodeVector m_columns;
    CStringX m_tableName;
    std::vector<uint32_t> m_deletedIds;
    CStringX m_saveError;
    std::vector<std::unique_ptr<CSQLiteRecord>> m_records;
    // The insert of WriteRows, prepared on the connection it was first used with.
    sqlite3_stmt* m_insert = nullptr;
    sqlite3* m_insertConnection = nullptr;
};
