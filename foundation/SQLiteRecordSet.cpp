/*
 * Holds one table's rows in memory and moves them between memory and SQLite. The SQL text is built
 * from the column list, and the Id column is named outright in the id, count, maximum and delete
 * queries. Load reads each row through ReadRows into cells chosen by the column's type code. Save
 * writes the records with an INSERT OR REPLACE statement prepared once per connection, then
 * deletes the marked ids, inside a savepoint when it runs more than one statement. The kept insert
 * ties the record set to its connection until FinalizeStatements runs, which must happen before
 * that connection closes.
 */
#include "foundation/SQLiteRecordSet.h"

#include "foundation/SQLiteSavepoint.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <sqlite3.h>

namespace {

// An unknown code gives "", so that column is declared with no type.
const char* TypeWord(int32_t code)
{
    switch (code) {
    case SQLiteInteger: return "INTEGER";
    case SQLiteFloat: return "FLOAT";
    case SQLiteText: return "CHAR";
    case SQLiteBlob: return "BLOB";
    default: return "";
    }
}

// Owns a prepared statement; a statement that failed to prepare is null.
class Statement {
public:
    Statement(sqlite3* connection, const CStringX& sql)
    {
        // With no connection the statement stays null and reports SQLITE_MISUSE, which ReadRows
        // passes back.
        if (!connection) {
            m_result = SQLITE_MISUSE;
            return;
        }
        m_result = sqlite3_prepare_v2(connection, sql.c_str(), static_cast<int>(sql.size()), &m_statement, nullptr);
    }
    // Finalising a statement that never prepared (null) does nothing.
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sqlite3_stmt* Get() const { return m_statement; }
    int PrepareResult() const { return m_result; }

private:
    sqlite3_stmt* m_statement = nullptr;
    int m_result = SQLITE_OK;
};

// Runs every row of a query through the reader; SQLITE_OK when the rows ran out normally.
template <typename RowReader>
int ReadRows(sqlite3* connection, const CStringX& sql, RowReader&& readRow)
{
    Statement statement(connection, sql);
    if (statement.PrepareResult() != SQLITE_OK)
        return statement.PrepareResult();
    int result;
    // A step error ends the loop; the rows read before it stay with the reader.
    while ((result = sqlite3_step(statement.Get())) == SQLITE_ROW)
        readRow(statement.Get());
    // SQLITE_DONE is the normal end of the rows and becomes SQLITE_OK.
    return result == SQLITE_DONE ? SQLITE_OK : result;
}

CStringX WithCondition(CStringX sql, const CStringX& condition)
{
    // The condition is added as written, so any outside text in it must already be quoted, as
    // CSQLiteDatabase::QuoteText does.
    if (!condition.empty()) {
        sql += " WHERE ";
        sql += condition;
    }
    return sql;
}

} // namespace

CSQLiteRecordSet::CSQLiteRecordSet(const CStringX& tableName, CNameCodeVector columns)
    : m_columns(std::move(columns)), m_tableName(tableName)
{
}

CSQLiteRecordSet::~CSQLiteRecordSet()
{
    FinalizeStatements();
}

void CSQLiteRecordSet::Clear()
{
    m_records.clear();
    m_deletedIds.clear();
}

int CSQLiteRecordSet::FindColumn(const CStringX& name) const
{
    // Matches without regard to case; returns -1 when no column has the name.
    for (int i = 0; i < m_columns.GetCount(); ++i)
        if (m_columns[static_cast<size_t>(i)].name.CompareNoCase(name) == 0)
            return i;
    return -1;
}

CSQLiteRecord* CSQLiteRecordSet::AddRecord()
{
    m_records.push_back(std::make_unique<CSQLiteRecord>(GetColumnCount()));
    return m_records.back().get();
}

void CSQLiteRecordSet::MarkDeleted(uint32_t id)
{
    m_deletedIds.push_back(id);
}

CStringX CSQLiteRecordSet::CreateTableSql() const
{
    // Table Track with columns Id INTEGER and Data BLOB gives "CREATE TABLE Track (Id INTEGER
    // PRIMARY KEY,Data BLOB)".
    CStringX sql = "CREATE TABLE " + m_tableName + " (";
    for (int i = 0; i < GetColumnCount(); ++i) {
        const CNameCode& column = m_columns[static_cast<size_t>(i)];
        sql += column.name + " " + TypeWord(column.code);
        // Only a first column of type INTEGER becomes the key that INSERT OR REPLACE and the id
        // queries work on.
        if (i == 0 && column.code == SQLiteInteger)
            sql += " PRIMARY KEY";
        sql += i + 1 < GetColumnCount() ? "," : ")";
    }
    return sql;
}

CStringX CSQLiteRecordSet::SelectSql(const CStringX& condition) const
{
    CStringX sql = "SELECT ";
    for (int i = 0; i < GetColumnCount(); ++i) {
        if (i > 0)
            sql += ", ";
        sql += m_columns[static_cast<size_t>(i)].name;
    }
    sql += " FROM " + m_tableName;
    return WithCondition(sql, condition);
}

