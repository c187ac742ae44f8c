#include "geodata/features/CopiedWaypointLinker.h"

#include "foundation/ByteStream.h"
#include "foundation/DatabaseManager.h"
#include "foundation/DatabaseObjectCollection.h"
#include "foundation/DebugLog.h"
#include "foundation/SQLiteDatabase.h"
#include "geodata/features/UserFeature.h"

#include <string_view>

namespace tarnwick {

namespace {

// A row's record: the leading word, the name and the description (each up
// to and with a NUL), the settings block's length, then its pairs, the first
// of which is the type. A row is judged by these first bytes alone, without
// a search through its path or its children.
constexpr const char* kNameBytes = "instr(substr(Data, 5), X'00')"; // the name's, with its NUL
constexpr const char* kRouteTypePair = "X'5479706500313000'";      // "Type" "10"

CStringX RowName()
{
    return CStringX("substr(Data, 5, ") + kNameBytes + ")";
}

CStringX RouteRowCondition()
{
    const CStringX descriptionBytes = CStringX("instr(substr(Data, 5 + ") + kNameBytes + "), X'00')";
    return CStringX("substr(Data, 9 + ") + kNameBytes + " + " + descriptionBytes + ", 8) = " + kRouteTypePair;
}

// Names per query, to keep its text short.
constexpr size_t kNamesPerQuery = 200;

// The name with its NUL as an SQL blob literal, as a row holds it.
CStringX NameBlobLiteral(std::string_view name)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    CStringX literal = "X'";
    for (unsigned char byte : name) {
        literal += kDigits[byte >> 4];
        literal += kDigits[byte & 0x0F];
    }
    return literal + "00'";
}

std::string_view StoredBytes(const CByteStream& stream)
{
    return {reinterpret_cast<const char*>(stream.GetData()), static_cast<size_t>(stream.GetSize())};
}

// A route that names all its points (as every route written since records
// named them does) has nothing to link.
bool HoldsACopy(CUserFeature& route)
{
    const CDatabaseObjectCollection* children = route.FindChildren();
    for (int i = 0; children && i < children->GetCount(); ++i)
        if (children->GetEntry(i).id == 0)
            return true;
    return false;
}

// The little-endian int32 at the offset: a leading word, or a length.
uint32_t WordAt(std::string_view record, size_t offset)
{
    uint32_t word = 0;
    for (size_t byte = 0; byte < 4; ++byte)
        word |= static_cast<uint32_t>(static_cast<unsigned char>(record[offset + byte])) << (8 * byte);
    return word;
}

// Where a sound route's child records start: past its leading word, its
// name and description with their NULs, its settings block with the block's
// length, and its child count.
size_t ChildRecordsStart(std::string_view record)
{
    size_t offset = record.find('\0', 4) + 1;
    offset = record.find('\0', offset) + 1;
    return offset + 4 + WordAt(record, offset) + 4;
}

} // namespace

CopiedWaypointLinker::CopiedWaypointLinker(CDatabaseManager& manager, const CStringX& featureTable)
    : m_manager(manager)
{
    m_database = manager.GetEngine() ? manager.GetEngine()->GetDatabase() : nullptr;
    m_rows = m_database ? m_database->GetRecordSet(featureTable) : nullptr;
}

CopiedWaypointLinker::PointKey CopiedWaypointLinker::KeyOf(const CUserFeature& point)
{
    return {point.GetType(), point.GetName(), point.RootRef().longitude, point.RootRef().latitude};
}

template <typename Visit> bool CopiedWaypointLinker::ReadRows(const CStringX& condition, Visit visit)
{
    if (!m_rows || !m_database->Load(m_rows, condition))
        return false;
    for (int i = 0; i < m_rows->GetRecordCount(); ++i) {
        CSQLiteRecord& row = *m_rows->GetRecord(i);
        CByteStream& bytes = row.GetCell(1).GetBlob();
        bytes.SetPosition(0);
        visit(static_cast<uint32_t>(row.GetCell(0).Int), bytes);
    }
    m_rows->Clear();
    return true;
}

