// Which thread is the user-interface thread (the one that may show dialogs).
#pragma once

namespace tarnwick {

// Records the calling thread as the UI thread; called once at start-up.
void MarkUiThread();

// True on the UI thread: the Qt application's thread when one exists,
// otherwise the thread that called MarkUiThread (or the first to ask).
bool IsUiThread();

} // namespace tarnwick
