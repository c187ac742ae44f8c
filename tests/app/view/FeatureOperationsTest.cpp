// The view's user-feature operations on a running view with a real file:
// split, time-gap split, Smooth, join, conversion to a navigation route,
// deletes and new features, each with Undo and Redo checked against the file
// (read by a connection of its own), the "User features" table, the numbers
// and both stacks; questions answered by a script.
#include "FeatureEditFixture.h"
#include "MenuWalk.h"
#include "ScriptedBoxes.h"

#include "app/shell/QuillonDoc.h"
#include "app/undo/FeatureOperationScope.h"
#include "foundation/CommandUpdate.h"
#include "foundation/ByteStream.h"
#include "foundation/DatabaseObjectCollection.h"
#include "foundation/ParameterStreamer.h"
#include "foundation/WinAppX.h"
#include "foundation/SQLiteDatabase.h"
#include "foundation/SQLiteDatabaseManager.h"
#include "geodata/coords/Projections.h"
#include "geodata/tables/MemoryTable.h"
#include "geodata/tables/Query.h"
#include "platform/MessageBox.h"
#include "render/BaseQuillonViewPort.h"
#include "support/PackedSeriesWriter.h"
#include "support/VectorSegmentWriter.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <deque>
#include <functional>
#include <list>

namespace feature_operations_test {

using namespace featuretest;
using namespace tarnwick;

namespace {

// The groups and symbol last chosen for a new feature, as the property dialogs keep them.
void WriteNewFeatureRecord(const std::string& group1, const std::string& group2, const std::string& symbol)
{
    // The groups and symbol go into a parameter block saved as the "NewUserFeatureData" settings
    // blob. The tests below show a new track taking the groups from it, and a search result also
    // taking the symbol when it is a number.
    CByteStream stream;
    {
        // The streamer's scope closes before the blob is written, so whatever it does on
        // destruction has already been applied to the stream.
        CParameterStreamer block(stream, CParameterStreamer::modeWrite);
        block.PutString("Group1", group1);
        block.PutString("Group2", group2);
        block.PutString("GPSSymbol", symbol);
    }
    CWinAppX::WriteSettingsBlob("NewUserFeatureData", stream);
}

class FeatureOperations : public FeatureEditTest {
protected:
    // Answered No, the command asks the one question and changes nothing.
    void ExpectNoChangesNothing(const std::function<void()>& command, const std::string& question,
                                const char* caption)
    {
        // The whole view state is captured first, so any change the refused command makes shows up
        // in the final comparison.
        const ViewState before = Capture();
        ScriptedBoxes boxes({MessageAnswer::No});
        command();
        EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{question}));
        // This guard keeps an empty request list from being indexed; that case has already failed
        // the text check above.
        if (!boxes.Requests().empty())
            EXPECT_EQ(boxes.Requests()[0].caption, caption);
        EXPECT_EQ(Capture(), before);
    }
    // Scans the features table row by row and returns the id of the first row with that name, or 0
    // when none has it; callers assert the id is not 0.
    uint32_t IdOfName(const std::string& name)
    {
        const CMemoryTable& table = View().GetUserFeaturesTable();
        for (int row = 0; row < table.GetRowCount(); ++row)
            if (table.GetString(row, "Name") == name)
                return static_cast<uint32_t>(table.GetInt(row, table.GetColumnIndex("Id")));
        return 0;
    }

};

} // namespace

// ---------------------------------------------------------------- split

TEST_F(FeatureOperations, SplitAtTheMiddleNamesThePieceAndUndoes)
{
    // Twenty-one points 100 apart along the second coordinate run from 1743000 to 1745000.
    FeatureRef track(MakeTrack("Track_2", Line({5456000, 1743000}, 21, 100)));
    FeatureRef other(MakeTrack("Track_1", Line({5457000, 1743000}, 3, 100)));
    Start({track.get(), other.get()});
    CQuillonView& view = View();
    CUserFeature* live = Hold(track->GetId());
    const ViewState before = Capture();
    ScriptedBoxes boxes;
    // The click is 10 off the line and lies between points 10 (1744000) and 11 (1744100). It lands
    // on the line at {5456000, 1744050}, so the first part has 11 points plus the split point (12)
    // and the piece has the split point plus 10 (11).
    ASSERT_TRUE(view.SplitTrack(live, {5456010, 1744050}));
    // SplitTrack itself asks no question; the confirmation belongs to the menu command (see
    // OnSplitTrack below).
    EXPECT_TRUE(boxes.Requests().empty());
    const uint32_t pieceId = IdOfName("Track_3");
    ASSERT_NE(pieceId, 0u) << "Track_1 exists and Track_2 is the feature itself";
    FeatureRef piece(Live(pieceId));
    // The split point ends the first part and starts the second.
    EXPECT_EQ(GridOf(*live).size(), 12u);
    EXPECT_EQ(GridOf(*piece.get()).size(), 11u);
    EXPECT_EQ(GridOf(*live).back(), (CGroundPoint{5456000, 1744050}));
    EXPECT_EQ(GridOf(*piece.get()).front(), (CGroundPoint{5456000, 1744050}));
    // The stored bytes match the live object, so the shortened track is already written to the
    // file.
    EXPECT_EQ(StoredRecords(path).at(track->GetId()), RecordOf(*live));
    EXPECT_EQ(StepNames(view.GetUndoStack()), (std::vector<std::string>{"6:track"}));
    ExpectUndoRedo(before);
}

