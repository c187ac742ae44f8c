// Packed series for tests: an SQLite file whose table "Maps" holds one row per
// segment ("FileName" the twelve-digit name, "FileSize", "File" the bytes),
// and the broken forms such a file can take.
#pragma once

#include "support/SeriesFolderWriter.h"

#include <string>
#include <vector>

struct sqlite3;

class PackedSeriesWriter {
public:
    // Creates the file (replacing one that exists) with the table "Maps",
    // unless withTable is false.
    explicit PackedSeriesWriter(const std::string& path, bool withTable = true);
    ~PackedSeriesWriter();
    PackedSeriesWriter(const PackedSeriesWriter&) = delete;
    PackedSeriesWriter& operator=(const PackedSeriesWriter&) = delete;

    // A row under the segment's name; the same name may be added twice.
    void Add(int row, int column, const std::string& bytes);
    void AddNamed(const std::string& name, const std::string& bytes);
    // A row whose "File" is NULL.
    void AddNull(const std::string& name);
    void AddAll(const std::vector<SegmentFixture>& segments);
    // Writes every row in one transaction (many rows go faster this way).
    void Begin();
    void Commit();

    static std::string Name(int row, int column);

private:
    void Exec(const char* sql);
    void Insert(const std::string& name, const std::string* bytes);

    sqlite3* m_db = nullptr;
};

// Bytes that are not an SQLite file at all, of a plausible size.
std::string NotSqliteBytes();
