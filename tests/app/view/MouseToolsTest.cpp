// The mouse tools on a running view with a real file: each stroke stored as
// another connection reads it, one undo step per drawing or moving spell,
// the tool sizes by dpi and zoom, the pencil on a coarse series, dragging and
// panning, the line tool's Shift and the order of its clicks, measuring, Esc,
// a new track ended before its first line, and the modes ended by a reload.
#include "DialogDriving.h"
#include "FeatureEditFixture.h"
#include "MenuWalk.h"

#include "app/commands/CommandTable.h"
#include "app/shell/QuillonDoc.h"
#include "app/undo/FeatureOperationScope.h"
#include "editing/TrackPropertiesDialog.h"
#include "foundation/ByteStream.h"
#include "foundation/CommandUpdate.h"
#include "foundation/SQLiteDatabase.h"
#include "foundation/SQLiteDatabaseManager.h"
#include "geodata/coords/Projections.h"
#include "render/BaseQuillonViewPort.h"
#include "support/MessageBoxRecorder.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>
#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>

namespace mouse_tools_test {

using namespace featuretest;
using namespace tarnwick;

namespace {

constexpr int kDrawCommand = 31794;
constexpr int kNudgeCommand = 31809;
constexpr int kBigNudgeCommand = 31862;
constexpr int kStopCurrentOperation = 32016;
constexpr int kNewTrackCommand = 31972;
constexpr int kNewRouteDrawnCommand = 31824;
constexpr int kLineToolCommand = 31858;
constexpr int kMeasureDistanceCommand = 31866;

double Distance(const CGeoPoint& a, const CGeoPoint& b)
{
    return std::hypot(static_cast<double>(a.north) - b.north, static_cast<double>(a.east) - b.east);
}

// An east-running track ending at a place.
std::vector<CGroundPoint> EastTrack(CGroundPoint end, int points, int spacing)
{
    std::vector<CGroundPoint> track;
    for (int i = points - 1; i >= 0; --i)
        track.push_back({end.north, end.east - i * spacing});
    return track;
}

class MouseTools : public ::testing::Test {
protected:
    void Start(const ViewWorld::Tables& tables = ViewWorld::Tables())
    {
        worldHolder.reset(); // one world's environment at a time
        worldHolder = std::make_unique<ViewWorld>(tables);
        path = DatabasePath(worldHolder->Environment());
        worldHolder->Start();
        ASSERT_TRUE(WaitUntil([&] { return View().GetUserFeaturesTable().GetColumnCount() == 18; }));
        View().GoToPosition(kSavedPlace.north, kSavedPlace.east, true);
        View().MoveMarker(0, 0);
        View().SetDpiSource([this] { return dpi; });
    }
    ViewWorld& World() { return *worldHolder; }
    CQuillonView& View() { return worldHolder->View(); }
    CQuillonDoc& Document() { return *worldHolder->App().GetDocument(); }
    CBaseQuillonViewPort& Port() { return *View().GetViewPort(); }
    sqlite3* Connection() { return Document().GetDatabaseManager()->GetEngine()->GetDatabase()->GetConnection(); }
    void Sql(const std::string& sql) { ASSERT_EQ(sqlite3_exec(Connection(), sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK); }

    // A new feature stored through the view, as the commands store one.
    uint32_t Store(CUserFeature* feature)
    {
        FeatureOperationScope scope(View());
        if (!View().SaveFeature(feature))
            return 0;
        return scope.End() ? feature->GetId() : 0;
    }
    // The feature as the file holds it, read back.
    std::unique_ptr<CUserFeature, void (*)(CUserFeature*)> StoredFeature(uint32_t id)
    {
        auto release = [](CUserFeature* f) { f->Release(); };
        const auto records = StoredRecords(path);
        auto* feature = new CUserFeature;
        feature->AddRef();
        const auto found = records.find(id);
        if (found != records.end()) {
            CByteStream stream;
            stream.AttachData(found->second.data(), static_cast<int32_t>(found->second.size()));
            feature->Read(stream);
            feature->SetGridKind(csNZTM);
        }
        return {feature, release};
    }
    QPoint Screen(CGroundPoint ground) { return Port().ProjectToScreen(ground.north, ground.east); }
    CGroundPoint Ground(QPoint at) { return Port().ScreenToGround(at.x(), at.y()); }

    void Press(QPoint at, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mousePress(&View(), Qt::LeftButton, modifiers, at);
    }
    void Move(QPoint at, Qt::KeyboardModifiers modifiers = {}, Qt::MouseButtons buttons = Qt::LeftButton)
    {
        QMouseEvent event(QEvent::MouseMove, at, View().mapToGlobal(at), Qt::NoButton, buttons, modifiers);
        QApplication::sendEvent(&View(), &event);
    }
    void Release(QPoint at, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseRelease(&View(), Qt::LeftButton, modifiers, at);
    }
    // A press, moves in steps of a pixel to the end, and a release.
    void Stroke(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = {})
    {
        Press(from, modifiers);
        const QPoint delta = to - from;
        const int steps = std::max(std::abs(delta.x()), std::abs(delta.y()));
        for (int i = 1; i <= steps; ++i)
            Move(from + delta * i / steps, modifiers);
        Release(to, modifiers);
    }
    void Draw(uint32_t id)
    {
        View().SetContextFeature(id);
        ASSERT_TRUE(World().Frame().GetRouter()->Execute(kDrawCommand));
        ASSERT_TRUE(View().IsDrawing());
    }
    bool Enabled(int command)
    {
        QAction action;
        CommandUpdate update(&action, command);
        View().RunUpdate(update);
        return action.isEnabled();
    }
    // New › Track from the map's right-button menu at the point; drawing starts.
    void NewTrackAt(QPoint at)
    {
        bool chosen = false;
        menuwalk::RightClick(&View(), [at] { return at; })(
            [&](QMenu& menu) { chosen = menuwalk::ChooseItem(menu, kNewTrackCommand); });
        ASSERT_TRUE(chosen);
        ASSERT_TRUE(WaitUntil([&] { return View().IsDrawing(); }));
    }
    // The tool bar's button for the command, clicked once the tool bar shows
    // it for the view's state now. The tool bar's timer brings the buttons up
    // to date only at its next tick: a button left disabled by the mode just
    // ended does nothing when clicked before then.
    void ToolBarButton(int command)
    {
        CommandRouter& router = *World().Frame().GetRouter();
        QAction* action = router.GetAction(command);
        ASSERT_NE(action, nullptr) << command;
        router.UpdateAction(action);
        ASSERT_TRUE(action->isEnabled()) << command;
        action->trigger();
    }
    void Esc()
    {
        View().setFocus();
        QTest::keyClick(&View(), Qt::Key_Escape);
    }
    // The names of the rows of the "User features" table.
    std::vector<std::string> RowNames()
    {
        const CMemoryTable& table = View().GetUserFeaturesTable();
        std::vector<std::string> names;
        for (int row = 0; row < table.GetRowCount(); ++row)
            names.push_back(table.FormatCell(row, table.GetColumnIndex("Name")));
        return names;
    }
    std::string UndoText()
    {
        QAction action;
        CommandUpdate update(&action, ID_EDIT_UNDO);
        View().OnUpdateUndo(update);
        return action.text().toStdString();
    }

    // A stored east-running track of three points 100 m apart ending at the place.
    uint32_t StoreWalk(CGroundPoint end)
    {
        walk = std::make_unique<FeatureRef>(MakeTrack("Walk", EastTrack(end, 3, 100)));
        return Store(walk->get());
    }

    std::unique_ptr<ViewWorld> worldHolder;
    std::unique_ptr<FeatureRef> walk;
    std::string path;
    int dpi = 96;
};

} // namespace

TEST_F(MouseTools, PencilStrokeIsStoredWithPointsAtItsSpacingTowardTheCursor)
{
    Start();
    const CGroundPoint centre = View().GetCentre();
    const uint32_t id = StoreWalk(centre);
    ASSERT_NE(id, 0u);
    Draw(id);
    const QPoint end = Screen(centre);
    Stroke(end + QPoint(2, 0), end + QPoint(60, 0)); // 10 m a pixel at 1:50,000 and 100 %

    auto stored = StoredFeature(id);
    const CGeoPath& points = stored->PathRef();
    ASSERT_GT(points.GetCount(), 3);
    EXPECT_EQ(StoredRecords(path).at(id), RecordOf(*View().GetEditFeature()));
    const CGroundPoint cursor = Ground(end + QPoint(60, 0));
    for (int i = 3; i < points.GetCount(); ++i) {
        const double gap = Distance(points.GetAt(i), points.GetAt(i - 1));
        EXPECT_GE(gap, 29.0) << i;
        EXPECT_LT(gap, 61.0) << i;
        EXPECT_NEAR(points.GetAt(i).north, centre.north, 1) << i;
        EXPECT_GT(points.GetAt(i).east, points.GetAt(i - 1).east) << i;
    }
    EXPECT_LE(std::abs(points.GetAt(points.GetCount() - 1).east - cursor.east), 30);
}

TEST_F(MouseTools, OneDrawingSpellIsOneStepAndUndoGivesTheRecordBackByteForByte)
{
    Start();
    const CGroundPoint centre = View().GetCentre();
    const uint32_t id = StoreWalk(centre);
    const std::string before = StoredRecords(path).at(id);
    const int steps = View().GetUndoStack().GetCount();
    Draw(id);
    const QPoint end = Screen(centre);
    Stroke(end + QPoint(2, 0), end + QPoint(30, 0));
    Stroke(end + QPoint(30, 0), end + QPoint(30, 40));
    View().SelectDrawTool(CQuillonView::kEraserTool);
    Stroke(end + QPoint(30, 40), end + QPoint(30, 39));
    const std::string drawn = StoredRecords(path).at(id);
    EXPECT_NE(drawn, before);
    View().OnStopDrawing();
    EXPECT_FALSE(View().IsDrawing());
    EXPECT_EQ(View().GetUndoStack().GetCount(), steps + 1);
    EXPECT_EQ(UndoText(), "Undo draw track\tCtrl+Z");

    View().OnUndo();
    EXPECT_EQ(StoredRecords(path).at(id), before);
    View().OnRedo();
    EXPECT_EQ(StoredRecords(path).at(id), drawn);
}

TEST_F(MouseTools, MeasuringLeavesNoRowRecordOrStep)
{
    Start();
    const auto before = StoredRecords(path);
    const int rows = View().GetUserFeaturesTable().GetRowCount();
    const int steps = View().GetUndoStack().GetCount();
    const QPoint start(400, 300);
    World().Access().Context() = Ground(start);
    View().OnMeasureDistance();
    ASSERT_TRUE(View().IsDrawing());
    ASSERT_TRUE(View().IsMeasuring());
    Stroke(start + QPoint(2, 0), start + QPoint(80, 0));
    Stroke(start + QPoint(80, 0), start + QPoint(80, 60));
    EXPECT_NEAR(View().GetDistanceFigures().total, 1400, 60); // 800 m east then 600 m south
    View().OnStopDrawing();
    EXPECT_FALSE(View().IsMeasuring());
    EXPECT_EQ(StoredRecords(path), before);
    EXPECT_EQ(View().GetUserFeaturesTable().GetRowCount(), rows);
    EXPECT_EQ(View().GetUndoStack().GetCount(), steps);
}

TEST_F(MouseTools, EraserRadiusFollowsTheWholeDpiMultipleAndTheZoom)
{
    Start();
    struct Case {
        int dpi;
        int zoomStep;
        int radius;
    } cases[] = {
        {72, 1, 200}, {72, 3, 100}, {72, 5, 50},   {96, 1, 200},  {96, 3, 100},  {96, 5, 50},
        {120, 1, 200}, {120, 3, 100}, {120, 5, 50}, {192, 1, 400}, {192, 3, 200}, {192, 5, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dpi) + " dpi, step " + std::to_string(c.zoomStep));
        dpi = c.dpi;
        View().SetZoom(c.zoomStep);
        const QPoint at(400, 300);
        const CGroundPoint centre = Ground(at);
        FeatureRef track(MakeTrack("Erased", {{centre.north, centre.east - 3000},
                                              {centre.north, centre.east - (c.radius + 2)},
                                              {centre.north, centre.east - (c.radius - 2)}}));
        const uint32_t id = Store(track.get());
        Draw(id);
        View().SelectDrawTool(CQuillonView::kEraserTool);
        Press(at);
        Move(at);
        Release(at);
        View().OnStopDrawing();
        auto stored = StoredFeature(id);
        ASSERT_EQ(stored->PathRef().GetCount(), 2);
        EXPECT_EQ(stored->PathRef().GetAt(1).east, centre.east - (c.radius + 2));
    }
}

TEST_F(MouseTools, EraserInsideEveryPointLeavesOne)
{
    Start();
    const QPoint at(400, 300);
    const CGroundPoint centre = Ground(at);
    FeatureRef track(MakeTrack("Short", EastTrack(centre, 4, 10)));
    const uint32_t id = Store(track.get());
    Draw(id);
    View().SelectDrawTool(CQuillonView::kEraserTool);
    Press(at);
    Move(at);
    Release(at);
    EXPECT_EQ(StoredFeature(id)->PathRef().GetCount(), 1);
}

TEST_F(MouseTools, NudgePushesPointsToTheEdgeOrOntoChordsAndKeepsTheEnds)
{
    Start();
    const QPoint at(400, 300);
    const CGroundPoint centre = Ground(at);
    const int radius = 90;
    // Off the centre, and through it: a point right at the centre goes too.
    for (int offset : {20, 0}) {
        SCOPED_TRACE(offset);
        std::vector<CGroundPoint> points;
        for (int i = -20; i <= 20; ++i)
            points.push_back({centre.north + offset, centre.east + i * 20});
        FeatureRef track(MakeTrack("Nudged", points));
        const uint32_t id = Store(track.get());
        Draw(id);
        View().SelectDrawTool(CQuillonView::kNudgeTool);
        Press(at);
        Move(at);
        Release(at);
        View().OnStopDrawing();
        auto stored = StoredFeature(id);
        const CGeoPath& path = stored->PathRef();
        ASSERT_GT(path.GetCount(), 2);
        EXPECT_EQ(path.GetAt(0).east, points.front().east);
        EXPECT_EQ(path.GetAt(path.GetCount() - 1).east, points.back().east);
        const auto distance = [&](int i) {
            return std::hypot(path.GetAt(i).north - centre.north, path.GetAt(i).east - centre.east);
        };
        // On the edge, or outside where the tidying kept an outside point and dropped a crowded edge one.
        const auto onEdge = [&](int i) { return distance(i) >= radius - 1.0; };
        for (int i = 1; i + 1 < path.GetCount(); ++i) {
            if (distance(i) >= radius - 1.0)
                continue;
            // Inside: on the filled chord between the points around it that are not inside.
            int before = i - 1;
            while (before > 0 && !onEdge(before))
                --before;
            int after = i + 1;
            while (after + 1 < path.GetCount() && !onEdge(after))
                ++after;
            ASSERT_TRUE(onEdge(before) && onEdge(after)) << i << " lies inside without a chord";
            const CGeoPoint& a = path.GetAt(before);
            const CGeoPoint& b = path.GetAt(after);
            const CGeoPoint& p = path.GetAt(i);
            const double cross = static_cast<double>(b.east - a.east) * (p.north - a.north) -
                                 static_cast<double>(b.north - a.north) * (p.east - a.east);
            EXPECT_LE(std::fabs(cross) / Distance(a, b), 1.5) << i << " off the chord";
        }
    }
}

TEST_F(MouseTools, NudgeToolsAreOfferedUpTo1To250999)
{
    for (int scale : {250000, 251000}) {
        SCOPED_TRACE(scale);
        Start(ChangedTables([&](ViewWorld::Tables& tables) { tables.series[kTopo1k].fScale = scale; }));
        EXPECT_EQ(Enabled(kNudgeCommand), scale == 250000);
        EXPECT_EQ(Enabled(kBigNudgeCommand), scale == 250000);
        World().Stop();
    }
}

TEST_F(MouseTools, AClickWithinTwoPixelsNeitherPansNorEdits)
{
    Start();
    const CGroundPoint centre = View().GetCentre();
    Press(QPoint(400, 300));
    Move(QPoint(402, 298));
    Release(QPoint(402, 298));
    EXPECT_EQ(View().GetCentre(), centre);
    Press(QPoint(400, 300));
    Move(QPoint(403, 300));
    Release(QPoint(403, 300));
    EXPECT_NE(View().GetCentre(), centre) << "three pixels pan";
    EXPECT_EQ(View().GetCentre().east, centre.east - 30) << "the map follows the mouse";
}

TEST_F(MouseTools, LineWithShiftKeepsTheTracksFinalHeading)
{
    Start();
    const CGroundPoint centre = View().GetCentre();
    std::vector<CGroundPoint> points;
    for (int i = 4; i >= 0; --i)
        points.push_back({centre.north - i * 50, centre.east - i * 100}); // rising one in two to the east
    FeatureRef track(MakeTrack("Straight", points));
    const uint32_t id = Store(track.get());
    Draw(id);
    View().SelectDrawTool(CQuillonView::kLineTool);
    const QPoint end = Screen(centre);
    Press(end + QPoint(30, -40), Qt::ShiftModifier);
    Move(end + QPoint(60, -50), Qt::ShiftModifier);
    EXPECT_TRUE(View().IsLineActive());
    Release(end + QPoint(60, -50), Qt::ShiftModifier);
    EXPECT_FALSE(View().IsLineActive());

    auto stored = StoredFeature(id);
    const CGeoPath& path = stored->PathRef();
    ASSERT_GT(path.GetCount(), 6);
    const double length = std::hypot(100.0, 50.0);
    for (int i = 5; i < path.GetCount(); ++i) {
        const double dn = path.GetAt(i).north - centre.north;
        const double de = path.GetAt(i).east - centre.east;
        EXPECT_NEAR((dn * 100 - de * 50) / length, 0.0, 1.0) << i << " off the heading";
        EXPECT_NEAR(Distance(path.GetAt(i), path.GetAt(i - 1)), 30.0, 2.0) << i;
    }
    // The display was handed the leg's figures as the line was added, its
    // bearing true: the grid's turned by the convergence at the centre,
    // -1.1285 degrees (PROJ: geod's azimuth of a kilometre grid north from
    // kSavedPlace, its ends from cs2cs as in the test below).
    EXPECT_TRUE(View().GetDistanceFigures().legShown);
    EXPECT_NEAR(View().GetDistanceFigures().bearing, 90 - std::atan2(50.0, 100.0) * 180 / 3.14159265358979 - 1.1285,
                0.5);
}

// The measuring bubble, for a line drawn a kilometre grid south from
// kSavedPlace (174.72 E) with the line tool, gives the leg's true bearing.
// PROJ's, its ends turned into latitude and longitude and the leg measured:
//   echo "1744500 5456500" | cs2cs -f "%.10f" +proj=tmerc +lat_0=0 +lon_0=173 +k=0.9996
//       +x_0=1600000 +y_0=10000000 +ellps=GRS80 +to +proj=latlong +ellps=GRS80   (and "1744500 5455500")
//   echo "-41.0299056796 174.7189023789 -41.0389098018 174.7191366714" | geod +ellps=GRS80 -I -f "%.4f"
//   178.8713   -1.1285   1000.144
TEST_F(MouseTools, MeasuringBubbleGivesTheLinesTrueBearing)
{
    Start();
    const QPoint start = Screen(kSavedPlace);
    const QPoint end = start + QPoint(0, 100); // 10 m a pixel at 1:50,000 and 100 %
    bool chosen = false;
    menuwalk::RightClick(&View(), [start] { return start; })(
        [&](QMenu& menu) { chosen = menuwalk::ChooseItem(menu, kMeasureDistanceCommand); });
    ASSERT_TRUE(chosen);
    ASSERT_TRUE(View().IsMeasuring());
    ToolBarButton(kLineToolCommand);
    Press(end);
    Move(end);
    Release(end);
    ASSERT_EQ(Ground(end).east, Ground(start).east) << "a leg straight down the grid";
    const std::string shown = View().GetDistanceText();
    EXPECT_TRUE(shown.ends_with("; Bearing(true) 178.9\xC2\xB0")) << shown;
}

TEST_F(MouseTools, DragsWithinThirtyPixelsMoveAndOneStepTakesBothBack)
{
    Start();
    const CGroundPoint centre = View().GetCentre();
    FeatureRef hut(MakePoint("Hut", centre, uftHut));
    const uint32_t id = Store(hut.get());
    const std::string before = StoredRecords(path).at(id);
    const int steps = View().GetUndoStack().GetCount();
    View().SetContextFeature(id);
    View().OnMoveFeature();
    ASSERT_TRUE(View().IsMoving());
    const QPoint root = Screen(centre);

    Press(root + QPoint(30, -30));
    EXPECT_TRUE(View().IsDragging());
    Move(root + QPoint(70, -10));
    Release(root + QPoint(70, -10));
    const CGroundPoint first = Ground(root + QPoint(40, 20));
    auto stored = StoredFeature(id);
    EXPECT_TRUE(NearGround({stored->RootRef().north, stored->RootRef().east}, first, 1))
        << DescribeGround({stored->RootRef().north, stored->RootRef().east});

    const QPoint moved = Screen(first);
    Press(moved);
    Move(moved + QPoint(-100, 0));
    Release(moved + QPoint(-100, 0));
    const CGroundPoint centreBefore = View().GetCentre();
    Press(Screen(Ground(moved + QPoint(-100, 0))) + QPoint(31, 0));
    EXPECT_FALSE(View().IsDragging()) << "31 pixels off pans";
    Move(Screen(Ground(moved + QPoint(-100, 0))) + QPoint(61, 0));
    Release(Screen(Ground(moved + QPoint(-100, 0))) + QPoint(61, 0));
    EXPECT_NE(View().GetCentre(), centreBefore);

    View().OnMoveFeature(); // Stop moving
    EXPECT_FALSE(View().IsMoving());
    EXPECT_EQ(View().GetUndoStack().GetCount(), steps + 1);
    View().OnUndo();
    EXPECT_EQ(StoredRecords(path).at(id), before);
}

// An arrow key pressed while the move frame is dragged ends the drag as the
// button's release does, then scrolls: the feature is stored where the frame
// was dropped, and the screen under the frame shows the map again.
TEST_F(MouseTools, AnArrowKeyDuringADragDropsTheFeatureWhereTheFrameIs)
{
    Start();
    struct Case {
        Qt::Key key;
        const char* name;
        QPoint offset; // where the frame is dragged, from the feature
    };
    const Case cases[] = {
        {Qt::Key_Left, "Left", {40, 20}},
        {Qt::Key_Right, "Right", {-30, 25}},
        {Qt::Key_Up, "Up", {20, -35}},
        {Qt::Key_Down, "Down", {-25, -20}},
    };
    FeatureRef hut(MakePoint("Hut", View().GetCentre(), uftHut));
    const uint32_t id = Store(hut.get());
    View().SetContextFeature(id);
    View().OnMoveFeature();
    ASSERT_TRUE(View().IsMoving());
    // The frame's outline: 60 pixels square about its centre, 3 pixels wide.
    auto outline = [](QPoint centre) {
        std::vector<QPoint> points;
        for (int d = -30; d <= 30; d += 5)
            for (QPoint p : {QPoint(d, -30), QPoint(d, 30), QPoint(-30, d), QPoint(30, d)})
                points.push_back(centre + p);
        return points;
    };
    auto frameShown = [&](QPoint centre) {
        const QImage shown = View().grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage& map = View().GetBackBuffer().GetImage();
        int differing = 0;
        for (QPoint p : outline(centre))
            differing += (shown.pixel(p) & 0xFFFFFF) != (map.pixel(p) & 0xFFFFFF) ? 1 : 0;
        return differing;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CGeoPoint was = StoredFeature(id)->RootRef();
        const QPoint root = Screen({was.north, was.east});
        Press(root);
        ASSERT_TRUE(View().IsDragging());
        Move(root + c.offset);
        const CGroundPoint dropped = Ground(root + c.offset);
        ASSERT_GT(frameShown(root + c.offset), 40) << "the frame is drawn over the map";
        const CGroundPoint centreBefore = View().GetCentre();

        QTest::keyClick(&View(), c.key);
        EXPECT_FALSE(View().IsDragging());
        const CGeoPoint stored = StoredFeature(id)->RootRef();
        EXPECT_TRUE(NearGround({stored.north, stored.east}, dropped, 1)) << DescribeGround({stored.north, stored.east});
        EXPECT_NE(View().GetCentre(), centreBefore) << "the key scrolls as well";
        EXPECT_EQ(frameShown(root + c.offset), 0) << "the frame is erased";
        EXPECT_TRUE(View().IsMoving()) << "moving goes on";
        Release(root + c.offset); // the button's own release changes nothing more
        EXPECT_TRUE(NearGround({StoredFeature(id)->RootRef().north, StoredFeature(id)->RootRef().east}, dropped, 1));
    }
}

TEST_F(MouseTools, AFailedStrokeShowsTheMessageAndPutsTheTrackBackAsStored)
{
    Start();
    const CGroundPoint centre = View().GetCentre();
    const uint32_t id = StoreWalk(centre);
    const std::string before = StoredRecords(path).at(id);
    Draw(id);
    Sql("CREATE TRIGGER refuse_update BEFORE UPDATE ON UserFeatures BEGIN SELECT RAISE(ABORT, 'refused'); END;"
        "CREATE TRIGGER refuse_insert BEFORE INSERT ON UserFeatures BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    MessageBoxRecorder boxes;
    const QPoint end = Screen(centre);
    Stroke(end + QPoint(2, 0), end + QPoint(40, 0));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Requests()[0].text.rfind("The change could not be saved:\n", 0), 0u);
    EXPECT_EQ(StoredRecords(path).at(id), before);
    EXPECT_EQ(View().GetEditFeature()->GetPath().GetCount(), 3) << "the live track is read back";
    EXPECT_TRUE(View().IsDrawing());
}

TEST_F(MouseTools, EscEndsTheLineFirstThenDrawing)
{
    Start();
    const CGroundPoint centre = View().GetCentre();
    const uint32_t id = StoreWalk(centre);
    Draw(id);
    View().SelectDrawTool(CQuillonView::kLineTool);
    Press(Screen(centre) + QPoint(20, 0));
    ASSERT_TRUE(View().IsLineActive());
    CommandRouter& router = *World().Frame().GetRouter();
    EXPECT_TRUE(router.Execute(kStopCurrentOperation));
    EXPECT_FALSE(View().IsLineActive());
    EXPECT_TRUE(View().IsDrawing());
    EXPECT_TRUE(router.Execute(kStopCurrentOperation));
    EXPECT_FALSE(View().IsDrawing());
    EXPECT_FALSE(router.Execute(kStopCurrentOperation)) << "nothing left to stop";
    Release(Screen(centre) + QPoint(20, 0));

    // The key reaches the command once: the line goes, drawing stays.
    Draw(id);
    View().SelectDrawTool(CQuillonView::kLineTool);
    Press(Screen(centre) + QPoint(20, 0));
    ASSERT_TRUE(View().IsLineActive());
    View().setFocus();
    QTest::keyClick(&View(), Qt::Key_Escape);
    EXPECT_FALSE(View().IsLineActive());
    EXPECT_TRUE(View().IsDrawing());
    Release(Screen(centre) + QPoint(20, 0));
}

TEST_F(MouseTools, ReloadWhileDrawingOrMovingLeavesNoMode)
{
    Start();
    const CGroundPoint centre = View().GetCentre();
    const uint32_t id = StoreWalk(centre);
    Draw(id);
    View().ReloadMaps();
    EXPECT_FALSE(View().IsDrawing());
    EXPECT_EQ(View().GetEditFeature(), nullptr);
    EXPECT_FALSE((*walk)->IsInEdit());
    ASSERT_TRUE(WaitUntil([&] { return MapOpened(View()) && View().GetUserFeaturesTable().GetRowCount() > 0; }));

    View().SetContextFeature(id);
    View().OnMoveFeature();
    ASSERT_TRUE(View().IsMoving());
    View().ReloadMaps();
    EXPECT_FALSE(View().IsMoving());
    EXPECT_EQ(View().GetEditFeature(), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return MapOpened(View()); }));

    // Measuring at teardown: the route leaves the file with the window.
    const auto before = StoredRecords(path);
    World().Access().Context() = View().GetCentre();
    View().OnMeasureDistance();
    ASSERT_TRUE(View().IsMeasuring());
    World().Stop();
    EXPECT_EQ(StoredRecords(path), before);
}

