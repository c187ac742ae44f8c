// Keeps windows alive during long operations on the UI thread.
#pragma once

// Dispatches every event waiting for the calling thread and returns when none
// is left; never blocks. Does nothing off the UI thread or before the
// application object exists.
void PumpMessages();
