/*
 * Waits for any of a set of descriptors to become readable. On worker threads, or without an
 * application object, it blocks in poll. On the UI thread it runs a local QEventLoop that socket
 * notifiers or a single-shot timer end, so events are served during the wait. Either way, the
 * answer comes from PollDescriptors as the first readable index. ServeEventsFor repeats the
 * serving wait against a deadline of its own.
 */
#include "platform/ServedWait.h"

#include "platform/UiThread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <memory>
#include <poll.h>
#include <vector>

namespace tarnwick {

namespace {

// Index of a readable descriptor, -1 when none became readable in the time
// (a negative time waits without end).
int PollDescriptors(std::initializer_list<int> descriptors, int timeoutMs)
{
    // Entries keep the list's order, so the index returned is the caller's position; poll ignores
    // negative descriptors.
    std::vector<pollfd> entries;
    for (int fd : descriptors)
        entries.push_back(pollfd{fd, POLLIN, 0});
    int ready;
    while ((ready = poll(entries.data(), entries.size(), timeoutMs)) < 0 && errno == EINTR) {
    }
    if (ready <= 0)
        return -1;
    for (size_t i = 0; i < entries.size(); ++i) {
        // POLLHUP and POLLERR count as readable, so a closed peer wakes the waiter; the lowest
        // ready index wins.
        if (entries[i].fd >= 0 && (entries[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

int WaitForDescriptors(std::initializer_list<int> descriptors, int timeoutMs)
{
    return PollDescriptors(descriptors, timeoutMs);
}

int WaitServingEvents(std::initializer_list<int> descriptors, int timeoutMs)
{
    // A negative time would make poll wait without end; here it only checks.
    if (timeoutMs < 0)
        timeoutMs = 0;
    const int already = PollDescriptors(descriptors, 0);
    if (already >= 0 || timeoutMs == 0)
        return already;
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || !IsUiThread())
        return PollDescriptors(descriptors, timeoutMs);

    QEventLoop loop;
    int readyIndex = -1;
    std::vector<std::unique_ptr<QSocketNotifier>> notifiers;
    int index = 0;
    for (int fd : descriptors) {
        if (fd >= 0) {
            auto notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
            // index is copied in per descriptor and also counts negative ones, so it matches the
            // list position; only the first notifier that fires is recorded.
            QObject::connect(notifier.get(), &QSocketNotifier::activated, &loop, [&loop, &readyIndex, index] {
                if (readyIndex < 0)
                    readyIndex = index;
                loop.quit();
            });
            notifiers.push_back(std::move(notifier));
        }
        ++index;
    }
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The timer ends the loop even if no notifier fires; the notifiers and the timer are destroyed
    // on return.
    timer.start(timeoutMs);
    loop.exec();
    // A notifier may have fired for an event a nested wait consumed meanwhile:
    // the answer is what is readable now.
    if (readyIndex >= 0)
        return PollDescriptors(descriptors, 0);
    return -1;
}

bool ServeEventsFor(int timeoutMs, int wakeDescriptor)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Rounding up turns 0.4 ms left into a 1 ms wait; a wait ended early by a consumed event
        // is retried with what is left, and with wakeDescriptor -1 the whole time is served and
        // the result is false.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        if (WaitServingEvents({wakeDescriptor}, static_cast<int>(left.count())) == 0)
            return true;
    }
}

} // namespace tarnwick
