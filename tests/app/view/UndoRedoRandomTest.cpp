// A seeded random run of user-feature edits on a running view with a real
// file: points, tracks, routes and navigation routes created, changed and
// deleted as the commands record them, with undo and redo in between. After
// every step the file (read by a connection of its own), the "User features"
// table and its index, the numbers and both stacks are checked against a
// model of the test's own: features by id and the stacks as snapshots.
#include "FeatureEditFixture.h"

#include "app/shell/QuillonDoc.h"
#include "app/undo/FeatureOperationScope.h"
#include "foundation/ByteStream.h"
#include "foundation/DatabaseObjectCollection.h"
#include "geodata/tables/MemoryTable.h"
#include "geodata/tables/SelectCriteria.h"
#include "render/BaseQuillonViewPort.h"
#include "support/ChildTestRun.h"
#include "support/MessageBoxRecorder.h"
#include "support/ModalDialogAnswerer.h"
#include "editing/ManageNavigationRouteDialog.h"
#include "editing/TabbedNavigationRouteDialog.h"
#include "geodata/coords/Projections.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <random>
#include <sstream>

namespace undo_redo_random_test {

using namespace featuretest;
using namespace tarnwick;

namespace {

// Names the environment variable that carries the database path to the child process; the child
// test runs only when it is set.
constexpr const char* kChildDatabase = "TARNWICK_UNDO_RANDOM_DATABASE";

// What the file must hold of a feature.
struct Expected {
    std::string name;
    std::string shortName;
    int type = 0;
    int longitude = 0;
    int latitude = 0;
    // Number of path points; both Of and DescribeStored set it to 0 for navigation routes.
    int pathPoints = 0;
    // Navigation routes: the stored points, by id (a route read again from
    // the file refers to the same points).
    std::vector<uint32_t> children;
    bool operator==(const Expected&) const = default;
};

// One line per feature, "name|shortName|type|longitude,latitude|pathPoints|childCount"; children
// are counted, not listed, because a feature read back from the file yields only its count here.
std::string Describe(const Expected& e)
{
    std::ostringstream text;
    text << e.name << "|" << e.shortName << "|" << e.type << "|" << e.longitude << "," << e.latitude << "|"
         << e.pathPoints << "|" << e.children.size();
    return text.str();
}

// A feature read from the file as the model compares it (children by count).
std::string DescribeStored(CUserFeature& feature)
{
    // Filled exactly as Of fills the model's entries, so descriptions of stored and expected
    // features can be compared as strings.
    Expected e{feature.GetName(), feature.GetShortName(), feature.GetType(), feature.RootRef().longitude,
               feature.RootRef().latitude, feature.PathRef().GetCount(), {}};
    // For a navigation route the path count is dropped and the child count taken from
    // FindChildren, 0 when it returns null; the vector is only sized, since Describe reads just
    // its size.
    if (feature.GetType() == uftNavigationRoute) {
        e.pathPoints = 0;
        e.children.resize(feature.FindChildren() ? static_cast<size_t>(feature.FindChildren()->GetCount()) : 0);
    }
    return Describe(e);
}

// Reads every record in the file, loads each into a fresh CUserFeature and describes it, keyed by
// id so the whole map compares with the model's in one assertion.
std::map<uint32_t, std::string> StoredDescriptions(const std::string& path)
{
    std::map<uint32_t, std::string> described;
    for (const auto& [id, bytes] : StoredRecords(path)) {
        CUserFeature feature;
        CByteStream stream;
        stream.AttachData(bytes.data(), static_cast<int32_t>(bytes.size()));
        feature.LoadFromStream(stream);
        described[id] = DescribeStored(feature);
    }
    return described;
}

using State = std::map<uint32_t, Expected>;
// Before and after of the ids a step touched (none: the feature is absent).
struct ModelStep {
    // A nullopt on either side means the feature is absent then: undo applies before, redo applies
    // after.
    std::map<uint32_t, std::optional<Expected>> before;
    std::map<uint32_t, std::optional<Expected>> after;
};

// Drives the view and the model side by side. m_state mirrors what the file should hold, and
// m_undo and m_redo mirror the view's two stacks, one ModelStep per view step, so undo and redo
// move steps between them as the view does.
class RandomRun {
public:
    RandomRun(ViewWorld& world, const std::string& path, uint32_t seed)
        : m_world(world), m_view(world.View()), m_path(path), m_random(seed)
    {
    }

