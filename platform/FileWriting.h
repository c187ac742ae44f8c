// Writing whole buffers to POSIX file descriptors.
#pragma once

#include <cstddef>

namespace tarnwick {

// Writes all bytes, resuming after interrupted or partial writes; false on any error.
bool WriteFully(int fd, const void* data, size_t size);

} // namespace tarnwick
