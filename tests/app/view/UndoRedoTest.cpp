// Undo and redo of user-feature edits on a running view with a real file:
// the menu texts, the steps applied through the commit operations, a changed
// feature deleted since its step, and a failed write that must leave
// everything as it was.
#include "FeatureEditFixture.h"

#include "app/commands/CommandTable.h"
#include "app/shell/QuillonDoc.h"
#include "app/undo/FeatureOperationScope.h"
#include "foundation/ByteStream.h"
#include "foundation/CommandUpdate.h"
#include "foundation/DatabaseObjectCollection.h"
#include "foundation/SQLiteDatabase.h"
#include "foundation/SQLiteDatabaseManager.h"
#include "geodata/coords/Projections.h"
#include "geodata/tables/MemoryTable.h"
#include "support/MessageBoxRecorder.h"

#include <QAction>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace undo_redo_test {

using namespace featuretest;
using namespace tarnwick;

namespace {

struct MenuItem {
    bool enabled;
    std::string text;
};

// Reads the undo or redo menu state the way the menu would: a throwaway QAction is wrapped in a
// CommandUpdate for the matching command id, the view's update handler sets its text and enabled
// flag, and both are copied out before the action goes out of scope.
MenuItem UndoItem(CQuillonView& view, bool redo = false)
{
    QAction action;
    CommandUpdate update(&action, redo ? ID_EDIT_REDO : ID_EDIT_UNDO);
    // The redo flag chooses both the command id above and the handler here, so the two always
    // match.
    redo ? view.OnUpdateRedo(update) : view.OnUpdateUndo(update);
    return {action.isEnabled(), action.text().toStdString()};
}

// Each test starts its own ViewWorld with a real file at path, so steps, records and table rows
// never carry over between tests.
class UndoRedo : public ::testing::Test {
protected:
    // The stored features are written into the file before the view starts. ASSERT_TRUE inside a
    // helper only returns from Start, so a failed start does not stop the calling test by itself.
    void Start(const std::vector<CUserFeature*>& stored = {})
    {
        ASSERT_TRUE(StartWithStoredFeatures(world, stored, path));
    }
    CQuillonView& View() { return world.View(); }
    CQuillonDoc& Document() { return *world.App().GetDocument(); }
    // The raw handle is the one the document itself writes with. Per-connection settings such as
    // query_only and max_page_count therefore bind the view's own writes.
    sqlite3* Connection() { return Document().GetDatabaseManager()->GetEngine()->GetDatabase()->GetConnection(); }
    // Any result other than SQLITE_OK fails the test, and SQLite's error message is discarded.
    void Sql(const std::string& sql) { ASSERT_EQ(sqlite3_exec(Connection(), sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK); }
    // Yields nullptr both when the document holds no object with this id and when the object is
    // not a CUserFeature.
    CUserFeature* Live(uint32_t id)
    {
        return dynamic_cast<CUserFeature*>(Document().GetObject(&CUserFeature::ClassInfo, id));
    }
    // A new feature saved with its "new" step, as the commands record it.
    uint32_t SaveNew(CUserFeature* feature)
    {
        // The scope is opened before the save, so the write and its step end as one operation. A
        // failed save returns 0 before any step is pushed.
        FeatureOperationScope scope(View());
        if (!View().SaveFeature(feature))
            return 0;
        // The created copy is taken after SaveFeature, so it holds the feature as stored. The
        // function returns 0 unless End reports success as well.
        View().PushUndoForFeature(feature, ukNew)->AddCreatedCopy(feature);
        return scope.End() ? feature->GetId() : 0;
    }

    ViewWorld world;
    std::string path;
};

} // namespace

TEST_F(UndoRedo, ANewPointIsTakenBackAndBroughtBackWithItsIdAndName)
{
    Start();
    CQuillonView& view = View();
    // With an empty stack the item shows the bare word, with no shortcut, and is disabled.
    EXPECT_EQ(UndoItem(view).text, "Undo");
    EXPECT_FALSE(UndoItem(view).enabled);
    FeatureRef point(MakePoint("Z1", kSavedPlace));
    const uint32_t id = SaveNew(point.get());
    ASSERT_NE(id, 0u);
    // The step's text is built from its kind and the feature's type, followed by a tab and the
    // shortcut.
    EXPECT_EQ(UndoItem(view).text, "Undo new place\tCtrl+Z");
    EXPECT_TRUE(UndoItem(view).enabled);

    // Undoing the new step must take the point out of the file, the features table, the document's
    // objects and the used numbers alike.
    view.OnUndo();
    EXPECT_EQ(StoredRecords(path).count(id), 0u);
    EXPECT_EQ(view.FindFeatureRow(id), -1);
    EXPECT_EQ(Live(id), nullptr);
    EXPECT_TRUE(view.GetUsedNumbers().empty());
    EXPECT_EQ(UndoItem(view, true).text, "Redo new place\tCtrl+Y");
    // The only step has moved to the redo side, so the undo item falls back to its bare text.
    EXPECT_EQ(UndoItem(view).text, "Undo");

    view.OnRedo();
    FeatureRef back(Live(id));
    ASSERT_NE(back.get(), nullptr);
    EXPECT_EQ(back->GetName(), "Z1");
    // The record restored in the file must match, byte for byte, what the live feature serializes
    // to.
    EXPECT_EQ(StoredRecords(path).at(id), RecordOf(*back.get()));
    EXPECT_GE(view.FindFeatureRow(id), 0);
    EXPECT_EQ(view.GetUsedNumbers(), (std::vector<uint32_t>{1}));
    EXPECT_EQ(UndoItem(view).text, "Undo new place\tCtrl+Z");
    // Redo consumed the one redo step, so the redo item is disabled again.
    EXPECT_FALSE(UndoItem(view, true).enabled);
}

TEST_F(UndoRedo, MenuTextsFollowTheTopStep)
{
    Start();
    CQuillonView& view = View();
    // Each case holds a step's description, its kind, and the undo text expected while it is on
    // top.
    struct Case {
        const char* description;
        int kind;
        const char* undo;
    } cases[] = {
        {"features", ukEdit, "Undo edit features\tCtrl+Z"},
        {"", ukImport, "Undo import user features \tCtrl+Z"},
        {"track", ukDelete, "Undo delete track\tCtrl+Z"},
        {"multiple features", ukDelete, "Undo delete multiple features\tCtrl+Z"},
        {"", ukNavRouteFromTrack, "Undo create nav route from track \tCtrl+Z"},
        {"route", ukRemoveExcessPoints, "Undo remove excess points route\tCtrl+Z"},
    };
    // Each push lands on top, so each check sees only the step just pushed. An empty description
    // still keeps the separating space, as in "import user features \tCtrl+Z".
    for (const Case& c : cases) {
        view.PushUndoItem(c.description, c.kind);
        EXPECT_EQ(UndoItem(view).text, c.undo);
    }
    FeatureRef crossing(MakePoint("Ford", kSavedPlace, uftRiverCrossing));
    // PushUndoForFeature takes its description from the feature's type, here a river crossing.
    view.PushUndoForFeature(crossing.get(), ukMove);
    EXPECT_EQ(UndoItem(view).text, "Undo move river crossing\tCtrl+Z");

    // Empty steps undo to nothing; the redo side reads the same.
    view.OnUndo();
    EXPECT_EQ(UndoItem(view, true).text, "Redo move river crossing\tCtrl+Y");
    // Drawing or moving disables both.
    QuillonViewTestAccess access = world.Access();
    // Drawing() and Moving() hand back references into the view's state, so assigning through them
    // switches the mode directly.
    access.Drawing() = true;
    // While drawing, both items drop their descriptions and shortcuts as well as being disabled.
    EXPECT_EQ(UndoItem(view).text, "Undo");
    EXPECT_EQ(UndoItem(view, true).text, "Redo");
    EXPECT_FALSE(UndoItem(view).enabled || UndoItem(view, true).enabled);
    access.Drawing() = false;
    access.Moving() = true;
    EXPECT_FALSE(UndoItem(view).enabled || UndoItem(view, true).enabled);
    // Both modes are cleared again before pushing, so the last checks read only the stacks.
    access.Moving() = false;
    // Any new step empties the redo stack.
    view.PushUndoItem("features", ukEdit);
    // The redo item reads "Redo" only because the push emptied its stack, which the next check
    // confirms.
    EXPECT_EQ(UndoItem(view, true).text, "Redo");
    EXPECT_TRUE(view.GetRedoStack().IsEmpty());
}

// A write that the file refuses (full, or read-only) fails the whole
// operation: the file, the live features, the table, the numbers and both
// stacks stay as they were, and one "Error" box says why.
TEST_F(UndoRedo, AFailedWriteChangesNothing)
{
    FeatureRef hut(MakePoint("Z4", kSavedPlace, uftHut));
    Start({hut.get()});
    CQuillonView& view = View();
    // The hut's id is the one it was given when Start stored it.
    const uint32_t hutId = hut->GetId();

    // A new track and a changed hut in one operation, the track's path
    // outgrowing the file's pages.
    FeatureRef live(Live(hutId));
    ASSERT_NE(live.get(), nullptr);
    std::vector<CGroundPoint> points;
    // Worked example: i = 0 gives (5455000, 1743000) and i = 51 gives (5455001, 1743051). With
    // 4000 points, the track's record is too large to fit in a page the file already has.
    for (int i = 0; i < 4000; ++i)
        points.push_back({5455000 + i % 50, 1743000 + i});
    FeatureRef track(MakeTrack("Z9", points));
    // Snapshot of every stored record, compared in full once the failed operation is over.
    const auto before = StoredRecords(path);
    const CStringX rowBefore = view.GetUserFeaturesTable().GetString(view.FindFeatureRow(hutId), "Name");
    view.PushUndoItem("earlier", ukEdit);
    view.PushUndoItem("redone", ukEdit);
    // After this undo, "earlier" is on the undo stack and "redone" is on the redo stack. The
    // failed operation must leave both of them in place.
    view.OnUndo(); // one step on each stack
    ASSERT_EQ(view.GetRedoStack().GetCount(), 1);
    // VACUUM drops the free pages first. SQLite keeps max_page_count at no less than the current
    // size, so after this the file cannot take a single further page.
    Sql("VACUUM; PRAGMA max_page_count = 1;"); // no further page
    {
        // The recorder captures every message box raised within this block.
        MessageBoxRecorder boxes;
        FeatureOperationScope scope(view);
        CUndoItem* step = view.PushUndoForFeature(live.get(), ukEdit);
        // The changed copy is taken before the rename, so the step holds the name "Z4".
        step->AddChangedCopy(live.get());
        live->SetName("Renamed hut");
        EXPECT_TRUE(view.SaveFeature(live.get())) << "fits in its page";
        EXPECT_FALSE(view.SaveFeature(track.get()));
        EXPECT_FALSE(scope.End());
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Requests()[0].caption, "Error");
        // rfind with a start position of 0 returns 0 only when the text begins with the given
        // prefix.
        EXPECT_EQ(boxes.Requests()[0].text.rfind("The change could not be saved:\n", 0), 0u) << boxes.Requests()[0].text;
    }
    EXPECT_EQ(StoredRecords(path), before);
    // The in-memory hut, which was renamed, must be read back from the file, not just left as it
    // was.
    EXPECT_EQ(live->GetName(), "Z4") << "the live hut is read back from the file";
    EXPECT_EQ(view.GetUserFeaturesTable().GetString(view.FindFeatureRow(hutId), "Name"), rowBefore);
    EXPECT_EQ(track->GetId(), 0u) << "a feature whose insert rolled back is new again";
    // The features table holds only the hut's row, with no row left behind by the track.
    EXPECT_EQ(view.GetUserFeaturesTable().GetRowCount(), 1);
    EXPECT_EQ(view.GetUsedNumbers(), (std::vector<uint32_t>{4}));
    ASSERT_EQ(view.GetUndoStack().GetCount(), 1) << "the step pushed inside went";
    EXPECT_EQ(view.GetUndoStack().GetTop()->GetDescription(), "earlier");
    ASSERT_EQ(view.GetRedoStack().GetCount(), 1) << "the redo step set aside came back";
    EXPECT_EQ(view.GetRedoStack().GetTop()->GetDescription(), "redone");
}

