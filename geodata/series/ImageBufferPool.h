// The pixel memory of segment images: each image its own mapping, so that the
// memory a cache frees goes back to the system and resident memory follows the
// bytes the cache counts; a few freed buffers are kept for the next images of
// their size, since fresh memory costs a page fault for every 4 KB.
#pragma once

#include <QImage>
#include <QSize>

#include <cstddef>

namespace tarnwick {

// An uninitialised Format_RGB32 image, its memory taken from the pool when a
// buffer of that size is free; a null image when no memory can be had.
QImage NewSegmentImage(QSize size);

// At most this many bytes of freed buffers are kept.
constexpr size_t kPooledImageBytes = 8 * 1024 * 1024;
// Bytes of freed buffers kept now.
size_t PooledImageBytes();

} // namespace tarnwick
