// The Garmin USB transport on libusb: the first unit with Garmin's vendor id
// 091e and product 0003, interface 0 claimed (a kernel driver such as
// garmin_gps detached while it is held and given back after), its endpoints
// taken from the interface descriptor. Transfers are libusb's asynchronous
// ones, handled by a thread of the transport's own; their ends set a
// descriptor per pipe.
#pragma once

#include "platform/EventFd.h"
#include "platform/devices/UsbTransport.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

struct libusb_context;
struct libusb_device_handle;
struct libusb_transfer;

namespace tarnwick {

class LibUsbTransport : public UsbTransport {
public:
    static constexpr uint16_t kGarminVendor = 0x091e;
    static constexpr uint16_t kGarminProduct = 0x0003;

    LibUsbTransport();
    ~LibUsbTransport() override;

    bool Open() override;
    void Close() override;
    bool IsOpen() const override { return m_handle != nullptr; }
    const std::string& LastError() const override { return m_lastError; }
    std::string DeviceName() const override { return m_deviceName; }
    uint32_t PacketSize() const override { return m_packetSize; }

    bool Submit(UsbPipe pipe, const uint8_t* data, size_t size) override;
    int CompletionHandle(UsbPipe pipe) const override;
    void Cancel(UsbPipe pipe) override;
    UsbTransferResult TakeResult(UsbPipe pipe, std::vector<uint8_t>* in) override;

private:
    struct Pipe {
        unsigned char endpoint = 0;
        bool interrupt = false;
        libusb_transfer* transfer = nullptr;
        std::vector<uint8_t> buffer;
        std::mutex mutex;
        bool busy = false; // submitted, its callback not yet run
        bool done = false; // a result waits to be taken
        UsbTransferResult result;
        EventFd completion;
        std::condition_variable ended;
    };

    static void TransferEnded(libusb_transfer* transfer);
    Pipe& PipeOf(UsbPipe pipe) { return m_pipes[static_cast<size_t>(pipe)]; }
    const Pipe& PipeOf(UsbPipe pipe) const { return m_pipes[static_cast<size_t>(pipe)]; }
    // Ends the pipe's transfer with the status at once, without libusb.
    static void Finish(Pipe& pipe, UsbTransferStatus status);
    bool FindEndpoints();
    void Fail(const std::string& reason);
    void HandleEvents();

    libusb_context* m_context = nullptr;
    libusb_device_handle* m_handle = nullptr;
    std::array<Pipe, 3> m_pipes;
    std::thread m_events;
    std::atomic<int> m_stopEvents{0};
    uint32_t m_packetSize = 0;
    std::string m_deviceName;
    std::string m_lastError;
};

} // namespace tarnwick
