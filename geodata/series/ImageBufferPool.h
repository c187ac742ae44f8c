// Keeps the pixel memory of a few freed segment images for the next ones of
// the same size. Loader threads get images one after another; memory fresh
// from the system costs a page fault for every 4 KB, and a thread's own heap
// gives freed memory back to the system at once.
#pragma once

#include <QImage>
#include <QSize>

#include <cstddef>

namespace tarnwick {

// An uninitialised Format_RGB32 image, its memory taken from the pool when a
// buffer of that size is free; a null image when no memory can be had.
QImage NewSegmentImage(QSize size);

// At most this many bytes of freed buffers are kept.
constexpr size_t kPooledImageBytes = 16 * 1024 * 1024;
// Bytes of freed buffers kept now.
size_t PooledImageBytes();

} // namespace tarnwick
