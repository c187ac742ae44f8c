/*
 * Stores objects of registered classes in one SQLite table per class, with the object's id in the
 * first column and its stream record in the second. RegisterClass maps a class name to an entry
 * naming its table, and CreateClassTable declares that table in the owned CSQLiteDatabase. Loads
 * read rows by id, in batches, into the table's shared record set and turn each row into an object
 * through the class's factory; saves fill the same record set and hand it to the database under
 * the entry's table lock. Because a load empties that shared record set, writes gather their bytes
 * before they add any record.
 */
#include "foundation/SQLiteDatabaseManager.h"

#include "foundation/ByteStream.h"
#include "foundation/DatabaseObject.h"
#include "foundation/DatabaseObjectCollection.h"
#include "foundation/DebugLog.h"
#include "foundation/ObjectManager.h"
#include "foundation/SQLiteSavepoint.h"

#include <sqlite3.h>

namespace {

// Ids per "Id IN (...)" query: bounds the size of one query and of the rows held at once.
constexpr size_t kLoadBatch = 500;
// Objects per Save call in SaveCollection; all of its batches run inside one savepoint.
constexpr int kSaveBatch = 50;

// Builds the condition for ids[begin, end): ids {7, 9, 12} with begin 0 and end 3 give "Id IN
// (7,9,12)".
CStringX IdCondition(const std::vector<uint32_t>& ids, size_t begin, size_t end)
{
    CStringX condition = "Id IN (";
    for (size_t i = begin; i < end; ++i) {
        if (i > begin)
            condition += ",";
        condition += CStringX(ids[i]);
    }
    return condition + ")";
}

} // namespace

CSQLiteDatabaseManager::CSQLiteDatabaseManager(const CStringX& path, CSQLiteDatabase::Access access)
    : m_database(std::make_unique<CSQLiteDatabase>(path, access))
{
    // A manager whose file did not open still exists, with the opening error kept for
    // GetLastError.
    if (!m_database->IsOpen())
        m_lastError = m_database->GetLastError();
}

CSQLiteDatabaseManager::~CSQLiteDatabaseManager()
{
    // The class entries go before the database, whose own destructor then closes the connection.
    m_classes.clear();
    CloseDatabase();
}

void CSQLiteDatabaseManager::CloseDatabase()
{
    m_database.reset();
}

// Always false, so a call can end with "return x || Failed();" and still keep SQLite's message.
bool CSQLiteDatabaseManager::Failed()
{
    m_lastError = m_database ? m_database->GetLastError() : CStringX("the database is closed");
    return false;
}

void CSQLiteDatabaseManager::RegisterClass(const CStringX& tableName, const tarnwick::ObjectClass* objectClass)
{
    // Keyed by the class's name; a null class is ignored, and for a name registered twice
    // FindEntry returns the first entry.
    if (objectClass)
        m_classes.emplace_back(objectClass->name, std::make_unique<CDatabaseClassEntry>(tableName, objectClass));
}

bool CSQLiteDatabaseManager::CreateTable(const CStringX& tableName, const char* const* columnNames,
                                         const int32_t* columnTypes, int count)
{
    if (!m_database)
        return Failed();
    return m_database->AddTable(tableName, columnNames, columnTypes, count) || Failed();
}

bool CSQLiteDatabaseManager::CreateClassTable(const CStringX& tableName)
{
    // The first column is INTEGER, which CreateTableSql turns into the primary key.
    static const char* const names[] = {IdColumn, DataColumn};
    static const int32_t types[] = {SQLiteInteger, SQLiteBlob};
    return CreateTable(tableName, names, types, 2);
}

CDatabaseClassEntry* CSQLiteDatabaseManager::FindEntry(const CStringX& className) const
{
    // An exact, case-sensitive match on the class name, unlike the table lookup inside the
    // database.
    for (const auto& [name, entry] : m_classes)
        if (name == className)
            return entry.get();
    return nullptr;
}

CStringX CSQLiteDatabaseManager::GetTableName(const CStringX& className) const
{
    CDatabaseClassEntry* entry = FindEntry(className);
    return entry ? entry->GetTableName() : CStringX();
}

CSQLiteRecordSet* CSQLiteDatabaseManager::GetRecordSet(const CStringX& className) const
{
    CDatabaseClassEntry* entry = FindEntry(className);
    // Null when the class is not registered, the database was closed, or the class's table was
    // never declared.
    return entry && m_database ? m_database->GetRecordSet(entry->GetTableName()) : nullptr;
}

CSQLiteRecordSet* CSQLiteDatabaseManager::GetRecordSet(const CDatabaseObject* object) const
{
    const tarnwick::ObjectClass* objectClass = object ? object->GetRuntimeClass() : nullptr;
    return objectClass ? GetRecordSet(objectClass->name) : nullptr;
}

