/*
 * Holds the process-wide transport factory behind a mutex and runs single USB transfers to their
 * end. RunUsbTransfer waits on two descriptors at once, the transfer's completion and a stop
 * descriptor, and cancels the transfer when the stop descriptor is ready.
 */
#include "platform/devices/UsbTransport.h"

#include "platform/ServedWait.h"
#include "platform/devices/LibUsbTransport.h"

#include <mutex>

namespace tarnwick {

namespace {

// A wait without a time limit, renewed: the loop wakes on descriptors only.
constexpr int kLongWaitMs = 3600 * 1000;

std::mutex& FactoryMutex()
{
    static std::mutex mutex;
    return mutex;
}

UsbTransportFactory& Factory()
{
    static UsbTransportFactory factory;
    return factory;
}

} // namespace

UsbTransport::~UsbTransport() = default;

std::unique_ptr<UsbTransport> NewGarminUsbTransport()
{
    // The factory is copied under the lock and called outside it, so building a transport never
    // holds the mutex, and a concurrent replacement cannot destroy the copy being called.
    UsbTransportFactory factory;
    {
        std::lock_guard<std::mutex> lock(FactoryMutex());
        factory = Factory();
    }
    if (factory)
        return factory();
    return std::make_unique<LibUsbTransport>();
}

void SetGarminUsbTransportFactory(UsbTransportFactory factory)
{
    std::lock_guard<std::mutex> lock(FactoryMutex());
    Factory() = std::move(factory);
}

UsbTransferResult RunUsbTransfer(UsbTransport& transport, UsbPipe pipe, const uint8_t* data, size_t size,
                                 std::vector<uint8_t>* in, int stopDescriptor, bool serveEvents)
{
    // A refused submit has its result waiting already, so it is taken without any wait.
    if (!transport.Submit(pipe, data, size))
        return transport.TakeResult(pipe, in);
    const int completion = transport.CompletionHandle(pipe);
    for (;;) {
        // Index 0 is the completion descriptor and index 1 the stop descriptor; any other value
        // loops and waits again.
        const int ready = serveEvents ? WaitServingEvents({completion, stopDescriptor}, kLongWaitMs)
                                      : WaitForDescriptors({completion, stopDescriptor}, -1);
        if (ready == 0) {
            const UsbTransferResult result = transport.TakeResult(pipe, in);
            // A completion that still reads as Pending loops back to waiting.
            if (result.status != UsbTransferStatus::Pending)
                return result;
        } else if (ready == 1) {
            // The end of a cancelled transfer follows at once, or Close has given it.
            transport.Cancel(pipe);
            WaitForDescriptors({completion}, -1);
            return transport.TakeResult(pipe, in);
        }
    }
}

} // namespace tarnwick
