// Building navigation routes on a running view over a real file: each
// command picked from the right-click menu, then the records read through a
// connection of the test's own, the live route's child ids in order and the
// distance figures; Undo all and Redo all give each stage back.
#include "DialogDriving.h"
#include "FeatureEditFixture.h"
#include "ScriptedBoxes.h"

#include "app/commands/CommandRouter.h"
#include "app/commands/CommandTable.h"
#include "app/shell/MainFrame.h"
#include "app/view/QuillonView.h"
#include "editing/FullImportDialog.h"
#include "editing/ManageNavigationRouteDialog.h"
#include "editing/TabbedNavigationRouteDialog.h"
#include "editing/UndoItem.h"
#include "foundation/ByteStream.h"
#include "foundation/CommandTarget.h"
#include "foundation/DatabaseObjectCollection.h"
#include "geodata/coords/Projections.h"
#include "geodata/features/UserFeature.h"
#include "platform/MessageBox.h"
#include "render/BaseQuillonViewPort.h"
#include "support/GpxDocumentWriter.h"
#include "support/ModalDialogAnswerer.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QProcess>
#include <QTabWidget>
#include <QToolButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <numbers>

namespace nav_route_building_test {

using namespace featuretest;
using namespace tarnwick;

namespace {

enum : int {
    kFromPoint = 31838,
    kNewRoute = 32008,
    kBuild = 217,
    kAddNew = 219,
    kAddExisting = 221,
    kInsertNew = 32002,
    kStop = 222,
    kMove = 31810,
    kMoveToHere = 106,
    kDelete = 31807,
    kJoin = 31872,
    kJoinToThis = 117,
    kProperties = 31830,
};

// A record's leading word: a little-endian int32.
std::string LeadingWord(uint32_t value)
{
    std::string word(4, '\0');
    for (int i = 0; i < 4; ++i)
        word[static_cast<size_t>(i)] = static_cast<char>(value >> (8 * i));
    return word;
}

// A route's record carries a record of each of its points: the point's own
// row (which leads with 0) led by the point's id instead. Where the route's
// record holds the point so, from the position on; npos when it does not.
size_t FindNamedPoint(const std::string& route, uint32_t id, const std::string& pointRow, size_t from = 0)
{
    return route.find(LeadingWord(id) + pointRow.substr(4), from);
}

// The route's record as the program wrote it before a route's record named
// its points: the children's records, found in order, led by 0, except those
// of the points kept named.
std::string WithCopiedWaypoints(std::string route, const std::vector<uint32_t>& children,
                                const std::map<uint32_t, std::string>& rows, const std::set<uint32_t>& keptNamed = {})
{
    size_t from = 0;
    for (uint32_t id : children) {
        const size_t at = FindNamedPoint(route, id, rows.at(id), from);
        EXPECT_NE(at, std::string::npos) << "point " << id;
        if (at == std::string::npos)
            return route;
        if (!keptNamed.count(id))
            route.replace(at, 4, 4, '\0');
        from = at + rows.at(id).size();
    }
    return route;
}

QAction* FindCommand(QMenu& menu, int command)
{
    for (QAction* action : menu.actions()) {
        if (QMenu* sub = action->menu()) {
            if (QAction* found = FindCommand(*sub, command))
                return found;
        } else if (CommandTarget::CommandIdOf(action) == command) {
            return action;
        }
    }
    return nullptr;
}

// The squared distance of p from the segment a-b, in metres.
double DistanceFromSegment(CGroundPoint p, CGroundPoint a, CGroundPoint b, double& along)
{
    const double dx = b.east - a.east;
    const double dy = b.north - a.north;
    along = ((p.east - a.east) * dx + (p.north - a.north) * dy) / (dx * dx + dy * dy);
    const double fx = a.east + along * dx;
    const double fy = a.north + along * dy;
    return std::hypot(p.east - fx, p.north - fy);
}

class NavRouteBuilding : public FeatureEditTest {
protected:
    // A right click at the ground place, and the command chosen from the menu
    // that opens; the menu is the one of the feature there, which must be the
    // feature given (0: any). False when the menu did not offer it enabled.
    bool Choose(CGroundPoint at, uint32_t feature, int command) { return ChooseAt(Screen(at), feature, command); }
    bool ChooseAt(QPoint screen, uint32_t feature, int command)
    {
        bool chosen = false;
        QTimer::singleShot(30, [&] {
            const CUserFeature* context = View().GetContextFeature();
            if (feature != 0)
                EXPECT_EQ(context ? context->GetId() : 0u, feature) << "the feature under the click";
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            QAction* action = FindCommand(*menu, command);
            if (action && action->isEnabled()) {
                chosen = true;
                action->trigger();
            }
            menu->close();
        });
        QContextMenuEvent click(QContextMenuEvent::Mouse, screen, View().mapToGlobal(screen));
        QApplication::sendEvent(&View(), &click);
        return chosen;
    }
    QPoint Screen(CGroundPoint at) { return View().GetViewPort()->ProjectToScreen(at.north, at.east); }
    // Edit › Undo or Edit › Redo, which must be on offer.
    void Edit(int command) { world.Choose(command); }
    // A stored point at the place; its id.
    uint32_t StorePoint(const std::string& name, CGroundPoint at)
    {
        FeatureRef point(MakePoint(name, at));
        EXPECT_TRUE(View().SaveFeature(point.get()));
        return point->GetId();
    }
    std::vector<uint32_t> ChildIds(uint32_t routeId)
    {
        FeatureRef route(Live(routeId));
        std::vector<uint32_t> ids;
        if (!route.get() || !route->FindChildren())
            return ids;
        for (int i = 0; i < route->FindChildren()->GetCount(); ++i)
            ids.push_back(route->FindChildren()->GetIdAt(i));
        return ids;
    }
    CGroundPoint RootOf(uint32_t id)
    {
        FeatureRef feature(Live(id));
        CGeoPoint root = feature->GetRoot();
        root.EnsureGrid(csNZTM);
        return {root.north, root.east};
    }
    // The distance figures against the route's own length and its last leg from the grid points.
    void ExpectFigures(uint32_t routeId)
    {
        FeatureRef route(Live(routeId));
        const std::vector<uint32_t> ids = ChildIds(routeId);
        const CQuillonView::DistanceFigures& figures = View().GetDistanceFigures();
        EXPECT_TRUE(figures.shown);
        if (ids.size() < 2) {
            EXPECT_EQ(figures.total, 0.0);
            EXPECT_FALSE(figures.legShown);
            return;
        }
        EXPECT_NEAR(figures.total, route->GetPathLength(), 1e-6);
        const CGroundPoint a = RootOf(ids[ids.size() - 2]);
        const CGroundPoint b = RootOf(ids.back());
        EXPECT_TRUE(figures.legShown);
        EXPECT_NEAR(figures.leg, std::hypot(b.north - a.north, b.east - a.east), 1.0);
        // Shown as true: the grid bearing turned by the convergence, which over
        // the fixture's series lies within 0.07 degrees of its middle's -1.157
        // (PROJ's geod: a grid-north leg there runs at -1.1567, one at its
        // north-west corner at -1.0921, one at its south-east at -1.2215).
        const double grid = std::atan2(b.east - a.east, b.north - a.north) * 180 / std::numbers::pi;
        EXPECT_NEAR(std::remainder(figures.bearing - (grid - 1.157), 360.0), 0.0, 0.5);
    }