namespace {

// Builds the same point pattern as the failed-write test, with count points.
std::vector<CGroundPoint> LongPath(int count)
{
    std::vector<CGroundPoint> points;
    for (int i = 0; i < count; ++i)
        points.push_back({5455000 + i % 50, 1743000 + i});
    return points;
}

// Each instance gets one SQL refusal as its parameter. The tests run once per value given below.
class UndoRedoRefused : public UndoRedo, public ::testing::WithParamInterface<const char*> {
protected:
    // The file keeps no free pages, so that growing it needs new ones.
    void Refuse()
    {
        Sql("VACUUM;");
        // The VACUUM runs before the parameter, so either refusal is applied to a file with no
        // free pages.
        Sql(GetParam());
    }
    // Lifts both refusals at once, whichever one was applied, by turning query_only off and
    // raising the page cap well above what the file needs.
    void Allow() { Sql("PRAGMA query_only = 0; PRAGMA max_page_count = 1000000;"); }
};

} // namespace

TEST_P(UndoRedoRefused, UndoAndRedoLeaveEverythingAndTheirStep)
{
    FeatureRef track(MakeTrack("Z2", LongPath(4000)));
    Start({track.get()});
    CQuillonView& view = View();
    const uint32_t id = track->GetId();
    FeatureRef live(Live(id));
    ASSERT_NE(live.get(), nullptr);
    // Thinned to two points, with its step.
    {
        FeatureOperationScope scope(view);
        // The changed copy is taken before SetPath, so the step keeps all 4000 points to bring
        // back.
        view.PushUndoForFeature(live.get(), ukRemoveExcessPoints)->AddChangedCopy(live.get());
        CGeoPath thin(csNZTM);
        // Keeps only the live path's first two points, in their original order.
        for (int i = 0; i < 2; ++i) {
            CGeoPoint point = live->GetPath().GetAt(i);
            thin.AddPointInKind(point);
        }
        live->SetPath(thin);
        ASSERT_TRUE(view.SaveFeature(live.get()));
    }
    // The file as thinned, which the refused undo must leave untouched.
    const auto thinned = StoredRecords(path);

    Refuse();
    {
        MessageBoxRecorder boxes;
        // A refused undo raises exactly one box, whichever refusal is in force.
        view.OnUndo();
        EXPECT_EQ(boxes.Count(), 1u);
    }
    EXPECT_EQ(StoredRecords(path), thinned);
    EXPECT_EQ(live->PathRef().GetCount(), 2);
    // The failed step is neither dropped nor moved to the redo side.
    EXPECT_EQ(view.GetUndoStack().GetCount(), 1) << "the step stays to be tried again";
    EXPECT_TRUE(view.GetRedoStack().IsEmpty());
    Allow();
    // Once writes are allowed, the same step is retried and succeeds.
    view.OnUndo();
    EXPECT_EQ(live->PathRef().GetCount(), 4000);
    // The step that succeeded has now moved to the redo side.
    EXPECT_EQ(view.GetRedoStack().GetCount(), 1);

    // A new long track, taken back; bringing it back needs new pages.
    FeatureRef added(MakeTrack("Z3", LongPath(4000)));
    // Pushing this new step empties the redo stack, so the thinning step is gone. After the undo
    // below, the only step left is this one, on the redo side.
    const uint32_t addedId = SaveNew(added.get());
    ASSERT_NE(addedId, 0u);
    view.OnUndo();
    const auto withoutIt = StoredRecords(path);
    ASSERT_EQ(withoutIt.count(addedId), 0u);
    Refuse();
    {
        MessageBoxRecorder boxes;
        // A refused redo must leave the track out of the file, the table and the document, and
        // must keep its step on the redo side.
        view.OnRedo();
        EXPECT_EQ(boxes.Count(), 1u);
    }
    EXPECT_EQ(StoredRecords(path), withoutIt);
    EXPECT_EQ(view.FindFeatureRow(addedId), -1);
    EXPECT_EQ(Live(addedId), nullptr);
    EXPECT_EQ(view.GetRedoStack().GetCount(), 1);
    EXPECT_TRUE(view.GetUndoStack().IsEmpty());
    Allow();
    view.OnRedo();
    // After the refusal is lifted, the redo stores the track's record and adds its row.
    EXPECT_EQ(StoredRecords(path).count(addedId), 1u);
    EXPECT_GE(view.FindFeatureRow(addedId), 0);
}