TEST_F(MouseTools, DeletingTheTrackBeingDrawnEndsDrawingFirst)
{
    Start();
    const CGroundPoint centre = View().GetCentre();
    const uint32_t id = StoreWalk(centre);
    Draw(id);
    {
        FeatureOperationScope scope(View());
        View().DeleteFeature(View().GetEditFeature(), false, nullptr);
        scope.End();
    }
    EXPECT_FALSE(View().IsDrawing());
    const QPoint end = Screen(centre);
    Stroke(end + QPoint(2, 0), end + QPoint(40, 0));
    EXPECT_EQ(StoredRecords(path).count(id), 0u) << "a later drag stores nothing";
}

TEST_F(MouseTools, DrawWhileMovingEndsMovingAndDrawOnTheSameTrackDoesNothing)
{
    Start();
    const CGroundPoint centre = View().GetCentre();
    const uint32_t id = StoreWalk(centre);
    View().SetContextFeature(id);
    View().OnMoveFeature();
    ASSERT_TRUE(View().IsMoving());
    const int steps = View().GetUndoStack().GetCount();
    View().OnDrawFeature();
    EXPECT_FALSE(View().IsMoving());
    EXPECT_FALSE((*walk)->IsMoving());
    EXPECT_TRUE(View().IsDrawing());
    EXPECT_EQ(View().GetUndoStack().GetCount(), steps + 1);
    View().OnDrawFeature();
    EXPECT_EQ(View().GetUndoStack().GetCount(), steps + 1) << "Draw on the track being drawn";
    EXPECT_TRUE(View().IsDrawing());
}

