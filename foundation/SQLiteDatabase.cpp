/*
 * Wraps one SQLite connection: the constructor opens the file, AddTable declares each table as a
 * CSQLiteRecordSet that the database owns, and the load, count and save calls hand the connection
 * to those record sets. Fail turns an SQLite result into the last-error text and the busy, damage
 * and code fields that callers read after a false or non-OK return. Each record set keeps a
 * prepared insert on the connection, so each one is finalised before the connection is closed.
 */
#include "foundation/SQLiteDatabase.h"

#include "foundation/DebugLog.h"

#include <filesystem>
#include <sqlite3.h>

namespace {

// How long a write waits for another connection (or process) to let go of the file.
constexpr int kBusyTimeoutMs = 500;

} // namespace

CSQLiteDatabase::CSQLiteDatabase(const CStringX& path, Access access) : m_access(access), m_fileName(path)
{
    // A missing file makes file_size fail, which marks the file as new just as a zero size does;
    // passing the error code keeps this from throwing.
    std::error_code error;
    auto size = std::filesystem::file_size(std::filesystem::path(static_cast<const std::string&>(path)), error);
    m_newFile = error || size == 0;
    int flags = access == Access::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    int result = sqlite3_open_v2(path.c_str(), &m_connection, flags, nullptr);
    if (result != SQLITE_OK) {
        // SQLite may hand back a handle even when opening fails; its message is the most precise
        // one, and the handle must still be closed, while sqlite3_close on null does nothing.
        m_lastError = m_connection ? sqlite3_errmsg(m_connection) : sqlite3_errstr(result);
        sqlite3_close(m_connection);
        m_connection = nullptr;
        DebugLog("Cannot open database " + path + ": " + m_lastError);
        return;
    }
    // Without a busy timeout a locked file fails at once with SQLITE_BUSY; with it SQLite retries
    // for up to half a second first.
    sqlite3_busy_timeout(m_connection, kBusyTimeoutMs);
}

CSQLiteDatabase::~CSQLiteDatabase()
{
    // Destroying the record sets first finalises their insert statements, so the loop in Close
    // finds none left and the connection can close.
    m_tables.clear();
    Close();
}

bool CSQLiteDatabase::Close()
{
    // A statement still prepared would keep the connection from closing.
    for (const auto& table : m_tables)
        table.second->FinalizeStatements();
    if (m_connection) {
        // sqlite3_close_v2 would leave a zombie connection; every statement here is finalised.
        sqlite3_close(m_connection);
        m_connection = nullptr;
    }
    return true;
}

bool CSQLiteDatabase::Fail(int result)
{
    if (result == SQLITE_OK)
        return true;
    // Extended codes carry the primary code in their low byte: SQLITE_IOERR_READ (266) masks to
    // 10, SQLITE_IOERR. A success returns early and leaves the fields of the last failure as they
    // were.
    const int primary = result & 0xff;
    m_lastFailureBusy = primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
    m_lastFailureDamage = primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
    m_lastFailureCode = primary;
    m_lastError = m_connection ? sqlite3_errmsg(m_connection) : "the database is not open";
    // A connection with no message falls back to SQLite's generic text for the code.
    if (m_lastError.empty())
        m_lastError = sqlite3_errstr(result);
    return false;
}

int CSQLiteDatabase::Exec(const CStringX& sql)
{
    // A closed database returns SQLITE_MISUSE without touching the last error.
    if (!m_connection)
        return SQLITE_MISUSE;
    int result = sqlite3_exec(m_connection, sql.c_str(), nullptr, nullptr, nullptr);
    Fail(result);
    return result;
}

bool CSQLiteDatabase::TableExists(const CStringX& tableName)
{
    if (!m_connection)
        return false;
    sqlite3_stmt* statement = nullptr;
    // COLLATE NOCASE matches the name without regard to case, as GetRecordSet does, so "tracks"
    // finds a table created as "TRACKS".
    const char* sql = "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE";
    int result = sqlite3_prepare_v2(m_connection, sql, -1, &statement, nullptr);
    bool exists = false;
    if (result == SQLITE_OK) {
        sqlite3_bind_text(statement, 1, tableName.c_str(), static_cast<int>(tableName.size()), SQLITE_TRANSIENT);
        result = sqlite3_step(statement);
        if (result == SQLITE_ROW) {
            exists = sqlite3_column_int(statement, 0) > 0;
            result = SQLITE_OK;
        }
    }
    // A failed prepare, such as SQLITE_NOTADB for a file that is not a database, is recorded here;
    // finalising a null statement does nothing.
    Fail(result);
    sqlite3_finalize(statement);
    return exists;
}

