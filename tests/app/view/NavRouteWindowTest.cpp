// The navigation route window run by the view over a real file: the General
// page's checks on either page, the remembered page, the waypoint list's
// texts, moves, removals and properties, Cancel leaving the route as it was
// (stored and live), Save as one undo step, waypoints the route holds as its
// own records and waypoints that cannot be loaded.
#include "DialogDriving.h"
#include "FeatureEditFixture.h"

#include "editing/BulkUserFeaturesPropertiesDialog.h"
#include "editing/ManageNavigationRouteDialog.h"
#include "editing/NavigationRouteDialog.h"
#include "editing/TabbedNavigationRouteDialog.h"
#include "editing/UndoItem.h"
#include "editing/UserFeaturePropertiesDialog.h"
#include "editing/WaypointListModel.h"
#include "foundation/ByteStream.h"
#include "foundation/DatabaseObjectCollection.h"
#include "foundation/ParameterStreamer.h"
#include "foundation/WinAppX.h"
#include "geodata/features/UserFeature.h"
#include "support/MessageBoxRecorder.h"
#include "support/ModalDialogAnswerer.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

#include <functional>

namespace nav_route_window_test {

using namespace featuretest;

namespace {

using Window = CTabbedNavigationRouteDialog;
using Column = tarnwick::WaypointListModel::Column;

class NavRouteWindow : public FeatureEditTest {
protected:
    // Three stored points 1 km apart heading grid east from 1743000 E
    // 5456000 N, and a route through them.
    void StartWithRoute()
    {
        Start();
        for (int i = 0; i < 3; ++i) {
            FeatureRef point(MakePoint("W" + std::to_string(i + 1), {5456000, 1743000 + 1000 * i}));
            ASSERT_TRUE(View().SaveFeature(point.get()));
            points.push_back(point->GetId());
        }
        FeatureRef route(MakeNavRoute("R", {Hold(points[0]), Hold(points[1]), Hold(points[2])}));
        ASSERT_TRUE(View().SaveFeature(route.get()));
        routeId = route->GetId();
    }
    // Opens the route's window through the view; the answer drives it once it is up.
    bool Run(uint32_t id, const std::function<void(Window*)>& answer)
    {
        FeatureRef route(Live(id));
        ModalDialogAnswerer<Window> answerer([&](Window* shown) {
            QApplication::setActiveWindow(shown);
            EXPECT_TRUE(QTest::qWaitForWindowActive(shown));
            answer(shown);
            if (shown->isVisible())
                shown->reject();
        });
        return View().ShowFeatureProperties(route.get(), &View());
    }
    std::vector<uint32_t> ChildIds(uint32_t id)
    {
        FeatureRef route(Live(id));
        std::vector<uint32_t> ids;
        for (int i = 0; route->FindChildren() && i < route->FindChildren()->GetCount(); ++i)
            ids.push_back(route->FindChildren()->GetIdAt(i));
        return ids;
    }
    std::vector<std::string> ChildNames(uint32_t id)
    {
        FeatureRef route(Live(id));
        std::vector<std::string> names;
        for (int i = 0; route->FindChildren() && i < route->FindChildren()->GetCount(); ++i)
            if (auto* child = dynamic_cast<CUserFeature*>(route->FindChildren()->GetAt(i)))
                names.push_back(child->GetName());
        return names;
    }
    static std::vector<std::string> Names(const CManageNavigationRouteDialog& page)
    {
        std::vector<std::string> names;
        for (int row = 0; row < page.GetRowCount(); ++row)
            names.push_back(page.GetRowText(row, Column::Name));
        return names;
    }
    static std::vector<int> Selected(const CManageNavigationRouteDialog& page)
    {
        std::vector<int> rows;
        for (const QModelIndex& index : page.GetList()->selectionModel()->selectedRows())
            rows.push_back(index.row());
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    static std::vector<bool> MenuStates(CManageNavigationRouteDialog& page)
    {
        QMenu menu;
        page.BuildContextMenu(menu);
        std::vector<bool> states;
        for (QAction* action : menu.actions())
            states.push_back(action->isEnabled());
        return states;
    }

    MessageBoxRecorder boxes;
    std::vector<uint32_t> points;
    uint32_t routeId = 0;
};

} // namespace

TEST_F(NavRouteWindow, LegTextsMoveAndRemoveRulesThenCancelLeavesTheRoute)
{
    StartWithRoute();
    const auto records = StoredRecords(path);
    const int steps = View().GetUndoStack().GetCount();
    EXPECT_FALSE(Run(routeId, [&](Window* window) {
        CManageNavigationRouteDialog& page = window->GetWaypointsPage();
        ASSERT_EQ(page.GetRowCount(), 3);
        EXPECT_EQ(page.GetRowText(0, Column::LegLength), "");
        EXPECT_EQ(page.GetRowText(0, Column::Bearing), "");
        // True bearings, the grid's turned by its convergence at each leg's
        // start; PROJ's, each leg's roots turned into latitude and longitude by
        // cs2cs (EPSG:2193 to EPSG:4167, northing first) and measured by geod:
        //   echo "-41.0346724753 174.7011825732 -41.0344962934 174.7130738921" | geod +ellps=GRS80 -I -f "%.4f"
        //   88.8830   -91.1248   1000.147
        // and from W2 on to W3, 88.8752; back from W2 to W1, -91.1248.
        for (int row = 1; row < 3; ++row) {
            EXPECT_EQ(page.GetRowText(row, Column::LegLength), " 1.00 km");
            EXPECT_EQ(page.GetRowText(row, Column::Bearing), " 88.9\xC2\xB0");
        }
        EXPECT_EQ(page.GetModel().headerData(Column::Bearing, Qt::Horizontal, Qt::DisplayRole).toString(),
                  "Bearing (true)");

        // The first row does not go up, nor the last down.
        page.SelectRows({0});
        page.OnMoveUp();
        page.SelectRows({2});
        page.OnMoveDown();
        EXPECT_EQ(Names(page), (std::vector<std::string>{"W1", "W2", "W3"}));
        // Two rows: no move, no remove, and the commands are greyed; properties stay.
        page.SelectRows({0, 1});
        EXPECT_EQ(MenuStates(page), (std::vector<bool>{false, false, false, false, true}));
        page.OnMoveDown();
        page.OnRemove();
        EXPECT_EQ(page.GetRowCount(), 3);
        page.SelectRows({0});
        EXPECT_EQ(MenuStates(page), (std::vector<bool>{true, true, true, true, true}));
        page.OnMoveDown();
        EXPECT_EQ(Names(page), (std::vector<std::string>{"W2", "W1", "W3"}));
        EXPECT_EQ(Selected(page), std::vector<int>{1});
        EXPECT_EQ(page.GetRowText(1, Column::Bearing), "268.9\xC2\xB0");
        EXPECT_EQ(page.GetRowText(2, Column::LegLength), " 2.00 km");

        // Removing the middle row measures the next leg from the row before.
        page.SelectRows({1});
        page.OnRemove();
        EXPECT_EQ(Names(page), (std::vector<std::string>{"W2", "W3"}));
        EXPECT_EQ(Selected(page), std::vector<int>{1});
        EXPECT_EQ(page.GetRowText(1, Column::LegLength), " 1.00 km");
        // Removing the last row selects the new last one; the only row leaves nothing.
        page.OnRemove();
        EXPECT_EQ(Selected(page), std::vector<int>{0});
        page.OnRemove();
        EXPECT_EQ(page.GetRowCount(), 0);
        EXPECT_TRUE(Selected(page).empty());
        ClickButton(window, "cancelButton");
    }));
    EXPECT_EQ(StoredRecords(path), records);
    EXPECT_EQ(ChildIds(routeId), points);
    EXPECT_EQ(View().GetUndoStack().GetCount(), steps);
}

TEST_F(NavRouteWindow, SaveStoresTheOrderAsOneStepThatUndoRestores)
{
    StartWithRoute();
    const auto records = StoredRecords(path);
    const int steps = View().GetUndoStack().GetCount();
    EXPECT_TRUE(Run(routeId, [&](Window* window) {
        CManageNavigationRouteDialog& page = window->GetWaypointsPage();
        page.SelectRows({0});
        page.OnMoveDown();
        Retype(window->GetGeneralPage().findChild<QLineEdit*>("nameEdit"), "Renamed");
        ClickButton(window, "saveButton");
    }));
    EXPECT_EQ(ChildIds(routeId), (std::vector<uint32_t>{points[1], points[0], points[2]}));
    ASSERT_EQ(View().GetUndoStack().GetCount(), steps + 1);
    EXPECT_EQ(View().GetUndoStack().GetTop()->GetKind(), ukEdit);
    {
        FeatureRef route(Live(routeId));
        EXPECT_EQ(route->GetName(), "Renamed");
        EXPECT_EQ(StoredRecords(path).at(routeId), RecordOf(*route.get()));
    }
    EXPECT_EQ(StoredRecords(path).size(), records.size());
    View().OnUndo();
    EXPECT_EQ(ChildIds(routeId), points);
    EXPECT_EQ(StoredRecords(path), records);
    View().OnRedo();
    EXPECT_EQ(ChildIds(routeId), (std::vector<uint32_t>{points[1], points[0], points[2]}));
}

// A route that comes back to its first waypoint lists it twice, and Save
// keeps both visits: the route still names it at both ends.
TEST_F(NavRouteWindow, SaveKeepsAWaypointTheRouteVisitsTwice)
{
    StartWithRoute();
    {
        FeatureRef route(Live(routeId));
        route->GetChildren()->AppendId(points[0]);
        ASSERT_TRUE(View().SaveFeature(route.get()));
    }
    const std::vector<uint32_t> loop{points[0], points[1], points[2], points[0]};
    ASSERT_EQ(ChildIds(routeId), loop);
    EXPECT_TRUE(Run(routeId, [&](Window* window) {
        EXPECT_EQ(Names(window->GetWaypointsPage()), (std::vector<std::string>{"W1", "W2", "W3", "W1"}));
        ClickButton(window, "saveButton");
    }));
    EXPECT_EQ(ChildIds(routeId), loop);
    FeatureRef route(Live(routeId));
    EXPECT_EQ(StoredRecords(path).at(routeId), RecordOf(*route.get()));
}

TEST_F(NavRouteWindow, AFailedCheckOnTheHiddenPageShowsItAndRecordsNothing)
{
    StartWithRoute();
    const auto records = StoredRecords(path);
    const int steps = View().GetUndoStack().GetCount();
    View().PushUndoItem("redone", ukEdit);
    View().OnUndo();
    EXPECT_FALSE(Run(routeId, [&](Window* window) {
        QLineEdit* pitch = window->GetGeneralPage().findChild<QLineEdit*>("pitchEdit");
        ASSERT_NE(pitch, nullptr);
        Retype(pitch, "24");
        window->ShowPage(Window::kWaypointsPage);
        ClickButton(window, "saveButton");
        EXPECT_TRUE(window->isVisible()) << "the window stays open";
        EXPECT_EQ(window->GetTabs()->currentIndex(), Window::kGeneralPage);
        EXPECT_EQ(QApplication::focusWidget(), pitch);
        ClickButton(window, "cancelButton");
    }));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Requests()[0].text, "Value must be between 25 and 90");
    EXPECT_EQ(View().GetUndoStack().GetCount(), steps);
    EXPECT_EQ(View().GetRedoStack().GetCount(), 1) << "no step, so redo stays";
    EXPECT_EQ(StoredRecords(path), records);
}

TEST_F(NavRouteWindow, ThePageShownLastComesFirstAndAStrangeOneShowsGeneral)
{
    StartWithRoute();
    Run(routeId, [](Window* window) {
        EXPECT_EQ(window->GetTabs()->currentIndex(), Window::kGeneralPage);
        window->GetTabs()->setCurrentIndex(Window::kWaypointsPage);
        ClickButton(window, "cancelButton");
    });
    Run(routeId, [](Window* window) {
        EXPECT_EQ(window->GetTabs()->currentIndex(), Window::kWaypointsPage);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), "upButton");
        window->ShowPage(Window::kGeneralPage);
        ClickButton(window, "cancelButton");
    });
    {
        CByteStream stream;
        CWinAppX::ReadSettingsBlob(Window::kSettingsRecord, stream);
        CParameterStreamer block(stream, CParameterStreamer::modeRead);
        EXPECT_EQ(block.GetString("Tab"), "") << "General is not written";
    }
    CByteStream stream;
    {
        CParameterStreamer block(stream, CParameterStreamer::modeWrite);
        block.PutUInt("Tab", 5);
    }
    CWinAppX::WriteSettingsBlob(Window::kSettingsRecord, stream);
    Run(routeId, [](Window* window) {
        EXPECT_EQ(window->GetTabs()->currentIndex(), Window::kGeneralPage);
        EXPECT_TRUE(window->GetGeneralPage().isVisible());
        ClickButton(window, "cancelButton");
    });
}