// Two refusals are tried: one rejects every write on the connection, the other lets the file grow
// by no page.
INSTANTIATE_TEST_SUITE_P(Refusals, UndoRedoRefused,
                         ::testing::Values("PRAGMA query_only = 1;", "PRAGMA max_page_count = 1;"));

namespace {

// Ids in the collection's own order.
std::vector<uint32_t> Ids(const CDatabaseObjectCollection& collection)
{
    std::vector<uint32_t> ids;
    for (int i = 0; i < collection.GetCount(); ++i)
        ids.push_back(collection.GetIdAt(i));
    return ids;
}

// Ids of the copies in one list of a step, in the order they were added.
std::vector<uint32_t> Ids(const CUndoItem& step, CUndoItem::CopyList list)
{
    std::vector<uint32_t> ids;
    for (int i = 0; i < step.GetCount(list); ++i)
        ids.push_back(step.GetId(list, i));
    return ids;
}

// Counts children as stored in the file rather than in the live objects: the record is
// deserialized into a fresh feature. std::map::at throws when the id has no record, and a feature
// without a children collection counts 0.
int StoredChildCount(const std::string& path, uint32_t id)
{
    const std::string bytes = StoredRecords(path).at(id);
    CUserFeature feature;
    CByteStream stream;
    stream.AttachData(bytes.data(), static_cast<int32_t>(bytes.size()));
    feature.LoadFromStream(stream);
    return feature.FindChildren() ? feature.FindChildren()->GetCount() : 0;
}

} // namespace