TEST_F(FeatureOperations, SplitPieceNames)
{
    // The piece keeps the name up to its last underscore and takes the lowest number from 1 that
    // no feature uses, the feature itself included. So "Track_2" alone gives "Track_1", and
    // "a_b_c" gives "a_b_1".
    struct Case {
        const char* name;
        std::vector<const char*> others;
        const char* piece;
    } cases[] = {
        {"Track_2", {}, "Track_1"},
        {"Track_2", {"Track_1"}, "Track_3"},
        {"Walk", {"Walk_1"}, "Walk_2"},
        {"a_b_c", {}, "a_b_1"},
        {"", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewWorld caseWorld;
        std::vector<CUserFeature*> stored;
        CUserFeature* track = MakeTrack(c.name, Line({5456000, 1743000}, 5, 100));
        stored.push_back(track);
        for (const char* other : c.others)
            stored.push_back(MakePoint(other, {5457000, 1743000}));
        StoreBeforeStart(DatabasePath(caseWorld.Environment()), stored);
        caseWorld.Start();
        CQuillonView& view = caseWorld.View();
        // The view is only used once its features table has all 18 columns, which the test waits
        // for.
        ASSERT_TRUE(WaitUntil([&] { return view.GetUserFeaturesTable().GetColumnCount() == 18; }));
        // The feature from MakeTrack was stored before start; the split acts on the document's own
        // object with the same id.
        FeatureRef live(dynamic_cast<CUserFeature*>(
            caseWorld.App().GetDocument()->GetObject(&CUserFeature::ClassInfo, track->GetId())));
        ScriptedBoxes boxes;
        ASSERT_TRUE(view.SplitTrack(live.get(), {5456000, 1743200}));
        const CMemoryTable& table = view.GetUserFeaturesTable();
        std::vector<std::string> names;
        for (int row = 0; row < table.GetRowCount(); ++row)
            names.push_back(std::string(table.GetString(row, "Name")));
        // The empty name gives an empty piece name, so two rows share it; every other case has
        // exactly one row with the piece's name.
        EXPECT_EQ(std::count(names.begin(), names.end(), std::string(c.piece)), c.piece == std::string(c.name) ? 2 : 1);
        // These features were made without a FeatureRef, so each case releases its own.
        for (CUserFeature* feature : stored)
            feature->Release();
    }
}

TEST_F(FeatureOperations, SplitAtAnEndSaysTooCloseAndKeepsBothStacks)
{
    FeatureRef track(MakeTrack("Walk", Line({5456000, 1743000}, 10, 100)));
    Start({track.get()});
    CQuillonView& view = View();
    CUserFeature* live = Hold(track->GetId());
    // One step stays on the undo stack and OnUndo moves "redone" to the redo stack, so a refused
    // split must keep both.
    view.PushUndoItem("earlier", ukEdit);
    view.PushUndoItem("redone", ukEdit);
    view.OnUndo();
    const ViewState before = Capture();
    // These are the first point, the last point (the tenth, at 1743900) and two points beyond
    // either end of the line; all of them are refused alike.
    for (CGroundPoint at : {CGroundPoint{5456000, 1743000}, CGroundPoint{5456000, 1743900},
                            CGroundPoint{5455000, 1742000}, CGroundPoint{5456050, 1745000}}) {
        ScriptedBoxes boxes;
        EXPECT_FALSE(view.SplitTrack(live, at));
        EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Too close to end to split here"}));
        EXPECT_EQ(Capture(), before);
        EXPECT_EQ(GridOf(*live).size(), 10u) << "the track keeps its points";
    }
}

TEST_F(FeatureOperations, SplitCommandAsksFirstAndNoChangesNothing)
{
    FeatureRef track(MakeTrack("Walk", Line({5456000, 1743000}, 10, 100)));
    Start({track.get()});
    CQuillonView& view = View();
    // OnSplitTrack works on the context feature at the context point; 1743420 falls between the
    // fifth and sixth points.
    view.SetContextFeature(track->GetId());
    view.SetContextPoint({5456000, 1743420});
    ExpectNoChangesNothing([&] { view.OnSplitTrack(); }, "Split track Walk here ?", "Confirm");
    ScriptedBoxes boxes({MessageAnswer::Yes});
    view.OnSplitTrack();
    EXPECT_NE(IdOfName("Walk_1"), 0u);
    EXPECT_EQ(view.GetUndoStack().GetCount(), 1);
}

// While the management window is open the map still offers a feature's menu:
// its commands act where that menu was opened, as every other menu's do.
TEST_F(FeatureOperations, TheFeatureMenuOverTheManagementWindowSplitsWhereItWasOpened)
{
    FeatureRef track(MakeTrack("Walk", Line({5456000, 1743000}, 10, 100)));
    Start({track.get()});
    CQuillonView& view = View();
    // The context point is set elsewhere on purpose, so the split at 1743600 shows that the menu's
    // own position wins.
    view.SetContextPoint({5456000, 1743200});
    QWidget window;
    world.Access().ManageFeaturesWindow() = &window;
    // Moving the pointer over the track makes it the context feature, as the asserts below check.
    const QPoint click = view.GetViewPort()->ProjectToScreen(5456000, 1743600);
    QMouseEvent move(QEvent::MouseMove, click, view.mapToGlobal(click), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &move);
    ASSERT_NE(view.GetContextFeature(), nullptr);
    ASSERT_EQ(view.GetContextFeature()->GetId(), track->GetId());
    ScriptedBoxes boxes({MessageAnswer::Yes});
    bool chosen = false;
    // This right-clicks at that screen point and chooses 31847 from the menu that opens; chosen
    // records whether that item was found and chosen.
    menuwalk::RightClick(&view, [click] { return click; })(
        [&chosen](QMenu& menu) { chosen = menuwalk::ChooseItem(menu, 31847); });
    // The registration is cleared before any ASSERT can return, so the fixture is never left
    // pointing at this local widget.
    world.Access().ManageFeaturesWindow() = nullptr;
    ASSERT_TRUE(chosen);
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Split track Walk here ?"}));
    // Split at the seventh point: the track keeps the points up to it.
    const std::vector<CGroundPoint> kept = GridOf(*Hold(track->GetId()));
    ASSERT_FALSE(kept.empty());
    // 1743600 is itself the seventh point, so the kept part ends exactly there.
    EXPECT_EQ(DescribeGround(kept.back()), DescribeGround({5456000, 1743600}));
}

TEST_F(FeatureOperations, SplitAtTimeGapsMakesNamedPiecesInOneStep)
{
    FeatureRef track(TimedTrack("Day_1"));
    FeatureRef other(MakePoint("Day_2", {5457000, 1743000}));
    Start({track.get(), other.get()});
    CQuillonView& view = View();
    CUserFeature* live = Hold(track->GetId());
    view.SetContextFeature(track->GetId());
    const ViewState before = Capture();
    {
        ScriptedBoxes boxes;
        // A 4.0 threshold finds no gap, so the call fails with an Error box and changes nothing.
        EXPECT_FALSE(view.SplitAtTimeGaps(live, 4.0));
        EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"No gaps large enough to split"}));
        EXPECT_EQ(boxes.Requests()[0].caption, "Error");
    }
    // A 2.0 threshold finds two gaps; answering No to the three-section question leaves everything
    // as it was.
    ExpectNoChangesNothing([&] { EXPECT_FALSE(view.SplitAtTimeGaps(live, 2.0)); }, "Split track Day_1 into 3 sections",
                           "Confirm");
    ScriptedBoxes boxes;
    ASSERT_TRUE(view.SplitAtTimeGaps(live, 2.0));
    const auto records = StoredRecords(path);
    // The original track is deleted and replaced by its three pieces, which with the point make
    // four records.
    EXPECT_EQ(records.count(track->GetId()), 0u);
    ASSERT_EQ(records.size(), 4u);
    // Day_1 is the track itself and Day_2 the point: the counter passes over both.
    std::vector<size_t> sizes;
    for (const char* name : {"Day_3", "Day_4", "Day_5"}) {
        const uint32_t id = IdOfName(name);
        ASSERT_NE(id, 0u) << name;
        FeatureRef piece(Live(id));
        sizes.push_back(GridOf(*piece.get()).size());
    }
    // The pieces share no points: 15 + 15 + 10 makes the 40 points of the timed track.
    EXPECT_EQ(sizes, (std::vector<size_t>{15, 15, 10}));
    // The context feature was the deleted track, so it is cleared.
    EXPECT_EQ(view.GetContextFeature(), nullptr);
    EXPECT_EQ(StepNames(view.GetUndoStack()), (std::vector<std::string>{"6:track"}));
    ExpectUndoRedo(before);
}

// ---------------------------------------------------------------- Smooth

TEST_F(FeatureOperations, SmoothThinsAtTwentyMetresAndUndoes)
{
    // 101 points 2 m apart make a straight 200 m line from 1743000 to 1743200.
    FeatureRef track(MakeTrack("Dense", Line({5456000, 1743000}, 101, 2)));
    Start({track.get()});
    CQuillonView& view = View();
    CUserFeature* live = Hold(track->GetId());
    view.SetContextFeature(track->GetId());
    const ViewState before = Capture();
    ExpectNoChangesNothing([&] { view.OnRemoveExcessTrackPoints(); }, "Remove excess points from Dense", "Confirm");
    ScriptedBoxes boxes;
    view.OnRemoveExcessTrackPoints();
    const std::vector<CGroundPoint> thinned = GridOf(*live);
    // Thinning keeps the two ends and drops most of the points between them.
    EXPECT_LT(thinned.size(), 20u);
    EXPECT_EQ(thinned.front(), (CGroundPoint{5456000, 1743000}));
    EXPECT_EQ(thinned.back(), (CGroundPoint{5456000, 1743200}));
    EXPECT_EQ(StepNames(view.GetUndoStack()), (std::vector<std::string>{"11:track"}));
    ExpectUndoRedo(before);
    // ExpectUndoRedo leaves the thinned state current, so one more undo brings back all 101
    // points.
    view.OnUndo();
    EXPECT_EQ(GridOf(*live).size(), 101u);
}

// ---------------------------------------------------------------- join