int CopiedWaypointLinker::Run()
{
    if (!ReadCopyRoutes() || m_routes.empty() || !ReadNamedPoints())
        return 0;
    std::vector<const CopyRoute*> linked;
    for (CopyRoute& route : m_routes)
        if (Link(route))
            linked.push_back(&route);
    if (linked.empty() || !Store(linked))
        return 0;
    DebugLog("Waypoints of " + CStringX(static_cast<int>(linked.size())) + " route(s) in " + m_manager.GetPath() +
             " linked to the stored points they were copied from");
    return static_cast<int>(linked.size());
}

std::optional<CopiedWaypointLinker::CopyRoute> CopiedWaypointLinker::ReadCopyRoute(uint32_t id, CByteStream& stored)
{
    CUserFeature route;
    route.Read(stored);
    if (route.GetType() != uftNavigationRoute || route.IsDamaged() || stored.GetRemaining() != 0 ||
        !HoldsACopy(route))
        return std::nullopt;
    // Each child's record is read where the one before it ended, so that its
    // leading word is known to be where it is taken to be.
    CopyRoute found{id, std::string(StoredBytes(stored)), {}};
    size_t offset = ChildRecordsStart(found.record);
    for (int i = 0; i < route.FindChildren()->GetCount(); ++i) {
        stored.SetPosition(static_cast<int32_t>(offset));
        CUserFeature child;
        child.Read(stored);
        if (child.IsDamaged())
            return std::nullopt;
        if (WordAt(found.record, offset) == 0 && child.GetKind() == 0)
            found.copies.push_back({offset, KeyOf(child)});
        offset = static_cast<size_t>(stored.GetPosition());
    }
    if (offset != found.record.size())
        return std::nullopt;
    return found;
}

bool CopiedWaypointLinker::ReadCopyRoutes()
{
    return ReadRows(RouteRowCondition(), [&](uint32_t id, CByteStream& stored) {
        if (std::optional<CopyRoute> route = ReadCopyRoute(id, stored); route && !route->copies.empty()) {
            for (const Copy& copy : route->copies)
                m_names.insert(std::get<CStringX>(copy.key));
            m_routes.push_back(std::move(*route));
        }
    });
}

bool CopiedWaypointLinker::ReadNamedPoints()
{
    auto remember = [&](uint32_t id, CByteStream& stored) {
        CUserFeature point;
        point.Read(stored);
        if (!point.IsDamaged() && point.GetKind() == 0)
            m_points[KeyOf(point)].push_back(id);
    };
    auto name = m_names.begin();
    while (name != m_names.end()) {
        CStringX literals;
        for (size_t n = 0; n < kNamesPerQuery && name != m_names.end(); ++n, ++name)
            literals += (literals.empty() ? "" : ",") + NameBlobLiteral(*name);
        if (!ReadRows(RowName() + " IN (" + literals + ")", remember))
            return false;
    }
    return true;
}

bool CopiedWaypointLinker::Link(CopyRoute& route) const
{
    bool any = false;
    for (const Copy& copy : route.copies) {
        const auto found = m_points.find(copy.key);
        if (found == m_points.end() || found->second.size() != 1)
            continue;
        const uint32_t point = found->second.front();
        for (size_t byte = 0; byte < 4; ++byte)
            route.record[copy.offset + byte] = static_cast<char>(point >> (8 * byte));
        any = true;
    }
    return any;
}

bool CopiedWaypointLinker::Store(const std::vector<const CopyRoute*>& routes)
{
    m_rows->Clear();
    for (const CopyRoute* route : routes) {
        CSQLiteRecord& row = *m_rows->AddRecord();
        row.GetCell(0).Int = route->id;
        row.GetCell(1).GetBlob().Write(route->record.data(), static_cast<int32_t>(route->record.size()));
    }
    // One transaction: every route, or none.
    const bool stored = m_database->Save(m_rows);
    m_rows->Clear();
    if (!stored)
        DebugLog("Waypoints of routes in " + m_manager.GetPath() + " stay copies, the routes cannot be stored: " +
                 m_database->GetLastError());
    return stored;
}

} // namespace tarnwick
