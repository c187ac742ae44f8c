// The map view's right-button menus: which one a click opens, chosen from
// the view's mode and the feature under the mouse alone, and each menu's
// items as data (command ids in order, sub-menus by caption).
#pragma once

#include <span>
#include <vector>

namespace tarnwick {

// The menus by the ids of their resources; those built in code have ids of
// their own above 0x10000.
enum ContextMenuId : int {
    kNoContextMenu = 0,
    kNavRouteNewPointMenu = 218,
    kNavRoutePointMenu = 220,
    kMapMenu = 226,
    kHiddenFeaturesMenu = 239,
    kStopPlayMenu = 287,
    kStopPresentationMenu = 31956,
    kVectorMapMenu = 31957,
    kMap3DMenu = 31960,
    kPoint3DMenu = 31961,
    kNavRouteBuiltMenu = 31962,
    kNavRouteHeldPointMenu = 32004,
    kFeatureMenu = 0x10001,   // the feature menu built in code
    kFeature3DMenu = 0x10002, // its 3D variant
    kJoiningMenu = 0x10003,
    kMovingMenu = 0x10004,
    kDrawingMenu = 0x10005,
};

// The feature under the mouse, as the menus tell features apart.
enum class ContextFeatureKind { None, Point, TrackOrRoute, NavRoute };

struct ContextMenuState {
    bool flightPlaying = false;
    bool mode3D = false;
    bool manageWindowOpen = false;
    // The map is ready, no GPS transfer runs and the view is not initialising.
    bool ready = true;
    bool presenting = false;
    bool joining = false;
    bool moving = false;
    bool drawing = false;
    bool buildingNavRoute = false;
    bool userFeaturesShown = true;
    bool vectorSeries = false;
    ContextFeatureKind feature = ContextFeatureKind::None;
    // Building a route: the feature is the route being built / a point the route holds.
    bool featureIsBuiltRoute = false;
    bool pointInBuiltRoute = false;
};

ContextMenuId ChooseContextMenu(const ContextMenuState& state);

// One item of a menu: a command, a separator (0) or a sub-menu whose items
// follow until its end. A feature command's text is the feature's name, a
// blank and the command's text ("Pukeko Hut to GPS").
struct ContextMenuItem {
    enum Kind { Command, Separator, SubMenu, EndSubMenu, FeatureCommand } kind;
    int command;
    const char* caption; // the sub-menu's caption; for a command, a text in place of the table's
};
// The items of a resource menu; empty for the menus built in code and for unknown ids.
std::span<const ContextMenuItem> ContextMenuItems(ContextMenuId menu);

// What the feature menus built in code depend on.
struct FeatureMenuFacts {
    ContextFeatureKind feature = ContextFeatureKind::Point;
    bool hasPhotos = false;
    bool hasLink = false;
    // The path's times are in order / thinning its points is worth it.
    bool timeOrdered = false;
    bool worthThinning = false;
    // "iDigitalFormat" of a vector series ("bDigital"); 0 for any other series.
    int digitalFormat = 0;
};
// The items of the feature menu of the two-dimensional map (the popup "Context").
std::vector<ContextMenuItem> FeatureMenuItems(const FeatureMenuFacts& facts);
// The items of its 3D variant, for tracks, routes and navigation routes.
std::vector<ContextMenuItem> FeatureMenu3DItems(const FeatureMenuFacts& facts);
// The caption of the one popup that holds a feature menu's items.
inline constexpr const char* kFeatureMenuCaption = "Context";

// The joining menu's commands: "Stop joining", then "Join to this" when the
// feature under the mouse is another one of the waiting feature's kind
// (navigation routes with navigation routes, tracks and routes with each other).
std::vector<int> JoiningMenuCommands(ContextFeatureKind waiting, ContextFeatureKind underMouse, bool sameFeature);

} // namespace tarnwick