TEST_F(UndoRedo, AChangedFeatureDeletedSinceIsSkippedAndTheOthersComeBack)
{
    FeatureRef first(MakePoint("First hut", kSavedPlace, uftHut));
    // The three huts stand 100 north of each other, so each has a distinct place.
    FeatureRef second(MakePoint("Second hut", {kSavedPlace.north + 100, kSavedPlace.east}, uftHut));
    FeatureRef third(MakePoint("Third hut", {kSavedPlace.north + 200, kSavedPlace.east}, uftHut));
    Start({first.get(), second.get(), third.get()});
    CQuillonView& view = View();
    const std::vector<uint32_t> ids{first->GetId(), second->GetId(), third->GetId()};
    // Each FeatureRef lives behind its own pointer, so growing the vector never moves it.
    std::vector<std::unique_ptr<FeatureRef>> live;
    for (uint32_t id : ids) {
        live.push_back(std::make_unique<FeatureRef>(Live(id)));
        ASSERT_NE(live.back()->get(), nullptr);
    }
    // All three renamed in one step.
    {
        FeatureOperationScope scope(view);
        CUndoItem* step = view.PushUndoItem("features", ukEdit);
        for (auto& feature : live) {
            // Each copy is taken before its rename, so the one step holds all three original
            // names.
            step->AddChangedCopy(feature->get());
            (*feature)->SetName("Renamed " + std::string((*feature)->GetName()));
            ASSERT_TRUE(view.SaveFeature(feature->get()));
        }
        ASSERT_TRUE(scope.End());
    }
    // The middle one goes outside the step.
    {
        FeatureOperationScope scope(view);
        // The delete passes no step. Its undo stays out of the stacks under test, since the undo
        // below reverts the renames and the middle hut stays deleted.
        ASSERT_TRUE(view.DeleteFeature(live[1]->get(), false, nullptr));
        ASSERT_TRUE(scope.End());
    }

    view.OnUndo();
    // Returns a marker string in place of the name when the feature has no row in the table.
    auto nameInTable = [&](uint32_t id) {
        const int row = view.FindFeatureRow(id);
        return row < 0 ? std::string("(no row)") : std::string(view.GetUserFeaturesTable().GetString(row, "Name"));
    };
    EXPECT_EQ(nameInTable(ids[0]), "First hut");
    EXPECT_EQ(nameInTable(ids[1]), "(no row)");
    EXPECT_EQ(nameInTable(ids[2]), "Third hut");
    const auto stored = StoredRecords(path);
    EXPECT_EQ(stored.count(ids[1]), 0u) << "the deleted feature stays deleted";
    // The third hut's record must equal the bytes it was first stored with.
    EXPECT_EQ(stored.at(ids[2]), RecordOf(*third.get())) << "stored as it was before the step";
    ASSERT_EQ(view.GetRedoStack().GetCount(), 1);
    // The redo step keeps only the two features that could be restored, in their first order.
    EXPECT_EQ(Ids(*view.GetRedoStack().GetTop(), CUndoItem::Changed), (std::vector<uint32_t>{ids[0], ids[2]}));

    view.OnRedo();
    // Redo applies the renames again to the two survivors and still skips the deleted one.
    EXPECT_EQ(nameInTable(ids[0]), "Renamed First hut");
    EXPECT_EQ(nameInTable(ids[1]), "(no row)");
    EXPECT_EQ(nameInTable(ids[2]), "Renamed Third hut");
}

