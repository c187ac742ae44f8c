/*
 * Runs functions from worker threads on the UI thread through one process-wide queue of pointers
 * to calls that live on the workers' stacks. A worker pushes its call, wakes any WaitServingCalls
 * through the posted condition, queues RunPendingCalls on the Qt event loop, and then sleeps on
 * finished until the UI thread marks the call done. WakeUiThread bumps a counter that
 * WaitServingCalls compares against.
 */
#include "platform/CallQueue.h"

#include "platform/UiThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

namespace tarnwick {
namespace {

// Lives on the posting worker's stack; its pointers stay valid because the worker does not return
// before done is set under the lock.
struct PendingCall {
    const std::function<void()>* function = nullptr;
    std::exception_ptr error;
    bool done = false;
};

// Polling interval of a waiting UI thread, in case a worker ends without waking it.
constexpr auto kWaitSlice = std::chrono::milliseconds(10);

struct Queue {
    std::mutex lock;
    std::condition_variable posted;   // a call arrived, or a wake-up
    std::condition_variable finished; // a call has run
    std::deque<PendingCall*> calls;
    unsigned wakeups = 0;
};

Queue& TheQueue()
{
    static Queue queue;
    return queue;
}

} // namespace

void CallOnUiThread(const std::function<void()>& function)
{
    if (IsUiThread()) {
        function();
        return;
    }
    Queue& queue = TheQueue();
    PendingCall call;
    call.function = &function;
    {
        std::lock_guard guard(queue.lock);
        queue.calls.push_back(&call);
    }
    queue.posted.notify_all();
    if (QCoreApplication* application = QCoreApplication::instance())
        QMetaObject::invokeMethod(application, [] { RunPendingCalls(); }, Qt::QueuedConnection);
    {
        std::unique_lock guard(queue.lock);
        // done is written and read only under the lock, so it cannot be set between the check and
        // the sleep and the wake-up is never missed.
        queue.finished.wait(guard, [&] { return call.done; });
    }
    if (call.error)
        std::rethrow_exception(call.error);
}

int RunPendingCalls()
{
    if (!IsUiThread())
        return 0;
    Queue& queue = TheQueue();
    int ran = 0;
    for (;;) {
        PendingCall* call = nullptr;
        {
            std::lock_guard guard(queue.lock);
            if (queue.calls.empty())
                break;
            call = queue.calls.front();
            queue.calls.pop_front();
        }
        // The lock is released while the function runs, so calls posted meanwhile are run in this
        // same loop. Once done is set, the worker may return and destroy call, so it is not
        // touched after that.
        try {
            (*call->function)();
        } catch (...) {
            call->error = std::current_exception();
        }
        {
            std::lock_guard guard(queue.lock);
            call->done = true;
        }
        queue.finished.notify_all();
        ++ran;
    }
    return ran;
}

void WaitServingCalls(const std::function<bool()>& finished)
{
    Queue& queue = TheQueue();
    for (;;) {
        unsigned seen;
        {
            std::lock_guard guard(queue.lock);
            seen = queue.wakeups; // before asking, so that a wake-up after the question is not lost
        }
        RunPendingCalls();
        if (finished())
            return;
        std::unique_lock guard(queue.lock);
        queue.posted.wait_for(guard, kWaitSlice, [&] { return !queue.calls.empty() || queue.wakeups != seen; });
    }
}

void WakeUiThread()
{
    Queue& queue = TheQueue();
    {
        std::lock_guard guard(queue.lock);
        ++queue.wakeups;
    }
    queue.posted.notify_all();
}

} // namespace tarnwick