    void Step(int n)
    {
        m_step = n;
        // Pick(100) gives 0 to 99, and each band falls through when its action is impossible: 5
        // with an empty undo stack goes to Redo if the redo stack holds anything, else to
        // NewPoint.
        const int choice = Pick(100);
        if (choice < 14 && !m_undo.empty())
            Undo();
        else if (choice < 24 && !m_redo.empty())
            Redo();
        else if (choice < 40)
            NewPoint();
        else if (choice < 50)
            NewTrack(Pick(2) ? uftTrack : uftRoute);
        else if (choice < 58)
            NewNavRoute();
        else if (choice < 63 && AnyId(uftNavigationRoute) != 0)
            BuildNavRoute();
        else if (choice < 67 && AnyId(uftNavigationRoute) != 0)
            EditInRouteWindow();
        else if (choice < 76 && !m_state.empty())
            Change();
        else if (choice < 88 && AnyPathId() != 0)
            Reshape();
        else if (!m_state.empty())
            Delete();
        else
            NewPoint();
        // Checked after every step, so a mismatch is reported at the step that caused it, with its
        // m_last.
        Check();
    }

    // Compares the file with the model, then the table: its row count, each id's row as
    // FindFeatureRow and a search on the Id column both give it, each row's cells, the numbers
    // taken by short names and the depths of both stacks.
    void Check()
    {
        SCOPED_TRACE("step " + std::to_string(m_step) + ": " + m_last);
        std::map<uint32_t, std::string> expected;
        for (const auto& [id, e] : m_state)
            expected[id] = Describe(e);
        ASSERT_EQ(StoredDescriptions(m_path), expected);
        CMemoryTable& table = m_view.GetUserFeaturesTable();
        ASSERT_EQ(table.GetRowCount(), static_cast<int>(m_state.size()));
        for (const auto& [id, e] : m_state) {
            const int row = m_view.FindFeatureRow(id);
            // The view's own row lookup must agree with a plain search of the Id column.
            ASSERT_EQ(row, table.FindRow(std::make_unique<CSelectCriteria>("Id", static_cast<int>(id), Equal)));
            ASSERT_GE(row, 0) << "id " << id;
            ExpectRowOfLiveFeature(table, row, id);
        }
        // The numbers in the model's short names, sorted with duplicates removed; binary_search
        // below also needs GetUsedNumbers to be in ascending order.
        std::vector<uint32_t> numbers;
        for (const auto& [id, e] : m_state)
            if (uint32_t n = CQuillonView::GetNameNumber(e.shortName))
                numbers.push_back(n);
        std::sort(numbers.begin(), numbers.end());
        numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
        // Numbers stay taken after a rename, so the view may know more.
        for (uint32_t n : numbers)
            EXPECT_TRUE(std::binary_search(m_view.GetUsedNumbers().begin(), m_view.GetUsedNumbers().end(), n)) << n;
        // The view's stacks must hold as many steps as the model's.
        EXPECT_EQ(m_view.GetUndoStack().GetCount(), static_cast<int>(m_undo.size()));
        EXPECT_EQ(m_view.GetRedoStack().GetCount(), static_cast<int>(m_redo.size()));
    }

