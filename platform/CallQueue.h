// Calls from worker threads that must run on the UI thread: a worker posts a
// function and blocks until it has run; the UI thread runs posted calls from
// its event loop and also while it waits for worker jobs, so that a worker
// blocked on a call and a UI thread waiting for that worker never deadlock.
#pragma once

#include <functional>

namespace tarnwick {

// Runs the function on the UI thread and returns once it has run; on the UI
// thread itself it runs at once. An exception thrown by the function is
// thrown again in the caller.
void CallOnUiThread(const std::function<void()>& function);

// On the UI thread: runs every call posted so far; returns how many ran.
int RunPendingCalls();

// On the UI thread: returns when finished() is true, running posted calls
// while it waits. finished() is asked again after each call and whenever
// WakeUiThread is called (and at least every few milliseconds).
void WaitServingCalls(const std::function<bool()>& finished);

// Lets a WaitServingCalls ask its condition again at once (a worker calls it
// when its job is done).
void WakeUiThread();

} // namespace tarnwick
