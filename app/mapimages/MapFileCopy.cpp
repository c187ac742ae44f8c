#include "app/mapimages/MapFileCopy.h"

#include "platform/FileDescriptor.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick {
namespace {

std::string Reason(const std::string& path)
{
    return path + ": " + std::strerror(errno);
}

// Writes the whole buffer; false (errno set) on a failure or a disc that takes nothing.
bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = ENOSPC;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Copies the next block inside the kernel where the file systems allow it
// (the bytes never pass through our memory), else through the thread's
// buffer. Gives the count copied, 0 at the end, or -1 with errno set and
// readFailed telling a failed read of the source from a failed write.
class BlockCopier {
public:
    BlockCopier(int in, int out) : m_in(in), m_out(out) {}
    ssize_t Next(bool& readFailed)
    {
        readFailed = false;
        if (m_inKernel) {
            const ssize_t copied = ::copy_file_range(m_in, nullptr, m_out, nullptr, kMapCopyBlock, 0);
            // Some file systems give 0 at once for a file that has bytes: read it then.
            if (copied > 0 || (copied == 0 && m_anyInKernel) || (copied < 0 && !Unsupported(errno))) {
                m_anyInKernel = m_anyInKernel || copied > 0;
                return copied;
            }
            // Nothing was copied by that call: the buffer takes over from here.
            m_inKernel = false;
        }
        // One buffer a thread for all its files: no allocation (and no fresh pages) per file.
        thread_local const std::unique_ptr<char[]> buffer = std::make_unique<char[]>(kMapCopyBlock);
        ssize_t got;
        do
            got = ::read(m_in, buffer.get(), kMapCopyBlock);
        while (got < 0 && errno == EINTR);
        if (got < 0) {
            readFailed = true;
            return -1;
        }
        if (got > 0 && !WriteAll(m_out, buffer.get(), static_cast<size_t>(got)))
            return -1;
        return got;
    }

private:
    static bool Unsupported(int error)
    {
        return error == ENOSYS || error == EXDEV || error == EINVAL || error == EOPNOTSUPP || error == ENOTSUP;
    }
    int m_in;
    int m_out;
    bool m_inKernel = true;
    bool m_anyInKernel = false;
};

MapFileCopyResult Fail(std::string error)
{
    return {false, std::move(error)};
}

} // namespace

MapFileCopyResult CopyMapFile(const std::string& target, const std::string& source,
                              const std::function<void(int percent)>& progress)
{
    FileDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.Get() < 0)
        return Fail(Reason(source));
    struct stat status {};
    if (::fstat(in.Get(), &status) != 0)
        return Fail(Reason(source));
    if (!S_ISREG(status.st_mode)) {
        errno = EINVAL;
        return Fail(source + ": not a regular file");
    }
    ::posix_fadvise(in.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    const std::string part = target + kPartSuffix;
    ::unlink(part.c_str());
    // The owner may write the copy whatever the disc's file allowed.
    const mode_t mode = (status.st_mode & 0777) | S_IWUSR;
    FileDescriptor out(::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
    if (out.Get() < 0)
        return Fail(Reason(part));
    const auto failAndRemove = [&part](std::string error) {
        ::unlink(part.c_str());
        return Fail(std::move(error));
    };

    BlockCopier copier(in.Get(), out.Get());
    const uint64_t size = static_cast<uint64_t>(status.st_size);
    uint64_t copied = 0;
    for (;;) {
        bool readFailed = false;
        const ssize_t got = copier.Next(readFailed);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return failAndRemove(Reason(readFailed ? source : target));
        if (got == 0)
            break;
        copied += static_cast<uint64_t>(got);
        if (progress)
            progress(size > 0 ? static_cast<int>(copied * 100 / size) : 100);
    }
    struct stat written {};
    if (::fstat(out.Get(), &written) != 0)
        return failAndRemove(Reason(target));
    if (copied != size || static_cast<uint64_t>(written.st_size) != size) {
        // The file changed while it was read, or the disc kept less than it was given.
        return failAndRemove(target + ": " + std::to_string(written.st_size) + " of " + std::to_string(size) +
                             " bytes copied");
    }
    const struct timespec times[2] = {status.st_atim, status.st_mtim};
    if (::futimens(out.Get(), times) != 0)
        return failAndRemove(Reason(target));
    if (!out.Close())
        return failAndRemove(Reason(target));
    if (::rename(part.c_str(), target.c_str()) != 0)
        return failAndRemove(Reason(target));
    return {true, {}};
}

} // namespace tarnwick
