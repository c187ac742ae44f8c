// Waiting on the UI thread without freezing it: the thread's events are
// served (windows repaint, buttons and timers work) while it waits for a
// descriptor to become readable or for a time to pass.
#pragma once

#include <initializer_list>

namespace tarnwick {

// Waits until one of the descriptors is readable or timeoutMs has passed,
// serving the calling thread's events meanwhile (a local event loop, woken by
// socket notifiers: no polling). Returns the index of a readable descriptor,
// or -1 when none is readable now: the time passed, or what woke the wait
// was taken by a nested wait meanwhile (callers keep their own clock). Off the
// UI thread, or without an application object, it waits in poll() alone. A negative descriptor is never ready.
int WaitServingEvents(std::initializer_list<int> descriptors, int timeoutMs);

// The same wait without serving events, for worker threads: blocks in poll().
int WaitForDescriptors(std::initializer_list<int> descriptors, int timeoutMs);

// Serves the calling thread's events for the time, or until the descriptor
// (may be -1) becomes readable; true when it did.
bool ServeEventsFor(int timeoutMs, int wakeDescriptor = -1);

} // namespace tarnwick