bool CSQLiteDatabase::AddTable(const CStringX& tableName, const char* const* columnNames, const int32_t* columnTypes,
                               int count)
{
    if (!m_connection) {
        m_lastError = "the database is not open";
        return false;
    }
    CNameCodeVector columns;
    for (int i = 0; i < count; ++i)
        columns.Add(columnNames[i], columnTypes[i]);
    auto recordSet = std::make_unique<CSQLiteRecordSet>(tableName, std::move(columns));
    // A read-only file only gets the declaration; the table is neither checked for nor created.
    if (m_access == Access::ReadWrite) {
        m_lastError.clear();
        bool exists = TableExists(tableName);
        // TableExists reports failure only through m_lastError, which was cleared just above so
        // that only its own failure shows.
        if (!m_lastError.empty())
            return false; // not a database, or damaged: leave the file alone
        if (!exists && !Fail(recordSet->CreateTable(m_connection)))
            return false;
    }
    m_tables.emplace_back(tableName, std::move(recordSet));
    return true;
}

CSQLiteRecordSet* CSQLiteDatabase::GetRecordSet(const CStringX& tableName) const
{
    // A linear scan; with two tables declared under the same name the first one wins.
    for (const auto& [name, recordSet] : m_tables)
        if (name.CompareNoCase(tableName) == 0)
            return recordSet.get();
    return nullptr;
}

bool CSQLiteDatabase::Load(CSQLiteRecordSet* recordSet, const CStringX& condition)
{
    if (!recordSet)
        return false;
    // Cleared before and again after a failure, so a caller never sees rows left from an earlier
    // load or part of a failed one.
    recordSet->Clear();
    if (Fail(recordSet->Load(m_connection, condition)))
        return true;
    recordSet->Clear();
    return false;
}

int CSQLiteDatabase::Count(const CStringX& tableName, const CStringX& condition)
{
    CSQLiteRecordSet* recordSet = GetRecordSet(tableName);
    int count = 0;
    if (recordSet && !Fail(recordSet->Count(m_connection, condition, count)))
        count = 0;
    return count;
}

bool CSQLiteDatabase::LoadIds(const CStringX& tableName, const CStringX& condition, std::vector<uint32_t>& ids)
{
    CSQLiteRecordSet* recordSet = GetRecordSet(tableName);
    if (!recordSet)
        return false;
    return Fail(recordSet->LoadIds(m_connection, condition, ids));
}

bool CSQLiteDatabase::MaxId(const CStringX& tableName, int64_t& maximum)
{
    // Set before the lookup so that every false return leaves 0.
    maximum = 0;
    CSQLiteRecordSet* recordSet = GetRecordSet(tableName);
    if (!recordSet)
        return false;
    return Fail(recordSet->MaxId(m_connection, "", maximum));
}

bool CSQLiteDatabase::Save(CSQLiteRecordSet* recordSet)
{
    if (!recordSet)
        return false;
    if (m_access == Access::ReadOnly) {
        m_lastError = "the database is open for reading only";
        return false;
    }
    // The record set keeps its own error text; it is copied here, while the busy, damage and code
    // fields keep their earlier values.
    if (recordSet->Save(m_connection) == SQLITE_OK)
        return true;
    m_lastError = recordSet->GetSaveError();
    DebugLog("Saving table " + recordSet->GetTableName() + " failed: " + m_lastError);
    return false;
}

int CSQLiteDatabase::Vacuum()
{
    return Exec("VACUUM");
}

bool CSQLiteDatabase::CheckIntegrity()
{
    if (!m_connection) {
        m_lastError = "the database is not open";
        return false;
    }
    sqlite3_stmt* statement = nullptr;
    // quick_check reads every page once; its first line is "ok" for a sound file.
    int result = sqlite3_prepare_v2(m_connection, "PRAGMA quick_check(1)", -1, &statement, nullptr);
    // quick_check(1) stops after its first finding, so only one row is read into the verdict.
    CStringX verdict;
    if (result == SQLITE_OK) {
        result = sqlite3_step(statement);
        if (result == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(statement, 0);
            verdict = text ? reinterpret_cast<const char*>(text) : "";
            result = SQLITE_OK;
        }
    }
    bool ok = Fail(result);
    sqlite3_finalize(statement);
    // A check that ran but did not answer "ok" counts as damage, with SQLite's first finding in
    // the message.
    if (ok && verdict != "ok") {
        m_lastError = "the database is damaged: " + verdict;
        m_lastFailureBusy = false;
        m_lastFailureDamage = true;
        m_lastFailureCode = SQLITE_CORRUPT;
        ok = false;
    }
    return ok;
}

CStringX CSQLiteDatabase::QuoteText(std::string_view text)
{
    CStringX quoted = "'";
    // Each quote is doubled, so it's becomes 'it''s'.
    for (char ch : text) {
        if (ch == '\0')
            break;
        if (ch == '\'')
            quoted += '\'';
        quoted += ch;
    }
    quoted += '\'';
    return quoted;
}