CStringX CSQLiteRecordSet::InsertSql() const
{
    // For the same two columns this gives "INSERT OR REPLACE INTO Track(Id, Data) VALUES (?,?)"; a
    // row whose key already exists is replaced rather than rejected.
    CStringX sql = "INSERT OR REPLACE INTO " + m_tableName + "(";
    for (int i = 0; i < GetColumnCount(); ++i) {
        if (i > 0)
            sql += ", ";
        sql += m_columns[static_cast<size_t>(i)].name;
    }
    sql += ") VALUES (";
    for (int i = 0; i < GetColumnCount(); ++i)
        sql += i + 1 < GetColumnCount() ? "?," : "?)";
    return sql;
}

CStringX CSQLiteRecordSet::DeleteSql() const
{
    // Save builds this only when ids are marked, e.g. ids 4 and 8 give "... WHERE Id IN (4,8)".
    CStringX sql = "DELETE FROM " + m_tableName + " WHERE Id IN (";
    for (size_t i = 0; i < m_deletedIds.size(); ++i) {
        if (i > 0)
            sql += ",";
        sql += CStringX(m_deletedIds[i]);
    }
    return sql + ")";
}

int CSQLiteRecordSet::CreateTable(sqlite3* connection)
{
    return Exec(connection, CreateTableSql());
}

int CSQLiteRecordSet::Load(sqlite3* connection, const CStringX& condition)
{
    // Records from an earlier load or save never mix with the new rows.
    Clear();
    const int columns = GetColumnCount();
    return ReadRows(connection, SelectSql(condition), [&](sqlite3_stmt* statement) {
        CSQLiteRecord* record = AddRecord();
        for (int j = 0; j < columns; ++j) {
            CSQLiteCell& cell = record->GetCell(j);
            switch (GetColumnType(j)) {
            case SQLiteInteger:
                cell.Int = sqlite3_column_int64(statement, j);
                break;
            case SQLiteFloat:
                cell.Double = sqlite3_column_double(statement, j);
                break;
            case SQLiteText: {
                const unsigned char* text = sqlite3_column_text(statement, j);
                // A NULL text reads as "", so a loaded text cell always has a string.
                cell.SetText(text ? reinterpret_cast<const char*>(text) : "");
                break;
            }
            case SQLiteBlob: {
                // Blob first, then its size: asking for the size first could convert the value.
                const void* bytes = sqlite3_column_blob(statement, j);
                int size = sqlite3_column_bytes(statement, j);
                // A NULL or empty blob still gets its own stream, empty and positioned at 0.
                cell.Blob = std::make_unique<CByteStream>(size);
                if (bytes && size > 0)
                    cell.Blob->Write(bytes, size);
                cell.Blob->SetPosition(0);
                break;
            }
            // A column of unknown type leaves its cell at the default values.
            default:
                break;
            }
        }
    });
}

int CSQLiteRecordSet::LoadIds(sqlite3* connection, const CStringX& condition, std::vector<uint32_t>& ids)
{
    return ReadRows(connection, WithCondition("SELECT Id FROM " + m_tableName, condition), [&](sqlite3_stmt* statement) {
        int64_t id = sqlite3_column_int64(statement, 0);
        // Ids outside 0 to 4294967295 are skipped rather than wrapped into a wrong id.
        if (id >= 0 && id <= std::numeric_limits<uint32_t>::max())
            ids.push_back(static_cast<uint32_t>(id));
    });
}

int CSQLiteRecordSet::Count(sqlite3* connection, const CStringX& condition, int& count)
{
    count = 0;
    return ReadRows(connection, WithCondition("SELECT COUNT(*) FROM " + m_tableName, condition),
                    [&](sqlite3_stmt* statement) {
                        int64_t n = sqlite3_column_int64(statement, 0);
                        // A count beyond INT_MAX is reported as INT_MAX.
                        count = static_cast<int>(std::min<int64_t>(n, std::numeric_limits<int>::max()));
                    });
}

int CSQLiteRecordSet::MaxId(sqlite3* connection, const CStringX& condition, int64_t& maximum)
{
    maximum = 0;
    // MAX(Id) of an empty table is NULL, which sqlite3_column_int64 reads as 0.
    return ReadRows(connection, WithCondition("SELECT MAX(Id) FROM " + m_tableName, condition),
                    [&](sqlite3_stmt* statement) { maximum = sqlite3_column_int64(statement, 0); });
}

int CSQLiteRecordSet::PrepareInsert(sqlite3* connection)
{
    // The kept insert is reused only on the connection it was prepared for; another connection
    // gets a fresh statement, with the old one finalised first.
    if (m_insert && m_insertConnection == connection)
        return SQLITE_OK;
    FinalizeStatements();
    const CStringX sql = InsertSql();
    const int result = sqlite3_prepare_v2(connection, sql.c_str(), static_cast<int>(sql.size()), &m_insert, nullptr);
    // On failure m_insert stays null, so the next call tries to prepare again.
    if (result != SQLITE_OK) {
        sqlite3_finalize(m_insert);
        m_insert = nullptr;
        return result;
    }
    m_insertConnection = connection;
    return SQLITE_OK;
}