    // Ends the run and starts another on the same file, as a user does;
    // given rows, the file holds them when the next run starts, as another
    // program (an earlier version) left it.
    void Restart(const std::map<uint32_t, std::string>* rows = nullptr)
    {
        world.Stop();
        if (rows)
            WriteStoredRecords(path, *rows);
        world.Start();
        ASSERT_TRUE(WaitUntil([&] { return View().GetUserFeaturesTable().GetColumnCount() == 18; }));
    }

    // New › Nav route, three clicks of Add new point, Stop building: a route
    // round three sides of a 300 m square; its id.
    uint32_t BuildSquareRoute()
    {
        const CGroundPoint centre = View().GetCentre();
        EXPECT_TRUE(Choose(centre, 0, kNewRoute));
        if (!View().GetNavRoute())
            return 0;
        const uint32_t route = View().GetNavRoute()->GetId();
        EXPECT_TRUE(Choose(CGroundPoint{centre.north + 300, centre.east}, 0, kAddNew));
        EXPECT_TRUE(Choose(CGroundPoint{centre.north + 300, centre.east + 300}, 0, kAddNew));
        EXPECT_TRUE(Choose(CGroundPoint{centre.north, centre.east + 300}, 0, kAddNew));
        EXPECT_TRUE(Choose(CGroundPoint{centre.north, centre.east + 300}, 0, kStop));
        return route;
    }

    // The lat and lon attributes of a place north and east of the saved centre, in degrees.
    static std::string At(double north, double east)
    {
        return "lat=\"" + std::to_string(kSavedLatitude + north) + "\" lon=\"" +
               std::to_string(kSavedLongitude + east) + "\"";
    }

    // A GPX route round three sides of a rectangle: HUT, SADDLE, TARN, FORD.
    static std::string LoopRoute()
    {
        return "<rte><name>Loop</name>"
               "<rtept " + At(0, 0) + "><name>HUT</name></rtept>"
               "<rtept " + At(0.003, 0) + "><name>SADDLE</name></rtept>"
               "<rtept " + At(0.003, 0.004) + "><name>TARN</name></rtept>"
               "<rtept " + At(0, 0.004) + "><name>FORD</name></rtept>"
               "</rte>";
    }

    // A GPX file of the elements, everything in it imported through the
    // import window; the stored navigation routes by name.
    std::map<std::string, uint32_t> ImportGpx(const std::string& elements)
    {
        const std::string file = (std::filesystem::path(path).parent_path() / "routes.gpx").string();
        EXPECT_TRUE(tarnwick::test::WriteGpxFile(file, elements));
        ModalDialogAnswerer<CFullImportDialog> importAll([](CFullImportDialog* dialog) {
            SelectAllIn(dialog, "candidateList");
            ClickButton(dialog, "importButton");
            dialog->reject();
        });
        View().ImportGpxFile(file, false);
        std::map<std::string, uint32_t> routes;
        for (const auto& [id, record] : StoredRecords(path)) {
            FeatureRef feature(Live(id));
            if (feature->GetType() == uftNavigationRoute)
                routes[feature->GetName()] = id;
        }
        return routes;
    }

    // Right-click 10 m north of the point › Delete, Yes: the point alone
    // goes. No route here leaves a point northward, so the point is nearer
    // there than any leg through it.
    void DeleteAlone(uint32_t point)
    {
        const CGroundPoint at = RootOf(point);
        ASSERT_TRUE(Choose(CGroundPoint{at.north + 10, at.east}, point, kDelete));
        EXPECT_EQ(StoredRecords(path).count(point), 0u);
    }

    // Right-click on the route midway between two of its points › Delete,
    // Yes, and Yes to its waypoints.
    void DeleteWithWaypoints(uint32_t route, uint32_t from, uint32_t to)
    {
        const CGroundPoint first = RootOf(from);
        const CGroundPoint second = RootOf(to);
        const size_t asked = boxes.Requests().size();
        ASSERT_TRUE(Choose(CGroundPoint{(first.north + second.north) / 2, (first.east + second.east) / 2}, route,
                           kDelete));
        ASSERT_EQ(boxes.Requests().size(), asked + 2);
        EXPECT_EQ(boxes.Requests()[asked + 1].text.rfind("Would you like to delete all the waypoints in ", 0), 0u);
    }