    // The model's descriptions keyed by id, as Check builds them, for comparison with the child's
    // output.
    std::map<uint32_t, std::string> ExpectedDescriptions() const
    {
        std::map<uint32_t, std::string> expected;
        for (const auto& [id, e] : m_state)
            expected[id] = Describe(e);
        return expected;
    }

private:
    // Uniform over 0 to count - 1, so count must be at least 1; draws come from the seeded engine,
    // so a seed replays the same run.
    int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(m_random); }
    CGroundPoint Place()
    {
        // North 5452000 to 5457999, east 1742000 to 1750999.
        return {5452000 + Pick(6000), 1742000 + Pick(9000)};
    }
    CUserFeature* Live(uint32_t id)
    {
        // Null when the document holds no such object or it is not a CUserFeature.
        return dynamic_cast<CUserFeature*>(
            m_world.App().GetDocument()->GetObject(&CUserFeature::ClassInfo, id));
    }
    // type -1 takes any feature, 0 any point kind, anything else that exact type. Returns 0 when
    // nothing matches, which callers read as none; a random number is drawn only when something
    // matches.
    uint32_t AnyId(int type = -1)
    {
        std::vector<uint32_t> ids;
        for (const auto& [id, e] : m_state)
            if (type < 0 || (type == 0 ? UserFeatureKind(e.type) == 0 : e.type == type))
                ids.push_back(id);
        return ids.empty() ? 0 : ids[static_cast<size_t>(Pick(static_cast<int>(ids.size())))];
    }
    Expected Of(CUserFeature& feature, std::vector<uint32_t> children = {})
    {
        // Navigation routes keep no path count, matching DescribeStored.
        Expected e{feature.GetName(), feature.GetShortName(), feature.GetType(), feature.RootRef().longitude,
                   feature.RootRef().latitude, feature.PathRef().GetCount(), std::move(children)};
        if (e.type == uftNavigationRoute)
            e.pathPoints = 0;
        return e;
    }
    std::optional<Expected> Current(uint32_t id) const
    {
        auto found = m_state.find(id);
        return found == m_state.end() ? std::nullopt : std::optional<Expected>(found->second);
    }
    // Setting nullopt removes the id, as a delete does.
    void Set(uint32_t id, const std::optional<Expected>& e)
    {
        if (e)
            m_state[id] = *e;
        else
            m_state.erase(id);
    }
    // A new step clears the redo side, as a fresh edit clears the view's redo stack.
    void Record(ModelStep step)
    {
        m_undo.push_back(std::move(step));
        m_redo.clear();
    }
    std::string NewName()
    {
        // The view's next free number must not be one a short name in the model already has; for 4
        // the name is "Z4".
        const uint32_t n = m_view.GetNextFreeNumber(1);
        for (const auto& [id, e] : m_state)
            EXPECT_NE(CQuillonView::GetNameNumber(e.shortName), n) << "a used number handed out";
        return "Z" + std::to_string(n);
    }
    // Saves a new feature and pushes its creation as one undo step inside one operation scope,
    // then records a step from absent to the feature's description with the given children.
    void SaveNew(CUserFeature* feature, std::vector<uint32_t> children = {})
    {
        FeatureOperationScope scope(m_view);
        ASSERT_TRUE(m_view.SaveFeature(feature));
        m_view.PushUndoForFeature(feature, ukNew)->AddCreatedCopy(feature);
        // The scope must close successfully, or the save and its undo step would not form a
        // complete step.
        ASSERT_TRUE(scope.End());
        ModelStep step;
        step.before[feature->GetId()] = std::nullopt;
        step.after[feature->GetId()] = Of(*feature, std::move(children));
        Set(feature->GetId(), step.after[feature->GetId()]);
        Record(std::move(step));
    }

    void NewPoint()
    {
        m_last = "new point";
        static const int kPointTypes[] = {uftHut, uftCampSite, uftPlace, uftBridge, uftGeocache};
        FeatureRef point(MakePoint(NewName(), Place(), kPointTypes[Pick(5)]));
        SaveNew(point.get());
    }