TEST_F(MouseTools, RightClickWhileDrawingOpensTheDrawingMenuWhoseStopEndsDrawing)
{
    Start();
    const CGroundPoint centre = View().GetCentre();
    const uint32_t id = StoreWalk(centre);
    Draw(id);
    QStringList texts;
    bool secondOpened = true;
    QTimer::singleShot(50, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction* action : menu->actions())
            texts << action->text();
        // A second right-click while the menu is open opens nothing.
        QContextMenuEvent again(QContextMenuEvent::Mouse, QPoint(300, 300), View().mapToGlobal(QPoint(300, 300)));
        QApplication::sendEvent(&View(), &again);
        secondOpened = QApplication::activePopupWidget() != menu;
        menu->actions().front()->trigger();
        menu->close();
    });
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(400, 300), View().mapToGlobal(QPoint(400, 300)));
    QApplication::sendEvent(&View(), &click);
    EXPECT_EQ(texts, QStringList{"Stop drawing"});
    EXPECT_FALSE(secondOpened);
    EXPECT_FALSE(View().IsDrawing());
    EXPECT_FALSE(View().IsContextMenuOpen());
}

TEST_F(MouseTools, RightClickInMoveModeOffersStopMovingMoveToHereAndMoveToCoords)
{
    Start();
    const CGroundPoint centre = View().GetCentre();
    FeatureRef hut(MakePoint("Hut", centre, uftHut));
    const uint32_t id = Store(hut.get());
    View().SetContextFeature(id);
    View().OnMoveFeature();
    QStringList texts;
    std::vector<bool> enabled;
    QTimer::singleShot(50, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction* action : menu->actions()) {
            texts << action->text();
            enabled.push_back(action->isEnabled());
        }
        menu->actions().at(1)->trigger(); // Move to here
        menu->close();
    });
    const QPoint at = Screen(centre) + QPoint(50, 50);
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, View().mapToGlobal(at));
    QApplication::sendEvent(&View(), &click);
    EXPECT_EQ(texts, (QStringList{"Stop moving", "Move to here", "Move to coords"}));
    EXPECT_EQ(enabled, (std::vector<bool>{true, true, true}));
    auto stored = StoredFeature(id);
    EXPECT_TRUE(NearGround({stored->RootRef().north, stored->RootRef().east}, Ground(at), 1));
    EXPECT_TRUE(View().IsMoving());
}

