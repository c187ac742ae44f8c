// CTestDocument: a document for the object-store tests, doing what the
// program's document does with its cache and its database: resolve from the
// cache first and load the rest in one batch, hand loads from other threads
// to the UI thread, store every change through the database manager.
#pragma once

#include "foundation/DatabaseManager.h"
#include "foundation/ObjectManager.h"

#include <atomic>
#include <memory>

class CTestDocument : public CObjectManager {
public:
    static constexpr const char* TableName = "TestRecords";

    CTestDocument() = default;
    ~CTestDocument() override;

    // True when a database is open afterwards; the keeper runs while it is.
    bool OpenDatabase(const CStringX& path);
    // What a new document does: stop the keeper, close and drop the database.
    void CloseDatabase();
    CDatabaseManager* GetDatabaseManager() const { return m_database.get(); }
    int GetLastOpenResult() const { return m_lastOpenResult; }

    void LoadRange(CDatabaseObjectCollection* collection, int first, int last) override;
    void LoadCollection(CDatabaseObjectCollection* collection) override;
    CDatabaseObject* GetObject(const tarnwick::ObjectClass* objectClass, uint32_t id) override;
    bool OnObjectEvent(CDatabaseObject* object, int kind) override;

    // Loads handed over from other threads.
    std::atomic<int> marshalledLoads{0};
    // Ids the database was asked for, over all batches.
    int loadedFromDatabase = 0;

private:
    std::unique_ptr<CDatabaseManager> m_database;
    int m_lastOpenResult = 0;
};
