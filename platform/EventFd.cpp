#include "platform/EventFd.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <unistd.h>

namespace tarnwick {

EventFd::EventFd() : m_fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (m_fd < 0)
        throw std::runtime_error("eventfd failed");
}

EventFd::~EventFd()
{
    close(m_fd);
}

void EventFd::Set()
{
    const uint64_t one = 1;
    // The counter only grows until a reset reads it; EAGAIN (counter full) still leaves it set.
    while (write(m_fd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

bool EventFd::Reset()
{
    uint64_t value = 0;
    ssize_t got;
    while ((got = read(m_fd, &value, sizeof value)) < 0 && errno == EINTR) {
    }
    return got == sizeof value && value != 0;
}

bool EventFd::IsSet() const
{
    pollfd entry{m_fd, POLLIN, 0};
    return poll(&entry, 1, 0) == 1 && (entry.revents & POLLIN) != 0;
}

} // namespace tarnwick
