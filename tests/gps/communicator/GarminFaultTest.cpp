// Faults of the line and of the unit, one table: damaged frames, refusals,
// records sent again and acknowledgements lost either way are recovered
// from; a flood or silence shows "GPS not responding" within a second and
// ends with Cancel; a unit that vanishes ends the transfer with
// "Communications halted", the list under way dropped and the earlier ones
// kept; a list the unit keeps refusing halts.
#include "CommunicatorFixture.h"
#include "GarminExpectations.h"

#include "gps/GarminRoute.h"
#include "gps/GarminTrack.h"

#include "support/CaseNames.h"

#include <chrono>

namespace garmin_fault_test {

using namespace tarnwick::test;
using Clock = std::chrono::steady_clock;

namespace {

enum class Operation { Download, Upload };
enum class Outcome {
    Recovered,
    NotRespondingUntilCancel, // the transfer under way ends with Cancel
    Halted,
};

struct FaultCase {
    const char* name;
    std::vector<GarminSimFaultAt> faults;
    Operation operation;
    Outcome outcome;
    // For downloads: the lists that arrive (routes, waypoints, tracks); for
    // uploads: the lists the unit holds (waypoints, tracks, routes).
    std::vector<bool> complete;
    // Start-of-records packets the host sent in an upload, resends included
    // (each list once: 5), or -1.
    int starts = -1;
    // Whether the host answered a damaged frame with a NAK.
    bool hostNak = false;
};

// The unit's own packets, in the order it first sends them in a download of
// routes, waypoints (which fetches the routes again) and tracks from the D108
// unit: 1 product data, 2 capabilities; routes 3 .. 16; routes again 17 .. 30;
// waypoints: 31 start, 32 .. 37 records, 38 complete; tracks 39 .. 52.
// The host's packets in an upload: 1 product request; waypoints: 2 start,
// 3 .. 8 records, 9 complete; the first track 10 .. 18, the second 19 .. 25;
// the routes after them.
const FaultCase kCases[] = {
    {"a record with a bad checksum", {{GarminSimFault::BadChecksum, false, 33}}, Operation::Download,
     Outcome::Recovered, {true, true, true}, -1, true},
    {"garbage between frames", {{GarminSimFault::Garbage, false, 34}, {GarminSimFault::Garbage, false, 45}},
     Operation::Download, Outcome::Recovered, {true, true, true}, -1, true},
    // As from a unit whose ACKs came late: a route's point, the waypoints'
    // start, one of them and their end, and a track point, each sent three
    // times.
    {"records sent again before their ACKs came",
     {{GarminSimFault::Resend, false, 5}, {GarminSimFault::Resend, false, 31}, {GarminSimFault::Resend, false, 33},
      {GarminSimFault::Resend, false, 38}, {GarminSimFault::Resend, false, 42}},
     Operation::Download, Outcome::Recovered, {true, true, true}},
    // A route's point, a waypoint and a track point sent again after the
    // unit's wait for their ACKs ran out.
    {"ACKs lost on the line",
     {{GarminSimFault::AckLost, false, 5}, {GarminSimFault::AckLost, false, 33}, {GarminSimFault::AckLost, false, 42}},
     Operation::Download, Outcome::Recovered, {true, true, true}},
    {"a NAK from the unit", {{GarminSimFault::Nak, true, 4}}, Operation::Upload, Outcome::Recovered,
     {true, true, true}, 5},
    {"two lost ACKs restart the list", {{GarminSimFault::LoseAcks, true, 5, 2}}, Operation::Upload,
     Outcome::Recovered, {true, true, true}, 6},
    {"a flood", {{GarminSimFault::Flood, false, 33}}, Operation::Download, Outcome::NotRespondingUntilCancel,
     {true, false, false}},
    {"silence", {{GarminSimFault::Silence, false, 33}}, Operation::Download, Outcome::NotRespondingUntilCancel,
     {true, false, false}},
    {"silence during an upload", {{GarminSimFault::Silence, true, 12}}, Operation::Upload,
     Outcome::NotRespondingUntilCancel, {true, false, false}},
    {"vanishing in a download", {{GarminSimFault::Vanish, false, 34}}, Operation::Download, Outcome::Halted,
     {true, false, false}},
    {"vanishing in an upload", {{GarminSimFault::Vanish, true, 12}}, Operation::Upload, Outcome::Halted,
     {true, false, false}, 2},
    // The waypoints' closing packet (the host's ninth) refused, and its resend.
    {"the closing packet refused", {{GarminSimFault::Nak, true, 9, 2}}, Operation::Upload, Outcome::Halted,
     {false, false, false}, 1},
    // The tracks' list: its header refused twice, then twice two starts (each sent twice).
    {"a list refused every time", {{GarminSimFault::Nak, true, 11, 1000}}, Operation::Upload, Outcome::Halted,
     {true, false, false}, 6},
};

CGarminObjectArray UploadWaypoints()
{
    CGarminObjectArray list;
    for (const SimWaypoint& sample : SampleWaypoints())
        list.Add(std::make_unique<CGarminWayPoint>(ExpectedWaypoint(sample, "D108")));
    return list;
}

CGarminObjectArray UploadTracks()
{
    CGarminObjectArray list;
    for (const SimTrack& sample : SampleTracks()) {
        auto track = std::make_unique<CGarminTrack>();
        track->m_Name = sample.name;
        for (const SimTrackPoint& point : sample.points)
            track->m_Path.GetPoints().push_back(CGeoPoint(point.latitude, point.longitude, 10, 0));
        list.Add(std::move(track));
    }
    return list;
}

CGarminObjectArray UploadRoutes()
{
    CGarminObjectArray list;
    for (const SimRoute& sample : SampleRoutes()) {
        auto route = std::make_unique<CGarminRoute>();
        route->m_Name = sample.name;
        for (const SimWaypoint& point : sample.points)
            route->m_WayPoints.Add(std::make_unique<CGarminWayPoint>(ExpectedWaypoint(point, "D108")));
        list.Add(std::move(route));
    }
    return list;
}

int Count(const std::vector<GarminSimPacket>& packets, uint8_t id)
{
    int count = 0;
    for (const GarminSimPacket& packet : packets)
        count += packet.id == id;
    return count;
}

class GarminFault : public CommunicatorTest, public ::testing::WithParamInterface<FaultCase> {};

std::string CaseName(const ::testing::TestParamInfo<FaultCase>& info)
{
    return CaseNameOf(info.param.name);
}

// Watches the status while a transfer runs: how long "GPS not responding"
// took to show after the unit's last packet, then presses Cancel.
class NotRespondingWatch {
public:
    explicit NotRespondingWatch(CBaseGarminCommunicatorDialog& communicator) : m_communicator(&communicator)
    {
        m_lastChange = Clock::now();
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Sample(); });
        m_timer.start(10);
    }
    long long ShownAfterMs() const { return m_shownAfterMs; }

private:
    void Sample()
    {
        if (!m_communicator)
            return;
        if (m_communicator->m_PacketsReceived != m_received) {
            m_received = m_communicator->m_PacketsReceived;
            m_lastChange = Clock::now();
            return;
        }
        if (m_shownAfterMs < 0 && m_communicator->GetStatusText().contains(QStringLiteral("GPS not responding"))) {
            m_shownAfterMs =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_lastChange).count();
            CancelAfter(*m_communicator, 200);
        }
    }

    QPointer<CBaseGarminCommunicatorDialog> m_communicator;
    QTimer m_timer;
    int m_received = -1;
    Clock::time_point m_lastChange;
    long long m_shownAfterMs = -1;
};

} // namespace