    // Deleted with its waypoints (from its first leg), the file loses the
    // route and its points. Edit › Undo, one step, gives back exactly what
    // was there, which a later run reads back as the same route of the same points.
    void ExpectDeletedWithItsWaypointsAndUndone(uint32_t route, const std::vector<uint32_t>& points)
    {
        ASSERT_GE(points.size(), 2u);
        const std::map<uint32_t, std::string> before = StoredRecords(path);
        DeleteWithWaypoints(route, points[0], points[1]);
        // The rows the file holds now, by a connection of the test's own.
        std::map<uint32_t, std::string> expected = before;
        expected.erase(route);
        for (uint32_t point : points)
            expected.erase(point);
        EXPECT_EQ(StoredRecords(path), expected);
        const size_t distinct = std::set<uint32_t>(points.begin(), points.end()).size();
        EXPECT_EQ(StoredRecords(path).size(), before.size() - 1 - distinct);
        // The step holds the route and each of its points once.
        EXPECT_EQ(View().GetUndoStack().GetTop()->GetCount(CUndoItem::Deleted), static_cast<int>(1 + distinct));

        Edit(ID_EDIT_UNDO);
        EXPECT_EQ(StoredRecords(path), before);
        EXPECT_EQ(ChildIds(route), points);
        Restart();
        EXPECT_EQ(StoredRecords(path), before);
        EXPECT_EQ(ChildIds(route), points);
    }

    struct Stage {
        std::map<uint32_t, std::string> records;
        std::vector<uint32_t> children;
    };
    Stage Snapshot(uint32_t routeId) { return {StoredRecords(path), ChildIds(routeId)}; }

