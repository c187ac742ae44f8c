/*
 * Drives a Garmin unit over libusb with at most one asynchronous transfer per pipe at a time. Open
 * finds and claims the unit, maps its three endpoints onto m_pipes, allocates a transfer per pipe
 * and starts the event thread that runs libusb callbacks. Submit fills and sends a pipe's
 * transfer, and TransferEnded records the outcome under the pipe's mutex and signals the pipe's
 * completion descriptor. TakeResult hands that outcome over and rearms the descriptor. Close
 * cancels what is pending, waits for the callbacks, stops the thread and then releases the unit,
 * in that order.
 */
#include "platform/devices/LibUsbTransport.h"

#include <libusb.h>

namespace tarnwick {

namespace {

// These indices are the UsbPipe values, used to index both m_pipes and the found flags in
// FindEndpoints.
constexpr size_t kBulkOut = static_cast<size_t>(UsbPipe::BulkOut);
constexpr size_t kBulkIn = static_cast<size_t>(UsbPipe::BulkIn);
constexpr size_t kInterruptIn = static_cast<size_t>(UsbPipe::InterruptIn);

std::string ErrorText(int code)
{
    return libusb_strerror(code);
}

UsbTransferStatus StatusOf(libusb_transfer_status status)
{
    switch (status) {
    case LIBUSB_TRANSFER_COMPLETED:
        return UsbTransferStatus::Completed;
    case LIBUSB_TRANSFER_CANCELLED:
        return UsbTransferStatus::Cancelled;
    case LIBUSB_TRANSFER_NO_DEVICE:
        return UsbTransferStatus::Vanished;
    // Timeouts, stalls, overflows and any other error all count as Failed.
    default:
        return UsbTransferStatus::Failed;
    }
}

} // namespace

LibUsbTransport::LibUsbTransport() = default;

LibUsbTransport::~LibUsbTransport()
{
    Close();
}

void LibUsbTransport::Fail(const std::string& reason)
{
    m_lastError = reason;
    if (m_handle) {
        libusb_close(m_handle);
        m_handle = nullptr;
    }
    if (m_context) {
        libusb_exit(m_context);
        m_context = nullptr;
    }
}

bool LibUsbTransport::Open()
{
    // Open on a transport that is already open succeeds without touching it.
    if (m_handle)
        return true;
    m_lastError.clear();
    int result = libusb_init(&m_context);
    if (result != 0) {
        // A failed libusb_init leaves no context to exit, so the context is cleared before Fail
        // runs.
        m_context = nullptr;
        Fail("no USB: " + ErrorText(result));
        return false;
    }
    libusb_device** devices = nullptr;
    const ssize_t count = libusb_get_device_list(m_context, &devices);
    if (count < 0) {
        Fail("the USB devices cannot be listed: " + ErrorText(static_cast<int>(count)));
        return false;
    }
    // The first unit only, as when several are attached.
    libusb_device* unit = nullptr;
    for (ssize_t i = 0; i < count && !unit; ++i) {
        libusb_device_descriptor descriptor{};
        if (libusb_get_device_descriptor(devices[i], &descriptor) == 0 && descriptor.idVendor == kGarminVendor &&
            descriptor.idProduct == kGarminProduct)
            unit = devices[i];
    }
    if (!unit) {
        libusb_free_device_list(devices, 1);
        Fail("no Garmin unit (091e:0003) on USB");
        return false;
    }
    m_deviceName = "bus " + std::to_string(libusb_get_bus_number(unit)) + " device " +
                   std::to_string(libusb_get_device_address(unit));
    result = libusb_open(unit, &m_handle);
    // The device list is freed only after libusb_open, so unit is still listed while it is being
    // opened.
    libusb_free_device_list(devices, 1);
    if (result != 0) {
        m_handle = nullptr;
        Fail("the Garmin unit on " + m_deviceName + " cannot be opened: " + ErrorText(result));
        return false;
    }
    // The kernel's garmin_gps driver, when loaded, holds the interface: it is
    // set aside while the program has the unit and given back on release.
    libusb_set_auto_detach_kernel_driver(m_handle, 1);
    result = libusb_claim_interface(m_handle, 0);
    if (result != 0) {
        Fail("the Garmin unit on " + m_deviceName + " cannot be claimed: " + ErrorText(result));
        return false;
    }
    if (!FindEndpoints()) {
        // The interface is released here because Fail only closes the handle and exits the
        // context.
        libusb_release_interface(m_handle, 0);
        Fail("the Garmin unit on " + m_deviceName + " lacks its bulk and interrupt pipes");
        return false;
    }
    for (Pipe& pipe : m_pipes) {
        // Each pipe gets its transfer once per Open, and Close frees it. The flags and descriptor
        // are reset under the lock so each pipe starts with no result waiting.
        pipe.transfer = libusb_alloc_transfer(0);
        std::lock_guard<std::mutex> lock(pipe.mutex);
        pipe.busy = false;
        pipe.done = false;
        pipe.completion.Reset();
    }
    m_stopEvents = 0;
    // The event thread starts last, once the handle and the transfers its callbacks use exist.
    m_events = std::thread([this] { HandleEvents(); });
    return true;
}

bool LibUsbTransport::FindEndpoints()
{
    libusb_config_descriptor* config = nullptr;
    if (libusb_get_active_config_descriptor(libusb_get_device(m_handle), &config) != 0 || !config)
        return false;
    bool found[3] = {false, false, false};
    // Only the first alternate setting of interface 0 is searched, since that is the interface
    // Open claims.
    if (config->bNumInterfaces > 0 && config->interface[0].num_altsetting > 0) {
        const libusb_interface_descriptor& interface = config->interface[0].altsetting[0];
        for (int i = 0; i < interface.bNumEndpoints; ++i) {
            const libusb_endpoint_descriptor& endpoint = interface.endpoint[i];
            const int type = endpoint.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK;
            const bool in = (endpoint.bEndpointAddress & LIBUSB_ENDPOINT_DIR_MASK) == LIBUSB_ENDPOINT_IN;
            size_t which;
            if (type == LIBUSB_TRANSFER_TYPE_BULK)
                which = in ? kBulkIn : kBulkOut;
            else if (type == LIBUSB_TRANSFER_TYPE_INTERRUPT && in)
                which = kInterruptIn;
            else
                continue;
            // The first endpoint of each kind wins, and later ones of the same kind are ignored.
            if (found[which])
                continue;
            found[which] = true;
            m_pipes[which].endpoint = endpoint.bEndpointAddress;
            m_pipes[which].interrupt = which == kInterruptIn;
            // The packet size is the bulk out endpoint's wMaxPacketSize, and a size of zero counts
            // as not found.
            if (which == kBulkOut)
                m_packetSize = endpoint.wMaxPacketSize;
        }
    }
    libusb_free_config_descriptor(config);
    return found[kBulkOut] && found[kBulkIn] && found[kInterruptIn] && m_packetSize > 0;
}

void LibUsbTransport::HandleEvents()
{
    // libusb_handle_events blocks until something happens, so Close sets the flag and then
    // interrupts the handler for the loop to see it.
    while (m_stopEvents.load() == 0)
        libusb_handle_events(m_context);
}

void LibUsbTransport::Close()
{
    if (!m_handle)
        return;
    // A cancel only asks libusb to stop; the transfers end later through their callbacks.
    for (size_t i = 0; i < m_pipes.size(); ++i)
        Cancel(static_cast<UsbPipe>(i));
    // The cancelled transfers end through the event thread, which still runs.
    for (Pipe& pipe : m_pipes) {
        std::unique_lock<std::mutex> lock(pipe.mutex);
        // The wait ends once TransferEnded or Finish clears busy and notifies ended.
        pipe.ended.wait(lock, [&pipe] { return !pipe.busy; });
    }
    // The thread may stop only after every callback has run, since no other thread handles events.
    m_stopEvents = 1;
    libusb_interrupt_event_handler(m_context);
    if (m_events.joinable())
        m_events.join();
    // The transfers are freed only after the handle is closed and none of them is busy, so no
    // callback can still touch them.
    libusb_release_interface(m_handle, 0);
    libusb_close(m_handle);
    m_handle = nullptr;
    for (Pipe& pipe : m_pipes) {
        libusb_free_transfer(pipe.transfer);
        pipe.transfer = nullptr;
    }
    libusb_exit(m_context);
    m_context = nullptr;
}

void LibUsbTransport::Finish(Pipe& pipe, UsbTransferStatus status)
{
    // Callers hold pipe.mutex. The length is zero because nothing was transferred.
    pipe.busy = false;
    pipe.done = true;
    pipe.result = UsbTransferResult{status, 0};
    pipe.completion.Set();
    pipe.ended.notify_all();
}

void LibUsbTransport::TransferEnded(libusb_transfer* transfer)
{
    // user_data is the Pipe that Submit set, so this one static callback, run on the event thread,
    // serves all three pipes.
    auto* pipe = static_cast<Pipe*>(transfer->user_data);
    std::lock_guard<std::mutex> lock(pipe->mutex);
    pipe->busy = false;
    pipe->done = true;
    // actual_length is how many bytes the unit really sent or took, which may be fewer than were
    // asked for.
    pipe->result = UsbTransferResult{StatusOf(transfer->status), static_cast<size_t>(transfer->actual_length)};
    pipe->completion.Set();
    pipe->ended.notify_all();
}

bool LibUsbTransport::Submit(UsbPipe which, const uint8_t* data, size_t size)
{
    Pipe& pipe = PipeOf(which);
    {
        std::lock_guard<std::mutex> lock(pipe.mutex);
        // A pipe carries one transfer at a time, so a second Submit is refused and the first is
        // left as it is.
        if (pipe.busy)
            return false;
        pipe.done = false;
        pipe.completion.Reset();
        // Even when the transport is closed, the call ends with a Cancelled result, so a waiter on
        // the completion descriptor wakes.
        if (!m_handle || !pipe.transfer) {
            Finish(pipe, UsbTransferStatus::Cancelled);
            return false;
        }
        // For the in pipes, size is how many bytes to read, and a buffer of that size receives
        // them; only BulkOut copies the caller's data.
        pipe.buffer.assign(size, 0);
        if (which == UsbPipe::BulkOut && size > 0)
            pipe.buffer.assign(data, data + size);
        // No time limit: a read lasts until data comes, Cancel, or the unit goes.
        if (pipe.interrupt)
            libusb_fill_interrupt_transfer(pipe.transfer, m_handle, pipe.endpoint, pipe.buffer.data(),
                                           static_cast<int>(size), &LibUsbTransport::TransferEnded, &pipe, 0);
        else
            libusb_fill_bulk_transfer(pipe.transfer, m_handle, pipe.endpoint, pipe.buffer.data(),
                                      static_cast<int>(size), &LibUsbTransport::TransferEnded, &pipe, 0);
        // busy is set before the transfer is sent, so Cancel and Close see it as pending from the
        // start.
        pipe.busy = true;
    }
    // libusb's own locks are taken outside the pipe's, whose callback takes it.
    const int result = libusb_submit_transfer(pipe.transfer);
    if (result == 0)
        return true;
    std::lock_guard<std::mutex> lock(pipe.mutex);
    // A failed submission never reaches the callback, so its result is recorded here, with a
    // vanished unit told apart from other errors.
    Finish(pipe, result == LIBUSB_ERROR_NO_DEVICE ? UsbTransferStatus::Vanished : UsbTransferStatus::Failed);
    return false;
}

int LibUsbTransport::CompletionHandle(UsbPipe pipe) const
{
    // The descriptor stays signalled from a transfer's end until TakeResult takes the result, so
    // it can be polled.
    return PipeOf(pipe).completion.Handle();
}

void LibUsbTransport::Cancel(UsbPipe which)
{
    Pipe& pipe = PipeOf(which);
    {
        std::lock_guard<std::mutex> lock(pipe.mutex);
        // A pipe that is not busy has no transfer in flight to cancel.
        if (!pipe.busy)
            return;
    }
    // A transfer that ends meanwhile is not found: nothing happens.
    libusb_cancel_transfer(pipe.transfer);
}

UsbTransferResult LibUsbTransport::TakeResult(UsbPipe which, std::vector<uint8_t>* in)
{
    Pipe& pipe = PipeOf(which);
    std::lock_guard<std::mutex> lock(pipe.mutex);
    // With no result waiting, a default UsbTransferResult is returned and nothing changes.
    if (!pipe.done)
        return UsbTransferResult{};
    pipe.done = false;
    // Resetting the descriptor here stops it signalling once the result is taken.
    pipe.completion.Reset();
    const UsbTransferResult result = pipe.result;
    // Only the received length is appended, and only for the in pipes; a BulkOut buffer holds what
    // was sent and is never copied out.
    if (in && which != UsbPipe::BulkOut && result.length > 0)
        in->insert(in->end(), pipe.buffer.begin(), pipe.buffer.begin() + static_cast<std::ptrdiff_t>(result.length));
    return result;
}

} // namespace tarnwick