TEST_F(NavRouteWindow, EnterInAnEditSavesTheRouteAndEscapeCancelsTheWindow)
{
    StartWithRoute();
    const int steps = View().GetUndoStack().GetCount();
    EXPECT_FALSE(Run(routeId, [](Window* window) {
        QLineEdit* name = window->GetGeneralPage().findChild<QLineEdit*>("nameEdit");
        Retype(name, "Not kept");
        QTest::keyClick(name, Qt::Key_Escape);
        EXPECT_FALSE(window->isVisible());
    }));
    EXPECT_EQ(View().GetUndoStack().GetCount(), steps);
    EXPECT_TRUE(Run(routeId, [](Window* window) {
        QLineEdit* name = window->GetGeneralPage().findChild<QLineEdit*>("nameEdit");
        Retype(name, "Kept");
        QTest::keyClick(name, Qt::Key_Return);
        EXPECT_FALSE(window->isVisible());
    }));
    FeatureRef route(Live(routeId));
    EXPECT_EQ(route->GetName(), "Kept");
    EXPECT_EQ(View().GetUndoStack().GetCount(), steps + 1);
}

TEST_F(NavRouteWindow, AStoredWaypointEditedFromTheListKeepsItsOwnStepWhenTheWindowIsCancelled)
{
    StartWithRoute();
    const int steps = View().GetUndoStack().GetCount();
    EXPECT_FALSE(Run(routeId, [&](Window* window) {
        CManageNavigationRouteDialog& page = window->GetWaypointsPage();
        page.SelectRows({1});
        page.OnMoveUp();
        page.SelectRows({0});
        ModalDialogAnswerer<CUserFeaturePropertiesDialog> point([](CUserFeaturePropertiesDialog* dialog) {
            Retype(dialog->findChild<QLineEdit*>("nameEdit"), "Edited");
            ClickButton(dialog, "saveButton");
        });
        page.OnWaypointProperties();
        EXPECT_EQ(page.GetRowText(0, Column::Name), "Edited");
        ClickButton(window, "cancelButton");
    }));
    ASSERT_EQ(View().GetUndoStack().GetCount(), steps + 1);
    EXPECT_EQ(View().GetUndoStack().GetTop()->GetId(CUndoItem::Changed, 0), points[1]);
    FeatureRef edited(Live(points[1]));
    EXPECT_EQ(edited->GetName(), "Edited");
    EXPECT_EQ(StoredRecords(path).at(points[1]), RecordOf(*edited.get()));
    EXPECT_EQ(ChildIds(routeId), points) << "the move went with Cancel";
}

