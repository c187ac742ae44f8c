// A download as Import from GPS runs it (routes, waypoints, tracks, each
// turned into user features), from a simulated unit on a pseudo-terminal
// holding 2,000 waypoints, 50 routes of 30 points and a 10,000-point track:
// its time, and the longest gap between the turns of a 1 ms timer on the UI
// thread while the communicator transfers, beside the same timer left idle
// for as long. The window stays live while the gap stays under a frame (16 ms).
#include "foundation/QuillonOptions.h"
#include "geodata/features/UserFeature.h"
#include "gps/GarminCommunicatorDialog.h"
#include "gps/GarminObjectArray.h"
#include "gps/GarminRoute.h"
#include "gps/GarminToUserFeature.h"
#include "gps/GarminTrack.h"
#include "platform/SettingsStore.h"

#include "GuiApplication.h"

#include "support/GarminSimUnits.h"
#include "support/GpsProtocolsWriter.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <unistd.h>

using namespace tarnwick::test;

namespace {

// The longest gap between two turns of a 1 ms timer while it runs.
class GapMeter {
public:
    // The gap grows only while the event loop dispatches, because a Qt timer turns only then, so a
    // call that holds the UI thread shows up as one long gap.
    GapMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // Each turn keeps the largest time since the previous turn; at 1 ms a period, a 40 ms
            // stall reads as about 40.
            const qint64 now = m_clock.nsecsElapsed();
            m_longestNs = std::max(m_longestNs, now - m_lastNs);
            m_lastNs = now;
        });
        m_clock.start();
        // Zero matches the clock just started, so the first gap counts from construction.
        m_lastNs = 0;
        // With a precise 1 ms timer, ordinary gaps stay near 1 ms, and one near 16 ms means a
        // missed frame.
        m_timer.start(1);
    }
    // Nanoseconds to milliseconds: 16,000,000 reads as 16.
    double LongestMs() const { return static_cast<double>(m_longestNs) / 1e6; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastNs = 0;
    qint64 m_longestNs = 0;
};

// Names are the prefix and index, so each is distinct within one call; latitude falls and
// longitude rises by 1e-4 a step.
std::vector<SimWaypoint> ManyWaypoints(int count, const std::string& prefix)
{
    std::vector<SimWaypoint> waypoints;
    for (int i = 0; i < count; ++i)
        waypoints.push_back({prefix + std::to_string(i), Semicircles(-41.0 - i * 1e-4), Semicircles(174.0 + i * 1e-4),
                             100.0f, 18, 0, 1.0e25f, "Benchmark point"});
    return waypoints;
}

struct Download {
    double seconds = 0;
    double longestGapMs = 0;
    int features = 0;
};

// The records are waypoints, routes and track, in that order, each given to the simulator under
// its own number before it starts.
Download RunDownload(const SimUnit& unit, const std::vector<GarminSimPacket> (&records)[3])
{
    GarminSimulator simulator(unit.profile);
    simulator.SetRecords(7, records[0]);
    simulator.SetRecords(4, records[1]);
    simulator.SetRecords(6, records[2]);
    simulator.Start();
    tarnwick::WriteSettingsText("COM1", simulator.DevicePath(), "Machine");
    const CQuillonOptions options;
    Download result;
    {
        CGarminCommunicatorDialog communicator;
        communicator.m_nPort = 1;
        communicator.m_PortSettings = "9600,N,8,1";
        std::vector<std::unique_ptr<CUserFeature>> features;
        // The meter is made just before the clock starts, so its gaps cover the transfers and
        // conversions together.
        GapMeter meter;
        const auto start = std::chrono::steady_clock::now();
        CGarminObjectArray routes, waypoints, tracks;
        communicator.ReceiveRoutes(routes, true);
        // Routes are converted as soon as they arrive, before the waypoint transfer starts, as the
        // import does.
        for (int i = 0; i < routes.GetSize(); ++i)
            features.push_back(tarnwick::NavigationRouteFromGarmin(dynamic_cast<CGarminRoute&>(routes.GetAt(i)),
                                                                  options, 2));
        communicator.ReceiveWaypoints(waypoints, false);
        for (int i = 0; i < waypoints.GetSize(); ++i)
            features.push_back(tarnwick::PlaceFromGarmin(waypoints.GetAt(i), options, 2));
        communicator.ReceiveTracks(tracks, true);
        for (int i = 0; i < tracks.GetSize(); ++i)
            features.push_back(
                tarnwick::TrackFromGarmin(dynamic_cast<CGarminTrack&>(tracks.GetAt(i)), options, 2));
        communicator.ClosePort();
        communicator.CloseDialog();
        // The time covers every transfer, each conversion, and closing the port and dialog.
        result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        result.longestGapMs = meter.LongestMs();
        result.features = static_cast<int>(features.size());
    }
    simulator.Stop();
    return result;
}

// The event loop runs with nothing else to do for the given time, giving the timer's own gaps as
// the baseline.
double IdleGapMs(double seconds)
{
    GapMeter meter;
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
    return meter.LongestMs();
}

void BM_DownloadToFeatures(benchmark::State& state)
{
    EnsureWidgetApplication();
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tarnwick-gps-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    tarnwick::RedirectSettingsFolder((folder / "settings").string());
    setenv("TARNWICK_DATA_DIR", folder.c_str(), 1);
    const SimUnit unit = FindSimUnit("D108");
    WriteGpsProtocols(folder.string(), {SimTableEntry(unit)});

    std::vector<SimRoute> routes;
    for (int r = 0; r < 50; ++r)
        routes.push_back({"ROUTE " + std::to_string(r), ManyWaypoints(30, "R" + std::to_string(r) + "P")});
    SimTrack track{"LONG WALK", 3, {}};
    for (int i = 0; i < 10000; ++i)
        track.points.push_back({Semicircles(-41.2 - i * 1e-5), Semicircles(174.7 + i * 1e-5),
                                1000000000u + static_cast<uint32_t>(i), 100.0f + static_cast<float>(i % 50)});
    // The packets are built once, outside the timed loop: 2,000 waypoints, 50 routes of 30 points
    // (1,500 points) and 10,000 track points.
    const std::vector<GarminSimPacket> records[3] = {WaypointPackets(unit, ManyWaypoints(2000, "W")),
                                                     RoutePackets(unit, routes), TrackPackets(unit, {track})};
    Download download;
    for (auto _ : state) {
        download = RunDownload(unit, records);
        state.SetIterationTime(download.seconds);
    }
    state.counters["features"] = download.features;
    state.counters["seconds"] = download.seconds;
    state.counters["gap_ms"] = download.longestGapMs;
    // The idle run is capped at 5 s, so a 20 s download is compared with 5 s of idling.
    state.counters["idle_gap_ms"] = IdleGapMs(std::min(download.seconds, 5.0));
    unsetenv("TARNWICK_DATA_DIR");
    std::error_code error;
    std::filesystem::remove_all(folder, error);
}

} // namespace

// A single iteration with manual time reports only the download's own seconds, leaving setup and
// packet building out.
BENCHMARK(BM_DownloadToFeatures)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
