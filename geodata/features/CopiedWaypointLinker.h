// CopiedWaypointLinker: gives the navigation routes of a user-feature
// database that hold their waypoints as copies the stored points those copies
// were made from.
//
// A route's record ends with a complete record of each of its waypoints. The
// program once led each of them with 0, so that a route read back held
// copies: deleting it with its waypoints left the points behind, and deleting
// a point left the route running through it. Records now lead a waypoint with
// the id of the stored point, and a program that reads only the copies reads
// such a record as before. When a database opens, each copy that exactly one
// stored point matches (type, name and position, as stored) is led by that
// point's id; a copy that none or several match stays a copy, to be linked at
// a later opening once one point matches it (the other deleted). No other
// byte of the record changes.
#pragma once

#include "foundation/StringX.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

class CByteStream;
class CDatabaseManager;
class CSQLiteDatabase;
class CSQLiteRecordSet;
class CUserFeature;

namespace tarnwick {

class CopiedWaypointLinker {
public:
    // The database must be open, with its feature table registered.
    CopiedWaypointLinker(CDatabaseManager& manager, const CStringX& featureTable);

    // Stores every route that gained a link, all of them or none, and returns
    // how many were stored. When they cannot be stored (a file that cannot be
    // written, or one another program holds) the file stays as it was, the
    // routes keep their copies and the reason goes to the log; the next
    // opening tries again.
    int Run();

private:
    // What a copy and a stored point are matched by.
    using PointKey = std::tuple<int, CStringX, int32_t, int32_t>;
    static PointKey KeyOf(const CUserFeature& point);

    // A copy of a point: where its record starts in the route's record
    // (its leading word takes the id), and what it is matched by.
    struct Copy {
        size_t offset = 0;
        PointKey key;
    };
    struct CopyRoute {
        uint32_t id = 0;
        std::string record;
        std::vector<Copy> copies;
    };

    // Reads every row that meets the condition; false when SQLite failed.
    template <typename Visit> bool ReadRows(const CStringX& condition, Visit visit);
    // A route read soundly to its last byte that holds a copy of a point,
    // with its copies of points; none otherwise.
    static std::optional<CopyRoute> ReadCopyRoute(uint32_t id, CByteStream& stored);
    bool ReadCopyRoutes();
    // The stored point features whose names one of the copies bears.
    bool ReadNamedPoints();
    // Leads each copy that one point matches with its id; true when any was.
    bool Link(CopyRoute& route) const;
    bool Store(const std::vector<const CopyRoute*>& routes);

    CDatabaseManager& m_manager;
    CSQLiteDatabase* m_database = nullptr;
    CSQLiteRecordSet* m_rows = nullptr;
    std::vector<CopyRoute> m_routes;
    std::set<CStringX> m_names;
    // Matching stored points by key: their ids.
    std::map<PointKey, std::vector<uint32_t>> m_points;
};

} // namespace tarnwick