TEST_F(FeatureOperations, JoinInEachOrientation)
{
    // First: east from 1743000 to 1743900; second: east from 1743950 to 1744350.
    const auto first = Line({5456000, 1743000}, 10, 100);
    // The second line starts 50 beyond the first's last point at 1743900.
    const auto second = Line({5456000, 1743950}, 5, 100);
    struct Case {
        int firstEnd;
        int secondEnd;
    } cases[] = {{2, 1}, {1, 1}, {2, 2}, {1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.firstEnd) + "/" + std::to_string(c.secondEnd));
        ViewWorld caseWorld;
        FeatureRef a(MakeTrack("A", first));
        FeatureRef b(MakeTrack("B", second));
        StoreBeforeStart(DatabasePath(caseWorld.Environment()), {a.get(), b.get()});
        caseWorld.Start();
        CQuillonView& view = caseWorld.View();
        ASSERT_TRUE(WaitUntil([&] { return view.GetUserFeaturesTable().GetColumnCount() == 18; }));
        CQuillonDoc& document = *caseWorld.App().GetDocument();
        FeatureRef liveA(dynamic_cast<CUserFeature*>(document.GetObject(&CUserFeature::ClassInfo, a->GetId())));
        FeatureRef liveB(dynamic_cast<CUserFeature*>(document.GetObject(&CUserFeature::ClassInfo, b->GetId())));
        liveA->SetJoinEnd(c.firstEnd);
        liveB->SetJoinEnd(c.secondEnd);
        ScriptedBoxes boxes;
        // The scripted boxes' default answers let the join go on even when the gap question comes.
        ASSERT_TRUE(view.JoinFeatures(&view, liveA.get(), liveB.get()));
        std::vector<CGroundPoint> expected(first);
        if (c.firstEnd == 1)
            std::reverse(expected.begin(), expected.end());
        std::vector<CGroundPoint> tail(second);
        if (c.secondEnd == 2)
            std::reverse(tail.begin(), tail.end());
        expected.insert(expected.end(), tail.begin(), tail.end());
        EXPECT_EQ(GridOf(*liveA.get()), expected);
        // A completed join clears the first feature's join mark.
        EXPECT_EQ(liveA->GetJoinEnd(), 0);
        const auto records = StoredRecords(DatabasePath(caseWorld.Environment()));
        // B is gone from the file and from the table.
        EXPECT_EQ(records.count(b->GetId()), 0u);
        EXPECT_EQ(records.at(a->GetId()), RecordOf(*liveA.get()));
        EXPECT_EQ(view.FindFeatureRow(b->GetId()), -1);
        // Only the first question; the gap question comes when the gap is long.
        const bool longGap = !(c.firstEnd == 2 && c.secondEnd == 1);
        ASSERT_EQ(boxes.Requests().size(), longGap ? 2u : 1u);
        EXPECT_EQ(boxes.Requests()[0].text,
                  "Features A and B will be joined in that order.\nAll non-route information in B will be "
                  "discarded.\nB will be deleted.\nDo you wish to continue with this?");
        EXPECT_EQ(boxes.Requests()[0].caption, "Warning");
        // One undo brings back B and A's original points.
        view.OnUndo();
        EXPECT_EQ(StoredRecords(DatabasePath(caseWorld.Environment())).size(), 2u);
        EXPECT_EQ(GridOf(*liveA.get()), first);
    }
}

TEST_F(FeatureOperations, JoinAsksAboutALongGapAndRefusesWhatCannotJoin)
{
    // A is 10 km long; B starts 2 km beyond its end: a ratio of 0.2.
    FeatureRef a(MakeTrack("A", Line({5456000, 1741000}, 11, 1000)));
    // B has the route type, which may join a track (see the last join below).
    FeatureRef b(MakeTrack("B", Line({5456000, 1753000}, 2, 1000), uftRoute));
    FeatureRef p(MakePoint("P", {5455000, 1744000}));
    Start({a.get(), b.get(), p.get()});
    FeatureRef route(MakeNavRoute("R", {p.get()}));
    CQuillonView& view = View();
    ASSERT_TRUE(view.SaveFeature(route.get()));
    // The navigation route's save step is cleared, so the captured state has an empty undo stack.
    view.GetUndoStack().Clear();
    CUserFeature* liveA = Hold(a->GetId());
    CUserFeature* liveB = Hold(b->GetId());
    liveA->SetJoinEnd(2);
    liveB->SetJoinEnd(1);
    const ViewState before = Capture();
    {
        // Yes to the join question and No to the gap question make the join fail with nothing
        // changed.
        ScriptedBoxes boxes({MessageAnswer::Yes, MessageAnswer::No});
        EXPECT_FALSE(view.JoinFeatures(&view, liveA, liveB));
        ASSERT_EQ(boxes.Requests().size(), 2u);
        EXPECT_EQ(boxes.Requests()[1].text,
                  "Joint gap is 2000m\nPossibly due to wrong ends being joined\nContinue with join?");
        EXPECT_EQ(boxes.Requests()[1].caption, "Warning");
        EXPECT_EQ(boxes.Requests()[1].icon, MessageIcon::Warning);
    }
    EXPECT_EQ(Capture(), before);
    {
        ScriptedBoxes boxes;
        // These three are refused without any question.
        EXPECT_FALSE(view.JoinFeatures(&view, liveA, route.get())) << "a track and a navigation route";
        EXPECT_FALSE(view.JoinFeatures(&view, liveA, liveA)) << "a feature with itself";
        FeatureRef again(Live(a->GetId()));
        // A second reference to the same id still counts as the same feature.
        EXPECT_FALSE(view.JoinFeatures(&view, liveA, again.get())) << "one feature twice";
        EXPECT_TRUE(boxes.Requests().empty());
    }
    EXPECT_EQ(Capture(), before);
    ScriptedBoxes boxes;
    EXPECT_TRUE(view.JoinFeatures(&view, liveA, liveB)) << "a track and a route";
    // 11 points plus B's 2 make 13.
    EXPECT_EQ(GridOf(*liveA).size(), 13u);
    EXPECT_EQ(StepNames(view.GetUndoStack()), (std::vector<std::string>{"10:track"}));
    ExpectUndoRedo(before);
}

TEST_F(FeatureOperations, JoinFillsMissingTimesFromTheOtherFeature)
{
    FeatureRef timed(TimedTrack("Timed"));
    FeatureRef plain(MakeTrack("Plain", Line({5456000, 1745000}, 5, 100)));
    FeatureRef plain2(MakeTrack("Plain2", Line({5456000, 1742000}, 5, 100)));
    Start({timed.get(), plain.get(), plain2.get()});
    CQuillonView& view = View();
    CUserFeature* liveTimed = Hold(timed->GetId());
    CUserFeature* livePlain = Hold(plain->GetId());
    CUserFeature* livePlain2 = Hold(plain2->GetId());
    // The timed track has 40 points, indices 0 to 39.
    const double lastTime = liveTimed->PathRef().GetAt(39).time;
    const double firstTime = liveTimed->PathRef().GetAt(0).time;
    ScriptedBoxes boxes;
    // A timed first gives its last time to the second's points.
    liveTimed->SetJoinEnd(2);
    livePlain->SetJoinEnd(1);
    // Joined at the timed track's end, its 40 points stay in place and the plain track's 5 follow
    // at indices 40 to 44.
    ASSERT_TRUE(view.JoinFeatures(&view, liveTimed, livePlain));
    ASSERT_EQ(liveTimed->PathRef().GetCount(), 45);
    for (int i = 40; i < 45; ++i)
        EXPECT_EQ(liveTimed->PathRef().GetAt(i).time, lastTime) << i;
    // An untimed first takes the second's first time.
    livePlain2->SetJoinEnd(2);
    // The timed track is joined at its start, so it is not reversed and follows Plain2's five
    // points.
    liveTimed->SetJoinEnd(1);
    ASSERT_TRUE(view.JoinFeatures(&view, livePlain2, liveTimed));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(livePlain2->PathRef().GetAt(i).time, firstTime) << i;
    // Index 5 is the timed track's own first point, so it keeps that first time.
    EXPECT_EQ(livePlain2->PathRef().GetAt(5).time, firstTime);
}

