#include "foundation/DatabaseManager.h"

#include "foundation/DebugLog.h"
#include "foundation/ObjectManager.h"
#include "foundation/SQLiteDatabase.h"
#include "foundation/SQLiteSavepoint.h"

#include <filesystem>
#include <sqlite3.h>

CDatabaseManager::CDatabaseManager(const CStringX& path, Mode mode) : m_path(path), m_mode(mode)
{
    if (mode == Mode::ReadOnly)
        return;
    std::filesystem::path folder = std::filesystem::path(static_cast<const std::string&>(path)).parent_path();
    std::error_code error;
    if (!folder.empty())
        std::filesystem::create_directories(folder, error); // a failure shows when Open cannot create the file
}

CDatabaseManager::~CDatabaseManager()
{
    Close();
}

void CDatabaseManager::RegisterTable(const CStringX& tableName, const tarnwick::ObjectClass* objectClass)
{
    if (objectClass)
        m_classEntries[objectClass->name] = std::make_unique<CDatabaseClassEntry>(tableName, objectClass);
}

const CStringX& CDatabaseManager::GetLastError() const
{
    return m_engine && !m_engine->GetLastError().empty() ? m_engine->GetLastError() : m_lastError;
}

void CDatabaseManager::SetLastError(const CStringX& reason)
{
    m_lastError = reason;
    if (m_engine)
        m_engine->ClearLastError();
}

int CDatabaseManager::Open()
{
    if (m_engine)
        return OpenedExisting;
    m_lastError.clear();
    m_locked = false;
    m_unusable = false;
    const bool readOnly = m_mode == Mode::ReadOnly;
    auto engine = std::make_unique<CSQLiteDatabaseManager>(
        m_path, readOnly ? CSQLiteDatabase::Access::ReadOnly : CSQLiteDatabase::Access::ReadWrite);
    CSQLiteDatabase* database = engine->GetDatabase();
    auto fail = [&](const CStringX& reason, bool foreignLayout = false) {
        m_lastError = reason;
        m_locked = database->LastFailureWasBusy();
        m_unusable = !m_locked && (database->LastFailureWasDamage() || foreignLayout);
        if (m_logOpenFailures)
            DebugLog("Cannot use database " + m_path + ": " + reason);
        return OpenFailed;
    };
    if (!database->IsOpen())
        return fail(database->GetLastError());
    const bool newFile = database->IsNewFile();
    if (readOnly && newFile)
        return fail("the file is empty", true);
    // Nothing is written before the file has shown itself to be a sound
    // database, so a file that is not one stays as it was for the caller to set aside.
    if (!newFile && !database->CheckIntegrity())
        return fail(database->GetLastError());
    // A file that held none of the tables is a new database to its owner, who
    // then writes its first records (the id counter) as into a new file.
    bool anyTableFound = false;
    for (const auto& [className, entry] : m_classEntries) {
        engine->RegisterClass(entry->GetTableName(), entry->GetClass());
        if (database->TableExists(entry->GetTableName()))
            anyTableFound = true;
        else if (readOnly)
            return fail("no table " + entry->GetTableName(), true);
        if (!engine->CreateClassTable(entry->GetTableName()))
            return fail(engine->GetLastError());
        // A table of the same name written in another layout cannot be read.
        CSQLiteRecordSet* recordSet = database->GetRecordSet(entry->GetTableName());
        if (!database->Load(recordSet, "0")) {
            // Only SQL that does not fit the table's columns fails plainly (SQLITE_ERROR).
            bool foreign = !database->LastFailureWasBusy() && database->GetLastFailureCode() == SQLITE_ERROR;
            return fail("table " + entry->GetTableName() + " cannot be read: " + database->GetLastError(), foreign);
        }
    }
    m_engine = std::move(engine);
    // Judged by the tables rather than the file: CreatedNew promises the owner
    // that none of its records is stored yet.
    const bool createdNew = m_classEntries.empty() ? newFile : !anyTableFound;
    return createdNew ? CreatedNew : OpenedExisting;
}

void CDatabaseManager::Close()
{
    m_engine.reset();
}

CDatabaseObject* CDatabaseManager::LoadObject(const tarnwick::ObjectClass* objectClass, uint32_t id)
{
    return m_engine ? m_engine->LoadObject(objectClass, id) : nullptr;
}

void CDatabaseManager::LoadIds(CDatabaseObjectCollection* collection, const std::vector<uint32_t>& ids)
{
    if (m_engine)
        m_engine->LoadIds(collection, ids);
}

void CDatabaseManager::LoadRange(CDatabaseObjectCollection* collection, int first, int last)
{
    if (m_engine)
        m_engine->LoadRange(collection, first, last);
}

bool CDatabaseManager::SaveObject(CDatabaseObject* object, int kind)
{
    if (!m_engine) {
        m_lastError = "the database is not open";
        return false;
    }
    return m_engine->SaveObject(object, kind);
}

bool CDatabaseManager::SaveCollection(CDatabaseObjectCollection* collection,
                                      const CSQLiteDatabaseManager::RecordSink& sink)
{
    if (!m_engine) {
        m_lastError = "the database is not open";
        return false;
    }
    return m_engine->SaveCollection(collection, ObjectChanged, sink);
}

bool CDatabaseManager::LoadAllIds(CDatabaseObjectCollection* collection)
{
    return m_engine && m_engine->LoadAllIds(collection);
}

bool CDatabaseManager::Compact()
{
    if (!m_engine) {
        m_lastError = "the database is not open";
        return false;
    }
    return m_engine->Vacuum() == SQLITE_OK;
}

std::unique_ptr<tarnwick::SQLiteSavepoint> CDatabaseManager::OpenSavepoint(const char* name)
{
    CSQLiteDatabase* database = m_engine ? m_engine->GetDatabase() : nullptr;
    if (!database || !database->GetConnection()) {
        SetLastError("the database is not open");
        return nullptr;
    }
    auto savepoint = std::make_unique<tarnwick::SQLiteSavepoint>(database->GetConnection(), name);
    if (savepoint->GetBeginResult() != SQLITE_OK) {
        SetLastError(savepoint->GetError());
        return nullptr;
    }
    return savepoint;
}
