// The table "Maps" of a packed series: one SQLite file, opened for reading
// only, whose rows hold whole segment files under their twelve-digit names.
// Every query runs under the table's lock, because loader and prefetch
// threads read one series at the same time.
#pragma once

#include "foundation/ByteStream.h"
#include "foundation/SQLiteDatabase.h"
#include "foundation/SectionLock.h"
#include "foundation/StringX.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace tarnwick {

class PackedSegmentTable {
public:
    PackedSegmentTable() = default;
    PackedSegmentTable(const PackedSegmentTable&) = delete;
    PackedSegmentTable& operator=(const PackedSegmentTable&) = delete;

    // Held around every use of the database; callers may hold it across
    // several calls (it is re-entrant).
    CriticalSection& Lock() const { return csDatabase; }

    bool IsOpen() const;
    // Opens the file for reading and declares "Maps"; nothing when already open.
    // The file is never created or written: a file that is not SQLite or lacks
    // the table opens, and its queries then find nothing.
    void Open(const CStringX& path);
    void Close();
    // The open file's name; empty when none is open.
    CStringX GetPath() const;

    // The blob of the one row with the name. False, and the destination left
    // alone, when no row or several rows have it, its blob is empty or NULL,
    // or the query fails.
    bool Read(const CStringX& name, CByteStream& destination);
    // Rows with the name; 0 when the query fails.
    int Count(const CStringX& name);
    // The name of the first row; empty when there is none.
    CStringX FirstName();
    // The blobs of the names in one query (a long list in a few): only names
    // with exactly one row and a non-empty blob are in the result.
    std::unordered_map<std::string, std::unique_ptr<CByteStream>> ReadMany(const std::vector<CStringX>& names);

    // Column indexes of the declared table: 0 and 2 while open, -1 after closing.
    int GetFileNameColumn() const { return iFileNameColumn; }
    int GetFileColumn() const { return iFileColumn; }

private:
    CSQLiteRecordSet* Maps() const;
    bool Query(const CStringX& condition);

    std::unique_ptr<CSQLiteDatabase> pPackedDatabase;
    mutable CriticalSection csDatabase;
    int iFileColumn = -1;
    int iFileNameColumn = -1;
    // A damaged file would otherwise log once for every segment of every draw.
    bool m_failureLogged = false;
};

} // namespace tarnwick
