#include "geodata/series/ImageBufferPool.h"

#include <sys/mman.h>

#include <mutex>
#include <optional>
#include <vector>

namespace tarnwick {

namespace {

// Buffers are mappings of their own, so that freeing one gives its pages back
// to the system whole (a heap would keep the holes between long-lived
// images); the image starts 64 bytes in, after the buffer's size.
constexpr size_t kHeader = 64;

size_t MappingBytes(size_t bytes)
{
    return kHeader + bytes;
}

struct FreeBuffer {
    size_t bytes;
    unsigned char* block;
};

struct Pool {
    std::mutex mutex;
    // Oldest first.
    std::vector<FreeBuffer> free;
    size_t freeBytes = 0;
};

Pool& ThePool()
{
    // Never destroyed: images may still be released while the program exits.
    static Pool* pool = new Pool;
    return *pool;
}

void Unmap(const FreeBuffer& buffer)
{
    ::munmap(buffer.block, MappingBytes(buffer.bytes));
}

unsigned char* Take(size_t bytes)
{
    std::optional<FreeBuffer> stale;
    {
        Pool& pool = ThePool();
        std::lock_guard<std::mutex> lock(pool.mutex);
        for (size_t i = pool.free.size(); i-- > 0;) {
            if (pool.free[i].bytes == bytes) {
                unsigned char* block = pool.free[i].block;
                pool.free.erase(pool.free.begin() + static_cast<std::ptrdiff_t>(i));
                pool.freeBytes -= bytes;
                return block;
            }
        }
        // None of this size: images of another size (before a zoom) are
        // likely not wanted again, so the oldest goes as this one is made.
        if (!pool.free.empty()) {
            stale = pool.free.front();
            pool.free.erase(pool.free.begin());
            pool.freeBytes -= stale->bytes;
        }
    }
    if (stale)
        Unmap(*stale);
    // Populated at once: one call into the system instead of a fault for
    // every page the decoder then writes.
    void* mapping = ::mmap(nullptr, MappingBytes(bytes), PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (mapping == MAP_FAILED)
        return nullptr;
    auto* block = static_cast<unsigned char*>(mapping);
    *reinterpret_cast<size_t*>(block) = bytes;
    return block;
}

void Give(void* info)
{
    auto* block = static_cast<unsigned char*>(info);
    const FreeBuffer freed{*reinterpret_cast<size_t*>(block), block};
    if (freed.bytes > kPooledImageBytes) {
        Unmap(freed);
        return;
    }
    std::vector<FreeBuffer> dropped;
    {
        Pool& pool = ThePool();
        std::lock_guard<std::mutex> lock(pool.mutex);
        // The newest are kept: they are of the size images are made at now.
        while (pool.freeBytes + freed.bytes > kPooledImageBytes) {
            dropped.push_back(pool.free.front());
            pool.freeBytes -= pool.free.front().bytes;
            pool.free.erase(pool.free.begin());
        }
        pool.free.push_back(freed);
        pool.freeBytes += freed.bytes;
    }
    for (const FreeBuffer& buffer : dropped)
        Unmap(buffer);
}

} // namespace

QImage NewSegmentImage(QSize size)
{
    if (size.isEmpty())
        return {};
    const qsizetype bytesPerLine = static_cast<qsizetype>(size.width()) * 4;
    const size_t bytes = static_cast<size_t>(bytesPerLine) * static_cast<size_t>(size.height());
    unsigned char* block = Take(bytes);
    if (!block)
        return {};
    return QImage(block + kHeader, size.width(), size.height(), bytesPerLine, QImage::Format_RGB32, Give, block);
}

size_t PooledImageBytes()
{
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    return pool.freeBytes;
}

void ReleasePooledImages()
{
    std::vector<FreeBuffer> dropped;
    {
        Pool& pool = ThePool();
        std::lock_guard<std::mutex> lock(pool.mutex);
        dropped.swap(pool.free);
        pool.freeBytes = 0;
    }
    for (const FreeBuffer& buffer : dropped)
        Unmap(buffer);
}

} // namespace tarnwick
