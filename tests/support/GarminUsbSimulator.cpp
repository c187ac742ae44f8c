/*
 * Simulates a Garmin unit on USB for the program's transport. A shared Unit holds the application
 * layer, three pipes and two queues of outgoing transfers under one mutex. SimulatedTransport is
 * the program's side: a bulk OUT write is cut into packets by TakeHostBytes, answered by the
 * application and queued by Deliver. CompleteReady hands queued transfers to waiting reads once
 * they are due, and the thread in Unit::Run wakes for paced transfers and position records.
 */
#include "support/GarminUsbSimulator.h"

#include "platform/EventFd.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

using tarnwick::UsbPipe;
using tarnwick::UsbTransferResult;
using tarnwick::UsbTransferStatus;

namespace {

constexpr uint8_t kProtocolLayer = 0;
constexpr uint8_t kApplicationLayer = 20;
constexpr uint16_t kDataAvailable = 2;
constexpr uint16_t kStartSession = 5;
constexpr uint16_t kSessionStarted = 6;
constexpr size_t kHeader = 12;

using Clock = std::chrono::steady_clock;

// Lays out the 12-byte header: the layer in byte 0, the id in bytes 4-5 and the data size in bytes
// 8-11, copied in the host's byte order; the other bytes stay zero.
std::string Header(uint8_t type, uint16_t id, uint32_t size)
{
    std::string header(kHeader, '\0');
    header[0] = static_cast<char>(type);
    std::memcpy(&header[4], &id, 2);
    std::memcpy(&header[8], &size, 4);
    return header;
}

std::string UsbPacket(uint8_t type, uint16_t id, const std::string& data)
{
    return Header(type, id, static_cast<uint32_t>(data.size())) + data;
}

} // namespace

// The unit's state, shared by the simulator, its thread and the transports
// attached to it, all under one lock.
class GarminUsbSimulator::Unit {
public:
    // The application gets its own copy of the profile, and productId is read from the parameter.
    Unit(GarminSimProfile profile, GarminUsbPath path) : app(profile), productId(profile.productId), path(path) {}

    // Each pipe holds one transfer at a time: pending while it is submitted and unanswered, done
    // once a result waits for TakeResult. capacity is the read's size and bytes hold what the read
    // got.
    struct Pipe {
        bool pending = false;
        size_t capacity = 0;
        bool done = false;
        UsbTransferResult result;
        std::vector<uint8_t> bytes;
        tarnwick::EventFd completion;
    };
    // A transfer the unit has ready: its bytes (none: a zero-length packet) and when it may leave.
    struct Transfer {
        std::string bytes;
        Clock::time_point ready;
    };

    GarminSimApplication app;
    const uint16_t productId;
    const GarminUsbPath path;

    mutable std::mutex mutex;
    std::condition_variable wake;
    // These flags change how CutTransfers cuts packets; merged wins when both are set.
    bool split = false;
    bool merged = false;
    uint32_t packetSize = 64;
    bool paced = false;
    bool running = false;
    bool stopping = false;
    bool gone = false;
    bool claimed = false;
    int opens = 0;
    std::array<Pipe, 3> pipes;
    std::deque<Transfer> interrupt;
    std::deque<Transfer> bulk;
    // When each queue's last paced transfer leaves, so that the next one follows it.
    Clock::time_point interruptClock{};
    Clock::time_point bulkClock{};
    // Host bytes that do not yet make a whole packet.
    std::string hostInput;
    std::vector<size_t> bulkOutSizes;

    Pipe& PipeOf(UsbPipe pipe) { return pipes[static_cast<size_t>(pipe)]; }

    // ---- Under the lock ----

    void Complete(Pipe& pipe, UsbTransferStatus status, size_t length)
    {
        // Callers hold the lock; setting the eventfd wakes whoever waits on this pipe.
        pipe.pending = false;
        pipe.done = true;
        pipe.result = UsbTransferResult{status, length};
        pipe.completion.Set();
    }

    void Vanish()
    {
        // Once gone, everything queued is dropped and each pending transfer ends as Vanished;
        // TakeHostBytes, Submit and Run check gone.
        gone = true;
        interrupt.clear();
        bulk.clear();
        for (Pipe& pipe : pipes)
            if (pipe.pending)
                Complete(pipe, UsbTransferStatus::Vanished, 0);
    }

    Clock::time_point ReadyTime(Clock::time_point& clock, std::chrono::microseconds cost)
    {
        // Unpaced, the clock's epoch, which is never after now, so CompleteReady takes the
        // transfer at once. Paced, a transfer leaves its cost after the later of the previous one
        // and now: two interrupt transfers queued together leave 1 ms and 2 ms from now.
        if (!paced)
            return Clock::time_point{};
        clock = std::max(clock, Clock::now()) + cost;
        return clock;
    }

