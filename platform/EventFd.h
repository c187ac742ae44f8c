// An event that a poll() or a socket notifier can wait on: a Linux eventfd.
// Threads set it; a waiter either consumes it (an auto-reset event) or leaves
// it set until someone resets it (a manual-reset event).
#pragma once

namespace tarnwick {

class EventFd {
public:
    EventFd();
    ~EventFd();
    EventFd(const EventFd&) = delete;
    EventFd& operator=(const EventFd&) = delete;

    void Set();
    // Clears the event; true when it was set.
    bool Reset();
    // Whether it is set, without changing it.
    bool IsSet() const;
    // The descriptor to wait on (readable while set).
    int Handle() const { return m_fd; }

private:
    int m_fd;
};

} // namespace tarnwick
