// The main window's close gate held shut for as long as some work runs that
// a close must not cut off.
#pragma once

#include <functional>

namespace tarnwick {

// While one lives and its work runs, the main window refuses every close
// request: the user's, the session's and a new start's, which is told that
// the program is busy. For an import's store, a printout writing its pages,
// a copy of map images, a GPS transfer and a copy to a unit; not for a
// question before the work or a box after it, which a close answers as a
// cancel. A refused close is not kept for later: once the work has ended,
// only a new request closes the program.
class KeepOpenScope {
public:
    // Keeps the program for as long as it lives.
    KeepOpenScope();
    // Keeps it while the work runs, as the function says when a request
    // comes: the work has ended once it says false, even while the scope
    // still lives (a box the work left up keeps nothing).
    explicit KeepOpenScope(std::function<bool()> working);
    ~KeepOpenScope();
    KeepOpenScope(const KeepOpenScope&) = delete;
    KeepOpenScope& operator=(const KeepOpenScope&) = delete;

    // Whether some work keeps the program now. On the UI thread.
    static bool IsKeeping();

private:
    std::function<bool()> m_working;
};

} // namespace tarnwick
