// The choice of the map's right-button menu from mode, feature type, 3D,
// series and window state, and the items of the menus as data.
#include "app/commands/CommandTable.h"
#include "app/view/ContextMenus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace context_menus_test {

using namespace tarnwick;

namespace {

using Kind = ContextFeatureKind;

// StateOf sets at most one mode flag from these values; kNone sets none.
enum Mode { kNone, kPresenting, kJoining, kMoving, kDrawing, kBuilding };

// Only the mode flags and the feature kind are set. Every other field keeps ContextMenuState's
// default unless a test overrides it afterwards.
ContextMenuState StateOf(Mode mode, Kind feature)
{
    ContextMenuState state;
    state.presenting = mode == kPresenting;
    state.joining = mode == kJoining;
    state.moving = mode == kMoving;
    state.drawing = mode == kDrawing;
    state.buildingNavRoute = mode == kBuilding;
    state.feature = feature;
    return state;
}

} // namespace

// The rows show that any mode fixes the menu whatever the feature, except in building: there the
// choice splits only on whether a point is under the mouse. With no mode, a feature of any kind
// gives the feature menu and no feature gives the map menu.
TEST(ContextMenus, TheModeDecidesBeforeTheFeature)
{
    struct Case {
        Mode mode;
        Kind feature;
        ContextMenuId menu;
    } cases[] = {
        {kPresenting, Kind::TrackOrRoute, kStopPresentationMenu},
        {kJoining, Kind::TrackOrRoute, kJoiningMenu},
        {kMoving, Kind::Point, kMovingMenu},
        {kDrawing, Kind::None, kDrawingMenu},
        {kDrawing, Kind::NavRoute, kDrawingMenu},
        {kBuilding, Kind::None, kNavRouteNewPointMenu},
        {kBuilding, Kind::TrackOrRoute, kNavRouteNewPointMenu},
        {kBuilding, Kind::Point, kNavRoutePointMenu},
        {kNone, Kind::None, kMapMenu},
        {kNone, Kind::Point, kFeatureMenu},
        {kNone, Kind::TrackOrRoute, kFeatureMenu},
        {kNone, Kind::NavRoute, kFeatureMenu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseContextMenu(StateOf(c.mode, c.feature)), c.menu) << c.mode << " " << static_cast<int>(c.feature);
}

TEST(ContextMenus, BuildingARouteTellsItsOwnRouteAndItsPointsApart)
{
    // The built-route flags refine the building mode's choice: the route being built and a point
    // already held in it get their own menus.
    ContextMenuState state = StateOf(kBuilding, Kind::NavRoute);
    state.featureIsBuiltRoute = true;
    EXPECT_EQ(ChooseContextMenu(state), kNavRouteBuiltMenu);
    state = StateOf(kBuilding, Kind::Point);
    state.pointInBuiltRoute = true;
    EXPECT_EQ(ChooseContextMenu(state), kNavRouteHeldPointMenu);
}

TEST(ContextMenus, SeriesThreeDHiddenFeaturesAndTheManagementWindow)
{
    // Each flag sets one state field; hidden is stored inverted as userFeaturesShown.
    struct Case {
        bool mode3D, vector, hidden, manage, ready, flight;
        Kind feature;
        ContextMenuId menu;
    } cases[] = {
        {false, true, false, false, true, false, Kind::None, kVectorMapMenu},
        {true, false, false, false, true, false, Kind::None, kMap3DMenu},
        {true, true, false, false, true, false, Kind::None, kVectorMapMenu},
        {true, false, false, false, true, false, Kind::Point, kPoint3DMenu},
        {true, false, false, false, true, false, Kind::TrackOrRoute, kFeature3DMenu},
        {false, false, true, false, true, false, Kind::Point, kHiddenFeaturesMenu},
        {false, false, true, false, true, false, Kind::None, kHiddenFeaturesMenu},
        {false, false, false, true, true, false, Kind::Point, kFeatureMenu},
        {false, false, false, true, true, false, Kind::None, kNoContextMenu},
        {false, false, false, true, false, false, Kind::TrackOrRoute, kFeatureMenu},
        {false, false, false, false, false, false, Kind::None, kNoContextMenu},
        {true, false, false, true, true, true, Kind::Point, kStopPlayMenu},
        {false, false, false, false, true, true, Kind::None, kMapMenu},
    };
    // Traced through the rows: a playing flight gives the stop menu in 3D even with the management
    // window open, but in 2D it falls through to the map menu. The window gives the feature menu
    // over a feature, and no menu without one, even when not ready. Hidden features win over the
    // feature kind. A vector series wins over 3D for the bare map. Not ready with nothing else set
    // gives no menu.
    for (const Case& c : cases) {
        ContextMenuState state = StateOf(kNone, c.feature);
        state.mode3D = c.mode3D;
        state.vectorSeries = c.vector;
        state.userFeaturesShown = !c.hidden;
        state.manageWindowOpen = c.manage;
        state.ready = c.ready;
        state.flightPlaying = c.flight;
        EXPECT_EQ(ChooseContextMenu(state), c.menu)
            << c.mode3D << c.vector << c.hidden << c.manage << c.ready << c.flight << static_cast<int>(c.feature);
    }
    // The management window's menu wins over a mode too.
    ContextMenuState drawing = StateOf(kDrawing, Kind::Point);
    // Drawing alone would give the drawing menu; the open window turns it into the feature menu.
    drawing.manageWindowOpen = true;
    EXPECT_EQ(ChooseContextMenu(drawing), kFeatureMenu);
}

TEST(ContextMenus, EveryItemIsACommandOfTheTableAndSubMenusClose)
{
    for (ContextMenuId menu : {kNavRouteNewPointMenu, kNavRoutePointMenu, kMapMenu, kHiddenFeaturesMenu, kStopPlayMenu,
                               kStopPresentationMenu, kVectorMapMenu, kMap3DMenu, kPoint3DMenu, kNavRouteBuiltMenu,
                               kNavRouteHeldPointMenu}) {
        // depth counts open sub-menus, adding one at SubMenu and taking one at EndSubMenu. Staying
        // within 0 and 1 forbids nesting and stray ends, and 0 at the end means every sub-menu was
        // closed.
        int depth = 0;
        ASSERT_FALSE(ContextMenuItems(menu).empty()) << menu;
        for (const ContextMenuItem& item : ContextMenuItems(menu)) {
            if (item.kind == ContextMenuItem::Command)
                EXPECT_NE(FindCommand(item.command), nullptr) << menu << ": " << item.command;
            depth += item.kind == ContextMenuItem::SubMenu ? 1 : item.kind == ContextMenuItem::EndSubMenu ? -1 : 0;
            EXPECT_GE(depth, 0);
            EXPECT_LE(depth, 1);
        }
        EXPECT_EQ(depth, 0) << menu;
    }
    // Unlike each menu in the list above, kFeatureMenu has no items of its own.
    EXPECT_TRUE(ContextMenuItems(kFeatureMenu).empty());
}

TEST(ContextMenus, The3DMapMenuLacksMeasuringAndNewTrack)
{
    std::vector<int> plain;
    std::vector<int> threeD;
    for (const ContextMenuItem& item : ContextMenuItems(kMapMenu))
        if (item.kind == ContextMenuItem::Command)
            plain.push_back(item.command);
    for (const ContextMenuItem& item : ContextMenuItems(kMap3DMenu))
        if (item.kind == ContextMenuItem::Command)
            threeD.push_back(item.command);
    // With these two commands removed, the plain map menu must hold the same commands as the 3D
    // one, in the same order.
    std::erase(plain, 31866);
    std::erase(plain, 31972);
    EXPECT_EQ(plain, threeD);
}

TEST(ContextMenus, The3DPointMenuExportsToWhatItsItemsName)
{
    std::vector<std::string> exports;
    bool inExport = false;
    // inExport is true only between the "Export to" sub-menu and its end. Any other sub-menu
    // resets it.
    for (const ContextMenuItem& item : ContextMenuItems(kPoint3DMenu)) {
        if (item.kind == ContextMenuItem::SubMenu)
            inExport = std::string(item.caption) == "Export to";
        else if (item.kind == ContextMenuItem::EndSubMenu)
            inExport = false;
        else if (inExport && item.kind == ContextMenuItem::Command)
            exports.push_back(item.caption ? item.caption : FindCommand(item.command)->text);
    }
    EXPECT_EQ(exports, (std::vector<std::string>{"GPS", "XML/GPX file", "Email XML/GPX file"}));
}

TEST(ContextMenus, JoinToThisOnlyForAnotherFeatureOfTheWaitingKind)
{
    struct Case {
        Kind waiting;
        Kind underMouse;
        bool same;
        std::vector<int> commands;
    } cases[] = {
        {Kind::TrackOrRoute, Kind::TrackOrRoute, false, {111, 117}},
        {Kind::NavRoute, Kind::NavRoute, false, {111, 117}},
        {Kind::TrackOrRoute, Kind::TrackOrRoute, true, {111}},
        {Kind::TrackOrRoute, Kind::NavRoute, false, {111}},
        {Kind::NavRoute, Kind::TrackOrRoute, false, {111}},
        {Kind::TrackOrRoute, Kind::None, false, {111}},
        {Kind::Point, Kind::Point, false, {111}},
    };
    // The first command appears in every case. The second is added only for a different feature of
    // the waiting kind, and never when a Point is waiting.
    for (const Case& c : cases)
        EXPECT_EQ(JoiningMenuCommands(c.waiting, c.underMouse, c.same), c.commands)
            << static_cast<int>(c.waiting) << " " << static_cast<int>(c.underMouse) << " " << c.same;
}

} // namespace context_menus_test
