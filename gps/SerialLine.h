// The serial line as the Garmin link uses it: bytes queued out, frames taken
// from what came in, and when each went and came, on the line's own clock.
// The port is one; tests run the link over a simulated line and clock.
#pragma once

#include "foundation/ByteStream.h"

#include <chrono>
#include <cstdint>

namespace tarnwick {

class SerialLine {
public:
    using Clock = std::chrono::steady_clock;

    virtual ~SerialLine() = default;

    // The line's clock: the time every other time here is on.
    virtual Clock::time_point Now() const = 0;
    // Queues the bytes to go out.
    virtual void Write(const CByteStream& bytes) = 0;
    // The count of bytes queued since the line opened.
    virtual int64_t QueuedCount() const = 0;
    // Takes the first frame that has arrived: everything up to an end byte
    // preceded by an odd run of escape bytes; waits until one is complete.
    // False when the time passed (it bounds the whole call), the line closed
    // or the device went.
    virtual bool ReadFrame(CByteStream& out, char escape, char end, unsigned timeoutMs) = 0;
    // When the first byte of the frame ReadFrame took last arrived.
    virtual Clock::time_point LastFrameStartTime() const = 0;
    // Waits until bytes that no frame has taken have arrived: true at once
    // when some are there; false when the time passed, the line closed or
    // the device went.
    virtual bool WaitForBytes(unsigned timeoutMs) = 0;
    // Whether the first byte of the frame ReadFrame took last had arrived
    // when the queued bytes up to that count went out: true while they have
    // not gone; false when it can no longer be told.
    virtual bool LastFrameArrivedBefore(int64_t queued) const = 0;
    // Waits for the time, or until the line closes.
    virtual void Pause(unsigned timeoutMs) = 0;
    // Drops every byte received and not yet taken.
    virtual void Purge() = 0;
    virtual bool ClearErrors() = 0;
    // The device hung up, was unplugged or failed since the line opened.
    virtual bool HasVanished() const = 0;
};

} // namespace tarnwick
