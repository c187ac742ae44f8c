// The clock and the message pump of the 3D view's animations, behind one
// seam so that tests step frames without a display or real time.
#pragma once

#include <cstdint>

namespace tarnwick {

class IAnimationPump {
public:
    virtual ~IAnimationPump() = default;
    // Milliseconds of a steady clock.
    virtual uint32_t Now() = 0;
    // Handles the program's events until the clock reaches the deadline (a
    // deadline passed already: the events waiting, once); false at once, or
    // as soon as it happens, when the program quits.
    virtual bool PumpUntil(uint32_t deadline) = 0;
};

// A nested event loop ended by a precise single-shot timer at the deadline,
// or by the application's quitting; the steady clock of the process.
class EventLoopPump : public IAnimationPump {
public:
    uint32_t Now() override;
    bool PumpUntil(uint32_t deadline) override;
    // The program is quitting or its main window closing.
    static bool IsQuitting();
};

} // namespace tarnwick