TEST_F(UndoRedo, ARouteDeletedWithItsPointsComesBackPointsFirst)
{
    Start();
    CQuillonView& view = View();
    FeatureRef first(MakePoint("Z1", {5455500, 1744500}));
    FeatureRef second(MakePoint("Z2", {5456500, 1745500}));
    ASSERT_NE(SaveNew(first.get()), 0u);
    ASSERT_NE(SaveNew(second.get()), 0u);
    // The route is built over the two points, which have already been stored with their own ids.
    FeatureRef route(MakeNavRoute("Z3", {first.get(), second.get()}));
    ASSERT_NE(SaveNew(route.get()), 0u);
    // The route's stored record holds both points as children.
    EXPECT_EQ(StoredChildCount(path, route->GetId()), 2);

    // The route's copy holds its stored points by id only.
    std::unique_ptr<CUserFeature> copy = CUndoItem::MakeCopy(*route.get());
    ASSERT_NE(copy->FindChildren(), nullptr);
    EXPECT_EQ(Ids(*copy->FindChildren()), (std::vector<uint32_t>{first->GetId(), second->GetId()}));
    EXPECT_EQ(copy->FindChildren()->GetEntry(0).object, nullptr);
    EXPECT_EQ(copy->GetManager(), nullptr);

    {
        FeatureOperationScope scope(view);
        CUndoItem* step = view.PushUndoForFeature(route.get(), ukDelete);
        step->AddDeletedCopy(route.get());
        // Passing true deletes the route's points along with it. The step records the route first,
        // then each point in route order.
        ASSERT_TRUE(view.DeleteFeature(route.get(), true, step));
        EXPECT_EQ(Ids(*step, CUndoItem::Deleted), (std::vector<uint32_t>{route->GetId(), first->GetId(), second->GetId()}));
    }
    EXPECT_TRUE(StoredRecords(path).empty());
    EXPECT_EQ(view.GetUserFeaturesTable().GetRowCount(), 0);
    // The undo text names the feature's type, "navigation route".
    EXPECT_EQ(UndoItem(view).text, "Undo delete navigation route\tCtrl+Z");

    view.OnUndo();
    // Restored last to first: the points were back before the route was stored.
    EXPECT_EQ(StoredRecords(path).size(), 3u);
    EXPECT_EQ(StoredChildCount(path, route->GetId()), 2);
    FeatureRef back(Live(route->GetId()));
    ASSERT_NE(back.get(), nullptr);
    // The live route brings back its children as the same ids, in the same order.
    EXPECT_EQ(Ids(*back->FindChildren()), (std::vector<uint32_t>{first->GetId(), second->GetId()}));
    EXPECT_EQ(view.GetUserFeaturesTable().GetRowCount(), 3);

    // Redo removes all three records again, and a second undo restores them. The step therefore
    // survives a full round trip.
    view.OnRedo();
    EXPECT_TRUE(StoredRecords(path).empty());
    view.OnUndo();
    EXPECT_EQ(StoredRecords(path).size(), 3u);
}

