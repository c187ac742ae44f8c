// Reading a long list of user features whole, a batch at a time, for the
// management and selection windows' steps that look inside every feature.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class CObjectManager;
class CUserFeature;

namespace tarnwick {

// Visits the features of the ids in their order: each batch is loaded through
// one collection, visited and unloaded again, so that a long list never holds
// all its features in memory at once. The visit gets the id's position and its
// feature, or null where none could be loaded.
void VisitFeaturesInBatches(CObjectManager* document, const std::vector<uint32_t>& ids,
                            const std::function<void(size_t position, CUserFeature* feature)>& visit);

} // namespace tarnwick
