/*
 * Reads whole segment files out of the read-only SQLite table of a packed series. Every lookup
 * follows one pattern under csDatabase: Query loads the matching rows into the table's record set,
 * the caller copies or moves the blobs out, and Clear empties the set for the next query. Open
 * declares the three columns and records where the name and the blob sit, and Close forgets both.
 * A failing query is logged only once for each opened file.
 */
#include "geodata/series/PackedSegmentTable.h"

#include "foundation/DebugLog.h"

#include <unordered_set>

namespace tarnwick {

namespace {

constexpr const char* kTable = "Maps";
// Keeps one IN list well inside SQLite's statement limits.
constexpr size_t kNamesPerQuery = 500;

CStringX NameCondition(const CStringX& name)
{
    return "FileName = '" + name + "'";
}

} // namespace

bool PackedSegmentTable::IsOpen() const
{
    CSectionLock lock(csDatabase);
    return pPackedDatabase != nullptr;
}

void PackedSegmentTable::Open(const CStringX& path)
{
    CSectionLock lock(csDatabase);
    // Already open or no path leaves the state as it is; any failure below also returns with
    // nothing opened.
    if (pPackedDatabase || path.empty())
        return;
    auto database = std::make_unique<CSQLiteDatabase>(path, CSQLiteDatabase::Access::ReadOnly);
    if (!database->IsOpen())
        return;
    static const char* const names[] = {"FileName", "FileSize", "File"};
    // Paired with the names by position: file name as text, size as integer, file as blob; the
    // indexes set below follow this order.
    static const int32_t types[] = {SQLiteText, SQLiteInteger, SQLiteBlob};
    if (!database->AddTable(kTable, names, types, 3))
        return;
    pPackedDatabase = std::move(database);
    iFileNameColumn = 0;
    iFileColumn = 2;
    // A newly opened file gets its own first failure logged.
    m_failureLogged = false;
}

void PackedSegmentTable::Close()
{
    CSectionLock lock(csDatabase);
    pPackedDatabase.reset();
    iFileNameColumn = -1;
    iFileColumn = -1;
}

CStringX PackedSegmentTable::GetPath() const
{
    CSectionLock lock(csDatabase);
    return pPackedDatabase ? pPackedDatabase->GetFileName() : CStringX();
}

CSQLiteRecordSet* PackedSegmentTable::Maps() const
{
    // Takes no lock of its own; every caller already holds csDatabase.
    return pPackedDatabase ? pPackedDatabase->GetRecordSet(kTable) : nullptr;
}

bool PackedSegmentTable::Query(const CStringX& condition)
{
    CSQLiteRecordSet* maps = Maps();
    if (!maps)
        return false;
    // A failure is logged at most once and reported as false, which callers treat like finding no
    // rows.
    if (pPackedDatabase->Load(maps, condition))
        return true;
    if (!m_failureLogged) {
        m_failureLogged = true;
        DebugLog("Cannot read segments from " + pPackedDatabase->GetFileName() + ": " +
                 pPackedDatabase->GetLastError());
    }
    return false;
}

bool PackedSegmentTable::Read(const CStringX& name, CByteStream& destination)
{
    CSectionLock lock(csDatabase);
    if (!Query(NameCondition(name)))
        return false;
    CSQLiteRecordSet* maps = Maps();
    bool found = false;
    // Only exactly one row counts; no row is silent, and two or more are logged as a duplicate.
    if (maps->GetRecordCount() == 1) {
        CByteStream& blob = maps->GetRecord(0)->GetCell(iFileColumn).GetBlob();
        if (blob.GetSize() > 0) {
            // Copied, then rewound so the reader starts at the first byte.
            destination = blob;
            destination.SetPosition(0);
            found = true;
        }
    } else if (maps->GetRecordCount() > 1) {
        DebugLog("Segment " + name + " is stored more than once in " + pPackedDatabase->GetFileName());
    }
    // Emptied whatever was found, so the next query starts from no rows.
    maps->Clear();
    return found;
}

int PackedSegmentTable::Count(const CStringX& name)
{
    CSectionLock lock(csDatabase);
    return pPackedDatabase ? pPackedDatabase->Count(kTable, NameCondition(name)) : 0;
}

CStringX PackedSegmentTable::FirstName()
{
    CSectionLock lock(csDatabase);
    // A condition true for every row, limited to one row.
    if (!Query("1=1 LIMIT 1"))
        return {};
    CSQLiteRecordSet* maps = Maps();
    CStringX name = maps->GetRecordCount() > 0 ? CStringX(maps->GetRecord(0)->GetCell(iFileNameColumn).GetText())
                                               : CStringX();
    maps->Clear();
    return name;
}

std::unordered_map<std::string, std::unique_ptr<CByteStream>>
PackedSegmentTable::ReadMany(const std::vector<CStringX>& names)
{
    std::unordered_map<std::string, std::unique_ptr<CByteStream>> blobs;
    std::unordered_map<std::string, int> rows;
    // A name asked for twice must not look like a name stored twice.
    std::vector<CStringX> unique;
    std::unordered_set<std::string> seen;
    for (const CStringX& name : names)
        if (seen.insert(name).second)
            unique.push_back(name);
    CSectionLock lock(csDatabase);
    // Batches of kNamesPerQuery: 1200 distinct names run as queries of 500, 500 and 200; a failed
    // batch is skipped and the others are still read.
    for (size_t first = 0; first < unique.size(); first += kNamesPerQuery) {
        CStringX list = "(";
        for (size_t i = first; i < unique.size() && i < first + kNamesPerQuery; ++i)
            list += (i > first ? ",'" : "'") + unique[i] + "'";
        list += ")";
        if (!Query("FileName IN " + list))
            continue;
        CSQLiteRecordSet* maps = Maps();
        for (int r = 0; r < maps->GetRecordCount(); ++r) {
            CSQLiteRecord* record = maps->GetRecord(r);
            std::string name = record->GetCell(iFileNameColumn).GetText();
            // The counts span all batches; a second row for a name removes its blob and keeps it
            // out for good, since the count never drops back to one.
            if (++rows[name] > 1) {
                blobs.erase(name);
                continue;
            }
            // The cell's blob is moved out rather than copied; a null or empty blob leaves the
            // name absent.
            std::unique_ptr<CByteStream>& blob = record->GetCell(iFileColumn).Blob;
            if (blob && blob->GetSize() > 0)
                blobs[name] = std::move(blob);
        }
        maps->Clear();
    }
    // Logged after all batches, so each duplicated name appears once.
    for (const auto& [name, count] : rows)
        if (count > 1)
            DebugLog("Segment " + name + " is stored more than once in " + pPackedDatabase->GetFileName());
    return blobs;
}

} // namespace tarnwick
