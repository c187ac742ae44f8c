// An event that lets one waiter through per Set and then closes again by
// itself; a Set while nobody waits is kept for the next waiter. Loader threads
// signal drawing code with it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tarnwick {

class AutoResetEvent {
public:
    explicit AutoResetEvent(bool signalled = false) : m_signalled(signalled) {}
    AutoResetEvent(const AutoResetEvent&) = delete;
    AutoResetEvent& operator=(const AutoResetEvent&) = delete;

    void Set();
    void Reset();
    // Waits until the event is set, and closes it again.
    void Wait();
    // The same with a time-out; false when it passed without a Set.
    bool WaitFor(std::chrono::milliseconds timeout);

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_signalled;
};

} // namespace tarnwick
