// CSQLiteDatabaseManager: stores objects in an SQLite file, one table per
// registered class. A table has two columns: "Id" INTEGER PRIMARY KEY, the
// object's id, and "Data" BLOB, the object's whole stream record.
#pragma once

#include "foundation/ClassRegistry.h"
#include "foundation/DatabaseClassEntry.h"
#include "foundation/SQLiteDatabase.h"
#include "foundation/StringX.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class CByteStream;
class CDatabaseObject;
class CDatabaseObjectCollection;
class CObjectManager;

class CSQLiteDatabaseManager {
public:
    static constexpr const char* IdColumn = "Id";
    static constexpr const char* DataColumn = "Data";

    explicit CSQLiteDatabaseManager(const CStringX& path,
                                    CSQLiteDatabase::Access access = CSQLiteDatabase::Access::ReadWrite);
    virtual ~CSQLiteDatabaseManager();
    CSQLiteDatabaseManager(const CSQLiteDatabaseManager&) = delete;
    CSQLiteDatabaseManager& operator=(const CSQLiteDatabaseManager&) = delete;

    CSQLiteDatabase* GetDatabase() const { return m_database.get(); }
    void CloseDatabase();
    // SQLite's message for the last failure.
    const CStringX& GetLastError() const { return m_lastError; }
    void ClearLastError() { m_lastError.clear(); }
    // Loaded objects are handed this manager (none by default).
    void SetObjectManager(CObjectManager* manager) { m_objectManager = manager; }

    void RegisterClass(const CStringX& tableName, const tarnwick::ObjectClass* objectClass);
    // Declares the table in the file, creating it when the file lacks it.
    bool CreateTable(const CStringX& tableName, const char* const* columnNames, const int32_t* columnTypes, int count);
    // Declares the table of a registered class with the Id and Data columns.
    bool CreateClassTable(const CStringX& tableName);
    CStringX GetTableName(const CStringX& className) const;
    CSQLiteRecordSet* GetRecordSet(const CStringX& className) const;
    CSQLiteRecordSet* GetRecordSet(const CDatabaseObject* object) const;

    // The stored object with one reference for the caller, or null.
    CDatabaseObject* LoadObject(const tarnwick::ObjectClass* objectClass, uint32_t id);
    // Resolves the unresolved entries first..last from the table, in batches.
    void LoadRange(CDatabaseObjectCollection* collection, int first, int last);
    // Adds the stored object of each id, in array order, to the collection,
    // which then holds the only reference.
    void LoadIds(CDatabaseObjectCollection* collection, const std::vector<uint32_t>& ids);
    // Kinds 0 and 1 write the object's row, 2 deletes it; false with the reason on
    // failure, also for an object that has no id yet (0) to be written.
    bool SaveObject(CDatabaseObject* object, int kind);
    // What an object's row was written from, handed over as it is written.
    using RecordSink = std::function<void(CDatabaseObject& object, const CByteStream& record)>;
    // Kind 1 writes a row for every resolved object, 50 at a time, all in one
    // transaction; the sink, when given, sees each record.
    bool SaveCollection(CDatabaseObjectCollection* collection, int kind, const RecordSink& sink = {});
    bool LoadAllIds(CDatabaseObjectCollection* collection);
    int Vacuum();

private:
    CDatabaseClassEntry* FindEntry(const CStringX& className) const;
    // Reads the rows of the ids into objects, id -> object with no reference yet.
    void LoadObjects(CDatabaseClassEntry& entry, const std::vector<uint32_t>& ids,
                     std::map<uint32_t, CDatabaseObject*>& objects);
    CDatabaseObject* MakeObject(const CDatabaseClassEntry& entry, CSQLiteRecord& record);
    // Adds the record of bytes written earlier: an object may load other
    // objects while it writes itself (a navigation route reads its points for
    // its bounds), and every load empties the table's record set.
    static void FillRecord(CSQLiteRecordSet& recordSet, uint32_t id, const CByteStream& bytes);
    bool Failed();

    std::unique_ptr<CSQLiteDatabase> m_database;
    CObjectManager* m_objectManager = nullptr;
    std::vector<std::pair<CStringX, std::unique_ptr<CDatabaseClassEntry>>> m_classes;
    CStringX m_lastError;
};
