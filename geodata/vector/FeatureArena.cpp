#include "geodata/vector/FeatureArena.h"

#include <atomic>
#include <cstdint>
#include <new>

namespace tarnwick {

namespace {

// Every piece starts after a prefix naming its block (null for the heap),
// padded so that the piece stays 16-byte aligned.
constexpr size_t kPrefix = 16;
constexpr size_t kBlockBytes = 256 * 1024;
// Larger pieces (long contours) go to the heap: they would waste the rest of a block.
constexpr size_t kLargestPiece = kBlockBytes / 8;

size_t Rounded(size_t bytes)
{
    return (bytes + 15) / 16 * 16;
}

std::atomic<int> g_liveBlocks{0};

} // namespace

struct FeatureArena::Block {
    // Pieces alive, and one more while an arena still carves from the block.
    std::atomic<int64_t> live{1};
    size_t used = 0;
    alignas(16) unsigned char data[kBlockBytes];

    static Block* New()
    {
        Block* block = new Block;
        g_liveBlocks.fetch_add(1, std::memory_order_relaxed);
        return block;
    }
    void Release()
    {
        if (live.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            g_liveBlocks.fetch_sub(1, std::memory_order_relaxed);
            delete this;
        }
    }
};

namespace {

thread_local FeatureArena* t_open = nullptr;

// ASan checks each heap allocation on its own; carving would hide overruns from it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kCarve = false;
#else
constexpr bool kCarve = true;
#endif

} // namespace

FeatureArena::FeatureArena() : m_outer(t_open)
{
    t_open = this;
}

FeatureArena::~FeatureArena()
{
    t_open = m_outer;
    if (m_block)
        m_block->Release();
}

void* FeatureArena::Allocate(size_t bytes)
{
    const size_t size = Rounded(bytes);
    FeatureArena* arena = kCarve ? t_open : nullptr;
    if (!arena || size > kLargestPiece) {
        auto* memory = static_cast<unsigned char*>(::operator new(kPrefix + size));
        *reinterpret_cast<Block**>(memory) = nullptr;
        return memory + kPrefix;
    }
    if (!arena->m_block || arena->m_block->used + kPrefix + size > kBlockBytes) {
        Block* fresh = Block::New();
        if (arena->m_block)
            arena->m_block->Release();
        arena->m_block = fresh;
    }
    Block* block = arena->m_block;
    unsigned char* memory = block->data + block->used;
    block->used += kPrefix + size;
    block->live.fetch_add(1, std::memory_order_relaxed);
    *reinterpret_cast<Block**>(memory) = block;
    return memory + kPrefix;
}

void FeatureArena::Free(void* memory) noexcept
{
    if (!memory)
        return;
    unsigned char* start = static_cast<unsigned char*>(memory) - kPrefix;
    Block* block = *reinterpret_cast<Block**>(start);
    if (block)
        block->Release();
    else
        ::operator delete(start);
}

int FeatureArena::LiveBlocks()
{
    return g_liveBlocks.load(std::memory_order_relaxed);
}

bool FeatureArena::Carves()
{
    return kCarve;
}

} // namespace tarnwick