    ScriptedBoxes boxes;
};

} // namespace

TEST_F(NavRouteBuilding, FromAPointAddInsertAndAddExistingThenUndoAllAndRedoAll)
{
    Start();
    const CGroundPoint centre = View().GetCentre();
    const CGroundPoint placeA{centre.north, centre.east - 300};
    const CGroundPoint placeB{centre.north + 300, centre.east + 300};
    const uint32_t a = StorePoint("A", placeA);
    const uint32_t b = StorePoint("B", placeB);
    const int stepsBefore = View().GetUndoStack().GetCount();
    std::vector<Stage> stages;

    // From the point: a route of one point, two steps.
    stages.push_back({StoredRecords(path), {}});
    ASSERT_TRUE(Choose(placeA, a, kFromPoint));
    ASSERT_TRUE(View().IsBuildingNavRoute());
    ASSERT_NE(View().GetNavRoute(), nullptr);
    const uint32_t route = View().GetNavRoute()->GetId();
    ASSERT_NE(route, 0u);
    EXPECT_TRUE(View().GetNavRoute()->IsInEdit());
    EXPECT_EQ(ChildIds(route), (std::vector<uint32_t>{a}));
    ASSERT_EQ(View().GetUndoStack().GetCount(), stepsBefore + 2);
    EXPECT_EQ(View().GetUndoStack().GetAt(stepsBefore)->GetKind(), ukNew);
    EXPECT_EQ(View().GetUndoStack().GetAt(stepsBefore + 1)->GetKind(), ukAddWaypoint);
    {
        FeatureRef live(Live(route));
        EXPECT_EQ(live->GetType(), uftNavigationRoute);
        EXPECT_TRUE(live->GetDontShowName());
        EXPECT_EQ(StoredRecords(path).at(route), RecordOf(*live.get()));
        const CGroundPoint root = RootOf(route);
        EXPECT_NEAR(root.north, placeA.north + 100, 1);
        EXPECT_NEAR(root.east, placeA.east, 1);
    }
    ExpectFigures(route);
    stages.push_back(Snapshot(route));

    // A new point at the end.
    const CGroundPoint placeP{centre.north - 300, centre.east};
    ASSERT_TRUE(Choose(placeP, 0, kAddNew));
    ASSERT_NE(View().GetContextFeature(), nullptr);
    const uint32_t p = View().GetContextFeature()->GetId();
    EXPECT_EQ(ChildIds(route), (std::vector<uint32_t>{a, p}));
    EXPECT_EQ(StoredRecords(path).count(p), 1u);
    EXPECT_EQ(View().GetUndoStack().GetTop()->GetKind(), ukAddWaypoint);
    ExpectFigures(route);
    stages.push_back(Snapshot(route));

    // An existing point.
    ASSERT_TRUE(Choose(placeB, b, kAddExisting));
    EXPECT_EQ(ChildIds(route), (std::vector<uint32_t>{a, p, b}));
    ExpectFigures(route);
    stages.push_back(Snapshot(route));

    // A fourth, then a point inserted beside the second leg (p to b) lands between them, on the leg.
    const CGroundPoint placeQ{centre.north + 300, centre.east + 600};
    ASSERT_TRUE(Choose(placeQ, 0, kAddNew));
    const uint32_t q = View().GetContextFeature()->GetId();
    stages.push_back(Snapshot(route));
    const CGroundPoint beside{(placeP.north + placeB.north) / 2 + 20, (placeP.east + placeB.east) / 2 - 20};
    ASSERT_TRUE(Choose(beside, route, kInsertNew));
    const uint32_t x = View().GetContextFeature()->GetId();
    ASSERT_NE(x, q);
    EXPECT_EQ(ChildIds(route), (std::vector<uint32_t>{a, p, x, b, q}));
    double along = 0;
    EXPECT_LE(DistanceFromSegment(RootOf(x), RootOf(p), RootOf(b), along), 2.0) << "on the leg";
    EXPECT_GT(along, 0.0);
    EXPECT_LT(along, 1.0);
    {
        // Stored where the leg put it: record, row and created copy alike.
        FeatureRef live(Live(x));
        EXPECT_EQ(StoredRecords(path).at(x), RecordOf(*live.get()));
        const std::vector<std::string> row = RowTexts(View().GetUserFeaturesTable(), x);
        EXPECT_FALSE(row.empty());
        CUndoItem* step = View().GetUndoStack().GetTop();
        ASSERT_EQ(step->GetCount(CUndoItem::Created), 1);
        FeatureRef created(step->MakeFeature(CUndoItem::Created, 0));
        EXPECT_EQ(RecordOf(*created.get()), RecordOf(*live.get()));
    }
    ExpectFigures(route);
    stages.push_back(Snapshot(route));

    // Stop with five points asks nothing.
    ASSERT_TRUE(Choose(placeQ, 0, kStop));
    EXPECT_FALSE(View().IsBuildingNavRoute());
    EXPECT_EQ(View().GetNavRoute(), nullptr);
    EXPECT_TRUE(boxes.Requests().empty());
    EXPECT_FALSE(View().GetDistanceWnd().isVisible());
    {
        FeatureRef live(Live(route));
        EXPECT_FALSE(live->IsInEdit());
    }

    // Undo all, then redo all: each stage's records and children.
    for (size_t stage = stages.size() - 1; stage-- > 0;) {
        Edit(ID_EDIT_UNDO);
        if (stage == 0) {
            Edit(ID_EDIT_UNDO); // the route's own step
            EXPECT_EQ(StoredRecords(path), stages[0].records);
            EXPECT_EQ(StoredRecords(path).count(route), 0u);
        } else {
            EXPECT_EQ(StoredRecords(path), stages[stage].records) << stage;
            EXPECT_EQ(ChildIds(route), stages[stage].children) << stage;
        }
        ExpectCacheMatchesFile();
    }
    EXPECT_EQ(View().GetUndoStack().GetCount(), stepsBefore);
    Edit(ID_EDIT_REDO);
    for (size_t stage = 1; stage < stages.size(); ++stage) {
        Edit(ID_EDIT_REDO);
        EXPECT_EQ(StoredRecords(path), stages[stage].records) << stage;
        EXPECT_EQ(ChildIds(route), stages[stage].children) << stage;
    }

    // After redo, moving a point held by two routes brings both up to date.
    FeatureRef second(MakeNavRoute("Second", {Hold(b), Hold(q)}));
    ASSERT_TRUE(View().SaveFeature(second.get()));
    const std::vector<std::string> firstRow = RowTexts(View().GetUserFeaturesTable(), route);
    const std::vector<std::string> secondRow = RowTexts(View().GetUserFeaturesTable(), second->GetId());
    FeatureRef moved(Live(b));
    ASSERT_TRUE(View().MovePointFeature(moved.get(), {placeB.north + 2000, placeB.east}));
    EXPECT_NE(RowTexts(View().GetUserFeaturesTable(), route), firstRow);
    EXPECT_NE(RowTexts(View().GetUserFeaturesTable(), second->GetId()), secondRow);
    for (uint32_t id : {route, second->GetId()}) {
        FeatureRef live(Live(id));
        const std::vector<CGroundPoint> path = GridOf(*live.get());
        bool found = false;
        for (const CGroundPoint& point : path)
            found = found || (std::abs(point.north - (placeB.north + 2000)) <= 1 && std::abs(point.east - placeB.east) <= 1);
        EXPECT_TRUE(found) << id;
    }
}

// A waypoint of the route being built moves, however it moves: the distance
// window shows the route's new length and last leg at once.
TEST_F(NavRouteBuilding, TheDistanceWindowFollowsAWaypointMovedWhileBuilding)
{
    Start();
    const CGroundPoint centre = View().GetCentre();
    const CGroundPoint placeA{centre.north, centre.east - 300};
    const uint32_t a = StorePoint("A", placeA);
    ASSERT_TRUE(Choose(placeA, a, kFromPoint));
    const uint32_t route = View().GetNavRoute()->GetId();
    const CGroundPoint placeP{centre.north - 300, centre.east};
    ASSERT_TRUE(Choose(placeP, 0, kAddNew));
    const uint32_t p = View().GetContextFeature()->GetId();
    ExpectFigures(route);
    const CGroundPoint movedTo{centre.north - 600, centre.east + 400};
    struct Case {
        const char* how;
        std::function<void()> move;
    };
    const Case cases[] = {
        {"Move, then Move to here",
         [&] {
             // Just past the route's end the point is nearer than the route.
             ASSERT_TRUE(ChooseAt(Screen(placeP) + QPoint(2, 2), p, kMove));
             ASSERT_TRUE(View().IsMoving());
             ASSERT_TRUE(Choose(movedTo, 0, kMoveToHere));
             ASSERT_TRUE(Choose(movedTo, 0, kMove)) << "stop moving";
         }},
        {"the move undone", [&] { Edit(ID_EDIT_UNDO); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        const double total = View().GetDistanceFigures().total;
        c.move();
        ASSERT_TRUE(View().IsBuildingNavRoute());
        EXPECT_NE(View().GetDistanceFigures().total, total);
        ExpectFigures(route);
    }
}

// Build on a stored route of A and B, then Add new point C; whatever changes
// the route's points next, the distance window reads the route as it is at
// once. Grid places (north, east): A 5456000 1744000, B 5456800 1744600,
// C 5456600 1744800. Legs are grid lengths: AB and AC 1000 m (3-4-5), BC
// 282.84 m. Totals are chords on the sphere of 6378135 m between the points'
// latitudes and longitudes (PROJ: cs2cs -f "%.9f" EPSG:2193 EPSG:4167 gives A
// -41.034496293 174.713073892, B -41.027186697 174.720021103, C
// -41.028951999 174.722446023; geod -I +a=6378135 +b=6378135 gives AB
// 1001.225, BC 282.995, AC 1000.153 m). True bearings of the legs from geod
// -I +ellps=GRS80: AB 35.7451, BC 133.8707, AC 52.0053.
TEST_F(NavRouteBuilding, TheDistanceWindowReadsTheRouteAfterEveryChangeOfItsPoints)
{
    Start();
    const CGroundPoint placeA{5456000, 1744000};
    const CGroundPoint placeB{5456800, 1744600};
    const CGroundPoint placeC{5456600, 1744800};
    const uint32_t a = StorePoint("A", placeA);
    const uint32_t b = StorePoint("B", placeB);
    FeatureRef stored(MakeNavRoute("R", {Hold(a), Hold(b)}));
    ASSERT_TRUE(View().SaveFeature(stored.get()));
    const uint32_t route = stored->GetId();
    const CStringX throughAB = "Tot  1.00 km; Leg  1.00 km; Bearing(true)  35.7\xC2\xB0";
    const CStringX throughABC = "Tot  1.28 km; Leg  0.28 km; Bearing(true) 133.9\xC2\xB0";
    const CStringX throughAC = "Tot  1.00 km; Leg  1.00 km; Bearing(true)  52.0\xC2\xB0";
    auto shown = [&] { return View().GetDistanceWnd().GetText(); };

    // Right-click the route midway along its leg › Build, then Add new point.
    ASSERT_TRUE(Choose({(placeA.north + placeB.north) / 2, (placeA.east + placeB.east) / 2}, route, kBuild));
    EXPECT_EQ(shown(), throughAB);
    ASSERT_TRUE(Choose(placeC, 0, kAddNew));
    const uint32_t c = View().GetContextFeature()->GetId();
    ASSERT_EQ(ChildIds(route), (std::vector<uint32_t>{a, b, c}));
    EXPECT_EQ(shown(), throughABC);

    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<uint32_t> children;
        const CStringX& text;
    };
    const Step steps[] = {
        {"B deleted", [&] { DeleteAlone(b); }, {a, c}, throughAC},
        {"the delete undone", [&] { Edit(ID_EDIT_UNDO); }, {a, b, c}, throughABC},
        {"the delete redone", [&] { Edit(ID_EDIT_REDO); }, {a, c}, throughAC},
        {"undone again", [&] { Edit(ID_EDIT_UNDO); }, {a, b, c}, throughABC},
        {"B taken out in the route's window",
         [&] {
             ModalDialogAnswerer<CTabbedNavigationRouteDialog> answer([&](CTabbedNavigationRouteDialog* window) {
                 QApplication::setActiveWindow(window);
                 CManageNavigationRouteDialog& page = window->GetWaypointsPage();
                 window->findChild<QTabWidget*>()->setCurrentWidget(&page);
                 page.SelectRows({1});
                 QTest::mouseClick(page.findChild<QToolButton*>("removeButton"), Qt::LeftButton);
                 ClickButton(window, "saveButton");
             });
             ASSERT_TRUE(Choose({(placeB.north + placeC.north) / 2, (placeB.east + placeC.east) / 2}, route,
                                kProperties));
         },
         {a, c},
         throughAC},
        {"the window's save undone", [&] { Edit(ID_EDIT_UNDO); }, {a, b, c}, throughABC},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        ASSERT_TRUE(View().IsBuildingNavRoute());
        EXPECT_EQ(ChildIds(route), step.children);
        EXPECT_EQ(shown(), step.text);
        EXPECT_TRUE(View().GetDistanceWnd().isVisible());
        ExpectFigures(route);
    }
}

TEST_F(NavRouteBuilding, NewNavRouteIsThreeStepsAndStopWithOnePointAsksThenDeletesTheRouteWithThePointItMade)
{
    Start();
    const CGroundPoint centre = View().GetCentre();
    const int stepsBefore = View().GetUndoStack().GetCount();
    const auto recordsBefore = StoredRecords(path);
    ASSERT_TRUE(Choose(centre, 0, kNewRoute));
    ASSERT_TRUE(View().IsBuildingNavRoute());
    const uint32_t route = View().GetNavRoute()->GetId();
    const std::vector<uint32_t> children = ChildIds(route);
    ASSERT_EQ(children.size(), 1u);
    const uint32_t point = children[0];
    EXPECT_EQ(View().GetUndoStack().GetCount(), stepsBefore + 3);
    EXPECT_EQ(StoredRecords(path).size(), recordsBefore.size() + 2);
    ExpectFigures(route);

    // No: building goes on.
    boxes.Answer(MessageAnswer::No);
    ASSERT_TRUE(Choose(centre, 0, kStop));
    ASSERT_EQ(boxes.Requests().size(), 1u);
    EXPECT_EQ(boxes.Requests()[0].text, "Nav route is invalid because it has less than 2 points.\nDelete nav route?");
    EXPECT_EQ(boxes.Requests()[0].caption, "Warning");
    EXPECT_TRUE(View().IsBuildingNavRoute());
    EXPECT_EQ(StoredRecords(path).count(route), 1u);

    // Yes: the route goes with its point, in one step; the rows read back from the file are those before.
    const auto recordsBuilt = StoredRecords(path);
    ASSERT_TRUE(Choose(centre, 0, kStop));
    EXPECT_FALSE(View().IsBuildingNavRoute());
    EXPECT_EQ(StoredRecords(path), recordsBefore);
    EXPECT_EQ(View().GetUndoStack().GetCount(), stepsBefore + 4);
    EXPECT_EQ(View().GetUndoStack().GetTop()->GetKind(), ukDelete);
    EXPECT_EQ(View().GetUndoStack().GetTop()->GetCount(CUndoItem::Deleted), 2);

    // One Undo brings back both, the route holding its point, also after a restart.
    Edit(ID_EDIT_UNDO);
    EXPECT_EQ(StoredRecords(path), recordsBuilt);
    EXPECT_EQ(ChildIds(route), (std::vector<uint32_t>{point}));
    Restart();
    EXPECT_EQ(StoredRecords(path), recordsBuilt);
    EXPECT_EQ(ChildIds(route), (std::vector<uint32_t>{point}));

    // A route started from a point the user had leaves that point on the map.
    const CGroundPoint placeA{centre.north - 300, centre.east};
    const uint32_t a = StorePoint("A", placeA);
    ASSERT_TRUE(Choose(placeA, a, kFromPoint));
    const uint32_t fromA = View().GetNavRoute()->GetId();
    ASSERT_TRUE(Choose(placeA, 0, kStop));
    EXPECT_FALSE(View().IsBuildingNavRoute());
    EXPECT_EQ(StoredRecords(path).count(fromA), 0u);
    EXPECT_EQ(StoredRecords(path).count(a), 1u);
    EXPECT_EQ(View().GetUndoStack().GetTop()->GetCount(CUndoItem::Deleted), 1);
}

TEST_F(NavRouteBuilding, InsertOnAOnePointRouteAppendsAndBuildThenEscEnds)
{
    Start();
    const CGroundPoint centre = View().GetCentre();
    const uint32_t a = StorePoint("A", centre);
    ASSERT_TRUE(Choose(centre, a, kFromPoint));
    const uint32_t route = View().GetNavRoute()->GetId();
    // The route's root, north of its one point, is the route's own place.
    const CGroundPoint there = RootOf(route);
    ASSERT_TRUE(Choose(there, route, kInsertNew));
    const std::vector<uint32_t> ids = ChildIds(route);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[0], a);
    // At the place clicked, as the right click resolved it: no leg to move it onto.
    const CGroundPoint stored = RootOf(ids[1]);
    const CGroundPoint clicked = View().GetContextPoint();
    EXPECT_NEAR(stored.north, clicked.north, 1);
    EXPECT_NEAR(stored.east, clicked.east, 1);
    ExpectFigures(route);

    // Esc ends building; Build on the route starts it again.
    View().OnStopCurrentOperation();
    EXPECT_FALSE(View().IsBuildingNavRoute());
    EXPECT_TRUE(boxes.Requests().empty());
    ASSERT_TRUE(Choose(RootOf(route), route, kBuild));
    ASSERT_TRUE(View().IsBuildingNavRoute());
    EXPECT_EQ(View().GetNavRoute()->GetId(), route);
    ExpectFigures(route);

    // Closing the map ends it quietly: the route stays.
    CUserFeature* held = Hold(route);
    View().CloseMap();
    EXPECT_FALSE(View().IsBuildingNavRoute());
    EXPECT_EQ(View().GetNavRoute(), nullptr);
    EXPECT_FALSE(held->IsInEdit());
    EXPECT_EQ(StoredRecords(path).count(route), 1u);
}

TEST_F(NavRouteBuilding, AFailedWriteLeavesRoutePointsAndStacksAndBuildingGoesOn)
{
    Start();
    const CGroundPoint centre = View().GetCentre();
    const uint32_t a = StorePoint("A", centre);
    const uint32_t b = StorePoint("B", {centre.north + 300, centre.east});
    ASSERT_TRUE(Choose(centre, a, kFromPoint));
    const uint32_t route = View().GetNavRoute()->GetId();
    const ViewState before = Capture();
    const std::vector<uint32_t> children = ChildIds(route);
    Sql("PRAGMA query_only = 1;");
    Choose({centre.north - 300, centre.east}, 0, kAddNew);
    Choose({centre.north + 300, centre.east}, b, kAddExisting);
    Sql("PRAGMA query_only = 0;");
    EXPECT_EQ(boxes.Requests().size(), 2u);
    ViewState after = Capture();
    after.context = before.context; // each right click chose its own
    EXPECT_EQ(after, before);
    EXPECT_EQ(ChildIds(route), children);
    ExpectCacheMatchesFile();
    EXPECT_TRUE(View().IsBuildingNavRoute());
    // And it goes on working.
    ASSERT_TRUE(Choose({centre.north + 300, centre.east}, b, kAddExisting));
    EXPECT_EQ(ChildIds(route), (std::vector<uint32_t>{a, b}));
}

namespace {

// Runs gpsbabel with the arguments; its standard output, or nothing after a failure.
std::optional<std::string> RunGpsbabel(const QStringList& arguments)
{
    QProcess gpsbabel;
    gpsbabel.start(QStringLiteral("gpsbabel"), arguments);
    if (!gpsbabel.waitForFinished(30000) || gpsbabel.exitCode() != 0)
        return std::nullopt;
    return gpsbabel.readAllStandardOutput().toStdString();
}

double Degrees(int32_t semicircles)
{
    return semicircles * (180.0 / 2147483648.0);
}

} // namespace

// gpsbabel 1.8 reads the route as the export writes it:
//   gpsbabel -r -i gpx -f route.gpx -o unicsv,utc=0 -F -
// (columns No,Latitude,Longitude,Name,Altitude), and its own GPX of it
//   gpsbabel -r -i gpx -f route.gpx -o gpx -F copy.gpx
// reads back through our GPX reader as the same waypoints.
TEST_F(NavRouteBuilding, GpsbabelReadsTheBuiltRouteAndItsGpxReadsBackTheSame)
{
    Start();
    const CGroundPoint centre = View().GetCentre();
    const CGroundPoint places[] = {{centre.north, centre.east - 300},
                                   {centre.north + 250, centre.east},
                                   {centre.north - 120, centre.east + 310}};
    const int altitudes[] = {120, 80, 455};
    std::vector<uint32_t> ids;
    for (int i = 0; i < 3; ++i) {
        FeatureRef point(MakePoint("Peak" + std::to_string(i + 1), places[i]));
        CGeoPoint root = point->GetRoot();
        root.altitude = altitudes[i];
        point->SetRoot(root);
        ASSERT_TRUE(View().SaveFeature(point.get()));
        ids.push_back(point->GetId());
    }
    ASSERT_TRUE(Choose(places[0], ids[0], kFromPoint));
    const uint32_t routeId = View().GetNavRoute()->GetId();
    ASSERT_TRUE(Choose(places[1], ids[1], kAddExisting));
    ASSERT_TRUE(Choose(places[2], ids[2], kAddExisting));
    ASSERT_TRUE(Choose(places[2], 0, kStop));

    FeatureRef route(Live(routeId));
    CByteStream elements;
    route->WriteGpx(elements, false);
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    const std::string file = (folder / "route.gpx").string();
    ASSERT_TRUE(tarnwick::test::WriteGpxFile(
        file, std::string(reinterpret_cast<const char*>(elements.GetData()), static_cast<size_t>(elements.GetSize()))));

    const std::optional<std::string> csv =
        RunGpsbabel({"-r", "-i", "gpx", "-f", QString::fromStdString(file), "-o", "unicsv,utc=0", "-F", "-"});
    ASSERT_TRUE(csv.has_value());
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(*csv);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> cells;
        std::istringstream fields(line);
        for (std::string cell; std::getline(fields, cell, ',');)
            cells.push_back(cell.size() >= 2 && cell.front() == '"' ? cell.substr(1, cell.size() - 2) : cell);
        rows.push_back(cells);
    }
    ASSERT_EQ(rows.size(), 4u) << *csv;
    // The waypoints carry a symbol, so gpsbabel adds its column.
    EXPECT_EQ(rows[0], (std::vector<std::string>{"No", "Latitude", "Longitude", "Name", "Altitude", "Symbol"}));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        FeatureRef point(Live(ids[static_cast<size_t>(i)]));
        const std::vector<std::string>& row = rows[static_cast<size_t>(i) + 1];
        ASSERT_EQ(row.size(), 6u);
        EXPECT_EQ(row[0], std::to_string(i + 1));
        EXPECT_NEAR(std::stod(row[1]), Degrees(point->RootRef().latitude), 1e-5);
        EXPECT_NEAR(std::stod(row[2]), Degrees(point->RootRef().longitude), 1e-5);
        EXPECT_EQ(row[3], point->GetName());
        EXPECT_NEAR(std::stod(row[4]), altitudes[i], 0.05);
    }

    const std::string copy = (folder / "copy.gpx").string();
    ASSERT_TRUE(RunGpsbabel({"-r", "-i", "gpx", "-f", QString::fromStdString(file), "-o", "gpx", "-F",
                             QString::fromStdString(copy)})
                    .has_value());
    CDatabaseObjectCollection read(&CUserFeature::ClassInfo, nullptr);
    View().ParseGpxFile(copy, false, read, false);
    ASSERT_EQ(read.GetCount(), 1);
    auto* readRoute = dynamic_cast<CUserFeature*>(read.GetAt(0));
    ASSERT_NE(readRoute, nullptr);
    EXPECT_EQ(readRoute->GetType(), uftNavigationRoute);
    ASSERT_NE(readRoute->FindChildren(), nullptr);
    ASSERT_EQ(readRoute->FindChildren()->GetCount(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        FeatureRef point(Live(ids[static_cast<size_t>(i)]));
        auto* child = dynamic_cast<CUserFeature*>(readRoute->FindChildren()->GetAt(i));
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->GetName(), point->GetName());
        EXPECT_NEAR(Degrees(child->RootRef().latitude), Degrees(point->RootRef().latitude), 1e-5);
        EXPECT_NEAR(Degrees(child->RootRef().longitude), Degrees(point->RootRef().longitude), 1e-5);
        EXPECT_EQ(child->RootRef().altitude, altitudes[i]);
    }
}

