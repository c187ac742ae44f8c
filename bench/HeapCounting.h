// Heap in use and its peak for benchmarks that report peak_heap_MB: counted
// for operator new (our code) and, through the Counted* hooks, for a
// reference library's own allocator. Include in one benchmark program only
// once: it replaces the global operator new and delete.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace bench {

inline std::atomic<int64_t> g_heapInUse{0};
inline std::atomic<int64_t> g_heapPeak{0};

inline void CountAllocation(void* block)
{
    if (!block)
        return;
    int64_t now = g_heapInUse += static_cast<int64_t>(malloc_usable_size(block));
    int64_t peak = g_heapPeak.load();
    while (now > peak && !g_heapPeak.compare_exchange_weak(peak, now)) {
    }
}

inline void CountRelease(void* block)
{
    if (block)
        g_heapInUse -= static_cast<int64_t>(malloc_usable_size(block));
}

inline void* CountedMalloc(size_t size)
{
    void* block = std::malloc(size);
    CountAllocation(block);
    return block;
}

inline void* CountedRealloc(void* block, size_t size)
{
    CountRelease(block);
    void* moved = std::realloc(block, size);
    CountAllocation(moved ? moved : block);
    return moved;
}

inline void CountedFree(void* block)
{
    CountRelease(block);
    std::free(block);
}

// Peak heap growth above what was in use when the measurement started.
class HeapPeak {
public:
    HeapPeak() : m_base(g_heapInUse.load()) { g_heapPeak = m_base; }
    double Megabytes() const { return static_cast<double>(g_heapPeak.load() - m_base) / (1024.0 * 1024.0); }

private:
    int64_t m_base;
};

} // namespace bench

void* operator new(size_t size)
{
    void* block = std::malloc(size ? size : 1);
    if (!block)
        throw std::bad_alloc();
    bench::CountAllocation(block);
    return block;
}

void operator delete(void* block) noexcept
{
    bench::CountedFree(block);
}

void operator delete(void* block, size_t) noexcept
{
    bench::CountedFree(block);
}
