// Keeps windows alive during long operations on the UI thread.
#pragma once

// Dispatches every event waiting for the calling thread and returns when none
// is left; never blocks. Does nothing off the UI thread or before the
// application object exists.
void PumpMessages();
// The same, but the user's input (clicks, keys) waits: for work that goes on
// while windows repaint and other programs are answered, and that nothing
// the user does may change under it.
void PumpMessagesButInput();
