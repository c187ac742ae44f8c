// The one rule every import applies to what its readers give, whatever the
// file: a point without a position is left out and counted, and a track,
// route or navigation route left without a point is not offered.
#pragma once

#include <cstdint>

class CDatabaseObjectCollection;

namespace tarnwick {

// Takes out of the candidates what their readers marked as having no
// position (CUserFeature::IsRootUnplaced, GetUnplacedPathPoints): points and
// navigation-route waypoints, and paths and routes left with no point; a
// path or route kept without a place of its own takes its first point's.
// Returns how many points were left out; the marks are used up.
int64_t LeaveOutUnplaced(CDatabaseObjectCollection& candidates);

} // namespace tarnwick