TEST_F(UndoRedo, PointsLeavingOneRouteInOneStepKeepTheRouteAsItWasFirst)
{
    Start();
    CQuillonView& view = View();
    std::vector<FeatureRef*> points;
    FeatureRef a(MakePoint("Z1", {5455500, 1744500}));
    FeatureRef b(MakePoint("Z2", {5456500, 1745500}));
    FeatureRef c(MakePoint("Z3", {5457500, 1746500}));
    for (CUserFeature* point : {a.get(), b.get(), c.get()})
        ASSERT_NE(SaveNew(point), 0u);
    FeatureRef route(MakeNavRoute("Z4", {a.get(), b.get(), c.get()}));
    ASSERT_NE(SaveNew(route.get()), 0u);

    {
        FeatureOperationScope scope(view);
        CUndoItem* step = view.PushUndoItem("multiple features", ukDelete);
        for (CUserFeature* point : {a.get(), b.get()}) {
            step->AddDeletedCopy(point);
            // Each point is deleted in turn within the same step, and the route changes as each
            // point leaves it.
            ASSERT_TRUE(view.DeleteFeature(point, false, step));
        }
        ASSERT_EQ(step->GetCount(CUndoItem::Changed), 1) << "one copy of the route: as it was before both";
        FeatureRef before(step->MakeFeature(CUndoItem::Changed, 0));
        // The one changed copy is the route from before the first deletion, so it still has all
        // three points.
        EXPECT_EQ(before->FindChildren()->GetCount(), 3);
    }
    // In the file the route is left with its one remaining point.
    EXPECT_EQ(StoredChildCount(path, route->GetId()), 1);
    view.OnUndo();
    EXPECT_EQ(StoredChildCount(path, route->GetId()), 3);
    FeatureRef back(Live(route->GetId()));
    // Undo restores the route's children in their first order, a, b, c.
    EXPECT_EQ(Ids(*back->FindChildren()), (std::vector<uint32_t>{a->GetId(), b->GetId(), c->GetId()}));
}

