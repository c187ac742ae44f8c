// User features for view tests: features made at ground places of the
// fixture series, a database filled before the program starts, and the rows
// of the file read through a second connection of their own.
#pragma once

#include "ViewFixture.h"

#include "geodata/features/UserFeature.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace featuretest {

// The fixture database of a world: Documents/Tarnwick/UserFeatures.mdb.
std::string DatabasePath(const ShellEnvironment& world);

// New features (one reference held, id 0) at ground places of the NZTM grid.
CUserFeature* MakePoint(const std::string& name, CGroundPoint at, int type = uftPlace);
CUserFeature* MakeTrack(const std::string& name, const std::vector<CGroundPoint>& points, int type = uftTrack);
// A navigation route holding the points by id (stored points) or as objects.
CUserFeature* MakeNavRoute(const std::string& name, const std::vector<CUserFeature*>& points);

// Stores the features into the database file before the program runs; each
// gets its id.
void StoreBeforeStart(const std::string& path, const std::vector<CUserFeature*>& features);

// Stores the features into the world's database, starts the program and
// waits for its "User features" table; false when the table never came.
bool StartWithStoredFeatures(ViewWorld& world, const std::vector<CUserFeature*>& features, std::string& path);

// Every row of the file (id, stored record bytes), read by a connection of
// the test's own.
std::map<uint32_t, std::string> StoredRecords(const std::string& path);
// The record bytes the feature is stored as.
std::string RecordOf(const CUserFeature& feature);

// The row cells of the "User features" table for the id, as text; empty when
// it has no row.
std::vector<std::string> RowTexts(const CMemoryTable& table, uint32_t id);

// Releases on scope exit.
struct FeatureRef {
    explicit FeatureRef(CUserFeature* feature) : feature(feature) {}
    ~FeatureRef()
    {
        if (feature)
            feature->Release();
    }
    FeatureRef(const FeatureRef&) = delete;
    FeatureRef& operator=(const FeatureRef&) = delete;
    CUserFeature* operator->() const { return feature; }
    CUserFeature* get() const { return feature; }
    CUserFeature* feature;
};

} // namespace featuretest