TEST_F(MouseTools, DrawingSetsTheToolCursorsAndStoppingRestoresTheArrow)
{
    Start();
    const CGroundPoint centre = View().GetCentre();
    const uint32_t id = StoreWalk(centre);
    EXPECT_FALSE(View().testAttribute(Qt::WA_SetCursor));
    Draw(id);
    EXPECT_EQ(View().cursor().hotSpot(), QPoint(1, 30)) << "the pencil's tip";
    View().SelectDrawTool(CQuillonView::kBigNudgeTool);
    EXPECT_EQ(View().cursor().hotSpot(), QPoint(16, 16));
    EXPECT_EQ(View().cursor().pixmap().cacheKey(), View().GetToolCursor(CQuillonView::kBigNudgeTool).pixmap().cacheKey());
    View().OnStopDrawing();
    EXPECT_FALSE(View().testAttribute(Qt::WA_SetCursor));
}

TEST_F(MouseTools, RubberLineIsPaintedOverTheMapAndItsErasingLeavesTheMapAsItWas)
{
    Start();
    const CGroundPoint centre = View().GetCentre();
    const uint32_t id = StoreWalk(centre);
    Draw(id);
    View().SelectDrawTool(CQuillonView::kLineTool);
    const QPoint anchor = Screen(centre);
    const QImage before = View().grab().toImage().convertToFormat(QImage::Format_RGB32);
    Press(anchor + QPoint(200, 0));
    ASSERT_TRUE(View().IsLineActive());
    const QImage with = View().grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Exclusive-or with white: every channel of a pixel on the line is inverted.
    const QPoint on = anchor + QPoint(100, 0);
    const QRgb map = before.pixel(on);
    EXPECT_EQ(with.pixel(on) & 0xFFFFFF, ~map & 0xFFFFFF);
    EXPECT_EQ(with.pixel(anchor + QPoint(100, 20)), before.pixel(anchor + QPoint(100, 20))) << "off the line";
    View().OnStopCurrentOperation(); // the line goes, drawing stays
    EXPECT_EQ(View().grab().toImage().convertToFormat(QImage::Format_RGB32), before);
    Release(anchor + QPoint(200, 0));
}