// Points read with a stored route are part of its record and have no id:
// they are neither deleted nor recorded, and no deleted point matches them.
TEST_F(UndoRedo, PointsOfAStoredRouteGoOnlyWithTheRoute)
{
    FeatureRef inner(MakePoint("Inner", {5455500, 1744500}));
    // Both routes are built over the same point, but that point is never stored on its own, so it
    // exists only inside the route records.
    FeatureRef route(MakeNavRoute("Stored route", {inner.get()}));
    FeatureRef other(MakeNavRoute("Other route", {inner.get()}));
    FeatureRef lone(MakePoint("Lone", {5456500, 1745500}));
    Start({route.get(), other.get(), lone.get()});
    CQuillonView& view = View();
    FeatureRef liveRoute(Live(route->GetId()));
    // The child read with the stored route has id 0, so no separate record stands behind it.
    ASSERT_EQ(liveRoute->FindChildren()->GetCount(), 1);
    ASSERT_EQ(liveRoute->FindChildren()->GetIdAt(0), 0u);

    // A point without an id is no stored feature: deleting it does nothing.
    auto* child = dynamic_cast<CUserFeature*>(liveRoute->FindChildren()->GetAt(0));
    ASSERT_NE(child, nullptr);
    // DeleteFeature returns false for the child without an id, and the other route's stored child
    // count stays 1.
    EXPECT_FALSE(view.DeleteFeature(child, false, nullptr));
    EXPECT_EQ(StoredChildCount(path, other->GetId()), 1);

    {
        FeatureOperationScope scope(view);
        CUndoItem* step = view.PushUndoForFeature(liveRoute.get(), ukDelete);
        step->AddDeletedCopy(liveRoute.get());
        ASSERT_TRUE(view.DeleteFeature(liveRoute.get(), true, step));
        EXPECT_EQ(Ids(*step, CUndoItem::Deleted), (std::vector<uint32_t>{route->GetId()}));
        // The step records the route alone, and no other route is changed by its delete.
        EXPECT_EQ(step->GetCount(CUndoItem::Changed), 0);
    }
    const auto stored = StoredRecords(path);
    // Only the other route and the lone point remain in the file.
    EXPECT_EQ(stored.size(), 2u);
    EXPECT_EQ(StoredChildCount(path, other->GetId()), 1) << "the other route keeps its point";

    view.OnUndo();
    // The undo restores the route's point from inside the deleted copy, with no separate record.
    EXPECT_EQ(StoredChildCount(path, route->GetId()), 1) << "the copy kept the point inside it";
}

