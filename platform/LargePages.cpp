/*
 * Asks the kernel for transparent huge pages over the 2 MB-aligned part of a block.
 */
#include "platform/LargePages.h"

#include <cstdint>
#include <sys/mman.h>

namespace tarnwick {
namespace {

constexpr uintptr_t kLargePage = uintptr_t(2) << 20;

} // namespace

void PreferLargePages(void* block, size_t bytes)
{
    const uintptr_t start = reinterpret_cast<uintptr_t>(block);
    // The start rounds up and the end rounds down, so a 4 MB block at 1 MB yields 2 MB to 4 MB,
    // one large page.
    const uintptr_t first = (start + kLargePage - 1) & ~(kLargePage - 1);
    const uintptr_t last = (start + bytes) & ~(kLargePage - 1);
    if (block && last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

} // namespace tarnwick
