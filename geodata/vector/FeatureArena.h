// Memory for the features of a segment body and their points: while an arena
// is open on a thread, they are carved one after another from large blocks,
// and a block goes back to the heap when the last thing carved from it is
// freed. A segment's thousands of features then cost a few allocations
// instead of several each, and their freeing as little.
#pragma once

#include <cstddef>

namespace tarnwick {

class FeatureArena {
public:
    // Opens the arena on this thread until destroyed (arenas nest).
    FeatureArena();
    ~FeatureArena();
    FeatureArena(const FeatureArena&) = delete;
    FeatureArena& operator=(const FeatureArena&) = delete;

    // Memory for an object or array of trivial alignment (at most 16 bytes):
    // from this thread's open arena, or from the heap when none is open or
    // the request is large. Throws std::bad_alloc when none can be had.
    static void* Allocate(size_t bytes);
    // Frees memory of Allocate, from any thread; null does nothing.
    static void Free(void* memory) noexcept;
    // Blocks not yet given back, in the whole program (for tests). Builds
    // for AddressSanitizer carve nothing, so that it checks every piece.
    static int LiveBlocks();
    static bool Carves();

private:
    struct Block;
    Block* m_block = nullptr;
    FeatureArena* m_outer = nullptr;
};

} // namespace tarnwick
