#include "editing/StoredMatches.h"

#include "editing/ImportIdentity.h"
#include "editing/PointNearness.h"
#include "geodata/features/UserFeature.h"

#include <deque>
#include <set>
#include <unordered_map>

namespace tarnwick {

namespace {

void Mark(CUserFeature& candidate, uint32_t id)
{
    candidate.SetId(id);
    candidate.SetImportMatch(id != 0);
}

// Whether the stored feature is the candidate's rather than the holder's: a
// point the nearer one's (at its place, there holding its values); a route or
// a track the one's that it holds everything of, where it holds everything
// of only that one (the places of both are the stored one's).
bool IsNearer(const CUserFeature& stored, const CUserFeature& candidate, const CUserFeature& holder)
{
    if (candidate.GetKind() == 0)
        return NearnessOf(stored, candidate) < NearnessOf(stored, holder);
    return HoldsEverythingItBrings(stored, candidate) && !HoldsEverythingItBrings(stored, holder);
}

} // namespace

// Each candidate asks for its best stored feature not yet refused to it. A
// stored feature held by another candidate goes to the nearer of the two
// (the first listed keeps it where neither is nearer); the one that loses it
// asks again. Every refusal is of a pair not asked before, so the asking ends.
void MatchCandidates(const std::vector<CUserFeature*>& candidates, const FindStored& find)
{
    std::unordered_map<uint32_t, CUserFeature*> holders;
    std::unordered_map<const CUserFeature*, std::set<uint32_t>> refused;
    std::deque<CUserFeature*> asking(candidates.begin(), candidates.end());
    for (CUserFeature* candidate : candidates)
        Mark(*candidate, 0);
    while (!asking.empty()) {
        CUserFeature* candidate = asking.front();
        asking.pop_front();
        const std::set<uint32_t>& passedOver = refused[candidate];
        CUserFeature* stored =
            find(*candidate, [&](const CUserFeature& feature) { return passedOver.count(feature.GetId()) == 0; });
        if (!stored)
            continue;
        const uint32_t id = stored->GetId();
        const auto holder = holders.find(id);
        if (holder != holders.end()) {
            CUserFeature* other = holder->second;
            const bool nearer = IsNearer(*stored, *candidate, *other);
            CUserFeature* loser = nearer ? other : candidate;
            refused[loser].insert(id);
            asking.push_front(loser);
            if (!nearer) {
                stored->Release();
                continue;
            }
            Mark(*other, 0);
        }
        holders[id] = candidate;
        Mark(*candidate, id);
        stored->Release();
    }
}

} // namespace tarnwick
