#include "geodata/features/QuillonDatabaseManager.h"

#include "foundation/DebugLog.h"
#include "geodata/features/CopiedWaypointLinker.h"
#include "geodata/features/UserFeature.h"

#include <algorithm>

CQuillonDatabaseManager::CQuillonDatabaseManager(const CStringX& path) : CDatabaseManager(path) {}

CQuillonDatabaseManager::~CQuillonDatabaseManager()
{
    m_counter.reset();
    Close();
}

int CQuillonDatabaseManager::Open()
{
    if (IsOpen())
        return OpenedExisting;
    RegisterTable(kCounterTable, &CUniqueId::ClassInfo);
    RegisterTable(kFeatureTable, &CUserFeature::ClassInfo);
    const int result = CDatabaseManager::Open();
    if (result != OpenFailed)
        PrepareCounter(result);
    if (result == OpenedExisting)
        tarnwick::CopiedWaypointLinker(*this, kFeatureTable).Run();
    return result;
}

void CQuillonDatabaseManager::PrepareCounter(int openResult)
{
    m_counter = std::make_unique<CUniqueId>();
    int32_t stored = 0;
    if (openResult == OpenedExisting) {
        if (CDatabaseObject* loaded = LoadObject(&CUniqueId::ClassInfo, CUniqueId::kCounterId)) {
            if (auto* counter = dynamic_cast<CUniqueId*>(loaded))
                stored = counter->GetCounter();
            loaded->Release();
        }
    }
    // Every stored feature keeps its id: the counter starts above all of them,
    // whatever became of the counter row.
    int64_t largest = 0;
    if (!GetEngine()->GetDatabase()->MaxId(kFeatureTable, largest)) {
        // Without the largest stored id no new id is known to be free.
        m_counterProblem = "the largest stored feature id cannot be read: " + GetEngine()->GetDatabase()->GetLastError();
        DebugLog("Id counter of " + GetPath() + ": " + m_counterProblem);
        return;
    }
    m_counterProblem.clear();
    const int64_t lowest = std::clamp<int64_t>(largest + 1, 1, CUniqueId::kCounterId);
    const bool sound = stored >= lowest && stored <= static_cast<int64_t>(CUniqueId::kCounterId);
    m_counter->SetCounter(static_cast<int32_t>(sound ? stored : lowest));
    if (openResult == OpenedExisting && !sound)
        DebugLog("Id counter of " + GetPath() + " rebuilt from " + CStringX(stored) + " to " +
                 CStringX(m_counter->GetCounter()));
    if (openResult == CreatedNew || !sound) {
        // On a file that cannot be written this fails, and so will NextId.
        if (!SaveObject(m_counter.get(), openResult == CreatedNew ? 0 : 1))
            DebugLog("Cannot store the id counter of " + GetPath() + ": " + GetLastError());
    }
}

uint32_t CQuillonDatabaseManager::NextId(int count)
{
    if (!m_counter) {
        SetLastError("the database is not open");
        return 0;
    }
    if (count < 1) {
        SetLastError("no ids were asked for");
        return 0;
    }
    if (!m_counterProblem.empty()) {
        SetLastError(m_counterProblem);
        return 0;
    }
    const int32_t first = m_counter->GetCounter();
    const int64_t next = static_cast<int64_t>(first) + count;
    if (next > CUniqueId::kCounterId) {
        SetLastError("no more ids can be handed out");
        return 0;
    }
    m_counter->SetCounter(static_cast<int32_t>(next));
    if (!SaveObject(m_counter.get(), 1)) {
        m_counter->SetCounter(first);
        return 0;
    }
    return static_cast<uint32_t>(first);
}