    void NewTrack(int type)
    {
        m_last = "new track or route";
        std::vector<CGroundPoint> points;
        const CGroundPoint start = Place();
        // Between 2 and 31 points, each 40 north and 25 east of the one before: a count of 3 gives
        // start, start + 40/25 and start + 80/50.
        for (int i = 0, count = 2 + Pick(30); i < count; ++i)
            points.push_back({start.north + 40 * i, start.east + 25 * i});
        FeatureRef track(MakeTrack(NewName(), points, type));
        SaveNew(track.get());
    }

    void NewNavRoute()
    {
        m_last = "new nav route";
        std::vector<CUserFeature*> points;
        std::vector<uint32_t> ids;
        // Up to three tries for points; a try that finds none or repeats an earlier point adds
        // nothing, so a route may end with fewer points or none.
        for (int i = 0, count = Pick(4); i < count; ++i) {
            const uint32_t id = AnyId(0);
            if (id == 0 || std::find(ids.begin(), ids.end(), id) != ids.end())
                continue;
            if (CUserFeature* point = Live(id)) {
                points.push_back(point);
                ids.push_back(id);
            }
        }
        // Without points the route is made through MakePoint with the navigation route type.
        FeatureRef route(points.empty() ? MakePoint(NewName(), Place(), uftNavigationRoute)
                                        : MakeNavRoute(NewName(), points));
        route->SetShortName(route->GetName());
        // Each point obtained through Live is released once MakeNavRoute has used it.
        for (CUserFeature* point : points)
            point->Release();
        // The model keeps the route's children as the point ids in the order they were added.
        SaveNew(route.get(), ids);
    }

    void Change()
    {
        const uint32_t id = AnyId();
        FeatureRef live(Live(id));
        ASSERT_NE(live.get(), nullptr) << id;
        FeatureOperationScope scope(m_view);
        ModelStep step;
        step.before[id] = Current(id);
        // 0 moves a point, 1 renames, 2 sets a new short name; 0 on a feature that is not a point
        // falls to the short-name branch, though its undo copy was pushed as a move.
        const int what = Pick(3);
        // The changed copy is taken before any setter runs, so undo restores the feature as it
        // was.
        CUndoItem* undo = m_view.PushUndoForFeature(live.get(), what == 0 ? ukMove : ukEdit);
        undo->AddChangedCopy(live.get());
        if (what == 0 && live->GetKind() == 0) {
            m_last = "move point";
            CGeoPoint root;
            const CGroundPoint at = Place();
            // The grid kind is the feature's own, or 2 when it has none; the ground point goes in
            // east first, then north.
            root.SetFromGrid(at.east, at.north, 0, 0, live->GetGridKind() ? live->GetGridKind() : 2);
            live->SetRoot(root);
        } else if (what == 1) {
            m_last = "rename";
            live->SetName("Renamed " + std::to_string(m_step));
        } else {
            m_last = "new short name";
            live->SetShortName(NewName());
        }
        ASSERT_TRUE(m_view.SaveFeature(live.get()));
        ASSERT_TRUE(scope.End());
        // Starts from the model's entry, so type, path count and children carry over and only the
        // four fields a change can touch are replaced.
        Expected after = *Current(id);
        after.name = live->GetName();
        after.shortName = live->GetShortName();
        after.longitude = live->RootRef().longitude;
        after.latitude = live->RootRef().latitude;
        step.after[id] = after;
        Set(id, after);
        Record(std::move(step));
    }

