// The pipes of a Garmin unit on USB as the Garmin link uses them: a bulk OUT
// pipe for everything the program sends, a bulk IN pipe for data and an
// interrupt IN pipe for short packets and notices. Transfers are started and
// then waited for on a completion descriptor, so that the UI thread serves
// its events meanwhile and a stop descriptor can cancel them; nothing blocks
// inside the USB library. libusb's transport is the program's; tests set a
// factory of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarnwick {

enum class UsbPipe { BulkOut, BulkIn, InterruptIn };

enum class UsbTransferStatus {
    Pending,   // still under way (or nothing was started)
    Completed, // done: length bytes moved (0 for a zero-length packet)
    Cancelled, // cancelled, or the transport was closed
    Vanished,  // the unit has gone (unplugged, reset)
    Failed,    // any other failure
};

struct UsbTransferResult {
    UsbTransferStatus status = UsbTransferStatus::Pending;
    size_t length = 0;
};

class UsbTransport {
public:
    virtual ~UsbTransport();

    // Opens the first Garmin unit found and claims its interface; false with
    // the reason in LastError() (no USB, no unit, no rights, held by another).
    virtual bool Open() = 0;
    // Cancels every transfer under way and waits for its end (a waiter then
    // finds it completed as Cancelled), then lets the unit go. Safe to call
    // while another frame still waits on a pipe.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    virtual const std::string& LastError() const = 0;
    // Where the unit sits ("bus 1 device 5"), for the log.
    virtual std::string DeviceName() const = 0;
    // The size of the bulk OUT pipe's packets.
    virtual uint32_t PacketSize() const = 0;

    // Starts the pipe's transfer: for BulkOut the bytes (none: a zero-length
    // packet), for an IN pipe room for up to size bytes. One transfer per pipe
    // at a time. False when it ended at once (closed, gone, refused): its
    // result is then waiting already.
    virtual bool Submit(UsbPipe pipe, const uint8_t* data, size_t size) = 0;
    // Readable from the end of the pipe's transfer until its result is taken.
    virtual int CompletionHandle(UsbPipe pipe) const = 0;
    // Asks the transfer under way to end; its completion follows shortly.
    virtual void Cancel(UsbPipe pipe) = 0;
    // The ended transfer's result (Pending while it runs); bytes read are
    // appended to in.
    virtual UsbTransferResult TakeResult(UsbPipe pipe, std::vector<uint8_t>* in) = 0;
};

using UsbTransportFactory = std::function<std::unique_ptr<UsbTransport>()>;

// A new, closed transport to a Garmin unit: libusb's, or the test's.
std::unique_ptr<UsbTransport> NewGarminUsbTransport();
// Replaces the transport the link opens (empty: libusb's again).
void SetGarminUsbTransportFactory(UsbTransportFactory factory);

// Runs one transfer to its end: started, then waited for until it completes
// or the stop descriptor becomes readable, which cancels it. On the UI thread
// with serveEvents set, the thread's events are served while it waits.
UsbTransferResult RunUsbTransfer(UsbTransport& transport, UsbPipe pipe, const uint8_t* data, size_t size,
                                 std::vector<uint8_t>* in, int stopDescriptor, bool serveEvents);

} // namespace tarnwick