TEST_P(GarminFault, IsRecoveredOrEndsCleanly)
{
    const FaultCase& c = GetParam();
    const SimUnit unit = FindSimUnit("D108");
    GarminSimulator& simulator = AddUnit(unit, 1, c.operation == Operation::Download);
    for (const GarminSimFaultAt& fault : c.faults)
        simulator.AddFault(fault);
    simulator.Start();
    auto communicator = NewCommunicator();
    Watchdog watchdog(*communicator, 30);
    std::unique_ptr<NotRespondingWatch> watch;
    if (c.outcome == Outcome::NotRespondingUntilCancel)
        watch = std::make_unique<NotRespondingWatch>(*communicator);

    if (c.operation == Operation::Download) {
        CGarminObjectArray routes, waypoints, tracks;
        communicator->ReceiveRoutes(routes, true);
        if (!communicator->m_bCancelled)
            communicator->ReceiveWaypoints(waypoints, false);
        if (!communicator->m_bCancelled)
            communicator->ReceiveTracks(tracks, true);
        EXPECT_EQ(Describe(routes), c.complete[0] ? ExpectedRoutes(unit) : std::vector<std::string>{});
        EXPECT_EQ(Describe(waypoints), c.complete[1] ? ExpectedWaypoints(unit) : std::vector<std::string>{});
        EXPECT_EQ(Describe(tracks), c.complete[2] ? ExpectedTracks(unit) : std::vector<std::string>{});
    } else {
        CGarminObjectArray waypoints = UploadWaypoints(), tracks = UploadTracks(), routes = UploadRoutes();
        communicator->SendWaypoints(waypoints);
        if (!communicator->m_bCancelled)
            communicator->SendTracks(tracks);
        if (!communicator->m_bCancelled)
            communicator->SendRoutes(routes);
        // Exactly one copy of each list that went through, nothing of the others.
        EXPECT_EQ(Count(simulator.Records(7), 35), c.complete[0] ? 6 : 0);
        if (c.complete[0]) {
            // Each waypoint once, in order: none lost for another held twice.
            std::vector<std::string> held, sent;
            for (const GarminSimPacket& packet : simulator.Records(7))
                held.push_back(packet.data.substr(48, packet.data.find('\0', 48) - 48));
            for (const SimWaypoint& sample : SampleWaypoints())
                sent.push_back(sample.name);
            EXPECT_EQ(held, sent);
        }
        EXPECT_EQ(Count(simulator.Records(6), 99), c.complete[1] ? 2 : 0);
        EXPECT_EQ(Count(simulator.Records(6), 34), c.complete[1] ? 10 : 0);
        EXPECT_EQ(Count(simulator.Records(4), 29), c.complete[2] ? 2 : 0);
    }
    communicator->ClosePort();
    communicator->CloseDialog();
    if (c.starts >= 0)
        EXPECT_EQ(Count(simulator.HostPackets(), 27), c.starts);
    if (c.hostNak)
        EXPECT_GE(Count(simulator.HostPackets(), 21), 1);

    if (c.outcome == Outcome::Recovered) {
        EXPECT_TRUE(Boxes().empty());
        EXPECT_FALSE(communicator->m_bCancelled);
    } else {
        EXPECT_EQ(Boxes(), std::vector<std::string>{"GPS: Communications halted"});
        EXPECT_TRUE(communicator->m_bCancelled);
    }
    if (watch) {
        EXPECT_GE(watch->ShownAfterMs(), 0) << "\"GPS not responding\" never showed";
        EXPECT_LE(watch->ShownAfterMs(), 1000);
    }
    EXPECT_FALSE(communicator->m_SerialPort.IsOpen());
    EXPECT_FALSE(communicator->IsWindowOpen());
}

INSTANTIATE_TEST_SUITE_P(Faults, GarminFault, ::testing::ValuesIn(kCases), CaseName);

} // namespace garmin_fault_test