    void QueueInterrupt(const std::string& bytes)
    {
        interrupt.push_back({bytes, ReadyTime(interruptClock, std::chrono::milliseconds(1))});
    }

    void QueueBulk(const std::string& bytes)
    {
        // A transfer of kBulkBytesPerFrame bytes costs a millisecond, and the zero-length end
        // costs nothing.
        const auto cost = std::chrono::microseconds(static_cast<int64_t>(bytes.size() * 1000 / kBulkBytesPerFrame));
        bulk.push_back({bytes, ReadyTime(bulkClock, cost)});
    }

    // The unit's packets, cut into transfers as it is told: split, merged, or
    // one a transfer; on the interrupt pipe never more than 64 bytes a transfer.
    std::vector<std::string> CutTransfers(const std::vector<std::string>& packets, size_t most) const
    {
        // With most at 64 and packets of 20 and 60 bytes, merged gives 64 and 16, split gives 10,
        // 10, 30 and 30, and otherwise the result is 20 and 60. Any piece longer than most is cut
        // further.
        std::vector<std::string> transfers;
        if (merged) {
            std::string all;
            for (const std::string& packet : packets)
                all += packet;
            for (size_t at = 0; at < all.size(); at += most)
                transfers.push_back(all.substr(at, most));
            return transfers;
        }
        for (const std::string& packet : packets) {
            std::vector<std::string> pieces;
            if (split && packet.size() > 1)
                pieces = {packet.substr(0, packet.size() / 2), packet.substr(packet.size() / 2)};
            else
                pieces = {packet};
            for (const std::string& piece : pieces)
                for (size_t at = 0; at < piece.size(); at += most)
                    transfers.push_back(piece.substr(at, most));
        }
        return transfers;
    }

    // Sends what the application layer has to say, by the unit's record path.
    void Deliver()
    {
        std::vector<std::string> packets;
        GarminSimPacket packet;
        int number = 0;
        while (app.NextOutgoing(packet, number)) {
            // The oversize fault, checked by the packet's count, writes a huge size in the header
            // while the data keeps its real length.
            const bool oversize = app.FaultAt(GarminSimFault::Oversize, false, number);
            packets.push_back(Header(kApplicationLayer, packet.id,
                                     oversize ? 0x7FFFFFF0u : static_cast<uint32_t>(packet.data.size())) +
                              packet.data);
        }
        // If the application vanishes while producing its packets, none of this burst is queued.
        if (app.HasVanished()) {
            Vanish();
            return;
        }
        // Nobody holds the unit: what it says is lost.
        if (packets.empty() || !claimed)
            return;
        // On the interrupt path every packet goes out on the interrupt pipe. On the bulk path a
        // data-available packet on the interrupt pipe announces the burst, the packets follow on
        // bulk, and an empty transfer ends it.
        if (path == GarminUsbPath::Interrupt) {
            for (const std::string& transfer : CutTransfers(packets, kInterruptPacket))
                QueueInterrupt(transfer);
        } else {
            QueueInterrupt(UsbPacket(kProtocolLayer, kDataAvailable, ""));
            // A merged burst still comes in transfers of at most a bulk read's size.
            for (const std::string& transfer : CutTransfers(packets, 4096))
                QueueBulk(transfer);
            QueueBulk("");
        }
        // Reads that are already waiting take the new transfers now rather than at the thread's
        // next wake.
        CompleteReady();
    }

