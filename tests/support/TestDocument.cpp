/*
 * Implements the object-manager hooks by passing the owned database manager to shared helpers, and
 * counts loads for tests to inspect. The hooks have a database only after OpenDatabase succeeds.
 * CloseDatabase, also run by the destructor, stops the keeper thread before closing.
 */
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
    // A second open while one is open returns true and ignores the new path.
    if (m_database)
        return true;
    auto database = std::make_unique<CDatabaseManager>(path);
    database->RegisterTable(TableName, &CTestRecord::ClassInfo);
    m_lastOpenResult = database->Open();
    // The result is recorded even on failure, but the manager is kept only when Open did not fail.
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
    // The keeper thread is stopped first so it no longer touches the database while it closes.
    StopKeeperThread();
    m_database->Close();
    m_database.reset();
}

void CTestDocument::LoadRange(CDatabaseObjectCollection* collection, int first, int last)
{
    // Adds the count that ResolveFromCacheAndDatabase returns to the running total of database
    // requests.
    loadedFromDatabase += ResolveFromCacheAndDatabase(m_database.get(), collection, first, last);
}

void CTestDocument::LoadCollection(CDatabaseObjectCollection* collection)
{
    if (IsOwningThread()) {
        LoadRange(collection, 0, -1);
        return;
    }
    ++marshalledLoads;
    // On other threads, the request is counted and a call of this same method is handed to
    // CallOnUiThread.
    tarnwick::CallOnUiThread([this, collection] { LoadCollection(collection); });
}

CDatabaseObject* CTestDocument::GetObject(const tarnwick::ObjectClass* objectClass, uint32_t id)
{
    return FindOrLoad(m_database.get(), objectClass, id);
}

bool CTestDocument::OnObjectEvent(CDatabaseObject* object, int kind)
{
    return StoreAndCache(m_database.get(), object, kind);
}