    // The model's own account of a delete: children with it when asked, and
    // the point out of every route holding it.
    void ModelDelete(uint32_t id, bool children, ModelStep& step)
    {
        // Already absent, as a child deleted earlier in the same recursion may be: nothing to
        // record.
        std::optional<Expected> gone = Current(id);
        if (!gone)
            return;
        // Only the first before for an id is kept, so a feature touched twice in one step undoes
        // to its state from before the step.
        if (!step.before.count(id))
            step.before[id] = gone;
        Set(id, std::nullopt);
        step.after[id] = std::nullopt;
        // Children go with a navigation route only when asked, each deleted in turn with its own
        // children; 0 ids are skipped.
        if (gone->type == uftNavigationRoute && children)
            for (uint32_t child : gone->children)
                if (child != 0)
                    ModelDelete(child, true, step);
        // A deleted point is also removed from every route that lists it, and each such route's
        // earlier entry is saved first so undo puts the point back.
        if (UserFeatureKind(gone->type) == 0) {
            for (auto& [routeId, route] : m_state) {
                auto held = std::find(route.children.begin(), route.children.end(), id);
                if (held == route.children.end())
                    continue;
                if (!step.before.count(routeId))
                    step.before[routeId] = route;
                route.children.erase(held);
                step.after[routeId] = route;
            }
        }
    }

    void Delete()
    {
        m_last = "delete";
        const uint32_t id = AnyId();
        FeatureRef live(Live(id));
        ASSERT_NE(live.get(), nullptr);
        // Children are deleted with the feature half the time, matching the flag passed to
        // DeleteFeature.
        const bool children = Pick(2) == 0;
        FeatureOperationScope scope(m_view);
        CUndoItem* undo = m_view.PushUndoForFeature(live.get(), ukDelete);
        undo->AddDeletedCopy(live.get());
        ASSERT_TRUE(m_view.DeleteFeature(live.get(), children, undo));
        ASSERT_TRUE(scope.End());
        ModelStep step;
        ModelDelete(id, children, step);
        Record(std::move(step));
    }

    uint32_t AnyPathId()
    {
        const uint32_t track = AnyId(uftTrack);
        const uint32_t route = AnyId(uftRoute);
        // Both lookups always run and draw; with both found, a nonzero Pick(2) takes the track,
        // and 0 comes back only when neither exists.
        return track == 0 ? route : route == 0 || Pick(2) ? track : route;
    }

    // The model's state as the live features show it.
    State LiveState()
    {
        // Built from the table's rows, so it holds only the features the table lists, each
        // described from its live object with its children's ids.
        State state;
        const CMemoryTable& table = m_view.GetUserFeaturesTable();
        const int idColumn = table.GetColumnIndex("Id");
        for (int row = 0; row < table.GetRowCount(); ++row) {
            const auto id = static_cast<uint32_t>(table.GetInt(row, idColumn));
            FeatureRef live(Live(id));
            EXPECT_NE(live.get(), nullptr) << id;
            if (!live.get())
                continue;
            std::vector<uint32_t> children;
            if (const CDatabaseObjectCollection* held = live->FindChildren())
                for (int i = 0; i < held->GetCount(); ++i)
                    children.push_back(held->GetIdAt(i));
            state[id] = Of(*live.get(), std::move(children));
        }
        return state;
    }