    // The host's bytes on the bulk OUT pipe: each whole packet is taken.
    void TakeHostBytes()
    {
        // Stops when too few bytes remain for a header, when the packet's data has not all
        // arrived, or once the unit is gone; the rest waits for the next submission.
        while (hostInput.size() >= kHeader && !gone) {
            uint16_t id;
            uint32_t size;
            std::memcpy(&id, &hostInput[4], 2);
            std::memcpy(&size, &hostInput[8], 4);
            if (hostInput.size() < kHeader + size)
                return;
            const uint8_t type = static_cast<uint8_t>(hostInput[0]);
            GarminSimPacket packet{static_cast<uint8_t>(id), hostInput.substr(kHeader, size)};
            hostInput.erase(0, kHeader + size);
            // A start-session request is answered only while the application talks, with the
            // product id widened to four bytes; other protocol-layer packets are ignored.
            if (type == kProtocolLayer) {
                if (id == kStartSession && app.IsTalking()) {
                    // A new session: what the unit had not yet sent of the last one is dropped.
                    interrupt.clear();
                    bulk.clear();
                    const uint32_t unitId = productId;
                    QueueInterrupt(UsbPacket(kProtocolLayer, kSessionStarted,
                                             std::string(reinterpret_cast<const char*>(&unitId), 4)));
                }
                continue;
            }
            // Packets of other layers are dropped without being counted.
            if (type != kApplicationLayer)
                continue;
            // The count comes before the vanish check, so the application can vanish on a given
            // received packet. While it does not talk, a packet is neither recorded nor handled.
            app.CountReceived();
            if (app.HasVanished()) {
                Vanish();
                return;
            }
            if (!app.IsTalking())
                continue;
            // Each packet is answered before the next one is taken, so the replies queue in the
            // order of the host's packets.
            app.RecordHostPacket(packet);
            app.Handle(packet);
            Deliver();
        }
        CompleteReady();
    }

    // Completes the reads whose data has left the unit.
    void CompleteReady()
    {
        const Clock::time_point now = Clock::now();
        // Each waiting read takes from the front transfer of its queue once that transfer is due,
        // and each pipe takes at most one transfer per call. A longer transfer keeps its rest at
        // the front, so a 100-byte transfer to 64-byte reads gives 64 and then 36. An empty
        // transfer completes a read with length 0.
        for (UsbPipe which : {UsbPipe::InterruptIn, UsbPipe::BulkIn}) {
            Pipe& pipe = PipeOf(which);
            std::deque<Transfer>& queue = which == UsbPipe::BulkIn ? bulk : interrupt;
            if (!pipe.pending || queue.empty() || queue.front().ready > now)
                continue;
            Transfer& front = queue.front();
            const size_t count = std::min(pipe.capacity, front.bytes.size());
            pipe.bytes.assign(front.bytes.begin(), front.bytes.begin() + static_cast<std::ptrdiff_t>(count));
            front.bytes.erase(0, count);
            if (front.bytes.empty())
                queue.pop_front();
            Complete(pipe, UsbTransferStatus::Completed, count);
        }
        // Wakes the thread so that it works out its next wake from the changed queues.
        wake.notify_all();
    }

    // When the thread must look again: a paced transfer or a position record due.
    Clock::time_point NextWake() const
    {
        Clock::time_point next = Clock::time_point::max();
        for (UsbPipe which : {UsbPipe::InterruptIn, UsbPipe::BulkIn}) {
            const std::deque<Transfer>& queue = which == UsbPipe::BulkIn ? bulk : interrupt;
            // A queue counts only while a read waits on it, since nothing leaves the queue
            // otherwise.
            if (pipes[static_cast<size_t>(which)].pending && !queue.empty())
                next = std::min(next, queue.front().ready);
        }
        const int64_t position = app.NextPositionAt();
        // Position times are milliseconds of the steady clock, and they count only while the
        // application talks.
        if (position >= 0 && app.IsTalking())
            next = std::min(next, Clock::time_point(std::chrono::milliseconds(position)));
        return next;
    }

    void Run()
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The lock is held except while waiting, so transport calls run between wakes.
        while (!stopping) {
            const Clock::time_point next = NextWake();
            if (next == Clock::time_point::max())
                wake.wait(lock);
            else
                wake.wait_until(lock, next);
            // A wake that comes once the unit is gone does nothing; only stopping ends the loop.
            if (stopping || gone)
                continue;
            app.QueueDuePosition(GarminSimApplication::NowMs());
            Deliver();
            CompleteReady();
        }
    }
};

namespace {

// The program's side of a simulated unit.
class SimulatedTransport : public tarnwick::UsbTransport {
public:
    explicit SimulatedTransport(std::shared_ptr<GarminUsbSimulator::Unit> unit) : m_unit(std::move(unit)) {}
    ~SimulatedTransport() override { Close(); }

    // Open on an open transport succeeds at once. A gone unit, or one claimed by another
    // transport, fails with a message for LastError.
    bool Open() override
    {
        std::lock_guard<std::mutex> lock(m_unit->mutex);
        if (m_open)
            return true;
        if (m_unit->gone) {
            m_error = "no Garmin unit (091e:0003) on USB";
            return false;
        }
        if (m_unit->claimed) {
            m_error = "the Garmin unit on bus 1 device 9 cannot be claimed: Resource busy";
            return false;
        }
        m_unit->claimed = true;
        ++m_unit->opens;
        m_open = true;
        return true;
    }

