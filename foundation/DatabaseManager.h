// CDatabaseManager: the persistence side of the object store for one
// database file: which class lives in which table, loading objects by id,
// storing and deleting them, listing stored ids and compacting the file.
#pragma once

#include "foundation/ClassRegistry.h"
#include "foundation/DatabaseClassEntry.h"
#include "foundation/SQLiteDatabaseManager.h"
#include "foundation/StringX.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class CDatabaseObject;
class CDatabaseObjectCollection;

namespace tarnwick {
class SQLiteSavepoint;
}

class CDatabaseManager {
public:
    // Results of Open.
    enum OpenResult : int { OpenFailed = 0, OpenedExisting = 1, CreatedNew = 2 };

    // ReadOnly reads a database another program keeps: nothing is created or
    // written, not even a missing folder, file or table.
    enum class Mode { ReadWrite, ReadOnly };

    // Read-write creates the folder of the path (with its parents) when missing.
    explicit CDatabaseManager(const CStringX& path, Mode mode = Mode::ReadWrite);
    virtual ~CDatabaseManager();
    CDatabaseManager(const CDatabaseManager&) = delete;
    CDatabaseManager& operator=(const CDatabaseManager&) = delete;

    // Before Open: the class whose objects the table holds.
    void RegisterTable(const CStringX& tableName, const tarnwick::ObjectClass* objectClass);
    // OpenFailed (reason in GetLastError; the file is left as it was) when the
    // file is not a usable database; CreatedNew for a missing or empty file,
    // or one that held none of the registered tables; OpenedExisting
    // otherwise. Tables missing from the file are created.
    virtual int Open();
    // A failed Open writes its reason to the diagnostic log unless this is
    // off: an owner that tries again and again logs a failure once itself.
    void SetLogOpenFailures(bool log) { m_logOpenFailures = log; }
    void Close();
    bool IsOpen() const { return m_engine != nullptr; }
    // After Open failed: true when another connection or process held the
    // file, which is then no reason to take it for damaged and set it aside.
    bool WasLocked() const { return m_locked; }
    // After Open failed: true when the file is unusable as this database (not
    // a database, damaged, or holding a table of another layout), so that its
    // owner may set it aside and start a new one. Any other failure (access
    // rights, I/O) says nothing about the file and must leave it alone.
    bool WasUnusable() const { return m_unusable; }
    const CStringX& GetPath() const { return m_path; }
    // SQLite's message, or another reason, for the last failure.
    const CStringX& GetLastError() const;
    CSQLiteDatabaseManager* GetEngine() const { return m_engine.get(); }

    CDatabaseObject* LoadObject(const tarnwick::ObjectClass* objectClass, uint32_t id);
    void LoadIds(CDatabaseObjectCollection* collection, const std::vector<uint32_t>& ids);
    void LoadRange(CDatabaseObjectCollection* collection, int first, int last);
    // False, with the reason in GetLastError, when the change was not stored.
    bool SaveObject(CDatabaseObject* object, int kind);
    // Stores every loaded object of the collection (created or changed) in
    // one transaction; false, with the reason in GetLastError and nothing
    // stored, when that failed.
    bool SaveCollection(CDatabaseObjectCollection* collection, const CSQLiteDatabaseManager::RecordSink& sink = {});
    bool LoadAllIds(CDatabaseObjectCollection* collection);
    // A savepoint on the file's connection, so that several saves succeed or
    // fail together; null, with the reason in GetLastError, when none could be opened.
    std::unique_ptr<tarnwick::SQLiteSavepoint> OpenSavepoint(const char* name);
    bool Compact();

protected:
    // A reason of the owner's own, reported by GetLastError until the next failure.
    void SetLastError(const CStringX& reason);

private:
    std::map<CStringX, std::unique_ptr<CDatabaseClassEntry>> m_classEntries;
    CStringX m_path;
    std::unique_ptr<CSQLiteDatabaseManager> m_engine;
    CStringX m_lastError;
    bool m_locked = false;
    bool m_unusable = false;
    bool m_logOpenFailures = true;
    Mode m_mode = Mode::ReadWrite;
};