// A route's waypoints belong to it however it was made, in this run and in
// the next: deleting it with its waypoints takes them from the file too.
TEST_F(NavRouteBuilding, ARouteBuiltOnTheMapIsDeletedWithItsWaypointsAfterARestart)
{
    Start();
    const uint32_t route = BuildSquareRoute();
    const std::vector<uint32_t> points = ChildIds(route);
    ASSERT_EQ(points.size(), 4u);
    ASSERT_EQ(StoredRecords(path).size(), 5u);
    Restart();
    ExpectDeletedWithItsWaypointsAndUndone(route, points);
}

TEST_F(NavRouteBuilding, ARouteImportedFromAGpxFileIsDeletedWithItsWaypointsAfterARestart)
{
    Start();
    const std::map<std::string, uint32_t> routes = ImportGpx(LoopRoute() + "\n");
    ASSERT_EQ(StoredRecords(path).size(), 5u);
    ASSERT_EQ(routes.count("Loop"), 1u);
    const uint32_t route = routes.at("Loop");
    const std::vector<uint32_t> points = ChildIds(route);
    ASSERT_EQ(points.size(), 4u);
    Restart();
    ExpectDeletedWithItsWaypointsAndUndone(route, points);
}

// A route that comes back to the point it started from, made on the map by
// joining a route from A to P to one from Q back to A (right-click › Join
// near P, Join to this near Q), names A at both ends. Deleting A alone
// (right-click › Delete › Yes) takes both visits out of the route's record
// and of the route drawn, and one Undo gives both back; the route deleted
// with its waypoints takes A once, and one Undo gives back every row as it was.
TEST_F(NavRouteBuilding, APointVisitedTwiceLeavesTheRouteAtEveryVisitAndComesBackToEach)
{
    Start();
    const CGroundPoint centre = View().GetCentre();
    const CGroundPoint placeP{centre.north, centre.east + 300};
    const CGroundPoint placeQ{centre.north - 300, centre.east + 300};
    const uint32_t a = StorePoint("A", centre);
    ASSERT_TRUE(Choose(centre, a, kFromPoint));
    const uint32_t route = View().GetNavRoute()->GetId();
    ASSERT_TRUE(Choose(placeP, 0, kAddNew));
    const uint32_t p = View().GetContextFeature()->GetId();
    ASSERT_TRUE(Choose(placeP, 0, kStop));
    ASSERT_TRUE(Choose(placeQ, 0, kNewRoute));
    const uint32_t back = View().GetNavRoute()->GetId();
    ASSERT_EQ(ChildIds(back).size(), 1u);
    const uint32_t q = ChildIds(back)[0];
    ASSERT_TRUE(Choose(centre, a, kAddExisting));
    ASSERT_TRUE(Choose(centre, 0, kStop));
    ASSERT_TRUE(Choose({centre.north, centre.east + 225}, route, kJoin));
    ASSERT_TRUE(Choose({centre.north - 225, centre.east + 225}, back, kJoinToThis));
    const std::vector<uint32_t> loop{a, p, q, a};
    ASSERT_EQ(ChildIds(route), loop);
    const std::map<uint32_t, std::string> before = StoredRecords(path);
    ASSERT_EQ(before.count(back), 0u);
    const size_t first = FindNamedPoint(before.at(route), a, before.at(a));
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(FindNamedPoint(before.at(route), a, before.at(a), first + 1), std::string::npos);

    DeleteAlone(a);
    EXPECT_EQ(ChildIds(route), (std::vector<uint32_t>{p, q}));
    EXPECT_EQ(FindNamedPoint(StoredRecords(path).at(route), a, before.at(a)), std::string::npos);
    {
        FeatureRef live(Live(route));
        live->RebuildNavRoutePath();
        const std::vector<CGroundPoint> drawn = GridOf(*live.get());
        ASSERT_EQ(drawn.size(), 2u);
        for (size_t i = 0; i < drawn.size(); ++i) {
            const CGroundPoint point = i == 0 ? placeP : placeQ;
            EXPECT_NEAR(drawn[i].north, point.north, 1) << i;
            EXPECT_NEAR(drawn[i].east, point.east, 1) << i;
        }
    }
    Edit(ID_EDIT_UNDO);
    EXPECT_EQ(StoredRecords(path), before);
    EXPECT_EQ(ChildIds(route), loop);

    ExpectDeletedWithItsWaypointsAndUndone(route, loop);
}