// On a series of 100 m a pixel the pencil's sizes in metres (30 and 400 x
// 100 / zoom %, over 100 x 100 / zoom % metres a pixel) come to a reach of 4
// pixels at any zoom, so a drag in steps of 6 pixels drew nothing. The reach is
// held at 20 pixels, and once a drag has taken an end the end follows the
// mouse: drags in steps of a few pixels up to fast ones of 40 and 80 all draw
// along the mouse's path, at 100 % and at 200 %.
TEST_F(MouseTools, PencilFollowsDragsOfEveryStepOnACoarseSeries)
{
    Start(ChangedTables([](ViewWorld::Tables& tables) {
        tables.series[kTopo1k].fResolution = 100;
        tables.series[kTopo1k].fScale = 500000;
    }));
    for (int zoomStep : {3, 5}) {
        View().SetZoom(zoomStep);
        const double metresPerPixel = zoomStep == 3 ? 100 : 50;
        ASSERT_NEAR(1.0 / Port().GetXScale(), metresPerPixel, 1e-6);
        for (int step : {2, 3, 6, 11, 40, 80}) {
            SCOPED_TRACE("zoom step " + std::to_string(zoomStep) + ", steps of " + std::to_string(step) + " px");
            const QPoint start(300, 350);
            FeatureRef track(MakeTrack("Drawn", {Ground(start - QPoint(20, 0)), Ground(start)}));
            const uint32_t id = Store(track.get());
            Draw(id);
            // Up to ten steps east from the track's end, then as many north,
            // all inside the window.
            const int steps = std::min(10, 240 / step);
            std::vector<QPoint> mouse;
            for (int i = 1; i <= steps; ++i)
                mouse.push_back(start + QPoint(i * step, 0));
            const QPoint corner = mouse.back();
            for (int i = 1; i <= steps; ++i)
                mouse.push_back(corner - QPoint(0, i * step));
            Press(start);
            for (QPoint at : mouse)
                Move(at);
            Release(mouse.back());
            View().OnStopDrawing();

            auto stored = StoredFeature(id);
            const CGeoPath& points = stored->PathRef();
            ASSERT_GT(points.GetCount(), 2) << "the drag drew nothing";
            const CGroundPoint from = Ground(start);
            const CGroundPoint turn = Ground(corner);
            const CGroundPoint end = Ground(mouse.back());
            const auto away = [](const CGeoPoint& p, CGroundPoint g) {
                return std::hypot(static_cast<double>(p.north) - g.north, static_cast<double>(p.east) - g.east);
            };
            EXPECT_LE(away(points.GetAt(points.GetCount() - 1), end), metresPerPixel) << "the end is where the drag ended";
            bool cornerDrawn = false;
            for (int i = 2; i < points.GetCount(); ++i) {
                const CGeoPoint& p = points.GetAt(i);
                const bool eastLeg = std::abs(p.north - from.north) <= metresPerPixel && p.east > from.east &&
                                     p.east <= turn.east + metresPerPixel;
                const bool northLeg = std::abs(p.east - turn.east) <= metresPerPixel &&
                                      p.north >= turn.north - metresPerPixel && p.north <= end.north + metresPerPixel;
                EXPECT_TRUE(eastLeg || northLeg) << "point " << i << " is off the mouse's path";
                cornerDrawn = cornerDrawn || away(p, turn) <= step * metresPerPixel;
            }
            EXPECT_TRUE(cornerDrawn) << "the path turns where the mouse turned";
        }
    }
}

