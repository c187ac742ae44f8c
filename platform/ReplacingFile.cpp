// A file replaced in one rename after a complete write.
#include "platform/ReplacingFile.h"

#include "platform/FileWriting.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace tarnwick {

namespace {

// A unique name in the target's own folder, so that the final rename stays on
// one file system and replaces the target in one step. The name is short and
// not made of the target's: a target whose name is as long as the file system
// allows still has room beside it.
std::string TemporaryPathBeside(const std::string& path)
{
    static std::atomic<unsigned> counter{0};
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    return folder + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

} // namespace

ReplacingFile::ReplacingFile(std::string path) : m_path(std::move(path)), m_temporary(TemporaryPathBeside(m_path))
{
    m_fd = ::open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (m_fd < 0)
        m_error = errno != 0 ? errno : EIO;
}

ReplacingFile::~ReplacingFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_committed)
        ::unlink(m_temporary.c_str());
}

void ReplacingFile::Fail(int error)
{
    if (m_error == 0)
        m_error = error != 0 ? error : EIO;
}

bool ReplacingFile::Write(const void* data, size_t size)
{
    if (m_error != 0)
        return false;
    errno = 0;
    if (!WriteFully(m_fd, data, size))
        Fail(errno);
    return m_error == 0;
}

bool ReplacingFile::Commit()
{
    if (m_error != 0)
        return false;
    errno = 0;
    if (::fsync(m_fd) != 0)
        Fail(errno);
    const int fd = m_fd;
    m_fd = -1;
    errno = 0;
    if (::close(fd) != 0)
        Fail(errno);
    if (m_error == 0 && std::rename(m_temporary.c_str(), m_path.c_str()) != 0)
        Fail(errno);
    m_committed = m_error == 0;
    return m_committed;
}

} // namespace tarnwick
