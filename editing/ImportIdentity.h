// What makes a stored feature the one an imported feature stands for, beside
// its type and its place: the name it bears, for a route or a track the
// places it runs through, and of several there the values it holds. Where
// these cannot show two features one, they are two: a copy can be deleted,
// a feature merged into another is lost.
#pragma once

#include "foundation/StringX.h"

class CUserFeature;

namespace tarnwick {

// Where a stored feature found by its name may differ in its name.
enum class NameRule {
    // A candidate of the import window: a stored name longer than a
    // receiver's short name is taken for a description that short name
    // stands for.
    Feature,
    // A route's waypoint, known by its short name: whatever the stored
    // point's name says beside it.
    RoutePoint,
    // A route or a track: known by its short name, or, without one, by its
    // name alone; a GPX route's <desc> is no name of a route that has one.
    Route,
};

// The short name a candidate brings of its own: none where a reader made it
// from the name.
CStringX OwnShortName(const CUserFeature& candidate);

// The name a candidate is known by: its name, else its short name, as a
// feature stored without a name takes its short name for one.
CStringX KnownName(const CUserFeature& candidate);

// Whether the stored feature bears the candidate's name. Two features with
// short names are one only where their short names agree, whatever their
// names say (a GPX file's descriptions). Where either has none, the name of
// the candidate agrees with the stored short name or name; a candidate
// without any name is a stored feature without any.
bool BearsName(const CUserFeature& stored, const CUserFeature& candidate, NameRule rule);

// Whether the stored route or track runs through the candidate's places,
// point for point, each within a metre: a navigation route through its
// waypoints, a track along its path.
bool RunsThroughSamePlaces(const CUserFeature& stored, const CUserFeature& candidate);

// Whether the stored route or track that runs through the candidate's places
// holds everything the candidate brings, so that a replacement by it would
// change nothing: a navigation route's every waypoint one the candidate's
// waypoint names (its name, and every height, symbol and comment it brings);
// a track's every point the height and the time of the candidate's, and the
// track every setting the candidate gives (texts, symbol, proximity, colours,
// font size, groups).
bool HoldsEverythingItBrings(const CUserFeature& stored, const CUserFeature& candidate);

} // namespace tarnwick