// New › Track at A, the line tool, clicks at B to F and Esc: the file holds
// the track from A through each click in turn to F.
TEST_F(MouseTools, LineToolClicksAreStoredInTheOrderClicked)
{
    Start();
    const QPoint a(200, 300);
    NewTrackAt(a);
    const uint32_t id = View().GetEditFeature()->GetId();
    ToolBarButton(kLineToolCommand);
    ASSERT_EQ(View().GetDrawTool(), CQuillonView::kLineTool);
    // Each click nearer the last one than the start.
    const std::vector<QPoint> clicks = {a + QPoint(60, 0), a + QPoint(120, -40), a + QPoint(180, 0),
                                        a + QPoint(240, 40), a + QPoint(300, 0)};
    for (QPoint at : clicks)
        QTest::mouseClick(&View(), Qt::LeftButton, {}, at);
    Esc();
    ASSERT_FALSE(View().IsDrawing());

    auto stored = StoredFeature(id);
    const CGeoPath& path = stored->PathRef();
    std::vector<CGroundPoint> expected{Ground(a)};
    for (QPoint at : clicks)
        expected.push_back(Ground(at));
    const auto place = [&](CGroundPoint ground) {
        for (int i = 0; i < path.GetCount(); ++i)
            if (NearGround({path.GetAt(i).north, path.GetAt(i).east}, ground, 1))
                return i;
        return -1;
    };
    EXPECT_EQ(place(expected.front()), 0) << "A comes first";
    for (size_t n = 1; n < expected.size(); ++n)
        EXPECT_GT(place(expected[n]), place(expected[n - 1])) << "click " << n;
    EXPECT_EQ(place(expected.back()), path.GetCount() - 1) << "F comes last";
}

