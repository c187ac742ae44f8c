// Asks the system to back a large block of memory with large pages, so that
// filling it takes a few page faults rather than one per 4 KB.
#pragma once

#include <cstddef>

namespace tarnwick {

// Only the whole large pages inside the block are asked for; a block too
// small to hold one is left as it is. A hint: nothing changes where the
// system does not take it.
void PreferLargePages(void* block, size_t bytes);

} // namespace tarnwick