    // Releases the claim, ends pending transfers as Cancelled and drops host bytes and queued
    // transfers, so the next open starts with nothing left over.
    void Close() override
    {
        std::lock_guard<std::mutex> lock(m_unit->mutex);
        if (!m_open)
            return;
        m_open = false;
        m_unit->claimed = false;
        for (auto& pipe : m_unit->pipes)
            if (pipe.pending)
                m_unit->Complete(pipe, UsbTransferStatus::Cancelled, 0);
        m_unit->hostInput.clear();
        m_unit->interrupt.clear();
        m_unit->bulk.clear();
    }

    bool IsOpen() const override
    {
        std::lock_guard<std::mutex> lock(m_unit->mutex);
        return m_open;
    }
    const std::string& LastError() const override { return m_error; }
    std::string DeviceName() const override { return "bus 1 device 9"; }
    uint32_t PacketSize() const override
    {
        std::lock_guard<std::mutex> lock(m_unit->mutex);
        return m_unit->packetSize;
    }

    bool Submit(UsbPipe which, const uint8_t* data, size_t size) override
    {
        std::lock_guard<std::mutex> lock(m_unit->mutex);
        GarminUsbSimulator::Unit::Pipe& pipe = m_unit->PipeOf(which);
        // A second submission on a pipe whose transfer is pending returns false and changes
        // nothing.
        if (pipe.pending)
            return false;
        // The old result is cleared first, so a refused submission still leaves a result to take,
        // Cancelled when closed or Vanished when gone, and a set completion.
        pipe.done = false;
        pipe.completion.Reset();
        if (!m_open || m_unit->gone) {
            m_unit->Complete(pipe, m_open ? UsbTransferStatus::Vanished : UsbTransferStatus::Cancelled, 0);
            return false;
        }
        pipe.pending = true;
        pipe.capacity = size;
        // A bulk OUT write is taken whole. It completes with its full size, unless the unit
        // vanished while taking it and Vanish has already completed it.
        if (which == UsbPipe::BulkOut) {
            m_unit->bulkOutSizes.push_back(size);
            m_unit->hostInput.append(reinterpret_cast<const char*>(data), size);
            m_unit->TakeHostBytes();
            if (pipe.pending)
                m_unit->Complete(pipe, UsbTransferStatus::Completed, size);
            return true;
        }
        // A read completes at once if a transfer is due; otherwise the thread or a later Deliver
        // completes it.
        m_unit->CompleteReady();
        return true;
    }

    int CompletionHandle(UsbPipe which) const override { return m_unit->PipeOf(which).completion.Handle(); }

    void Cancel(UsbPipe which) override
    {
        std::lock_guard<std::mutex> lock(m_unit->mutex);
        GarminUsbSimulator::Unit::Pipe& pipe = m_unit->PipeOf(which);
        if (pipe.pending)
            m_unit->Complete(pipe, UsbTransferStatus::Cancelled, 0);
    }

    UsbTransferResult TakeResult(UsbPipe which, std::vector<uint8_t>* in) override
    {
        std::lock_guard<std::mutex> lock(m_unit->mutex);
        GarminUsbSimulator::Unit::Pipe& pipe = m_unit->PipeOf(which);
        if (!pipe.done)
            return UsbTransferResult{};
        pipe.done = false;
        pipe.completion.Reset();
        // The bytes are appended to the caller's vector rather than replacing it, and only for
        // reads.
        if (in && which != UsbPipe::BulkOut)
            in->insert(in->end(), pipe.bytes.begin(), pipe.bytes.begin() + static_cast<std::ptrdiff_t>(pipe.result.length));
        return pipe.result;
    }

private:
    std::shared_ptr<GarminUsbSimulator::Unit> m_unit;
    bool m_open = false;
    std::string m_error;
};

// Stands for no unit attached: Open always fails with the no-unit message, and every submission is
// refused.
class AbsentTransport : public tarnwick::UsbTransport {
public:
    bool Open() override
    {
        m_error = "no Garmin unit (091e:0003) on USB";
        return false;
    }
    void Close() override {}
    bool IsOpen() const override { return false; }
    const std::string& LastError() const override { return m_error; }
    std::string DeviceName() const override { return {}; }
    uint32_t PacketSize() const override { return 0; }
    bool Submit(UsbPipe, const uint8_t*, size_t) override { return false; }
    // An eventfd that this transport never sets.
    int CompletionHandle(UsbPipe) const override { return m_never.Handle(); }
    void Cancel(UsbPipe) override {}
    UsbTransferResult TakeResult(UsbPipe, std::vector<uint8_t>*) override
    {
        return UsbTransferResult{UsbTransferStatus::Cancelled, 0};
    }

private:
    std::string m_error;
    tarnwick::EventFd m_never;
};

} // namespace

