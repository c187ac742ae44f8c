// What the user sees while one press of Import stores its rows: the wait
// cursor from the press to its report and, once the store has run a while,
// a progress window whose bar follows the rows stored, which takes every
// input meanwhile and whose Cancel stops the press.
#pragma once

namespace tarnwick {

class IImportWait {
public:
    virtual ~IImportWait() = default;
    // The share of the press's rows stored so far (0 to 1). The window may
    // come up here, and events waiting may be served: the caller is at a
    // point where the store can be painted and its windows moved. True once
    // the user has asked the press to stop (the progress window's Cancel).
    virtual bool Report(double fraction) = 0;
};

} // namespace tarnwick
