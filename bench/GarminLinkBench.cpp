// Downloading a 10,000-point track (D301) from a simulated unit on a
// pseudo-terminal, the unit paced at 9600 baud 8N1 (960 bytes a second each
// way), beside the time the line itself needs: for the records' bytes alone
// (frames and acknowledgements alone make 1.67 times that) and for every byte
// that crossed the line both ways. The link's own share is what is left.
// TARNWICK_BENCH_POINTS sets another number of points (about seven minutes
// for the 10,000).
#include "foundation/Utilities.h"
#include "gps/GarminCommunicatorDialog.h"
#include "gps/GarminObjectArray.h"
#include "gps/GarminTrack.h"
#include "platform/SettingsStore.h"

#include "GuiApplication.h"

#include "support/GarminSimUnits.h"
#include "support/GpsProtocolsWriter.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

using namespace tarnwick::test;

namespace {

constexpr double kBytesPerSecond = 960;

int PointCount()
{
    const char* text = std::getenv("TARNWICK_BENCH_POINTS");
    return text ? std::max(2, std::atoi(text)) : 10000;
}

void BM_DownloadTrackAt9600(benchmark::State& state)
{
    EnsureWidgetApplication();
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tarnwick-link-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    tarnwick::RedirectSettingsFolder((folder / "settings").string());
    setenv("TARNWICK_DATA_DIR", folder.c_str(), 1);
    const SimUnit unit = FindSimUnit("D108");
    WriteGpsProtocols(folder.string(), {SimTableEntry(unit)});

    SimTrack track{"LONG WALK", 3, {}};
    for (int i = 0; i < PointCount(); ++i)
        track.points.push_back({Semicircles(-41.2 - i * 1e-5), Semicircles(174.7 + i * 1e-5),
                                1000000000u + static_cast<uint32_t>(i), 100.0f + i % 50});
    const std::vector<GarminSimPacket> packets = TrackPackets(unit, {track});
    double recordBytes = 0;
    for (const GarminSimPacket& packet : packets)
        recordBytes += static_cast<double>(packet.data.size());

    double elapsed = 0, wireBytes = 0;
    int received = 0;
    for (auto _ : state) {
        GarminSimulator simulator(unit.profile);
        simulator.SetRecords(6, packets);
        simulator.SetBaudRate(9600);
        simulator.Start();
        tarnwick::WriteSettingsText("COM1", simulator.DevicePath(), "Machine");
        CGarminCommunicatorDialog communicator;
        communicator.m_nPort = 1;
        communicator.m_PortSettings = "9600,N,8,1";
        CGarminObjectArray tracks;
        const auto start = std::chrono::steady_clock::now();
        communicator.ReceiveTracks(tracks, true);
        elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        communicator.ClosePort();
        communicator.CloseDialog();
        simulator.Stop();
        wireBytes = static_cast<double>(simulator.BytesSent() + simulator.BytesReceived());
        received = tracks.IsEmpty() ? 0 : dynamic_cast<CGarminTrack&>(tracks.GetAt(0)).m_Path.GetCount();
        state.SetIterationTime(elapsed);
    }
    state.counters["points"] = received;
    state.counters["seconds"] = elapsed;
    state.counters["records_seconds"] = recordBytes / kBytesPerSecond;
    state.counters["wire_seconds"] = wireBytes / kBytesPerSecond;
    state.counters["x_records"] = elapsed / (recordBytes / kBytesPerSecond);
    state.counters["x_wire"] = elapsed / (wireBytes / kBytesPerSecond);
    unsetenv("TARNWICK_DATA_DIR");
    std::error_code error;
    std::filesystem::remove_all(folder, error);
}

} // namespace

BENCHMARK(BM_DownloadTrackAt9600)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