// A route stored by the program before a route's record named its points
// holds copies of them (its child records lead with 0). Opened now, the file
// holds the route as it is stored today, of its points again: deleting one
// of them alone takes it out of the route, deleting the route with its
// waypoints takes them all, and one Undo each brings back what went.
TEST_F(NavRouteBuilding, ARouteBuiltOnTheMapAndStoredAsCopiesOfItsPointsHoldsThePointsAgain)
{
    Start();
    const uint32_t route = BuildSquareRoute();
    const std::vector<uint32_t> points = ChildIds(route);
    ASSERT_EQ(points.size(), 4u);
    const std::map<uint32_t, std::string> today = StoredRecords(path);
    std::map<uint32_t, std::string> earlier = today;
    earlier[route] = WithCopiedWaypoints(today.at(route), points, today);
    ASSERT_NE(earlier[route], today.at(route));
    Restart(&earlier);
    EXPECT_EQ(StoredRecords(path), today);
    EXPECT_EQ(ChildIds(route), points);

    // The second point alone: the route runs from the first to the third.
    DeleteAlone(points[1]);
    EXPECT_EQ(ChildIds(route), (std::vector<uint32_t>{points[0], points[2], points[3]}));
    EXPECT_EQ(FindNamedPoint(StoredRecords(path).at(route), points[1], today.at(points[1])), std::string::npos);
    {
        FeatureRef live(Live(route));
        live->RebuildNavRoutePath();
        const std::vector<CGroundPoint> drawn = GridOf(*live.get());
        ASSERT_EQ(drawn.size(), 3u);
        for (size_t i = 0; i < drawn.size(); ++i) {
            const CGroundPoint point = RootOf(points[i == 0 ? 0 : i + 1]);
            EXPECT_NEAR(drawn[i].north, point.north, 1) << i;
            EXPECT_NEAR(drawn[i].east, point.east, 1) << i;
        }
    }
    Edit(ID_EDIT_UNDO);
    EXPECT_EQ(StoredRecords(path), today);
    EXPECT_EQ(ChildIds(route), points);

    ExpectDeletedWithItsWaypointsAndUndone(route, points);
}

