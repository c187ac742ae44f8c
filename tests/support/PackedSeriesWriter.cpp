#include "support/PackedSeriesWriter.h"

#include <sqlite3.h>

#include <filesystem>
#include <stdexcept>

PackedSeriesWriter::PackedSeriesWriter(const std::string& path, bool withTable)
{
    std::error_code error;
    std::filesystem::remove(path, error);
    if (sqlite3_open(path.c_str(), &m_db) != SQLITE_OK)
        throw std::runtime_error("cannot create " + path);
    if (withTable)
        Exec("CREATE TABLE Maps (FileName CHAR,FileSize INTEGER,File BLOB)");
    else
        Exec("CREATE TABLE Other (Name CHAR)");
}

PackedSeriesWriter::~PackedSeriesWriter()
{
    sqlite3_close(m_db);
}

void PackedSeriesWriter::Exec(const char* sql)
{
    char* message = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = message ? message : "?";
        sqlite3_free(message);
        throw std::runtime_error(std::string(sql) + ": " + text);
    }
}

std::string PackedSeriesWriter::Name(int row, int column)
{
    return SeriesFolderWriter::OffsetText(row) + SeriesFolderWriter::OffsetText(column);
}

void PackedSeriesWriter::Insert(const std::string& name, const std::string* bytes)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_db, "INSERT INTO Maps (FileName, FileSize, File) VALUES (?, ?, ?)", -1, &statement,
                           nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(m_db));
    sqlite3_bind_text(statement, 1, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(statement, 2, bytes ? static_cast<sqlite3_int64>(bytes->size()) : 0);
    if (bytes)
        sqlite3_bind_blob(statement, 3, bytes->data(), static_cast<int>(bytes->size()), SQLITE_STATIC);
    else
        sqlite3_bind_null(statement, 3);
    const int result = sqlite3_step(statement);
    sqlite3_finalize(statement);
    if (result != SQLITE_DONE)
        throw std::runtime_error(sqlite3_errmsg(m_db));
}

void PackedSeriesWriter::Add(int row, int column, const std::string& bytes)
{
    Insert(Name(row, column), &bytes);
}

void PackedSeriesWriter::AddNamed(const std::string& name, const std::string& bytes)
{
    Insert(name, &bytes);
}

void PackedSeriesWriter::AddNull(const std::string& name)
{
    Insert(name, nullptr);
}

void PackedSeriesWriter::AddAll(const std::vector<SegmentFixture>& segments)
{
    Begin();
    for (const SegmentFixture& segment : segments)
        Add(segment.row, segment.column, segment.bytes);
    Commit();
}

void PackedSeriesWriter::Begin()
{
    Exec("BEGIN");
}

void PackedSeriesWriter::Commit()
{
    Exec("COMMIT");
}

std::string NotSqliteBytes()
{
    std::string bytes = "This is a text file, not a database. ";
    while (bytes.size() < 8192)
        bytes += bytes;
    return bytes;
}
