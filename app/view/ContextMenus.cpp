// The choice of the map view's right-button menu and the items of its menus.
#include "app/view/ContextMenus.h"

namespace tarnwick {

namespace {

using Item = ContextMenuItem;

// A command item without caption, so its text comes from the command's table.
constexpr Item C(int command)
{
    return {Item::Command, command, nullptr};
}
constexpr Item kSeparator{Item::Separator, 0, nullptr};
// Opens a sub-menu; the items up to the next kEnd belong to it, so every Sub needs its kEnd.
constexpr Item Sub(const char* caption)
{
    return {Item::SubMenu, 0, caption};
}
constexpr Item kEnd{Item::EndSubMenu, 0, nullptr};
// A command whose given text replaces the table's text.
constexpr Item Named(int command, const char* text)
{
    return {Item::Command, command, text};
}

// Each kMenu table is named after the ContextMenuId that ContextMenuItems maps to it.
constexpr Item kMenu218[] = {C(222), C(219)};
constexpr Item kMenu220[] = {C(222), C(221), C(219), kSeparator, C(31830), C(31807)};
constexpr Item kMenu226[] = {C(31866), C(32003), Sub("Export nearby"), C(31969), C(31970), C(31999), kEnd,
                             Sub("New"), C(31825), C(31972), C(32008), kEnd};
constexpr Item kMenu239[] = {C(31866), C(31813)};
constexpr Item kMenu287[] = {C(31990)};
constexpr Item kMenu31956[] = {C(31958)};
// Same as kMenu226 except for 31980 in place of 31999 under "Export nearby" and an added "Map
// object" sub-menu.
constexpr Item kMenu31957[] = {C(31866), C(32003), Sub("Export nearby"), C(31969), C(31970), C(31980), kEnd,
                               Sub("New"), C(31825), C(31972), C(32008), kEnd,
                               Sub("Map object"), C(31984), C(31983), kEnd};
// The 3D map menu: kMenu226 without the measure command (31866) and without 31972 under "New".
constexpr Item kMenu31960[] = {C(32003), Sub("Export nearby"), C(31969), C(31970), C(31999), kEnd,
                               Sub("New"), C(31825), C(32008), kEnd};
// Under "Export to" the feature commands read without the "to" that follows a feature's name elsewhere.
constexpr Item kMenu31961[] = {Sub("Export to"), Named(31819, "GPS"), Named(203, "XML/GPX file"),
                               Named(31901, "Email XML/GPX file"), kEnd, C(31810), C(197), C(31942),
                               C(31830), C(31807), Sub("New"), C(31825), C(31838), kEnd};
constexpr Item kMenu31962[] = {C(222), C(219), C(32002), kSeparator, C(31830), C(31807)};
constexpr Item kMenu32004[] = {C(222), C(219), C(31810), kSeparator, C(31830), C(31807)};

// A command whose text is the feature's name followed by the command's text; only AppendExport
// uses it.
constexpr Item FeatureCommand(int command)
{
    return {Item::FeatureCommand, command, nullptr};
}

// The commands of the feature menus.
enum FeatureCommandId : int {
    kToGps = 31819,
    kToFile = 203,
    kToEmail = 31901,
    kNearbyToGps = 31969,
    kNearbyToFile = 31970,
    kNearbyToEmail = 31999,
    kDraw = 31794,
    kSplit = 31847,
    kTrackProfiles = 187,
    kViewPhotos = 197,
    kUrl = 31942,
    kProperties = 31830,
    kDelete = 31807,
    kMeasure = 31866,
    kNewPoint = 31825,
    kNewTrack = 31972,
    kNavRouteFromPoint = 31838,
    kMove = 31810,
    kManageNearby = 32003,
    kJoin = 31872,
    kBuild = 217,
    kPresent = 32021,
    kFly3D = 31994,
    kPresent3D = 32019,
    kFly = 31989,
    kSplitAtTimeGaps = 31912,
    kRemoveExcess = 32034,
    kConvertToNavRoute = 31864,
    kCreateUserFeature = 31984,
    kInfo = 31983,
};

// Appends the items in the order given.
void Append(std::vector<Item>& items, std::initializer_list<Item> more)
{
    items.insert(items.end(), more);
}

// Opens both feature menus: the feature's three export commands, then the three nearby exports,
// closed, then a separator.
void AppendExport(std::vector<Item>& items)
{
    Append(items, {Sub("Export"), FeatureCommand(kToGps), FeatureCommand(kToFile), FeatureCommand(kToEmail),
                   C(kNearbyToGps), C(kNearbyToFile), C(kNearbyToEmail), kEnd, kSeparator});
}

// "View photos" and "Url" where the feature has them.
void AppendPhotosAndLink(std::vector<Item>& items, const FeatureMenuFacts& facts)
{
    // Photos come before the link when both are present.
    if (facts.hasPhotos)
        items.push_back(C(kViewPhotos));
    if (facts.hasLink)
        items.push_back(C(kUrl));
}

void AppendMapObject(std::vector<Item>& items)
{
    Append(items, {Sub("Map object"), C(kCreateUserFeature), C(kInfo), kEnd});
}

// The order of the tests sets precedence: with joining and moving both set, the joining menu wins.
// The menus built in code that come from here have no resource items.
ContextMenuId ChooseByMode(const ContextMenuState& state)
{
    using enum ContextFeatureKind;
    if (state.presenting)
        return kStopPresentationMenu;
    if (state.joining)
        return kJoiningMenu;
    if (state.moving)
        return kMovingMenu;
    if (state.drawing)
        return kDrawingMenu;
    // While building: with no feature, the new-point menu. A point gets the held-point menu if the
    // route holds it. Any path gets the built-route menu only if it is that route; otherwise it
    // also gets the new-point menu.
    if (state.buildingNavRoute) {
        switch (state.feature) {
        case None:
            return kNavRouteNewPointMenu;
        case Point:
            return state.pointInBuiltRoute ? kNavRouteHeldPointMenu : kNavRoutePointMenu;
        default:
            return state.featureIsBuiltRoute ? kNavRouteBuiltMenu : kNavRouteNewPointMenu;
        }
    }
    if (!state.userFeaturesShown)
        return kHiddenFeaturesMenu;
    switch (state.feature) {
    case None:
        // The vector series wins over 3D: with both set, kVectorMapMenu.
        return state.vectorSeries ? kVectorMapMenu : state.mode3D ? kMap3DMenu : kMapMenu;
    case Point:
        // In 2D a point shares kFeatureMenu with paths; only 3D gives points a resource menu.
        return state.mode3D ? kPoint3DMenu : kFeatureMenu;
    default:
        return state.mode3D ? kFeature3DMenu : kFeatureMenu;
    }
}

} // namespace

// A flight playing in 3D overrides everything, even a view that is not ready. An open manage
// window comes next and ignores readiness and every mode. Example: a flight playing while mode3D
// is false falls through to the later tests.
ContextMenuId ChooseContextMenu(const ContextMenuState& state)
{
    if (state.mode3D && state.flightPlaying)
        return kStopPlayMenu;
    if (state.manageWindowOpen)
        return state.feature != ContextFeatureKind::None ? kFeatureMenu : kNoContextMenu;
    if (!state.ready)
        return kNoContextMenu;
    return ChooseByMode(state);
}

// Spans over the static arrays, valid for the whole run. kNoContextMenu and the ids built in code
// fall to the empty default.
std::span<const ContextMenuItem> ContextMenuItems(ContextMenuId menu)
{
    switch (menu) {
    case kNavRouteNewPointMenu:
        return kMenu218;
    case kNavRoutePointMenu:
        return kMenu220;
    case kMapMenu:
        return kMenu226;
    case kHiddenFeaturesMenu:
        return kMenu239;
    case kStopPlayMenu:
        return kMenu287;
    case kStopPresentationMenu:
        return kMenu31956;
    case kVectorMapMenu:
        return kMenu31957;
    case kMap3DMenu:
        return kMenu31960;
    case kPoint3DMenu:
        return kMenu31961;
    case kNavRouteBuiltMenu:
        return kMenu31962;
    case kNavRouteHeldPointMenu:
        return kMenu32004;
    default:
        return {};
    }
}

// Example: a point without photos and with format 0 gives Export, Properties, separator, Delete,
// separator, Measure, New {point, track, nav route}, then Advanced {Move, Manage nearby}.
std::vector<ContextMenuItem> FeatureMenuItems(const FeatureMenuFacts& facts)
{
    using enum ContextFeatureKind;
    const bool track = facts.feature == TrackOrRoute;
    const bool navRoute = facts.feature == NavRoute;
    std::vector<Item> items;
    AppendExport(items);
    if (track)
        Append(items, {C(kDraw), C(kSplit), C(kTrackProfiles)});
    AppendPhotosAndLink(items, facts);
    Append(items, {C(kProperties), kSeparator, C(kDelete), kSeparator, C(kMeasure)});
    Append(items, {Sub("New"), C(kNewPoint), C(kNewTrack)});
    // Tracks and navigation routes show "Nav route" in place of the table's text.
    items.push_back(track || navRoute ? Named(kNavRouteFromPoint, "Nav route") : C(kNavRouteFromPoint));
    items.push_back(kEnd);
    items.push_back(Sub("Advanced"));
    items.push_back(C(kMove));
    if (navRoute)
        Append(items, {C(kJoin), C(kBuild), C(kPresent), C(kFly3D), C(kPresent3D)});
    if (track) {
        items.push_back(C(kJoin));
        if (facts.timeOrdered)
            items.push_back(C(kSplitAtTimeGaps));
        if (facts.worthThinning)
            items.push_back(C(kRemoveExcess));
        Append(items, {C(kConvertToNavRoute), C(kPresent), C(kFly3D), C(kPresent3D)});
    }
    Append(items, {C(kManageNearby), kEnd});
    // Only digital format 1 adds the separator and "Map object".
    if (facts.digitalFormat == 1) {
        items.push_back(kSeparator);
        AppendMapObject(items);
    }
    return items;
}

// Any feature that is not a navigation route takes the track branch. This variant has no Measure
// command.
std::vector<ContextMenuItem> FeatureMenu3DItems(const FeatureMenuFacts& facts)
{
    const bool navRoute = facts.feature == ContextFeatureKind::NavRoute;
    std::vector<Item> items;
    AppendExport(items);
    if (navRoute) {
        Append(items, {C(kMove), C(kJoin), Sub("Nav route"), C(kBuild), C(kPresent), kEnd});
    } else {
        Append(items, {C(kMove), C(kJoin), C(kSplit)});
        if (facts.timeOrdered)
            items.push_back(C(kSplitAtTimeGaps));
        items.push_back(C(kTrackProfiles));
    }
    AppendPhotosAndLink(items, facts);
    // kFly here, where the 2D menu has kFly3D under Advanced.
    Append(items, {C(kFly), C(kProperties), kSeparator, C(kDelete), kSeparator});
    if (navRoute) {
        // A navigation route has no Advanced sub-menu; its route commands sit in the "Nav route"
        // sub-menu above.
        Append(items, {Sub("New"), C(kNewPoint), C(kNewTrack), Named(kNavRouteFromPoint, "Nav route"), kEnd});
    } else {
        // Here "New" lacks the new-track command, and Advanced holds manage nearby, thinning,
        // convert and present.
        Append(items, {Sub("New"), C(kNewPoint), Named(kNavRouteFromPoint, "Nav route"), kEnd});
        Append(items, {Sub("Advanced"), C(kManageNearby)});
        if (facts.worthThinning)
            items.push_back(C(kRemoveExcess));
        Append(items, {C(kConvertToNavRoute), C(kPresent), kEnd});
    }
    // Any positive format adds "Map object", with no separator in front.
    if (facts.digitalFormat > 0)
        AppendMapObject(items);
    return items;
}

// Example: a track or route waiting with another one under the mouse gives {111, 117}; the same
// feature, or a point, gives {111} only.
std::vector<int> JoiningMenuCommands(ContextFeatureKind waiting, ContextFeatureKind underMouse, bool sameFeature)
{
    constexpr int kStopJoining = 111;
    constexpr int kJoinToThis = 117;
    const bool joinable = waiting == underMouse &&
                          (waiting == ContextFeatureKind::NavRoute || waiting == ContextFeatureKind::TrackOrRoute);
    if (joinable && !sameFeature)
        return {kStopJoining, kJoinToThis};
    return {kStopJoining};
}

} // namespace tarnwick