TEST_F(FeatureOperations, JoinModeFromTheMenuAndItsWaysOut)
{
    FeatureRef a(MakeTrack("A", Line({5456000, 1743000}, 10, 100)));
    FeatureRef b(MakeTrack("B", Line({5456000, 1743950}, 5, 100)));
    FeatureRef c(MakeTrack("C", Line({5455000, 1744000}, 5, 100)));
    Start({a.get(), b.get(), c.get()});
    CQuillonView& view = View();
    ScriptedBoxes boxes;
    // Join at A's east end, then to B at its west end.
    view.SetContextFeature(a->GetId());
    // 1743850 is nearest A's last point (1743900), so OnJoin marks end 2.
    view.SetContextPoint({5456000, 1743850});
    view.OnJoin();
    ASSERT_TRUE(view.IsJoining());
    ASSERT_NE(view.GetJoinFeature(), nullptr);
    EXPECT_EQ(view.GetJoinFeature()->GetJoinEnd(), 2);
    view.SetContextFeature(b->GetId());
    // 1744050 is nearest B's first point (1743950), so B joins at its start with a 50 m gap.
    view.SetContextPoint({5456000, 1744050});
    view.OnJoinToThis();
    EXPECT_FALSE(view.IsJoining());
    EXPECT_EQ(view.GetJoinFeature(), nullptr);
    EXPECT_EQ(view.GetContextFeature(), nullptr);
    EXPECT_EQ(StoredRecords(path).count(b->GetId()), 0u);
    EXPECT_EQ(boxes.Requests().size(), 1u) << "ends 50 m apart: no gap question";

    // Deleting the feature a join waits for ends joining.
    view.SetContextFeature(c->GetId());
    // The context feature is still C, so OnJoin makes C the feature the join waits for.
    view.OnJoin();
    ASSERT_TRUE(view.IsJoining());
    // This deletes C itself, the feature the join waits for.
    view.OnDeleteFeature();
    EXPECT_FALSE(view.IsJoining());
    EXPECT_EQ(view.GetJoinFeature(), nullptr);
    // Undo brings C back for the later checks.
    view.OnUndo();

    // Stop joining clears the mark; so does closing the map.
    view.SetContextFeature(a->GetId());
    view.OnJoin();
    CUserFeature* joining = view.GetJoinFeature();
    ASSERT_NE(joining, nullptr);
    // keep holds the join feature with a reference of its own from AddRef, so its join mark can
    // still be read after joining stops.
    FeatureRef keep(joining);
    joining->AddRef();
    view.OnStopJoining();
    EXPECT_FALSE(view.IsJoining());
    EXPECT_EQ(keep->GetJoinEnd(), 0);
    // Esc, which stops the current operation, likewise.
    view.OnJoin();
    // The context feature is still A, so joining starts on the same feature again.
    ASSERT_EQ(view.GetJoinFeature(), keep.get());
    ASSERT_NE(keep->GetJoinEnd(), 0);
    view.OnStopCurrentOperation();
    EXPECT_FALSE(view.IsJoining());
    EXPECT_EQ(view.GetJoinFeature(), nullptr);
    EXPECT_EQ(keep->GetJoinEnd(), 0);
    view.OnJoin();
    view.CloseMap();
    EXPECT_FALSE(view.IsJoining());
    EXPECT_EQ(view.GetJoinFeature(), nullptr);
}

// ---------------------------------------------------------------- convert

TEST_F(FeatureOperations, ConvertMakesARouteAndPlacesWithConsecutiveNumbersUndoneInOneStep)
{
    // A zigzag that thins to 50 points within 20 m.
    std::vector<CGroundPoint> zigzag;
    // 51 points alternate 500 apart in the first coordinate while the second rises 100 at each
    // step.
    for (int i = 0; i < 51; ++i)
        zigzag.push_back({5456000 + (i % 2) * 500, 1742000 + i * 100});
    FeatureRef track(MakeTrack("Zig", zigzag));
    track->SetGroup1("Walks");
    track->SetLayout(2);
    // Z3 is taken, so the places cannot start at Z1 or Z2 and still run 50 numbers in a row.
    FeatureRef used(MakePoint("Z3", {5457000, 1743000}));
    Start({track.get(), used.get()});
    CQuillonView& view = View();
    CUserFeature* live = Hold(track->GetId());
    const ViewState before = Capture();
    // Up to 50 places within 20 m; the last argument decides whether names are shown, since true
    // here gives shown names and false below gives hidden ones.
    ASSERT_TRUE(view.ConvertTrackToNavRoute(live, 50, 20, true));
    const auto records = StoredRecords(path);
    // The 2 features from before, plus the route and its 50 places, make 53.
    ASSERT_EQ(records.size(), 53u);
    const uint32_t routeId = IdOfName("Nav route generated from Zig");
    ASSERT_NE(routeId, 0u);
    FeatureRef route(Live(routeId));
    EXPECT_EQ(route->GetType(), uftNavigationRoute);
    EXPECT_EQ(route->GetLayout(), 5);
    ASSERT_NE(route->FindChildren(), nullptr);
    EXPECT_EQ(route->FindChildren()->GetCount(), 50);
    for (int i = 0; i < 50; ++i) {
        // The places' ids follow the route's id one by one, in the route's order.
        const uint32_t id = routeId + 1 + static_cast<uint32_t>(i);
        FeatureRef place(Live(id));
        ASSERT_NE(place.get(), nullptr) << i;
        EXPECT_EQ(place->GetName(), "Z" + std::to_string(4 + i)) << "1 and 2 are free but not 50 in a row";
        EXPECT_EQ(place->GetGroup1(), "Walks");
        EXPECT_FALSE(place->GetDontShowName());
        EXPECT_EQ(route->FindChildren()->GetIdAt(i), id);
    }
    // The conversion leaves the track's stored record untouched.
    EXPECT_EQ(StoredRecords(path).at(track->GetId()), before.records.at(track->GetId())) << "the track stays";
    EXPECT_EQ(StepNames(view.GetUndoStack()), (std::vector<std::string>{"8:"}));
    view.OnUndo();
    EXPECT_EQ(StoredRecords(path), before.records) << "one undo removes all 51";
    EXPECT_EQ(Capture().rows, before.rows);
    // Undo also gives the 50 numbers back.
    EXPECT_EQ(view.GetUsedNumbers(), before.numbers);
    view.OnRedo();
    EXPECT_EQ(StoredRecords(path).size(), 53u);
}

TEST_F(FeatureOperations, ConvertSquaresAHugeDeviationWithoutOverflow)
{
    std::vector<CGroundPoint> zigzag;
    for (int i = 0; i < 20; ++i)
        zigzag.push_back({5456000 + (i % 2) * 500, 1742000 + i * 100});
    FeatureRef track(MakeTrack("Zig", zigzag));
    Start({track.get()});
    CUserFeature* live = Hold(track->GetId());
    // 50,000 m squared passes 2^31: clamped, every corner lies within it.
    ASSERT_TRUE(View().ConvertTrackToNavRoute(live, 50, 50000, false));
    const uint32_t routeId = IdOfName("Nav route generated from Zig");
    FeatureRef route(Live(routeId));
    ASSERT_NE(route->FindChildren(), nullptr);
    EXPECT_EQ(route->FindChildren()->GetCount(), 2);
    FeatureRef place(Live(routeId + 1));
    EXPECT_TRUE(place->GetDontShowName());
}

// ---------------------------------------------------------------- delete

