// What a route's waypoint brings of its own beside its name and place: a
// height, a symbol and a comment. A waypoint that brings one its point lacks
// or holds otherwise is not that point: naming it would leave the value
// stored nowhere, and changing the point would take the user's away.
#pragma once

class CUserFeature;

namespace tarnwick {

// Whether the waypoint brings no height, symbol or comment that the point
// lacks or holds otherwise. Its name and description (a planner's leg
// instructions and timings) are no reason to keep the two apart.
bool BringsNothingNew(const CUserFeature& point, const CUserFeature& waypoint);

// Whether the two hold the same height, symbol and comment (none alike).
bool HoldsSameValues(const CUserFeature& a, const CUserFeature& b);

} // namespace tarnwick
