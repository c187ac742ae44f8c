// Which stored feature each candidate of one import stands for. Each stored
// feature stands for one candidate at the most: of two candidate points that
// both bear a stored point's name, it is the nearer one's (the one at its
// place, of those at its place the one holding its values), and of two
// routes or tracks through its places the one's it holds everything of,
// whichever the file lists first; the other takes its own next match, or none.
#pragma once

#include "editing/ImportHost.h"

#include <functional>
#include <vector>

class CUserFeature;

namespace tarnwick {

// A matcher of the host: the best stored feature the test lets through, with
// a reference added, or null.
using FindStored = std::function<CUserFeature*(CUserFeature& candidate, const StoredFeatureTest& accept)>;

// Gives each candidate the id of the stored feature it stands for, with the
// mark of a match; a candidate that stands for none gets id 0 and no mark.
void MatchCandidates(const std::vector<CUserFeature*>& candidates, const FindStored& find);

} // namespace tarnwick