TEST_F(FeatureOperations, DeletingAPointTakesItOutOfEveryRoute)
{
    FeatureRef p1(MakePoint("P1", {5456000, 1743000}));
    FeatureRef p2(MakePoint("P2", {5456500, 1743500}));
    Start({p1.get(), p2.get()});
    CQuillonView& view = View();
    FeatureRef r1(MakeNavRoute("R1", {Hold(p1->GetId()), Hold(p2->GetId())}));
    // Both routes hold both points, in opposite orders.
    FeatureRef r2(MakeNavRoute("R2", {Hold(p2->GetId()), Hold(p1->GetId())}));
    ASSERT_TRUE(view.SaveFeature(r1.get()));
    ASSERT_TRUE(view.SaveFeature(r2.get()));
    view.SetContextFeature(p1->GetId());
    const ViewState before = Capture();
    ExpectNoChangesNothing([&] { view.OnDeleteFeature(); }, "Do you really want to delete Place:\nP1 ?", "Verify");
    ScriptedBoxes boxes;
    view.OnDeleteFeature();
    EXPECT_EQ(StoredRecords(path).count(p1->GetId()), 0u);
    for (uint32_t id : {r1->GetId(), r2->GetId()}) {
        FeatureRef route(Live(id));
        ASSERT_NE(route->FindChildren(), nullptr);
        // Each route loses P1 and keeps only P2.
        EXPECT_EQ(route->FindChildren()->GetCount(), 1) << id;
    }
    EXPECT_EQ(view.GetContextFeature(), nullptr);
    ExpectUndoRedo(before);
}

TEST_F(FeatureOperations, DeletingARouteWithAndWithoutItsWaypoints)
{
    for (bool withPoints : {false, true}) {
        SCOPED_TRACE(withPoints);
        ViewWorld caseWorld;
        FeatureRef p1(MakePoint("P1", {5456000, 1743000}));
        FeatureRef p2(MakePoint("P2", {5456500, 1743500}));
        const std::string file = DatabasePath(caseWorld.Environment());
        StoreBeforeStart(file, {p1.get(), p2.get()});
        caseWorld.Start();
        CQuillonView& view = caseWorld.View();
        ASSERT_TRUE(WaitUntil([&] { return view.GetUserFeaturesTable().GetColumnCount() == 18; }));
        CQuillonDoc& document = *caseWorld.App().GetDocument();
        FeatureRef live1(dynamic_cast<CUserFeature*>(document.GetObject(&CUserFeature::ClassInfo, p1->GetId())));
        FeatureRef live2(dynamic_cast<CUserFeature*>(document.GetObject(&CUserFeature::ClassInfo, p2->GetId())));
        FeatureRef route(MakeNavRoute("R", {live1.get(), live2.get()}));
        ASSERT_TRUE(view.SaveFeature(route.get()));
        view.SetContextFeature(route->GetId());
        const auto before = StoredRecords(file);
        // The first answer confirms the delete; the second decides whether R's waypoints go too.
        ScriptedBoxes boxes({MessageAnswer::Yes, withPoints ? MessageAnswer::Yes : MessageAnswer::No});
        view.OnDeleteFeature();
        ASSERT_EQ(boxes.Requests().size(), 2u);
        EXPECT_EQ(boxes.Requests()[1].text, "Would you like to delete all the waypoints in R from the map as well?");
        // Before the delete the file holds P1, P2 and R; either R alone goes or all three do.
        EXPECT_EQ(StoredRecords(file).size(), withPoints ? 0u : 2u);
        EXPECT_EQ(view.GetUserFeaturesTable().GetRowCount(), withPoints ? 0 : 2);
        view.OnUndo();
        EXPECT_EQ(StoredRecords(file), before);
        // Undo brings back all three rows, whichever answer was given.
        EXPECT_EQ(view.GetUserFeaturesTable().GetRowCount(), 3);
    }
}

TEST_F(FeatureOperations, DeleteFeaturesAsksEveryQuestionFirstAndRecordsOneStep)
{
    FeatureRef p1(MakePoint("P1", {5456000, 1743000}));
    FeatureRef p2(MakePoint("P2", {5456500, 1743500}));
    FeatureRef track(MakeTrack("T", Line({5455000, 1743000}, 5, 100)));
    Start({p1.get(), p2.get(), track.get()});
    CQuillonView& view = View();
    FeatureRef r1(MakeNavRoute("R1", {Hold(p1->GetId())}));
    FeatureRef r2(MakeNavRoute("R2", {Hold(p2->GetId())}));
    ASSERT_TRUE(view.SaveFeature(r1.get()));
    ASSERT_TRUE(view.SaveFeature(r2.get()));
    view.GetUndoStack().Clear();
    const ViewState before = Capture();
    CDatabaseObjectCollection chosen(&CUserFeature::ClassInfo, &Document());
    for (uint32_t id : {r1->GetId(), track->GetId(), r2->GetId()})
        chosen.AddId(id);
    // Both waypoint questions come before the first delete: the file holds
    // all five features at each.
    std::vector<size_t> recordsAtQuestion;
    // The hook records the file's size at each question, answers Yes to the first (R1's waypoints)
    // and No to the second (R2's).
    MessageBoxHook previous = SetMessageBoxHook([&](const MessageBoxRequest&) {
        recordsAtQuestion.push_back(StoredRecords(path).size());
        return recordsAtQuestion.size() == 1 ? MessageAnswer::Yes : MessageAnswer::No;
    });
    ASSERT_TRUE(view.DeleteFeatures(&chosen));
    // The previous hook is restored, so later boxes go back to the fixture's handling.
    SetMessageBoxHook(previous);
    // Exactly two questions come and both see all five records, so no delete happens before the
    // last answer.
    EXPECT_EQ(recordsAtQuestion, (std::vector<size_t>{5u, 5u}));
    // R1 with its point, the track and R2 without its point.
    const auto records = StoredRecords(path);
    // R1 and P1, the track and R2 are gone, so of the five only P2 remains.
    EXPECT_EQ(records.size(), 1u);
    EXPECT_EQ(records.count(p2->GetId()), 1u);
    EXPECT_EQ(StepNames(view.GetUndoStack()), (std::vector<std::string>{"1:multiple features"}));
    ExpectUndoRedo(before);

    // The step is redone after ExpectUndoRedo, so this undo brings all five back before the single
    // delete.
    view.OnUndo();
    CDatabaseObjectCollection single(&CUserFeature::ClassInfo, &Document());
    single.AddId(track->GetId());
    ASSERT_TRUE(view.DeleteFeatures(&single));
    // A collection of one feature gets a step named after its kind rather than "multiple
    // features".
    EXPECT_EQ(view.GetUndoStack().GetTop()->GetDescription(), "Track");
}

// ---------------------------------------------------------------- new features

TEST_F(FeatureOperations, NewTrackIsSavedWithItsStepAndDefaults)
{
    // Z1 is taken, so the new track gets Z2.
    FeatureRef used(MakePoint("Z1", {5457000, 1743000}));
    Start({used.get()});
    CQuillonView& view = View();
    // The track's colour, line style and font size come from these options.
    view.GetOptions().TrackColor = 0x123456;
    view.GetOptions().LineStyle = 3;
    view.GetOptions().FeatureFontHeight = 140;
    WriteNewFeatureRecord("Huts", "Tararua", "8197");
    view.SetContextPoint({5456000, 1744000});
    const ViewState before = Capture();
    view.OnNewTrack();
    CUserFeature* track = view.GetContextFeature();
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->GetName(), "Z2");
    EXPECT_EQ(track->GetShortName(), "Z2");
    EXPECT_EQ(track->GetType(), uftTrack);
    EXPECT_EQ(track->GetTrackColor(), 0x123456);
    EXPECT_EQ(track->GetLineStyle(), 3);
    EXPECT_EQ(track->GetFontSize(), 140);
    EXPECT_TRUE(track->GetDontShowName());
    EXPECT_EQ(track->GetGroup1(), "Huts");
    EXPECT_EQ(track->GetGroup2(), "Tararua");
    // The record's numeric symbol is ignored for a track.
    EXPECT_NE(track->GetSymbol(), 8197) << "a track takes no symbol from the record";
    // The track starts with a single point at the context point.
    EXPECT_EQ(GridOf(*track), (std::vector<CGroundPoint>{{5456000, 1744000}}));
    EXPECT_EQ(StoredRecords(path).at(track->GetId()), RecordOf(*track));
    EXPECT_EQ(StepNames(view.GetUndoStack()), (std::vector<std::string>{"5:track"}));
    // Drawing starts on the new track; taking the track back ends it.
    EXPECT_TRUE(view.IsDrawing());
    EXPECT_EQ(view.GetEditFeature(), track);
    ExpectUndoRedo(before);
}