    // Split, join, Smooth or convert, every question answered Yes. What the
    // operation made is taken from the live features; the check after it and
    // after every later undo and redo holds the file and the table to it.
    void Reshape()
    {
        const uint32_t id = AnyPathId();
        FeatureRef live(Live(id));
        ASSERT_NE(live.get(), nullptr) << id;
        const State before = LiveState();
        const int steps = m_view.GetUndoStack().GetCount();
        // Every question the operation asks is answered Yes and recorded.
        MessageBoxRecorder boxes(MessageAnswer::Yes);
        const int what = Pick(4);
        if (what == 0) {
            m_last = "split";
            // A copy of the path converted to csNZTM, so the picked point's north and east are
            // grid values; the split is asked for 0 to 19 north of it.
            CGeoPath path = live->PathRef();
            path.SetGridKind(csNZTM);
            const CGeoPoint at = path.GetAt(Pick(path.GetCount()));
            m_view.SplitTrack(live.get(), {at.north + Pick(20), at.east});
        } else if (what == 1) {
            m_last = "join";
            FeatureRef second(Live(AnyPathId()));
            ASSERT_NE(second.get(), nullptr);
            // Each feature gets a join end of 1 or 2 for the join and is reset to 0 afterwards.
            live->SetJoinEnd(1 + Pick(2));
            second->SetJoinEnd(1 + Pick(2));
            m_view.JoinFeatures(&m_view, live.get(), second.get());
            live->SetJoinEnd(0);
            second->SetJoinEnd(0);
        } else if (what == 2) {
            m_last = "smooth";
            m_view.RemoveExcessTrackPoints(live.get());
        } else {
            m_last = "convert";
            // Random arguments: 2 to 9, 5 to 104 and 0 or 1.
            m_view.ConvertTrackToNavRoute(live.get(), 2 + Pick(8), static_cast<uint32_t>(5 + Pick(100)), Pick(2));
        }
        // No new undo step means nothing was made, and then the live features must be exactly as
        // before.
        if (m_view.GetUndoStack().GetCount() == steps) {
            // Nothing made (a split at an end, a feature joined to itself).
            ASSERT_EQ(LiveState(), before);
            return;
        }
        RecordLiveChange(before, steps);
    }

    // The steps an operation recorded, read from the live features before and after it.
    void RecordLiveChange(const State& before, int steps)
    {
        // The operation must have pushed exactly one step.
        ASSERT_EQ(m_view.GetUndoStack().GetCount(), steps + 1);
        const State after = LiveState();
        ModelStep step;
        // Both sides are walked so ids present only before (deleted) or only after (created) are
        // included: a split of id 7 that creates id 12 records 7 as changed and 12 with before
        // nullopt.
        for (const State* side : {&before, &after})
            for (const auto& [changed, e] : *side) {
                auto was = before.find(changed);
                auto is = after.find(changed);
                const auto old = was == before.end() ? std::nullopt : std::optional<Expected>(was->second);
                const auto now = is == after.end() ? std::nullopt : std::optional<Expected>(is->second);
                if (old != now) {
                    step.before[changed] = old;
                    step.after[changed] = now;
                }
            }
        // The model takes the after side only for the ids that changed.
        for (const auto& [changed, e] : step.after)
            Set(changed, e);
        Record(std::move(step));
    }

    // Building on the map: a new point added or inserted, or an existing one
    // added, each its own step; building then ends quietly.
    void BuildNavRoute()
    {
        const uint32_t id = AnyId(uftNavigationRoute);
        m_view.SetContextFeature(id);
        m_view.OnBuildNavRoute();
        ASSERT_TRUE(m_view.IsBuildingNavRoute());
        // One or two additions, each read from the live features as a step of its own.
        for (int i = 0, count = 1 + Pick(2); i < count; ++i) {
            const State before = LiveState();
            const int steps = m_view.GetUndoStack().GetCount();
            const int what = Pick(3);
            const uint32_t point = AnyId(0);
            // With no point to add, case 0 also adds a new point, labelled as "build: add new".
            if (what == 0 && point != 0) {
                m_last = "build: add existing";
                m_view.SetContextFeature(point);
                m_view.OnAddExistingPointToNavRoute();
            } else {
                m_last = what == 1 ? "build: insert new" : "build: add new";
                // Context feature cleared and a context place set, so the new point is made at
                // that place.
                m_view.SetContextFeature(0);
                m_view.SetContextPoint(Place());
                if (what == 1)
                    m_view.OnInsertNewPointInNavRoute();
                else
                    m_view.OnAddNewPointToNavRoute();
            }
            RecordLiveChange(before, steps);
        }
        // Building must have ended once EndEditModes returns.
        m_view.EndEditModes(false);
        ASSERT_FALSE(m_view.IsBuildingNavRoute());
    }

