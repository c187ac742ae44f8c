#include "geodata/series/ImageBufferPool.h"

#include <sys/mman.h>

#include <map>
#include <mutex>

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

struct Pool {
    std::mutex mutex;
    std::multimap<size_t, unsigned char*> free;
    size_t freeBytes = 0;
};

Pool& ThePool()
{
    // Never destroyed: images may still be released while the program exits.
    static Pool* pool = new Pool;
    return *pool;
}

unsigned char* Take(size_t bytes)
{
    {
        Pool& pool = ThePool();
        std::lock_guard<std::mutex> lock(pool.mutex);
        auto found = pool.free.find(bytes);
        if (found != pool.free.end()) {
            unsigned char* block = found->second;
            pool.free.erase(found);
            pool.freeBytes -= bytes;
            return block;
        }
    }
    void* mapping = ::mmap(nullptr, MappingBytes(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        return nullptr;
    auto* block = static_cast<unsigned char*>(mapping);
    *reinterpret_cast<size_t*>(block) = bytes;
    return block;
}

void Give(void* info)
{
    auto* block = static_cast<unsigned char*>(info);
    const size_t bytes = *reinterpret_cast<size_t*>(block);
    Pool& pool = ThePool();
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        if (pool.freeBytes + bytes <= kPooledImageBytes) {
            pool.free.emplace(bytes, block);
            pool.freeBytes += bytes;
            return;
        }
    }
    ::munmap(block, MappingBytes(bytes));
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

} // namespace tarnwick