TEST_F(FeatureOperations, ContextPointIsTheCentreUntilARightClick)
{
    Start();
    // With no point set, the context point is the view's centre.
    EXPECT_EQ(View().GetContextPoint(), View().GetCentre());
    View().SetContextPoint({5456000, 1744000});
    EXPECT_EQ(View().GetContextPoint(), (CGroundPoint{5456000, 1744000}));
}

TEST_F(FeatureOperations, SearchResultBecomesAPlaceWithoutAStep)
{
    Start();
    CQuillonView& view = View();
    view.GetOptions().PointColor = 0x00FF00;
    // The short name is the search text made into a GPS name limited to 6.
    view.GetOptions().MaxPointName = 6;
    WriteNewFeatureRecord("Peaks", "", "8197");
    const uint32_t id =
        view.CreateFeatureFromSearchResult("Mount Taranaki summit", "From the search", 5456000, 1744000);
    ASSERT_NE(id, 0u);
    FeatureRef place(Live(id));
    EXPECT_EQ(place->GetType(), uftPlace);
    EXPECT_EQ(place->GetName(), "Mount Taranaki summit");
    EXPECT_EQ(place->GetDescription(), "From the search");
    EXPECT_EQ(place->GetShortName(), CUserFeature::MakeGpsName("Mount Taranaki summit", 6, false));
    // The point colour option is stored in the track-colour field.
    EXPECT_EQ(place->GetTrackColor(), 0x00FF00);
    EXPECT_EQ(place->GetGroup1(), "Peaks");
    EXPECT_EQ(place->GetSymbol(), 8197);
    // A symbol that is no number leaves the default.
    WriteNewFeatureRecord("Peaks", "", "Summit");
    FeatureRef other(Live(view.CreateFeatureFromSearchResult("Other", "", 5456100, 1744000)));
    ASSERT_NE(other.get(), nullptr);
    EXPECT_EQ(other->GetSymbol(), CUserFeature().GetSymbol());
    EXPECT_EQ(StoredRecords(path).at(id), RecordOf(*place.get()));
    // A feature made from a search result is saved without an undo step.
    EXPECT_TRUE(view.GetUndoStack().IsEmpty());
}

// A vector series packed into one file whose map object 5 (a road with the
// label "Main<tab>Road") runs through segments (1, 1) and (1, 2) and again in
// segment (1, 3); an area of the object in segment (1, 1) is what a click finds.
void WriteRoadSeries(const std::string& folder)
{
    // Both segment indices are offset by this count before they are scaled to pixels.
    constexpr int kOriginSegments = 10;
    // Every piece is map object 5 with code 100 and the same label; only its flags and points
    // differ.
    auto feature = [](bool hitTestable, bool collectable, std::vector<VectorPointSpec> points) {
        VectorFeatureSpec spec;
        spec.id = 5;
        spec.code = 100;
        spec.hitTestable = hitTestable;
        spec.collectable = collectable;
        spec.label = "Main\tRoad";
        spec.parts.push_back({std::move(points)});
        return spec;
    };
    // The road runs along n; the rings and lines below are built around it.
    const int n = kViewNorthOrigin - 1500;
    const int e = kViewEastOrigin;
    const std::vector<std::pair<int, std::vector<VectorFeatureSpec>>> segments = {
        {1,
         {feature(true, false, {{e + 1100, n + 400}, {e + 1900, n + 400}, {e + 1900, n - 400}, {e + 1100, n - 400}, {e + 1100, n + 400}}),
          feature(false, true, {{e + 1200, n}, {e + 1600, n - 50}, {e + 1800, n}, {e + 2100, n}})}},
        {2, {feature(false, true, {{e + 1900, n}, {e + 2900, n}})}},
        {3, {feature(false, true, {{e + 3300, n - 300}, {e + 3800, n - 300}})}},
    };
    PackedSeriesWriter writer(folder + "/Vector.sqlite");
    writer.Begin();
    for (const auto& [column, features] : segments)
        writer.Add(kSegmentPixels * (1 + kOriginSegments), kSegmentPixels * (column + kOriginSegments),
                   VectorSegmentFileBytes(VectorBodyBytes(features, 1)));
    writer.Commit();
}

TEST(FeatureOperationsOnVectorMaps, MapObjectBecomesTracksWithoutAStep)
{
    ViewWorld world(ChangedTables([](ViewWorld::Tables& tables) {
        SeriesRow row = FixtureSeriesRows()[kTopo1k];
        row.sSeriesName = "Vector";
        row.sSeriesID = "VECTOR";
        row.sSeriesPath = "Vector.sqlite";
        row.bDigital = true;
        row.fNorthOrigin = kViewNorthOrigin + 10 * 1000;
        row.fEastOrigin = kViewEastOrigin - 10 * 1000;
        tables.series = {FixtureSeriesRows()[kTopo1k], row};
    }));
    WriteRoadSeries(world.ProgramFolder());
    // The view's stored record makes "Vector" the current map at start.
    StoreRecords({{"QuillonView", TextBlock({{"CurrentMap", "Vector"}})}});
    world.Start();
    CQuillonView& view = world.View();
    ASSERT_TRUE(WaitUntil([&] { return view.GetUserFeaturesTable().GetColumnCount() == 18; }));
    ASSERT_EQ(view.GetCurrentMap(), "Vector");
    const std::string file = DatabasePath(world.Environment());

    // The context point is 300 off the road at e+3500, outside the ring, so no map object is hit.
    view.SetContextPoint({kViewNorthOrigin - 1200, kViewEastOrigin + 3500});
    view.OnMapObjectCreateUserFeature();
    EXPECT_TRUE(StoredRecords(file).empty()) << "no map object there";

    // This point lies inside the ring at e+1500, so object 5 is found.
    view.SetContextPoint({kViewNorthOrigin - 1500, kViewEastOrigin + 1500});
    view.OnMapObjectCreateUserFeature();
    const auto records = StoredRecords(file);
    // The ring is not collectable, so only the three lines become features: two are joined and one
    // stands alone.
    ASSERT_EQ(records.size(), 2u);
    std::vector<size_t> sizes;
    for (const auto& [id, bytes] : records) {
        FeatureRef track(dynamic_cast<CUserFeature*>(
            world.App().GetDocument()->GetObject(&CUserFeature::ClassInfo, id)));
        ASSERT_NE(track.get(), nullptr);
        EXPECT_EQ(track->GetType(), uftTrack);
        // The label's tab becomes a line break in the description.
        EXPECT_EQ(track->GetDescription(), "Main\r\nRoad");
        EXPECT_TRUE(track->GetDontShowName());
        EXPECT_EQ(RecordOf(*track.get()), bytes);
        sizes.push_back(GridOf(*track.get()).size());
    }
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes.front(), 2u) << "the piece in segment (1, 3)";
    EXPECT_GE(sizes.back(), 4u) << "the pieces through two segments, joined";
    EXPECT_EQ(view.GetUserFeaturesTable().GetRowCount(), 2);
    // The two new features take numbers 1 and 2.
    EXPECT_EQ(view.GetUsedNumbers(), (std::vector<uint32_t>{1, 2}));
    EXPECT_TRUE(view.GetUndoStack().IsEmpty());
}

// ---------------------------------------------------------------- range

