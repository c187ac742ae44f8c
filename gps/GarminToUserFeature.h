// User features made from what a Garmin receiver sends, as the download
// from a receiver builds them: display settings from the options, positions
// made valid in the grid kind of the map they go to.
#pragma once

#include <memory>

class CGarminObject;
class CGarminRoute;
class CGarminTrack;
class CQuillonOptions;
class CUserFeature;

namespace tarnwick {

// A navigation route named after the route, coloured by it, with a child
// place per waypoint (names shown off) and the first waypoint as its root.
std::unique_ptr<CUserFeature> NavigationRouteFromGarmin(const CGarminRoute& route, const CQuillonOptions& options,
                                                        int gridKind);
// A place with the waypoint's name, position, symbol, colour, proximity and comment.
std::unique_ptr<CUserFeature> PlaceFromGarmin(const CGarminObject& waypoint, const CQuillonOptions& options,
                                              int gridKind);
// A route (type 5) with the track's points that convert to the grid kind.
std::unique_ptr<CUserFeature> TrackFromGarmin(const CGarminTrack& track, const CQuillonOptions& options, int gridKind);

} // namespace tarnwick
