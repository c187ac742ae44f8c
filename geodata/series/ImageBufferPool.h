// The pixel memory of segment images: each image its own mapping, so that the
// memory a cache frees goes back to the system and resident memory follows the
// bytes the cache counts; the buffers freed last, up to about a screen's
// tiles, are kept for the next images of their size, since fresh memory costs
// the system a page fault, or at best zeroing and mapping, for every 4 KB.
#pragma once

#include <QImage>
#include <QSize>

#include <cstddef>

namespace tarnwick {

// An uninitialised Format_RGB32 image, its memory taken from the pool when a
// buffer of that size is free; a null image when no memory can be had.
QImage NewSegmentImage(QSize size);

// At most this many bytes of freed buffers are kept: the 24 tiles of 400
// pixels that a 1920 x 1080 view shows, and a few more. A buffer of a size
// the pool does not hold is made afresh, and the oldest kept one goes.
constexpr size_t kPooledImageBytes = 24 * 1024 * 1024;
// Bytes of freed buffers kept now.
size_t PooledImageBytes();
// Gives every kept buffer back to the system.
void ReleasePooledImages();

} // namespace tarnwick