TEST_F(UndoRedo, RedoNeedsTheMapAndAnotherFileEmptiesBothStacks)
{
    Start();
    CQuillonView& view = View();
    FeatureRef point(MakePoint("Z1", kSavedPlace));
    ASSERT_NE(SaveNew(point.get()), 0u);
    // The edit step is undone at once, so the undo stack keeps the "new" step and the redo stack
    // holds the edit.
    view.PushUndoItem("features", ukEdit);
    view.OnUndo();
    ASSERT_EQ(view.GetRedoStack().GetCount(), 1);

    // The same file opened again keeps the steps.
    view.ReloadMaps();
    // While the reload runs, the redo item is disabled and reads only "Redo".
    EXPECT_FALSE(UndoItem(view, true).enabled) << "no map while the reload runs";
    EXPECT_EQ(UndoItem(view, true).text, "Redo");
    // A redo attempted during the reload does nothing, so the step stays on the redo side.
    view.OnRedo();
    EXPECT_EQ(view.GetRedoStack().GetCount(), 1);
    // Polls until the map is loaded and the table has its 18 columns back, and fails the test if
    // that never happens.
    ASSERT_TRUE(WaitUntil([&] { return view.IsMapLoaded() && view.GetUserFeaturesTable().GetColumnCount() == 18; }));
    EXPECT_EQ(view.GetUndoStack().GetCount(), 1);
    EXPECT_EQ(view.GetRedoStack().GetCount(), 1);
    EXPECT_TRUE(UndoItem(view, true).enabled);

    // Another file: steps naming the old file's ids would overwrite its features.
    const std::string other = world.Environment().Root().string() + "/other";
    std::filesystem::create_directories(other);
    // The new path is saved to the options before the reload, so the reload opens the new place.
    view.GetOptions().DatabasePath = other;
    view.SaveOptions();
    view.ReloadMaps();
    ASSERT_TRUE(WaitUntil([&] { return view.IsMapLoaded() && view.GetUserFeaturesTable().GetColumnCount() == 18; }));
    // The manager now names UserFeatures.mdb inside the new directory.
    ASSERT_EQ(Document().GetDatabaseManager()->GetPath(), other + "/UserFeatures.mdb");
    EXPECT_TRUE(view.GetUndoStack().IsEmpty());
    EXPECT_TRUE(view.GetRedoStack().IsEmpty());
    EXPECT_EQ(view.GetUserFeaturesTable().GetRowCount(), 0);
}

TEST_F(UndoRedo, OnlyAPointOnTheSeriesGridIsCentredWhenItComesBack)
{
    // Rarotonga lies off the NZTM series; the hut lies on it, away from the view.
    FeatureRef cook(new CUserFeature);
    cook->AddRef();
    cook->SetName("Rarotonga");
    // Each degree value is scaled so that 180 becomes 2147483648, then truncated to int. For
    // example, -21.23 gives about -253 million.
    cook->SetRoot(CGeoPoint(static_cast<int>(-21.23 / 180.0 * 2147483648.0),
                            static_cast<int>(-159.78 / 180.0 * 2147483648.0), 0, 0));
    FeatureRef far(MakePoint("Far hut", SegmentCentre(10, 14, 1000), uftHut));
    Start({cook.get(), far.get()});
    CQuillonView& view = View();
    // The view is moved away from both features, so any move of the centre during undo shows.
    view.GoToPosition(kSavedPlace.north, kSavedPlace.east, true);
    // Each delete gets its own scope and step. The hut's step is pushed last, so the first undo
    // restores the hut.
    for (CUserFeature* stored : {cook.get(), far.get()}) {
        FeatureRef live(Live(stored->GetId()));
        FeatureOperationScope scope(view);
        CUndoItem* step = view.PushUndoForFeature(live.get(), ukDelete);
        step->AddDeletedCopy(live.get());
        ASSERT_TRUE(view.DeleteFeature(live.get(), false, step));
    }
    view.OnUndo(); // the hut
    // Restoring the hut moves the centre to within 5 of its place.
    EXPECT_TRUE(NearGround(view.GetCentre(), SegmentCentre(10, 14, 1000), 5)) << DescribeGround(view.GetCentre());
    view.GoToPosition(kSavedPlace.north, kSavedPlace.east, true);
    view.OnUndo(); // Rarotonga: back, and the map stays
    EXPECT_TRUE(NearGround(view.GetCentre(), kSavedPlace, 5)) << DescribeGround(view.GetCentre());
    // Both features are back in the file, and Rarotonga has its row in the table as well.
    EXPECT_EQ(StoredRecords(path).size(), 2u);
    EXPECT_GE(view.FindFeatureRow(cook->GetId()), 0);
}

} // namespace undo_redo_test