void CSQLiteRecordSet::FinalizeStatements()
{
    sqlite3_finalize(m_insert);
    m_insert = nullptr;
    // Forgetting the connection makes the next PrepareInsert prepare a new statement.
    m_insertConnection = nullptr;
}

int CSQLiteRecordSet::WriteRows(sqlite3* connection)
{
    // The insert is prepared once and kept: stores of one feature at a time
    // are many, and preparing costs more than the write.
    if (const int prepared = PrepareInsert(connection); prepared != SQLITE_OK)
        return prepared;
    sqlite3_stmt* insert = m_insert;
    // The bound copies are let go whichever way the rows end.
    struct Unbind {
        sqlite3_stmt* statement;
        // Runs on every return, including a failed bind or step, so the kept statement is ready
        // for the next Save and holds no copies of the cells.
        ~Unbind()
        {
            sqlite3_reset(statement);
            sqlite3_clear_bindings(statement);
        }
    } unbind{insert};
    for (const auto& record : m_records) {
        for (int j = 0; j < GetColumnCount(); ++j) {
            const CSQLiteCell& cell = record->GetCell(j);
            // SQL parameters count from 1, so column j binds to parameter j + 1.
            int parameter = j + 1;
            int result = SQLITE_OK;
            switch (GetColumnType(j)) {
            case SQLiteInteger:
                result = sqlite3_bind_int64(insert, parameter, cell.Int);
                break;
            case SQLiteFloat:
                result = sqlite3_bind_double(insert, parameter, cell.Double);
                break;
            case SQLiteText: {
                const char* text = cell.GetText();
                // SQLITE_TRANSIENT makes SQLite copy the text, so the cell may change or go away
                // once it is bound.
                result = sqlite3_bind_text(insert, parameter, text, static_cast<int>(std::strlen(text)), SQLITE_TRANSIENT);
                break;
            }
            case SQLiteBlob:
                // A cell never filled is stored as an empty blob, which loads back as an empty stream.
                if (cell.Blob && cell.Blob->GetSize() > 0)
                    result = sqlite3_bind_blob(insert, parameter, cell.Blob->GetData(), cell.Blob->GetSize(),
                                               SQLITE_TRANSIENT);
                else
                    result = sqlite3_bind_zeroblob(insert, parameter, 0);
                break;
            default:
                // A column of unknown type is stored as NULL.
                result = sqlite3_bind_null(insert, parameter);
                break;
            }
            if (result != SQLITE_OK)
                return result;
        }
        int result = sqlite3_step(insert);
        // Reset after each row so the same statement runs again for the next record, whose values
        // then overwrite the bindings.
        sqlite3_reset(insert);
        if (result != SQLITE_DONE)
            return result;
    }
    return SQLITE_OK;
}

int CSQLiteRecordSet::Save(sqlite3* connection)
{
    m_saveError.clear();
    // With nothing to write or delete, Save succeeds without touching the file.
    if (m_records.empty() && m_deletedIds.empty())
        return SQLITE_OK;
    if (!connection) {
        m_saveError = "the database is not open";
        return SQLITE_MISUSE;
    }
    // One statement is atomic by itself (a failure takes back all of it and
    // leaves no transaction open): only several need a savepoint around them.
    if (m_records.size() + (m_deletedIds.empty() ? 0 : 1) == 1) {
        // One record with no deletions, or deletions alone, is a single statement and runs alone;
        // two records, or one record plus deletions, go through the savepoint.
        const int single = m_records.empty() ? Exec(connection, DeleteSql()) : WriteRows(connection);
        if (single != SQLITE_OK)
            m_saveError = sqlite3_errmsg(connection);
        return single;
    }
    // A savepoint nests inside a caller's transaction and is a transaction of its own otherwise.
    tarnwick::SQLiteSavepoint savepoint(connection, "record_set_save");
    int result = savepoint.GetBeginResult();
    if (result != SQLITE_OK) {
        m_saveError = savepoint.GetError();
        return result;
    }
    // Rows are written before deletions run, so an id both added and marked as deleted ends up
    // absent.
    if (!m_records.empty())
        result = WriteRows(connection);
    if (result == SQLITE_OK && !m_deletedIds.empty())
        result = Exec(connection, DeleteSql());
    if (result != SQLITE_OK) {
        // Keep the error of the failing statement, not that of the roll-back.
        m_saveError = sqlite3_errmsg(connection);
        savepoint.Rollback();
        return result;
    }
    result = savepoint.Commit();
    if (result != SQLITE_OK)
        m_saveError = savepoint.GetError();
    return result;
}

int CSQLiteRecordSet::Exec(sqlite3* connection, const CStringX& sql)
{
    if (!connection)
        return SQLITE_MISUSE;
    // Failure leaves its message on the connection, where Save reads it through sqlite3_errmsg.
    return sqlite3_exec(connection, sql.c_str(), nullptr, nullptr, nullptr);
}
