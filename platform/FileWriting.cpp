/*
 * Loops over write until every byte is out, moving past partial writes and retrying after EINTR; a
 * zero-byte write counts as an error, so the loop cannot spin.
 */
#include "platform/FileWriting.h"

#include <cerrno>
#include <unistd.h>

namespace tarnwick {

bool WriteFully(int fd, const void* data, size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

} // namespace tarnwick
