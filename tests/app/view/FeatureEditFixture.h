// User features for view tests: features made at ground places of the
// fixture series, a database filled before the program starts, and the rows
// of the file read through a second connection of their own.
#pragma once

#include "ViewFixture.h"

#include "editing/UndoStack.h"
#include "geodata/features/UserFeature.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CQuillonDoc;
struct sqlite3;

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
// The same rows read back as features (each with its id), by id.
std::map<uint32_t, std::unique_ptr<CUserFeature>> StoredFeatures(const std::string& path);
// Makes the file hold exactly these rows, through a connection of the test's
// own, as another program (an earlier version) would have left it.
void WriteStoredRecords(const std::string& path, const std::map<uint32_t, std::string>& rows);
// The record bytes the feature is stored as.
std::string RecordOf(const CUserFeature& feature);

// count ground places from the first, each step metres east and north of the last.
std::vector<CGroundPoint> Line(CGroundPoint from, int count, int stepEast, int stepNorth = 0);
// A track 1950 m long heading east (a reference held, id 0), with a minute
// between points and two three-hour gaps (before points 15 and 30).
CUserFeature* TimedTrack(const std::string& name);

// The path's points in the NZTM grid.
std::vector<CGroundPoint> GridOf(const CUserFeature& feature);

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

// Everything an operation must leave as it was when it fails or is declined.
struct ViewState {
    std::map<uint32_t, std::string> records;
    std::map<uint32_t, std::vector<std::string>> rows;
    std::vector<uint32_t> numbers;
    std::vector<std::string> undo;
    std::vector<std::string> redo;
    uint32_t context = 0;
    bool operator==(const ViewState&) const = default;
};

// "kind:description" of each step, bottom first.
std::vector<std::string> StepNames(CUndoStack& stack);

// The view's state over its database file: the file's rows (read by a
// connection of the test's own), the table's rows, the numbers and both stacks.
ViewState CaptureViewState(CQuillonView& view, const std::string& path);

// A running view over a database filled before it starts, with the checks
// the editing tests make of the file, the table, the cache and the stacks.
class FeatureEditTest : public ::testing::Test {
protected:
    // A world on other tables, before it starts.
    void UseTables(const ViewWorld::Tables& tables) { m_world.emplace(tables); }
    void Start(const std::vector<CUserFeature*>& stored = {});
    CQuillonView& View() { return world.View(); }
    CQuillonDoc& Document();
    sqlite3* Connection();
    void Sql(const std::string& sql);
    int64_t SqlNumber(const std::string& sql);
    // The document's feature (cached), with a reference for the caller.
    CUserFeature* Live(uint32_t id);
    // The same, held by the test until it ends.
    CUserFeature* Hold(uint32_t id);
    ViewState Capture();
    // Each live feature reads as the file holds it: no stale cache entry.
    void ExpectCacheMatchesFile();
    // After the operation: Undo gives the state before back, Redo the state after.
    void ExpectUndoRedo(const ViewState& before);

private:
    std::optional<ViewWorld> m_world{std::in_place};

protected:
    // Stays the world's name when UseTables puts another in its place.
    ViewWorld& world = *m_world;
    std::string path;
    std::list<FeatureRef> held;
};

} // namespace featuretest