    // The route window: a waypoint moved or removed, then Save (one step).
    void EditInRouteWindow()
    {
        m_last = "route window";
        const uint32_t id = AnyId(uftNavigationRoute);
        FeatureRef route(Live(id));
        ASSERT_NE(route.get(), nullptr);
        const State before = LiveState();
        const int steps = m_view.GetUndoStack().GetCount();
        const int what = Pick(3);
        const int pick = Pick(8);
        // On an empty route nothing is selected or changed; otherwise row pick modulo the row
        // count is selected and moved up, moved down or removed, and the window is accepted in
        // either case.
        ModalDialogAnswerer<CTabbedNavigationRouteDialog> answerer([&](CTabbedNavigationRouteDialog* window) {
            CManageNavigationRouteDialog& page = window->GetWaypointsPage();
            if (page.GetRowCount() > 0) {
                page.SelectRows({pick % page.GetRowCount()});
                if (what == 0)
                    page.OnMoveUp();
                else if (what == 1)
                    page.OnMoveDown();
                else
                    page.OnRemove();
            }
            window->accept();
        });
        ASSERT_TRUE(m_view.ShowFeatureProperties(route.get(), &m_view));
        // Asserts that accepting the window pushed exactly one step and records what it changed.
        RecordLiveChange(before, steps);
    }

    // Called only with a model step to undo; the view undoes, the model applies that step's before
    // side and moves it onto the redo side.
    void Undo()
    {
        m_last = "undo";
        m_view.OnUndo();
        ModelStep step = std::move(m_undo.back());
        m_undo.pop_back();
        for (const auto& [id, e] : step.before)
            Set(id, e);
        m_redo.push_back(std::move(step));
    }

    // Mirror of Undo: the after side is applied and the step moves back onto the undo side.
    void Redo()
    {
        m_last = "redo";
        m_view.OnRedo();
        ModelStep step = std::move(m_redo.back());
        m_redo.pop_back();
        for (const auto& [id, e] : step.after)
            Set(id, e);
        m_undo.push_back(std::move(step));
    }

    // The row holds what AddFeatureRow writes for the live feature.
    void ExpectRowOfLiveFeature(CMemoryTable& table, int row, uint32_t id)
    {
        // Writes a one-row table image, the column count and each column's type and name, then
        // lets AddFeatureRow append the live feature's row; loaded back, each of its formatted
        // cells must equal the table's.
        FeatureRef live(Live(id));
        ASSERT_NE(live.get(), nullptr) << id;
        CByteStream image;
        image.WriteInt32(table.GetColumnCount());
        for (int column = 0; column < table.GetColumnCount(); ++column) {
            image.WriteInt16(static_cast<uint16_t>(table.GetColumnType(column)));
            image.WriteCString(table.GetColumnName(column));
        }
        m_view.AddFeatureRow(image, live.get(), &m_view);
        image.SetPosition(0);
        CMemoryTable one("one row");
        ASSERT_TRUE(one.Load(&image, nullptr));
        ASSERT_EQ(one.GetRowCount(), 1);
        for (int column = 0; column < table.GetColumnCount(); ++column)
            ASSERT_EQ(table.FormatCell(row, column), one.FormatCell(0, column))
                << "id " << id << " column " << table.GetColumnName(column);
    }

    ViewWorld& m_world;
    CQuillonView& m_view;
    std::string m_path;
    // Seeded from the test, so one seed always gives the same sequence of steps.
    std::mt19937 m_random;
    State m_state;
    std::vector<ModelStep> m_undo;
    std::vector<ModelStep> m_redo;
    // The step number and last action label the trace that Check prints on a failure.
    int m_step = 0;
    std::string m_last;
};

// Maps each row's formatted first column to its other cells joined with "|", so two tables compare
// regardless of row order.
std::map<std::string, std::string> TableById(const CMemoryTable& table)
{
    std::map<std::string, std::string> rows;
    for (int row = 0; row < table.GetRowCount(); ++row) {
        std::string cells;
        for (int column = 1; column < table.GetColumnCount(); ++column)
            cells += table.FormatCell(row, column) + "|";
        rows[table.FormatCell(row, 0)] = cells;
    }
    return rows;
}

} // namespace

