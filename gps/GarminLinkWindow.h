// What the Garmin serial link runs behind: the window that counts and shows
// the packets each way and whether the unit responds, serves the user's
// events (Cancel among them) while the link waits, and halts the transfer.
#pragma once

namespace tarnwick {

class GarminLinkWindow {
public:
    virtual ~GarminLinkWindow() = default;

    // The user cancelled the transfer, or it halted.
    virtual bool IsCancelled() const = 0;
    // A packet went to the unit; a packet came from it.
    virtual void CountSent() = 0;
    virtual void CountReceived() = 0;
    // Marks whether the unit answers.
    virtual void SetResponding(bool responding) = 0;
    // Shows the counters and the mark, serving the waiting events.
    virtual void ShowStatus() = 0;
    // Serves the waiting events.
    virtual void Serve() = 0;
    // The device has gone (unplugged, hung up).
    virtual void DeviceVanished() = 0;
    // The unit said what no transfer takes: the transfer halts.
    virtual void Halt() = 0;
};

} // namespace tarnwick
