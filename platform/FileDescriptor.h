// An open file descriptor, closed with its holder.
#pragma once

#include <unistd.h>

#include <utility>

namespace tarnwick {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(FileDescriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }

    explicit operator bool() const { return m_fd >= 0; }
    int Get() const { return m_fd; }
    // Hands the descriptor over: the holder no longer closes it.
    int Release() { return std::exchange(m_fd, -1); }
    // Closes it now; false (errno set) when the close reports a failed write.
    bool Close()
    {
        const int fd = Release();
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int m_fd;
};

} // namespace tarnwick
