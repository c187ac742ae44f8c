#include "support/TestDocument.h"

#include "support/TestRecord.h"
#include "foundation/DatabaseObject.h"
#include "foundation/DatabaseObjectCollection.h"
#include "platform/CallQueue.h"

CTestDocument::~CTestDocument()
{
    CloseDatabase();
}

bool CTestDocument::OpenDatabase(const CStringX& path)
{
    if (m_database)
        return true;
    auto database = std::make_unique<CDatabaseManager>(path);
    database->RegisterTable(TableName, &CTestRecord::ClassInfo);
    m_lastOpenResult = database->Open();
    if (m_lastOpenResult == CDatabaseManager::OpenFailed)
        return false;
    m_database = std::move(database);
    StartKeeperThread();
    return true;
}

void CTestDocument::CloseDatabase()
{
    if (!m_database)
        return;
    StopKeeperThread();
    m_database->Close();
    m_database.reset();
}

void CTestDocument::LoadRange(CDatabaseObjectCollection* collection, int first, int last)
{
    if (!collection || !collection->ClampRange(first, last))
        return;
    std::vector<uint32_t> missing;
    for (int i = first; i <= last; ++i) {
        const ObjectEntry& entry = collection->GetEntry(i);
        if (entry.object || entry.id == 0)
            continue;
        if (CDatabaseObject* cached = FindCached(entry.id)) {
            collection->SetAt(i, cached);
            cached->Release();
        } else {
            missing.push_back(entry.id);
        }
    }
    if (missing.empty() || !m_database)
        return;
    loadedFromDatabase += static_cast<int>(missing.size());
    CDatabaseObjectCollection loaded(collection->GetElementClass(), nullptr);
    m_database->LoadIds(&loaded, missing);
    MergeIntoCache(&loaded);
    for (int i = first; i <= last; ++i) {
        const ObjectEntry& entry = collection->GetEntry(i);
        if (entry.object)
            continue;
        int position = loaded.FindIndex(entry.id);
        if (position < 0)
            continue;
        CDatabaseObject* object = loaded.GetEntry(position).object;
        collection->SetAt(i, object);
        object->SetManager(this);
    }
}

void CTestDocument::LoadCollection(CDatabaseObjectCollection* collection)
{
    if (IsOwningThread()) {
        LoadRange(collection, 0, -1);
        return;
    }
    ++marshalledLoads;
    tarnwick::CallOnUiThread([this, collection] { LoadCollection(collection); });
}

void CTestDocument::ReloadCollection(CDatabaseObjectCollection* collection, const std::vector<uint32_t>& ids)
{
    collection->RemoveAll();
    collection->AddIds(ids);
    collection->SetManager(this);
    LoadCollection(collection);
}

CDatabaseObject* CTestDocument::GetObject(const tarnwick::ObjectClass* objectClass, uint32_t id)
{
    if (id == 0)
        return nullptr;
    if (CDatabaseObject* cached = FindCached(id))
        return cached;
    CDatabaseObject* object = m_database ? m_database->LoadObject(objectClass, id) : nullptr;
    if (object)
        AddToCache(object);
    return object;
}

bool CTestDocument::OnObjectEvent(CDatabaseObject* object, int kind)
{
    if (!m_database || !m_database->SaveObject(object, kind))
        return false;
    if (kind == ObjectDeleted)
        object->SetDeleted(true);
    else if (!object->IsCached())
        AddToCache(object);
    return true;
}

void CTestDocument::AttachCollection(CDatabaseObjectCollection* collection)
{
    AddCachedIds(collection);
    collection->SetManager(this);
}