TEST_F(NavRouteWindow, SeveralWaypointsGoToTheBulkDialog)
{
    StartWithRoute();
    const int steps = View().GetUndoStack().GetCount();
    EXPECT_TRUE(Run(routeId, [&](Window* window) {
        CManageNavigationRouteDialog& page = window->GetWaypointsPage();
        page.SelectRows({0, 2});
        ModalDialogAnswerer<CBulkUserFeaturesPropertiesDialog> bulk([](CBulkUserFeaturesPropertiesDialog* dialog) {
            Retype(dialog->findChild<QComboBox*>("group1Combo")->lineEdit(), "Bulk");
            ClickButton(dialog, "saveButton");
        });
        page.OnWaypointProperties();
        EXPECT_EQ(page.GetRowCount(), 3);
        ClickButton(window, "saveButton");
    }));
    EXPECT_EQ(View().GetUndoStack().GetCount(), steps + 2) << "the bulk step and the window's";
    for (uint32_t id : {points[0], points[2]}) {
        FeatureRef point(Live(id));
        EXPECT_EQ(point->GetGroup1(), "Bulk");
    }
    FeatureRef middle(Live(points[1]));
    EXPECT_EQ(middle->GetGroup1(), "");
}

TEST_F(NavRouteWindow, AWaypointThatCannotBeLoadedIsNamedAndStaysInTheRoute)
{
    StartWithRoute();
    constexpr uint32_t kGone = 987654;
    {
        FeatureRef route(Live(routeId));
        CDatabaseObjectCollection* children = route->GetChildren();
        children->RemoveAll();
        children->AddId(points[0]);
        children->AddId(kGone);
        children->AddId(points[1]);
        children->AddId(points[2]);
    }
    EXPECT_TRUE(Run(routeId, [&](Window* window) {
        CManageNavigationRouteDialog& page = window->GetWaypointsPage();
        EXPECT_EQ(Names(page), (std::vector<std::string>{"W1", "W2", "W3"}));
        EXPECT_EQ(page.GetMissingText(), "Not found, kept in the route: waypoint 2 (id 987654)");
        // W1 after W2: the missing one follows W1, the stored waypoint it followed.
        page.SelectRows({0});
        page.OnMoveDown();
        ClickButton(window, "saveButton");
    }));
    EXPECT_EQ(ChildIds(routeId), (std::vector<uint32_t>{points[1], points[0], kGone, points[2]}));
}

