/*
 * Mounts a size-limited tmpfs on the folder, inside a mount namespace unshared by the calling
 * thread. The destructor unmounts it and rejoins the saved namespace. Each failing step of Mount
 * records its reason through Fail. Fill writes pages until the file system reports it is out of
 * space.
 */
#include "support/SmallFilesystem.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

namespace tarnwick::test {

SmallFilesystem::SmallFilesystem(const std::string& folder, size_t bytes) : m_folder(folder)
{
    m_mounted = Mount(bytes);
}

bool SmallFilesystem::Mount(size_t bytes)
{
    // The namespace is opened before unsharing, so the destructor can setns back into the original
    // one.
    m_namespace = ::open("/proc/thread-self/ns/mnt", O_RDONLY | O_CLOEXEC);
    // Joining a namespace again moves the thread to its root folder: the working folder comes back by hand.
    m_workingFolder = ::open(".", O_PATH | O_CLOEXEC);
    // A failure here leaves m_unshared false, so the destructor does not try to rejoin.
    if (m_namespace < 0 || m_workingFolder < 0)
        return Fail("open the mount namespace");
    if (::unshare(CLONE_NEWNS) != 0)
        return Fail("unshare the mount namespace");
    m_unshared = true;
    // Mounts made here must not spread back to the namespace this one came from.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return Fail("make the mounts private");
    // 65536 bytes gives "size=65536,mode=0700", with the folder readable only by its owner.
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    if (::mount("tarnwick-test", m_folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
        return Fail("mount a tmpfs");
    return true;
}

SmallFilesystem::~SmallFilesystem()
{
    // MNT_DETACH lets the unmount go ahead even while files below the folder are still open.
    if (m_mounted)
        ::umount2(m_folder.c_str(), MNT_DETACH);
    // The working folder is restored only after setns succeeds. If setns fails, the thread stays
    // in the private namespace.
    if (m_unshared && ::setns(m_namespace, CLONE_NEWNS) == 0)
        (void)::fchdir(m_workingFolder);
    if (m_workingFolder >= 0)
        ::close(m_workingFolder);
    if (m_namespace >= 0)
        ::close(m_namespace);
}

// errno is read straight after the failing call, before anything else can change it.
bool SmallFilesystem::Fail(const char* step)
{
    m_reason = std::string("could not ") + step + ": " + std::strerror(errno);
    return false;
}

bool SmallFilesystem::Fill(const std::string& name) const
{
    const int fd = ::open((m_folder + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const std::vector<char> page(4096, 'x');
    bool full = false;
    // Short writes simply loop again, and EINTR is retried. The loop ends only when a write
    // returns zero or fails.
    for (;;) {
        const ssize_t written = ::write(fd, page.data(), page.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // Only ENOSPC counts as full. A zero-byte write or any other error gives false.
            full = written < 0 && errno == ENOSPC;
            break;
        }
    }
    ::close(fd);
    return full;
}

} // namespace tarnwick::test
