/*
 * Measures, for each listed row, the metres from the map's centre: first the straight chord to the
 * row's North/East position, then, for rows whose Type names a path, the distance to the loaded
 * feature's path wherever that feature can be put in the map's grid. Path rows are gathered with
 * their ids so one batched load serves them all.
 */
#include "editing/manage/FeatureDistances.h"

#include "editing/manage/VisitFeaturesInBatches.h"
#include "geodata/features/UserFeature.h"
#include "geodata/features/UserFeatureTypes.h"
#include "geodata/tables/MemoryTable.h"

#include <cmath>

namespace tarnwick {

std::vector<double> MeasureFeatureDistances(const CMemoryTable& table, const std::vector<int32_t>& rows,
                                            const ListGeometry& geometry)
{
    const int idColumn = table.GetColumnIndex("Id");
    const int typeColumn = table.GetColumnIndex("Type");
    const int eastColumn = table.GetColumnIndex("East");
    const int northColumn = table.GetColumnIndex("North");
    std::vector<double> metres(rows.size(), 0.0);
    std::vector<size_t> paths;
    std::vector<uint32_t> ids;
    for (size_t i = 0; i < rows.size(); ++i) {
        const int32_t row = rows[i];
        const CGeoPoint position(table.GetInt(row, northColumn), table.GetInt(row, eastColumn), 0, 0);
        // The square root of the squared chord, so a point keeps its straight distance from the
        // centre.
        metres[i] = std::sqrt(geometry.centre.SquaredChordTo(position));
        const char* type = typeColumn >= 0 ? table.GetStringCell(row, typeColumn) : nullptr;
        if (type && IsPathTypeName(type) != 0) {
            paths.push_back(i);
            ids.push_back(static_cast<uint32_t>(table.GetInt(row, idColumn)));
        }
    }
    if (paths.empty())
        return metres;
    // The visit index i counts path rows only; paths[i] leads back to that row's place in the
    // result.
    VisitFeaturesInBatches(geometry.document, ids, [&](size_t i, CUserFeature* feature) {
        double& distance = metres[paths[i]];
        if (!feature) {
            distance = 0;
            return;
        }
        if (geometry.gridKind != 0 && feature->SetGridKind(geometry.gridKind) &&
            feature->GetGridKind() == geometry.gridKind)
            distance = feature->GetPath().DistanceTo(geometry.centre.north, geometry.centre.east);
    });
    return metres;
}

} // namespace tarnwick
