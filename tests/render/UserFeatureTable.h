// The "User features" table of the render tests, as the view builds it from
// the features it holds: per feature its id, its type and name (the columns
// shown in lists), its bounds (a track's or a navigation route's path, else
// its root) and its position, in latitude/longitude units.
#pragma once

#include "geodata/features/UserFeature.h"
#include "geodata/features/UserFeatureTypes.h"
#include "geodata/tables/MemoryTable.h"
#include "support/TableFileWriter.h"

#include <string>
#include <vector>

namespace render_test {

// Writes the table to the file and loads it; false when either fails.
inline bool LoadUserFeatureTable(const std::vector<CUserFeature*>& features, const std::string& path,
                                 CMemoryTable& table)
{
    TableFileWriter writer({{3, "Id"}, {1, "Type"}, {1, "Name"}, {3, "Left"}, {3, "Top"}, {3, "Right"},
                            {3, "Bottom"}, {3, "East"}, {3, "North"}});
    for (CUserFeature* feature : features) {
        const CGeoPoint root = feature->GetRoot();
        CGeoPath::LatLonBounds bounds;
        bounds.minLongitude = bounds.maxLongitude = root.longitude;
        bounds.minLatitude = bounds.maxLatitude = root.latitude;
        if (feature->GetType() == uftTrack || feature->GetType() == uftNavigationRoute)
            bounds = feature->GetPath().GetLatLonBounds();
        writer.Int(static_cast<int32_t>(feature->GetId()))
            .Text(UserFeatureTypeName(feature->GetType()))
            .Text(feature->GetName())
            .Int(bounds.minLongitude)
            .Int(bounds.maxLatitude)
            .Int(bounds.maxLongitude)
            .Int(bounds.minLatitude)
            .Int(root.longitude)
            .Int(root.latitude);
    }
    return writer.Save(path) && table.LoadFromFile(path, "Type,Name");
}

} // namespace render_test
