// StandaloneTwins: which standalone points of one import its navigation
// routes' waypoints are copies of. The program's own feature files and GPX
// files, and another user-feature database read as candidates, hold a route's
// point once as a feature of its own and again, in full, within every route
// that visits it (a feature file holds no ids). A waypoint that is the same
// record as a standalone point of the import (type, name, every other stored
// value, and the place within a metre) is that point.
#pragma once

#include <unordered_map>
#include <vector>

class CDatabaseObjectCollection;
class CUserFeature;

namespace tarnwick {

class StandaloneTwins {
public:
    // Taken from the candidates as they were read, before an import gives
    // their settings the program's defaults. Candidate and waypoint objects
    // are borrowed: the collection must outlive every look-up.
    void Build(CDatabaseObjectCollection& candidates);
    // The standalone candidates the route's waypoint is a copy of, the
    // nearest first (equally near ones in candidate order); none when it is
    // a copy of none.
    const std::vector<CUserFeature*>& Of(const CUserFeature& waypoint) const;

private:
    std::unordered_map<const CUserFeature*, std::vector<CUserFeature*>> m_twins;
};

} // namespace tarnwick
