/*
 * A flag under a mutex with a condition variable: Set raises it and wakes one waiter, and a
 * successful Wait or WaitFor clears it, so several Sets before a wait release only that one wait.
 */
#include "platform/AutoResetEvent.h"

namespace tarnwick {

void AutoResetEvent::Set()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_signalled = true;
    }
    m_condition.notify_one();
}

void AutoResetEvent::Reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_signalled = false;
}

void AutoResetEvent::Wait()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_condition.wait(lock, [this] { return m_signalled; });
    m_signalled = false;
}

bool AutoResetEvent::WaitFor(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // With a predicate, wait_for returns false only when time ran out with the flag still clear;
    // the flag is then left unchanged.
    if (!m_condition.wait_for(lock, timeout, [this] { return m_signalled; }))
        return false;
    m_signalled = false;
    return true;
}

} // namespace tarnwick