// A track or route that New makes is drawn at once: ended before it has two
// points, whichever way, it leaves the file, the table and the undo list as
// they were, and no invisible "Z1" is there after a restart.
TEST_F(MouseTools, ANewTrackEndedWithoutALineGoesWithItsStep)
{
    Start();
    const QPoint at(400, 300);
    StoreWalk(Ground(at + QPoint(-150, 100)));
    Draw((*walk)->GetId()); // a step before the new ones, which must stay
    View().OnStopDrawing();
    const auto records = StoredRecords(path);
    const std::vector<std::string> names = RowNames();
    const int steps = View().GetUndoStack().GetCount();
    const std::string undo = UndoText();
    ASSERT_EQ(undo, "Undo draw track\tCtrl+Z");

    const struct Case {
        const char* name;
        std::function<void()> make;
        std::function<void()> end;
    } cases[] = {
        {"New › Track, Esc", [&] { NewTrackAt(at); }, [&] { Esc(); }},
        {"New › Track, a pencil click, Stop drawing", [&] { NewTrackAt(at); },
         [&] {
             Press(at);
             Release(at);
             bool stopped = false;
             menuwalk::RightClick(&View(), [at] { return at; })(
                 [&](QMenu& menu) { stopped = menuwalk::ChooseItem(menu, ID_STOP_DRAWING); });
             EXPECT_TRUE(stopped);
         }},
        {"a new route from the tool bar, Esc",
         [&] {
             World().Access().Context() = Ground(at);
             WithDialog<CTrackPropertiesDialog>([&] { ToolBarButton(kNewRouteDrawnCommand); },
                                                [](CTrackPropertiesDialog* dialog) { ClickButton(dialog, "saveButton"); });
             ASSERT_TRUE(View().IsDrawing());
         },
         [&] { Esc(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(View().GetEditFeature()->PathRef().GetCount(), 1);
        EXPECT_EQ(View().GetUndoStack().GetCount(), steps + 1);
        c.end();
        EXPECT_FALSE(View().IsDrawing());
        EXPECT_EQ(StoredRecords(path), records);
        EXPECT_EQ(RowNames(), names);
        EXPECT_EQ(View().GetUndoStack().GetCount(), steps);
        EXPECT_EQ(UndoText(), undo);
    }

    // Drawn to a line, the new track stays with its step.
    NewTrackAt(at);
    Stroke(at, at + QPoint(0, -60));
    Esc();
    ASSERT_EQ(StoredRecords(path).size(), records.size() + 1);
    EXPECT_EQ(UndoText(), "Undo new track\tCtrl+Z");
    View().OnUndo();
    EXPECT_EQ(StoredRecords(path), records);

    // The program closed while a new track waits for its first line.
    NewTrackAt(at);
    World().Stop();
    EXPECT_EQ(StoredRecords(path), records);
    World().Start();
    ASSERT_TRUE(WaitUntil([&] { return View().GetUserFeaturesTable().GetColumnCount() == 18; }));
    EXPECT_EQ(RowNames(), names);
}

} // namespace mouse_tools_test