CDatabaseObject* CSQLiteDatabaseManager::MakeObject(const CDatabaseClassEntry& entry, CSQLiteRecord& record)
{
    CDatabaseObject* object = entry.GetClass()->CreateObject();
    if (!object)
        return nullptr;
    // Cell 1 is the Data blob; its position is set back to 0 because the same stream may already
    // have been read.
    CByteStream& data = record.GetCell(1).GetBlob();
    data.SetPosition(0);
    object->LoadFromStream(data);
    // The row's key is the id, whatever the record carries in its place.
    object->SetId(static_cast<uint32_t>(record.GetCell(0).Int));
    // A damaged record is logged, but the object is still returned.
    if (const char* damage = object->GetReadDamage())
        DebugLog("Damaged record " + CStringX(object->GetId()) + " in table " + entry.GetTableName() + ": " + damage);
    if (m_objectManager)
        object->SetManager(m_objectManager);
    return object;
}

void CSQLiteDatabaseManager::LoadObjects(CDatabaseClassEntry& entry, const std::vector<uint32_t>& ids,
                                         std::map<uint32_t, CDatabaseObject*>& objects)
{
    CSQLiteRecordSet* recordSet = m_database ? m_database->GetRecordSet(entry.GetTableName()) : nullptr;
    if (!recordSet)
        return;
    // The table's lock is held across all batches, not taken once per query.
    CTableLock lock(entry, "LoadObjects");
    // 1200 ids run as three queries: 0 to 500, 500 to 1000 and 1000 to 1200.
    for (size_t begin = 0; begin < ids.size(); begin += kLoadBatch) {
        size_t end = std::min(ids.size(), begin + kLoadBatch);
        // A failed batch records the error; Load has left the record set with no rows, so the loop
        // moves on to the next batch.
        if (!m_database->Load(recordSet, IdCondition(ids, begin, end)))
            Failed();
        for (int i = 0; i < recordSet->GetRecordCount(); ++i) {
            CSQLiteRecord& record = *recordSet->GetRecord(i);
            uint32_t id = static_cast<uint32_t>(record.GetCell(0).Int);
            // An id already made keeps its first object, so an id that comes back in a later batch
            // is not made twice.
            if (objects.count(id))
                continue;
            if (CDatabaseObject* object = MakeObject(entry, record))
                objects.emplace(id, object);
        }
        // Lets go of the batch's rows before the next query.
        recordSet->Clear();
    }
}

CDatabaseObject* CSQLiteDatabaseManager::LoadObject(const tarnwick::ObjectClass* objectClass, uint32_t id)
{
    CDatabaseClassEntry* entry = objectClass ? FindEntry(objectClass->name) : nullptr;
    if (!entry)
        return nullptr;
    std::map<uint32_t, CDatabaseObject*> objects;
    // The map's objects carry no reference yet; the one returned gets the caller's reference
    // below.
    LoadObjects(*entry, {id}, objects);
    if (objects.empty())
        return nullptr;
    CDatabaseObject* object = objects.begin()->second;
    object->AddRef();
    return object;
}

void CSQLiteDatabaseManager::LoadIds(CDatabaseObjectCollection* collection, const std::vector<uint32_t>& ids)
{
    const tarnwick::ObjectClass* objectClass = collection ? collection->GetElementClass() : nullptr;
    CDatabaseClassEntry* entry = objectClass ? FindEntry(objectClass->name) : nullptr;
    if (!entry)
        return;
    std::map<uint32_t, CDatabaseObject*> objects;
    LoadObjects(*entry, ids, objects);
    // Walks ids rather than the map so that the collection keeps the caller's order; ids with no
    // row are skipped.
    for (uint32_t id : ids) {
        auto found = objects.find(id);
        if (found != objects.end())
            collection->Add(found->second); // an id asked for twice shares its object
    }
}

void CSQLiteDatabaseManager::LoadRange(CDatabaseObjectCollection* collection, int first, int last)
{
    const tarnwick::ObjectClass* objectClass = collection ? collection->GetElementClass() : nullptr;
    CDatabaseClassEntry* entry = objectClass ? FindEntry(objectClass->name) : nullptr;
    if (!entry || !collection->ClampRange(first, last))
        return;
    std::vector<uint32_t> ids;
    // Only entries that have no object yet and a non-zero id are asked for.
    for (int i = first; i <= last; ++i) {
        const ObjectEntry& item = collection->GetEntry(i);
        if (!item.object && item.id != 0)
            ids.push_back(item.id);
    }
    if (ids.empty())
        return;
    std::map<uint32_t, CDatabaseObject*> objects;
    LoadObjects(*entry, ids, objects);
    for (int i = first; i <= last; ++i) {
        const ObjectEntry& item = collection->GetEntry(i);
        // An entry that already has an object is left as it is.
        auto found = item.object ? objects.end() : objects.find(item.id);
        if (found != objects.end())
            collection->SetAt(i, found->second);
    }
}

void CSQLiteDatabaseManager::FillRecord(CSQLiteRecordSet& recordSet, uint32_t id, const CByteStream& bytes)
{
    CSQLiteRecord* record = recordSet.AddRecord();
    record->GetCell(0).Int = id;
    record->GetCell(1).GetBlob() = bytes;
}

