// The 10,000 user features of the database benchmarks: 9,000 huts, 900
// tracks of 1,000 points and 100 navigation routes of 20 waypoints held in
// memory, all around 41 degrees south, 174 degrees east; made once, without ids.
#pragma once

#include "foundation/DatabaseObjectCollection.h"
#include "geodata/coords/Projections.h"
#include "geodata/features/UserFeature.h"

#include <cstdint>
#include <string>

namespace bench {

inline constexpr int kFeatureCount = 10000;

inline CGeoPoint PointAt(double latitude, double longitude, int altitude, double time)
{
    int lat = 0;
    int lon = 0;
    tarnwick::DegreesToSemicircles(latitude, longitude, &lat, &lon);
    return CGeoPoint(lat, lon, altitude, time);
}

// The features, without ids; navigation routes hold their waypoints in memory.
inline CDatabaseObjectCollection& Features()
{
    static CDatabaseObjectCollection* features = [] {
        auto* made = new CDatabaseObjectCollection(&CUserFeature::ClassInfo, nullptr);
        for (int i = 0; i < kFeatureCount; ++i) {
            auto* feature = new CUserFeature();
            feature->SetName("Feature " + std::to_string(i) + " \xC5\x8Chau");
            feature->SetDescription("A description of the feature, a line or two long.");
            feature->SetGroup1("Canterbury");
            feature->SetSymbol(8255);
            feature->SetRoot(PointAt(-41.0 - i * 1e-4, 174.0 + i * 1e-4, i % 1000, 45000.0 + i));
            if (i < 9000) {
                feature->SetType(uftHut);
            } else if (i < 9900) {
                feature->SetType(uftTrack);
                CGeoPath path;
                for (int p = 0; p < 1000; ++p)
                    path.GetPoints().push_back(PointAt(-41.0 - p * 1e-5, 174.0 + i * 1e-5, p % 500, 45000.0 + p / 86400.0));
                feature->SetPath(path);
            } else {
                feature->SetType(uftNavigationRoute);
                for (int w = 0; w < 20; ++w) {
                    auto* waypoint = new CUserFeature();
                    waypoint->SetName("Waypoint " + std::to_string(w));
                    waypoint->SetRoot(PointAt(-41.0 - w * 1e-3, 174.0 + w * 1e-3, w, 0));
                    feature->AddChild(waypoint);
                }
            }
            made->Add(feature);
        }
        return made;
    }();
    return *features;
}

// Gives the features the block of ids that starts at first.
inline void AssignIds(CDatabaseObjectCollection& features, uint32_t first)
{
    for (int i = 0; i < features.GetCount(); ++i) {
        features.GetEntry(i).object->SetId(first + static_cast<uint32_t>(i));
        features.SetIdAt(i, first + static_cast<uint32_t>(i));
    }
}

} // namespace bench