TEST_F(NavRouteWindow, AfterARestartWaypointsAreTheRoutesOwnAndEditedOnlyInIt)
{
    // A route read from the file holds its waypoints as records of its own.
    FeatureRef first(MakePoint("Own1", kSavedPlace));
    FeatureRef second(MakePoint("Own2", {kSavedPlace.north, kSavedPlace.east + 1000}));
    FeatureRef route(MakeNavRoute("R", {first.get(), second.get()}));
    Start({route.get()});
    const uint32_t id = route->GetId();
    const auto records = StoredRecords(path);
    ASSERT_EQ(ChildIds(id), (std::vector<uint32_t>{0, 0}));
    const int rows = View().GetUserFeaturesTable().GetRowCount();

    auto editFirst = [](Window* window, const char* name) {
        CManageNavigationRouteDialog& page = window->GetWaypointsPage();
        page.SelectRows({0});
        ModalDialogAnswerer<CUserFeaturePropertiesDialog> point([name](CUserFeaturePropertiesDialog* dialog) {
            Retype(dialog->findChild<QLineEdit*>("nameEdit"), name);
            ClickButton(dialog, "saveButton");
        });
        page.OnWaypointProperties();
        EXPECT_EQ(page.GetRowText(0, Column::Name), name);
    };
    // Cancel: neither the file nor the cached route took the edit.
    EXPECT_FALSE(Run(id, [&](Window* window) {
        editFirst(window, "Dropped");
        ClickButton(window, "cancelButton");
    }));
    EXPECT_EQ(StoredRecords(path), records);
    EXPECT_EQ(ChildNames(id), (std::vector<std::string>{"Own1", "Own2"}));

    // Save: the route's record changes, and no feature is added.
    EXPECT_TRUE(Run(id, [&](Window* window) {
        editFirst(window, "Kept");
        ClickButton(window, "saveButton");
    }));
    EXPECT_EQ(ChildNames(id), (std::vector<std::string>{"Kept", "Own2"}));
    EXPECT_EQ(StoredRecords(path).size(), records.size());
    EXPECT_NE(StoredRecords(path).at(id), records.at(id));
    EXPECT_EQ(View().GetUserFeaturesTable().GetRowCount(), rows);
}

TEST_F(NavRouteWindow, AnUnsetRootTakesTheMidpointOfTheFirstTwoWaypoints)
{
    StartWithRoute();
    {
        FeatureRef route(Live(routeId));
        route->SetRoot(CGeoPoint());
    }
    EXPECT_TRUE(Run(routeId, [](Window* window) { ClickButton(window, "saveButton"); }));
    FeatureRef route(Live(routeId));
    FeatureRef a(Live(points[0]));
    FeatureRef b(Live(points[1]));
    CGeoPoint root = route->GetRoot();
    CGeoPoint pa = a->GetRoot();
    CGeoPoint pb = b->GetRoot();
    root.EnsureGrid(pa.gridKind);
    pb.EnsureGrid(pa.gridKind);
    EXPECT_NEAR(root.east, (pa.east + pb.east) / 2.0, 1);
    EXPECT_NEAR(root.north, (pa.north + pb.north) / 2.0, 1);
}

} // namespace nav_route_window_test