// Routes imported from GPX, two sharing a point, stored as copies of their
// points: a copy that one stored point matches by type, name and place is
// that point again; one whose point was deleted, or that two stored points
// match alike, stays a copy, which goes with its route alone.
TEST_F(NavRouteBuilding, RoutesImportedFromGpxAndStoredAsCopiesShareTheirPointsAgainWhereOnePointMatches)
{
    Start();
    // Spur leaves Loop's SADDLE westward for PEAK.
    const std::map<std::string, uint32_t> routes =
        ImportGpx(LoopRoute() + "<rte><name>Spur</name>"
                                "<rtept " + At(0.003, 0) + "><name>SADDLE</name></rtept>"
                                "<rtept " + At(0.003, -0.004) + "><name>PEAK</name></rtept>"
                                "</rte>\n");
    ASSERT_EQ(routes.size(), 2u);
    const uint32_t loop = routes.at("Loop");
    const uint32_t spur = routes.at("Spur");
    const std::vector<uint32_t> loopPoints = ChildIds(loop);
    const std::vector<uint32_t> spurPoints = ChildIds(spur);
    ASSERT_EQ(loopPoints.size(), 4u);
    ASSERT_EQ(spurPoints.size(), 2u);
    const uint32_t hut = loopPoints[0];
    const uint32_t saddle = loopPoints[1];
    const uint32_t tarn = loopPoints[2];
    const uint32_t ford = loopPoints[3];
    const uint32_t peak = spurPoints[1];
    ASSERT_EQ(spurPoints[0], saddle) << "the routes share the point";
    const std::map<uint32_t, std::string> today = StoredRecords(path);
    ASSERT_EQ(today.size(), 7u);

    // As the earlier program left the file after FORD was deleted and a
    // second TARN, alike in every byte, was stored.
    std::map<uint32_t, std::string> earlier = today;
    earlier[loop] = WithCopiedWaypoints(today.at(loop), loopPoints, today);
    earlier[spur] = WithCopiedWaypoints(today.at(spur), spurPoints, today);
    earlier.erase(ford);
    const uint32_t secondTarn = today.rbegin()->first + 1;
    earlier[secondTarn] = today.at(tarn);
    Restart(&earlier);
    // Only the leading words of the copies that one point matches changed.
    std::map<uint32_t, std::string> opened = earlier;
    opened[loop] = WithCopiedWaypoints(today.at(loop), loopPoints, today, {hut, saddle});
    opened[spur] = today.at(spur);
    EXPECT_EQ(StoredRecords(path), opened);
    const std::vector<uint32_t> loopOpened{hut, saddle, 0, 0};
    EXPECT_EQ(ChildIds(loop), loopOpened);
    EXPECT_EQ(ChildIds(spur), spurPoints);

    // Loop with its waypoints: its points go, SADDLE from Spur too; both
    // TARNs stay. One Undo brings back what went.
    DeleteWithWaypoints(loop, hut, saddle);
    std::map<uint32_t, std::string> expected = opened;
    for (uint32_t gone : {loop, hut, saddle})
        expected.erase(gone);
    std::map<uint32_t, std::string> rows = StoredRecords(path);
    EXPECT_EQ(FindNamedPoint(rows[spur], saddle, today.at(saddle)), std::string::npos);
    EXPECT_NE(FindNamedPoint(rows[spur], peak, today.at(peak)), std::string::npos);
    expected[spur] = rows[spur];
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(ChildIds(spur), (std::vector<uint32_t>{peak}));
    Edit(ID_EDIT_UNDO);
    EXPECT_EQ(StoredRecords(path), opened);
    EXPECT_EQ(ChildIds(loop), loopOpened);
    EXPECT_EQ(ChildIds(spur), spurPoints);

    // SADDLE alone leaves both routes.
    DeleteAlone(saddle);
    EXPECT_EQ(ChildIds(loop), (std::vector<uint32_t>{hut, 0, 0}));
    EXPECT_EQ(ChildIds(spur), (std::vector<uint32_t>{peak}));
    Edit(ID_EDIT_UNDO);
    EXPECT_EQ(StoredRecords(path), opened);

    Restart();
    EXPECT_EQ(StoredRecords(path), opened);
    EXPECT_EQ(ChildIds(loop), loopOpened);
    EXPECT_EQ(ChildIds(spur), spurPoints);
}

} // namespace nav_route_building_test
