// CQuillonDatabaseManager: the user-feature database ("UserFeatures.mdb"):
// the tables "UniqueId" (the id counter) and "UserFeatures", and the source
// of new feature ids, which are never handed out twice.
#pragma once

#include "foundation/DatabaseManager.h"
#include "geodata/features/UniqueId.h"

#include <cstdint>
#include <memory>

class CQuillonDatabaseManager : public CDatabaseManager {
public:
    static constexpr const char* kCounterTable = "UniqueId";
    static constexpr const char* kFeatureTable = "UserFeatures";

    explicit CQuillonDatabaseManager(const CStringX& path);
    ~CQuillonDatabaseManager() override;

    // Registers the two tables and opens the file (0 failed, 1 existing, 2
    // new). The counter is made at least one above every stored feature id;
    // a missing or spoilt counter row is rebuilt so and stored. A file that
    // cannot be written still opens; NextId then fails. The routes of an
    // existing file that hold copies of stored points are given those points
    // (CopiedWaypointLinker) before anything is read.
    int Open() override;
    // Reserves count consecutive ids and returns the first. The advanced
    // counter is stored before the ids are handed out; 0 (never an id), with
    // the counter unchanged and the reason in GetLastError, when it cannot
    // be stored, when count is below 1, when no database is open, or when
    // the block would reach the counter row's own id.
    uint32_t NextId(int count);
    // The next id to hand out; 0 while no database is open.
    int32_t PeekNextId() const { return m_counter ? m_counter->GetCounter() : 0; }

private:
    // Reads the counter row and corrects it against the stored features.
    void PrepareCounter(int openResult);

    std::unique_ptr<CUniqueId> m_counter;
    // Why the counter cannot be trusted (NextId then fails); empty when it can.
    CStringX m_counterProblem;
};