TEST(UndoRedoRandom, EditsUndoAndRedoKeepFileTableAndStacksInStep)
{
    // Two seeds, each with a fresh world, database and model.
    for (uint32_t seed : {20261213u, 7u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        ViewWorld world;
        const std::string path = DatabasePath(world.Environment());
        world.Start();
        CQuillonView& view = world.View();
        // The table is ready once it reaches its 18 columns.
        ASSERT_TRUE(WaitUntil([&] { return view.GetUserFeaturesTable().GetColumnCount() == 18; }));
        RandomRun run(world, path, seed);
        for (int n = 0; n < 200; ++n) {
            run.Step(n);
            // Assertions inside the run's helpers return only from the helper, so the run stops at
            // the first fatal failure instead of going on from a wrong model.
            if (::testing::Test::HasFatalFailure())
                return;
            // After steps 49, 99, 149 and 199 a separate process opens the file and must print
            // exactly the model's features.
            if (n % 50 == 49) {
                // Another process reads the file as the model has it.
                ChildTestResult child = RunTestInChild("UndoRedoRandom.ChildReadsTheFile", {{kChildDatabase, path}});
                ASSERT_EQ(child.exitCode, 0) << child.output;
                std::string expected;
                for (const auto& [id, text] : run.ExpectedDescriptions())
                    expected += "feature " + std::to_string(id) + " " + text + "\n";
                // The child prints the features between the "[features]" and "[end]" markers, so
                // the block is found in its output whole.
                EXPECT_NE(child.output.find("[features]\n" + expected + "[end]"), std::string::npos) << child.output;
            }
            // After steps 79 and 159 the maps are reloaded; the rebuilt table must equal the old
            // one row for row, and the model must still hold.
            if (n % 80 == 79) {
                // Opening the map again at the same zoom builds the same table.
                const auto rows = TableById(view.GetUserFeaturesTable());
                view.ReloadMaps();
                ASSERT_TRUE(WaitUntil([&] {
                    return view.IsMapLoaded() && view.GetUserFeaturesTable().GetColumnCount() == 18;
                }));
                EXPECT_EQ(TableById(view.GetUserFeaturesTable()), rows);
                run.Check();
            }
        }
    }
}

// Run by the test above in a process of its own.
TEST(UndoRedoRandom, ChildReadsTheFile)
{
    // Without the variable, as in an ordinary test run, the test is skipped.
    const char* path = std::getenv(kChildDatabase);
    if (!path)
        GTEST_SKIP() << "run by UndoRedoRandom.EditsUndoAndRedoKeepFileTableAndStacksInStep";
    // Opens the file through a document and connection of its own, separate from the parent's
    // view.
    CQuillonDoc document;
    ASSERT_TRUE(document.OpenDatabase(path)) << document.GetOpenError();
    CDatabaseObjectCollection all(&CUserFeature::ClassInfo, nullptr);
    document.AttachCollection(&all);
    document.LoadCollection(&all);
    std::map<uint32_t, std::string> described;
    for (int i = 0; i < all.GetCount(); ++i) {
        auto* feature = dynamic_cast<CUserFeature*>(all.GetAt(i));
        ASSERT_NE(feature, nullptr);
        described[feature->GetId()] = DescribeStored(*feature);
    }
    std::string text = "[features]\n";
    for (const auto& [id, line] : described)
        text += "feature " + std::to_string(id) + " " + line + "\n";
    // Printed to standard output, where the parent searches its captured output for the block.
    std::printf("%s[end]\n", text.c_str());
}

} // namespace undo_redo_random_test