TEST_F(FeatureOperations, SelectFeaturesInRange)
{
    // Near is 900 m from the centre and Far is 2100 m.
    FeatureRef near(MakePoint("Near", {5456000, 1744900}));
    FeatureRef far(MakePoint("Far", {5456000, 1746100}));
    // A track passing 800 m north of the centre (its points 2 km apart) and one 1.5 km away.
    FeatureRef passing(MakeTrack("Passing", {{5456800, 1742000}, {5456800, 1746000}}));
    FeatureRef away(MakeTrack("Away", {{5457500, 1742000}, {5457500, 1746000}}));
    Start({near.get(), far.get(), passing.get(), away.get()});
    CQuillonView& view = View();
    CGeoPoint centre;
    // The second coordinate of the ground points comes first here, so the centre is the grid point
    // {5456000, 1744000}.
    ASSERT_TRUE(centre.SetFromGrid(1744000, 5456000, 0, 0, csNZTM));
    auto names = [&](CQuery& query) {
        std::vector<std::string> result;
        for (int i = 0; i < query.GetCount(); ++i)
            result.push_back(std::string(query.GetStringByName(i, "Name")));
        std::sort(result.begin(), result.end());
        return result;
    };
    CMemoryTable& table = view.GetUserFeaturesTable();
    // Each selection filters its own clone of all rows, so one does not narrow the next.
    std::unique_ptr<CQuery> all = table.GetAllRows()->Clone();
    view.SelectFeaturesInRange(*all, centre, 0);
    EXPECT_EQ(all->GetCount(), 4) << "a range of 0 filters nothing";
    std::unique_ptr<CQuery> query = table.GetAllRows()->Clone();
    view.SelectFeaturesInRange(*query, centre, 1);
    // Passing's points are each about 2150 m from the centre, so it is chosen by its line passing
    // 800 m away. Away at 1500 m and Far at 2100 m fall outside a range of 1.
    EXPECT_EQ(names(*query), (std::vector<std::string>{"Near", "Passing"}));
    std::unique_ptr<CQuery> wider = table.GetAllRows()->Clone();
    view.SelectFeaturesInRange(*wider, centre, 3);
    EXPECT_EQ(names(*wider), (std::vector<std::string>{"Away", "Far", "Near", "Passing"}));
}

// ---------------------------------------------------------------- commands

TEST_F(FeatureOperations, CommandsAreEnabledByTheContextFeatureAndTheView)
{
    FeatureRef track(MakeTrack("T", Line({5456000, 1743000}, 5, 100)));
    FeatureRef point(MakePoint("P", {5455000, 1743000}));
    FeatureRef route(MakeNavRoute("R", {point.get()}));
    Start({track.get(), point.get(), route.get()});
    CQuillonView& view = View();
    // This runs the view's update handler for the id on a fresh action; RunUpdate must claim the
    // id.
    auto enabled = [&](int id) {
        QAction action;
        CommandUpdate update(&action, id);
        EXPECT_TRUE(view.RunUpdate(update)) << id;
        return action.isEnabled();
    };
    struct Case {
        int command;
        bool none;  // no context feature
        bool place; // a point is the context feature
        bool path;  // a track is
    } cases[] = {
        {31807, false, true, true},  {31972, true, true, true},    {31847, false, false, true},
        {32034, false, false, true}, {31872, true, true, true},    {117, true, true, true},
        {111, true, true, true},     {31984, true, true, true},    {31830, false, true, true},
        {31825, true, true, true},   {31824, true, true, true},    {31912, false, false, true},
        {31864, true, true, true},
    };
    // Each command is checked with no context feature, then with a point, then with a track.
    for (const Case& c : cases) {
        view.SetContextFeature(0);
        EXPECT_EQ(enabled(c.command), c.none) << c.command;
        view.SetContextFeature(point->GetId());
        EXPECT_EQ(enabled(c.command), c.place) << c.command;
        view.SetContextFeature(track->GetId());
        EXPECT_EQ(enabled(c.command), c.path) << c.command;
    }
    // A navigation route opens its own window.
    view.SetContextFeature(route->GetId());
    EXPECT_TRUE(enabled(31830));
    view.SetContextFeature(track->GetId());
    // The joining commands wait while the management window is open.
    QWidget window;
    world.Access().ManageFeaturesWindow() = &window;
    // With the management window registered, the joining commands are off even for a track, while
    // split (31847) stays on.
    EXPECT_FALSE(enabled(31872) || enabled(117) || enabled(111) || enabled(31864));
    EXPECT_TRUE(enabled(31847));
    // This is cleared before the local widget goes out of scope.
    world.Access().ManageFeaturesWindow() = nullptr;
}

// ---------------------------------------------------------------- failures