bool CSQLiteDatabaseManager::SaveObject(CDatabaseObject* object, int kind)
{
    CSQLiteRecordSet* recordSet = GetRecordSet(object);
    if (!recordSet) {
        m_lastError = "no table holds objects of this class";
        return false;
    }
    if ((kind == 0 || kind == 1) && object->GetId() == 0) {
        // Ids start at 1 and a row keyed 0 is never listed or loaded again:
        // storing it would lose the object while reporting success.
        m_lastError = "the object has no id";
        return false;
    }
    // FindEntry cannot return null here, since the record set was found through the same entry.
    CTableLock lock(*FindEntry(object->GetRuntimeClass()->name), "SaveObject");
    // The object writes itself into these bytes before the record set is cleared, because writing
    // may load other objects, and each load empties the record set.
    CByteStream bytes;
    if (kind == 0 || kind == 1)
        object->SaveToStream(bytes);
    recordSet->Clear();
    if (kind == 0 || kind == 1)
        FillRecord(*recordSet, object->GetId(), bytes);
    else if (kind == 2)
        recordSet->MarkDeleted(object->GetId());
    // A kind other than 0, 1 or 2 leaves the record set empty, and saving nothing succeeds, so the
    // call returns true without touching the file.
    bool saved = m_database->Save(recordSet);
    // Lets go of the copy of the bytes held in the record.
    recordSet->Clear();
    return saved || Failed();
}

bool CSQLiteDatabaseManager::SaveCollection(CDatabaseObjectCollection* collection, int kind, const RecordSink& sink)
{
    const tarnwick::ObjectClass* objectClass = collection ? collection->GetElementClass() : nullptr;
    CDatabaseClassEntry* entry = objectClass ? FindEntry(objectClass->name) : nullptr;
    CSQLiteRecordSet* recordSet = entry && m_database ? m_database->GetRecordSet(entry->GetTableName()) : nullptr;
    // Any kind other than 1 returns true at once; kind 1 with no table returns false.
    if (kind != 1 || !recordSet)
        return kind != 1;
    CTableLock lock(*entry, "SaveCollection");
    // One transaction around the batches: a failure leaves none of them behind.
    tarnwick::SQLiteSavepoint savepoint(m_database->GetConnection(), "save_collection");
    if (savepoint.GetBeginResult() != SQLITE_OK) {
        m_lastError = savepoint.GetError();
        return false;
    }
    // Each batch is written out before its records are added (see FillRecord).
    std::vector<std::pair<uint32_t, CByteStream>> batch;
    auto saveBatch = [&] {
        recordSet->Clear();
        for (const auto& [id, bytes] : batch)
            FillRecord(*recordSet, id, bytes);
        batch.clear();
        return m_database->Save(recordSet);
    };
    bool saved = true;
    const int count = collection->GetCount();
    // Each entry counts towards the batch boundary, resolved or not, so a batch may hold fewer
    // than 50 rows.
    for (int i = 0; i < count && saved; ++i) {
        if (CDatabaseObject* object = collection->GetEntry(i).object) {
            batch.emplace_back(object->GetId(), CByteStream());
            object->SaveToStream(batch.back().second);
            // The sink gets the finished bytes before their batch is written.
            if (sink)
                sink(*object, batch.back().second);
        }
        // With 120 entries, batches are saved at i = 49 and i = 99, and the last 20 after the
        // loop; with exactly 100, the final call saves an empty batch, which succeeds without
        // writing.
        if ((i + 1) % kSaveBatch == 0)
            saved = saveBatch();
    }
    if (saved)
        saved = saveBatch();
    recordSet->Clear();
    // Rolling back the savepoint takes back every batch this call has already written.
    if (!saved) {
        Failed();
        savepoint.Rollback();
        return false;
    }
    if (savepoint.Commit() == SQLITE_OK)
        return true;
    m_lastError = savepoint.GetError();
    return false;
}

bool CSQLiteDatabaseManager::LoadAllIds(CDatabaseObjectCollection* collection)
{
    const tarnwick::ObjectClass* objectClass = collection ? collection->GetElementClass() : nullptr;
    CDatabaseClassEntry* entry = objectClass ? FindEntry(objectClass->name) : nullptr;
    if (!entry || !m_database)
        return false;
    std::vector<uint32_t> ids;
    // The empty condition reads the Id of every row.
    if (!m_database->LoadIds(entry->GetTableName(), "", ids))
        return Failed();
    collection->AddIds(ids);
    return true;
}

int CSQLiteDatabaseManager::Vacuum()
{
    // After CloseDatabase there is no database to clean, and SQLITE_MISUSE is returned without
    // recording an error.
    if (!m_database)
        return SQLITE_MISUSE;
    int result = m_database->Vacuum();
    if (result != SQLITE_OK)
        Failed();
    return result;
}
