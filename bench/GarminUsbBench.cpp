// Receiving a 10,000-point track (D301) over USB from a simulated unit paced
// as a full-speed unit (1 ms frames, each carrying one interrupt transfer or
// 1,216 bulk bytes), on both record paths: the communicator's ReceiveRecords
// beside the paced time of the same packets, drained from the same unit
// through the transport alone. TARNWICK_BENCH_POINTS sets another number of
// points (the interrupt path takes about ten seconds a run for the 10,000).
#include "gps/GarminObjectArray.h"
#include "gps/GarminPacketBaseArray.h"
#include "gps/usb/GarminUSBCommunicatorDialog.h"
#include "platform/EventFd.h"
#include "platform/SettingsStore.h"
#include "platform/UiThread.h"
#include "platform/devices/UsbTransport.h"

#include "BenchFolder.h"
#include "GuiApplication.h"

#include "support/GarminSimUnits.h"
#include "support/GarminUsbSimulator.h"
#include "support/GpsProtocolsWriter.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>

using namespace tarnwick::test;
using Clock = std::chrono::steady_clock;

namespace {

int PointCount()
{
    const char* text = std::getenv("TARNWICK_BENCH_POINTS");
    return text ? std::max(2, std::atoi(text)) : 10000;
}

const SimUnit& Unit()
{
    static const SimUnit unit = FindSimUnit("D108");
    return unit;
}

const std::vector<GarminSimPacket>& TrackRecords()
{
    static const std::vector<GarminSimPacket> packets = [] {
        SimTrack track{"LONG WALK", 3, {}};
        for (int i = 0; i < PointCount(); ++i)
            track.points.push_back({Semicircles(-41.2 - i * 1e-5), Semicircles(174.7 + i * 1e-5),
                                    1000000000u + static_cast<uint32_t>(i), 100.0f + i % 50});
        return TrackPackets(Unit(), {track});
    }();
    return packets;
}

// The program's settings and a table listing the unit, in a folder of the bench's own.
void PrepareProgram()
{
    static bool prepared = false;
    if (prepared)
        return;
    prepared = true;
    EnsureWidgetApplication();
    tarnwick::MarkUiThread();
    const std::filesystem::path folder = bench::BenchFolder("tarnwick-usb-bench");
    std::filesystem::create_directories(folder);
    tarnwick::RedirectSettingsFolder((folder / "settings").string());
    setenv("TARNWICK_DATA_DIR", folder.c_str(), 1);
    WriteGpsProtocols(folder.string(), {SimTableEntry(Unit())});
}

GarminUsbPath PathOf(const benchmark::State& state)
{
    return state.range(0) == 0 ? GarminUsbPath::Bulk : GarminUsbPath::Interrupt;
}

// The packets of the transfer the unit sends: start, records, complete.
size_t TransferPackets()
{
    return TrackRecords().size() + 2;
}

// The paced time the transfer needs, by the frame rule alone.
double FrameSeconds(GarminUsbPath path)
{
    if (path == GarminUsbPath::Interrupt)
        return static_cast<double>(TransferPackets()) / 1000.0;
    double bytes = 12 + 2 + 12 + 2; // start and complete
    for (const GarminSimPacket& packet : TrackRecords())
        bytes += 12 + static_cast<double>(packet.data.size());
    return bytes / static_cast<double>(GarminUsbSimulator::kBulkBytesPerFrame) / 1000.0;
}

std::string Packet(uint8_t type, uint16_t id, const std::string& data)
{
    std::string bytes(12, '\0');
    bytes[0] = static_cast<char>(type);
    std::memcpy(&bytes[4], &id, 2);
    const uint32_t size = static_cast<uint32_t>(data.size());
    std::memcpy(&bytes[8], &size, 4);
    return bytes + data;
}

void BM_ReceiveRecords(benchmark::State& state)
{
    PrepareProgram();
    const GarminUsbPath path = PathOf(state);
    int received = 0;
    double elapsed = 0;
    for (auto _ : state) {
        GarminUsbSimulator unit(Unit().profile, path);
        unit.SetRecords(6, TrackRecords());
        unit.SetFullSpeedPacing(true);
        unit.Start();
        GarminUsbSimulator::LinkGuard link(unit);
        CGarminUSBCommunicatorDialog communicator;
        CGPS gps;
        communicator.GetProductData(gps);
        communicator.SendCommand(6);
        const Clock::time_point start = Clock::now();
        std::unique_ptr<CGarminPacketBaseArray> records = communicator.ReceiveRecords();
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        received = records ? records->GetSize() : 0;
        communicator.ClosePort();
        communicator.CloseDialog();
        unit.Stop();
        state.SetIterationTime(elapsed);
    }
    state.counters["records"] = received;
    state.counters["frame_seconds"] = FrameSeconds(path);
}

// The same packets drained through the transport as they leave the paced unit, nothing decoded.
void BM_PacedReference(benchmark::State& state)
{
    PrepareProgram();
    const GarminUsbPath path = PathOf(state);
    tarnwick::EventFd never;
    for (auto _ : state) {
        GarminUsbSimulator unit(Unit().profile, path);
        unit.SetRecords(6, TrackRecords());
        unit.SetFullSpeedPacing(true);
        unit.Start();
        std::unique_ptr<tarnwick::UsbTransport> transport = unit.NewTransport();
        transport->Open();
        const std::string command = Packet(0, 5, "") + Packet(20, 10, std::string("\x06\x00", 2));
        tarnwick::RunUsbTransfer(*transport, tarnwick::UsbPipe::BulkOut,
                                 reinterpret_cast<const uint8_t*>(command.data()), command.size(), nullptr,
                                 never.Handle(), true);
        const Clock::time_point start = Clock::now();
        const auto read = [&](tarnwick::UsbPipe pipe, size_t size) {
            std::vector<uint8_t> bytes;
            tarnwick::RunUsbTransfer(*transport, pipe, nullptr, size, &bytes, never.Handle(), true);
            return bytes;
        };
        if (path == GarminUsbPath::Interrupt) {
            // The session's answer, then one transfer a packet.
            for (size_t i = 0; i < TransferPackets() + 1; ++i)
                read(tarnwick::UsbPipe::InterruptIn, 64);
        } else {
            read(tarnwick::UsbPipe::InterruptIn, 64); // session started
            read(tarnwick::UsbPipe::InterruptIn, 64); // data available
            while (!read(tarnwick::UsbPipe::BulkIn, 4096).empty()) {
            }
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        transport->Close();
        unit.Stop();
    }
    state.counters["frame_seconds"] = FrameSeconds(path);
}

} // namespace

// 0: data available, then the bulk pipe; 1: the interrupt pipe.
BENCHMARK(BM_ReceiveRecords)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PacedReference)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