namespace {

// The features every refused operation starts from: a timed track with a
// track near its start, two points in two navigation routes.
struct Stock {
    // StartStock fills these ids; they stay the same across every attempt of an operation.
    uint32_t track = 0;
    uint32_t other = 0;
    uint32_t p1 = 0;
    uint32_t p2 = 0;
    uint32_t r1 = 0;
    uint32_t r2 = 0;
};

struct RefusedOperation {
    // The name also becomes the instantiated test's name.
    const char* name;
    // Runs the operation with every question answered Yes.
    std::function<void(CQuillonView&, CQuillonDoc&, const Stock&)> run;
};

CUserFeature* LiveIn(CQuillonDoc& document, uint32_t id)
{
    // This returns null when no object with that id is a CUserFeature.
    return dynamic_cast<CUserFeature*>(document.GetObject(&CUserFeature::ClassInfo, id));
}

void WithLive(CQuillonDoc& document, uint32_t id, const std::function<void(CUserFeature*)>& body)
{
    // An ASSERT in this void helper returns only from the helper, so the caller's operation simply
    // does not run.
    FeatureRef feature(LiveIn(document, id));
    ASSERT_NE(feature.get(), nullptr) << id;
    body(feature.get());
}

const RefusedOperation kRefusedOperations[] = {
    {"split",
     [](CQuillonView& view, CQuillonDoc& document, const Stock& s) {
         WithLive(document, s.track, [&](CUserFeature* f) { view.SplitTrack(f, {5456010, 1743525}); });
     }},
    {"split_at_time_gaps",
     [](CQuillonView& view, CQuillonDoc& document, const Stock& s) {
         WithLive(document, s.track, [&](CUserFeature* f) { view.SplitAtTimeGaps(f, 2.0); });
     }},
    {"smooth",
     [](CQuillonView& view, CQuillonDoc& document, const Stock& s) {
         WithLive(document, s.track, [&](CUserFeature* f) { view.RemoveExcessTrackPoints(f); });
     }},
    {"join",
     [](CQuillonView& view, CQuillonDoc& document, const Stock& s) {
         FeatureRef first(LiveIn(document, s.track));
         FeatureRef second(LiveIn(document, s.other));
         // The track joins at its start and Lead at its end.
         first->SetJoinEnd(1);
         second->SetJoinEnd(2);
         view.JoinFeatures(&view, first.get(), second.get());
         // The marks are cleared whether or not the join succeeded, so the next attempt starts
         // unmarked.
         first->SetJoinEnd(0);
         second->SetJoinEnd(0);
     }},
    {"join_mode",
     [](CQuillonView& view, CQuillonDoc&, const Stock& s) {
         view.SetContextFeature(s.other);
         view.SetContextPoint({5456000, 1742950});
         view.OnJoin();
         view.SetContextFeature(s.track);
         view.SetContextPoint({5456000, 1743000});
         view.OnJoinToThis();
         // This ends join mode if the join failed and left it on.
         view.OnStopJoining();
         // The lambda moved the context feature itself, so it puts back P2, the context feature
         // StartStock leaves.
         view.SetContextFeature(s.p2);
     }},
    {"convert",
     [](CQuillonView& view, CQuillonDoc& document, const Stock& s) {
         WithLive(document, s.track, [&](CUserFeature* f) { view.ConvertTrackToNavRoute(f, 50, 20, true); });
     }},
    {"delete_point_in_two_routes",
     [](CQuillonView& view, CQuillonDoc&, const Stock& s) {
         view.SetContextFeature(s.p1);
         // Z7 belongs to both routes, so the delete also edits R1 and R2.
         view.OnDeleteFeature();
         view.SetContextFeature(s.p2);
     }},
    {"delete_route_with_waypoints",
     [](CQuillonView& view, CQuillonDoc&, const Stock& s) {
         view.SetContextFeature(s.r1);
         // The scripted default answers confirm the delete and also take R1's waypoints.
         view.OnDeleteFeature();
         view.SetContextFeature(s.p2);
     }},
    {"delete_several",
     [](CQuillonView& view, CQuillonDoc& document, const Stock& s) {
         CDatabaseObjectCollection chosen(&CUserFeature::ClassInfo, &document);
         for (uint32_t id : {s.r2, s.other, s.p2})
             chosen.AddId(id);
         view.DeleteFeatures(&chosen);
     }},
    {"new_track",
     [](CQuillonView& view, CQuillonDoc&, const Stock& s) {
         view.SetContextPoint({5455500, 1744000});
         view.OnNewTrack();
         view.SetContextFeature(s.p2);
     }},
    {"search_result",
     [](CQuillonView& view, CQuillonDoc&, const Stock&) {
         view.CreateFeatureFromSearchResult("Found", "", 5455500, 1744000);
     }},
    {"undo_of_a_split",
     [](CQuillonView& view, CQuillonDoc&, const Stock&) { view.OnUndo(); }},
};

class FeatureOperationsRefused : public FeatureOperations, public ::testing::WithParamInterface<RefusedOperation> {
protected:
    void StartStock()
    {
        FeatureRef track(TimedTrack("Day_1"));
        FeatureRef other(MakeTrack("Lead", Line({5456000, 1742000}, 20, 50)));
        FeatureRef p1(MakePoint("Z7", {5455000, 1743000}));
        FeatureRef p2(MakePoint("P2", {5455500, 1743500}));
        Start({track.get(), other.get(), p1.get(), p2.get()});
        stock = {track->GetId(), other->GetId(), p1->GetId(), p2->GetId()};
        CQuillonView& view = View();
        // Z7 belongs to both routes and P2 only to R1.
        FeatureRef r1(MakeNavRoute("R1", {Hold(stock.p1), Hold(stock.p2)}));
        FeatureRef r2(MakeNavRoute("R2", {Hold(stock.p1)}));
        ASSERT_TRUE(view.SaveFeature(r1.get()));
        ASSERT_TRUE(view.SaveFeature(r2.get()));
        stock.r1 = r1->GetId();
        stock.r2 = r2->GetId();
        held.clear();
        // One step on each stack: a split undone and redone, then an edit undone.
        WithLive(Document(), stock.track, [&](CUserFeature* f) { ASSERT_TRUE(view.SplitTrack(f, {5456000, 1744525})); });
        view.PushUndoItem("redone", ukEdit);
        view.OnUndo();
        // P2 is the context feature every operation must leave in place.
        view.SetContextFeature(stock.p2);
    }
    // Refuses the k-th write to either table from now on (0: none).
    void InstallRefusal()
    {
        // n counts row writes and k is the write to refuse; after n is incremented it is always at
        // least 1, so k = 0 never matches.
        Sql("CREATE TEMP TABLE refusal(n INTEGER, k INTEGER); INSERT INTO refusal VALUES (0, 0);");
        int n = 0;
        // Six BEFORE triggers, one for each write kind on each of the two tables, fire once for
        // every row written.
        for (const char* table : {"UserFeatures", "UniqueId"})
            for (const char* event : {"INSERT", "UPDATE", "DELETE"})
                Sql("CREATE TEMP TRIGGER refuse_" + std::to_string(n++) + " BEFORE " + event + " ON main." + table +
                    " BEGIN UPDATE refusal SET n = n + 1; "
                    "SELECT RAISE(ABORT, 'refused by the test') FROM refusal WHERE n = k; END;");
    }
    // This resets the count, so each attempt numbers its writes from 1.
    void Refuse(int k) { Sql("UPDATE refusal SET n = 0, k = " + std::to_string(k) + ";"); }

    Stock stock;
};

} // namespace

// Refused at each of its writes in turn, the operation leaves the file, the
// table, the cache, the numbers, both stacks and the context feature as they
// were and says why once; past its last write it completes.
TEST_P(FeatureOperationsRefused, AtEveryWriteLeavesEverythingAsItWas)
{
    StartStock();
    CQuillonView& view = View();
    const ViewState before = Capture();
    InstallRefusal();
    int k = 1;
    // Each attempt refuses one later write. A run with no Error box has passed all of its writes,
    // and that completed run ends the loop.
    for (; k < 400; ++k) {
        SCOPED_TRACE("write " + std::to_string(k));
        Refuse(k);
        std::vector<MessageBoxRequest> errors;
        {
            ScriptedBoxes boxes;
            GetParam().run(view, Document(), stock);
            for (const MessageBoxRequest& request : boxes.Requests())
                if (request.caption == "Error")
                    errors.push_back(request);
        }
        if (errors.empty())
            break;
        // Exactly one error box means the refusal is reported once, not again by every layer.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].text.find("refused by the test"), std::string::npos) << errors[0].text;
        // ASSERT stops at the first mismatch, so later attempts never run on a changed stock.
        ASSERT_EQ(Capture(), before);
        ExpectCacheMatchesFile();
        EXPECT_FALSE(view.IsJoining());
    }
    // k above 1 proves at least one write was refused and rolled back.
    EXPECT_GT(k, 1) << "the operation writes";
    EXPECT_LT(k, 400);
    EXPECT_TRUE(Capture() != before) << "past its last write it is stored";
}

// A file that cannot grow: the operation completes whole or not at all.
TEST_P(FeatureOperationsRefused, OnAFullFileCompletesWholeOrNotAtAll)
{
    StartStock();
    CQuillonView& view = View();
    // VACUUM packs the file into its fewest pages; capping the page count there makes any write
    // that needs a new page fail.
    Sql("VACUUM;");
    const int64_t pages = SqlNumber("PRAGMA page_count;");
    Sql("PRAGMA max_page_count = " + std::to_string(pages) + ";");
    const ViewState before = Capture();
    std::vector<MessageBoxRequest> errors;
    {
        ScriptedBoxes boxes;
        GetParam().run(view, Document(), stock);
        for (const MessageBoxRequest& request : boxes.Requests())
            if (request.caption == "Error")
                errors.push_back(request);
    }
    // A run that fits in the existing pages may complete, so the state is compared only when an
    // error came.
    if (!errors.empty()) {
        EXPECT_EQ(errors.size(), 1u);
        EXPECT_EQ(Capture(), before);
    }
    ExpectCacheMatchesFile();
}

// A file that takes no writes at all.
TEST_P(FeatureOperationsRefused, OnAReadOnlyFileChangesNothing)
{
    StartStock();
    CQuillonView& view = View();
    // The connection then refuses every write, so each operation must fail once and report it.
    Sql("PRAGMA query_only = 1;");
    const ViewState readOnly = Capture();
    {
        ScriptedBoxes boxes;
        GetParam().run(view, Document(), stock);
        size_t count = 0;
        for (const MessageBoxRequest& request : boxes.Requests())
            count += request.caption == "Error";
        EXPECT_EQ(count, 1u) << "a file that takes no writes";
    }
    EXPECT_EQ(Capture(), readOnly);
    ExpectCacheMatchesFile();
}

// Each refused operation runs all three tests, named after its name field.
INSTANTIATE_TEST_SUITE_P(Operations, FeatureOperationsRefused, ::testing::ValuesIn(kRefusedOperations),
                         [](const ::testing::TestParamInfo<RefusedOperation>& info) { return info.param.name; });

} // namespace feature_operations_test
