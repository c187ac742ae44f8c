// The main window's close gate held shut for as long as some work lives that
// a close must not cut off.
#pragma once

namespace tarnwick {

// While one lives the main window ignores every close request: the user's,
// the session's and a new instance's, which then gives up. For a GPS
// transfer, a copy to a unit, a printout writing its pages; not for a
// question the user has yet to answer, which a close answers as a cancel.
class KeepOpenScope {
public:
    KeepOpenScope();
    // Closing is as it was before.
    ~KeepOpenScope();
    KeepOpenScope(const KeepOpenScope&) = delete;
    KeepOpenScope& operator=(const KeepOpenScope&) = delete;

private:
    bool m_closeWasAllowed = true;
};

} // namespace tarnwick