// The Unit is shared, so transports made by NewTransport keep it alive even after the simulator is
// destroyed.
GarminUsbSimulator::GarminUsbSimulator(GarminSimProfile profile, GarminUsbPath path)
    : m_unit(std::make_shared<Unit>(std::move(profile), path))
{
}

GarminUsbSimulator::~GarminUsbSimulator()
{
    Stop();
}

GarminSimApplication& GarminUsbSimulator::App()
{
    return m_unit->app;
}

void GarminUsbSimulator::SetRecords(uint16_t command, std::vector<GarminSimPacket> records)
{
    m_unit->app.SetRecords(command, std::move(records));
}

std::vector<GarminSimPacket> GarminUsbSimulator::Records(uint16_t command) const
{
    return m_unit->app.Records(command);
}

void GarminUsbSimulator::SetPositionRecords(std::vector<std::string> records, int periodMs)
{
    m_unit->app.SetPositionRecords(std::move(records), periodMs);
}

void GarminUsbSimulator::AddFault(GarminSimFaultAt fault)
{
    m_unit->app.AddFault(fault);
}

std::vector<GarminSimPacket> GarminUsbSimulator::HostPackets() const
{
    return m_unit->app.HostPackets();
}

bool GarminUsbSimulator::HasVanished() const
{
    std::lock_guard<std::mutex> lock(m_unit->mutex);
    return m_unit->gone;
}

void GarminUsbSimulator::SetSplitReads(bool split)
{
    std::lock_guard<std::mutex> lock(m_unit->mutex);
    m_unit->split = split;
}

void GarminUsbSimulator::SetMergedReads(bool merged)
{
    std::lock_guard<std::mutex> lock(m_unit->mutex);
    m_unit->merged = merged;
}

void GarminUsbSimulator::SetPacketSize(uint32_t size)
{
    std::lock_guard<std::mutex> lock(m_unit->mutex);
    m_unit->packetSize = size;
}

void GarminUsbSimulator::SetFullSpeedPacing(bool paced)
{
    std::lock_guard<std::mutex> lock(m_unit->mutex);
    m_unit->paced = paced;
}

std::vector<size_t> GarminUsbSimulator::BulkOutSizes() const
{
    std::lock_guard<std::mutex> lock(m_unit->mutex);
    return m_unit->bulkOutSizes;
}

int GarminUsbSimulator::OpenCount() const
{
    std::lock_guard<std::mutex> lock(m_unit->mutex);
    return m_unit->opens;
}

bool GarminUsbSimulator::IsDrained() const
{
    std::lock_guard<std::mutex> lock(m_unit->mutex);
    // True once every queued transfer has been read or dropped.
    return m_unit->interrupt.empty() && m_unit->bulk.empty();
}

void GarminUsbSimulator::Start()
{
    {
        std::lock_guard<std::mutex> lock(m_unit->mutex);
        if (m_unit->running)
            return;
        m_unit->running = true;
        // Clearing stopping lets the simulator start again after Stop.
        m_unit->stopping = false;
    }
    // The thread holds its own copy of the shared unit.
    m_thread = std::thread([unit = m_unit] { unit->Run(); });
}

void GarminUsbSimulator::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_unit->mutex);
        if (!m_unit->running)
            return;
        m_unit->running = false;
        m_unit->stopping = true;
        // The notify comes under the lock, so the thread sees stopping when it wakes. The join
        // comes after the lock is released, because the thread needs the lock to leave its wait.
        m_unit->wake.notify_all();
    }
    if (m_thread.joinable())
        m_thread.join();
}

std::unique_ptr<tarnwick::UsbTransport> GarminUsbSimulator::NewTransport()
{
    return std::make_unique<SimulatedTransport>(m_unit);
}

GarminUsbSimulator::LinkGuard::LinkGuard(GarminUsbSimulator& unit)
{
    // Until the guard is destroyed, every transport the program asks for is attached to this unit;
    // the lambda holds the simulator by reference, so the simulator must outlive the guard.
    tarnwick::SetGarminUsbTransportFactory([&unit] { return unit.NewTransport(); });
}

GarminUsbSimulator::LinkGuard::~LinkGuard()
{
    tarnwick::SetGarminUsbTransportFactory(nullptr);
}

std::unique_ptr<tarnwick::UsbTransport> NewAbsentUsbTransport()
{
    return std::make_unique<AbsentTransport>();
}
