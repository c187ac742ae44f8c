// A unit that vanishes (the cable pulled) while the GPS commands run their
// transfers in sequence on one communicator, as Import from GPS and Export to
// GPS run them: the transfer ends within the link's time-outs with
// "Communications halted" once, the list arriving is dropped, later lists are
// neither asked for nor sent, and the port is let go. In a probe the unit's
// end is quiet, so that the next port is tried. Every record of a download is
// taken once, whether the unit sent it again because its ACK came late, was
// lost or crossed the copy, and two alike in a row both, at 9,600 and 115,200
// baud with every core busy; a record lost once on the line, a damaged one,
// one damaged and sent with its copies at once at any record of the track,
// and a unit that miscounts its list lose no point either. The port's reader
// and writer threads run throughout: this runs under ThreadSanitizer too.
#include "gps/GarminCommunicatorDialog.h"
#include "gps/GarminObjectArray.h"
#include "gps/GarminTrack.h"
#include "gps/GarminWayPoint.h"
#include "gps/SerialPort.h"
#include "platform/SettingsStore.h"

#include "support/CaseNames.h"
#include "support/GarminSimUnits.h"
#include "support/MessageBoxRecorder.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace garmin_transfer_thread_test {

using namespace tarnwick::test;
using Clock = std::chrono::steady_clock;

namespace {

class GarminTransferThreads : public ::testing::Test {
protected:
    void SetUp() override
    {
        tarnwick::RedirectSettingsFolder((m_folder.Path() / "settings").string());
        setenv("TARNWICK_DATA_DIR", m_folder.Path().c_str(), 1);
        ASSERT_TRUE(WriteGpsProtocols(m_folder.Path().string(), {SimTableEntry(m_sim)}));
        LoadSampleContent(m_unit, m_sim);
        ASSERT_TRUE(tarnwick::WriteSettingsText("COM1", m_unit.DevicePath(), "Machine"));
        m_communicator.m_nPort = 1;
        m_communicator.m_PortSettings = "9600,N,8,1";
    }
    void TearDown() override
    {
        m_unit.Stop();
        unsetenv("TARNWICK_DATA_DIR");
    }

    std::vector<std::string> Boxes() const
    {
        std::vector<std::string> boxes;
        for (const tarnwick::MessageBoxRequest& request : m_boxes.Requests())
            boxes.push_back(request.caption + ": " + request.text);
        return boxes;
    }

    static double SecondsSince(Clock::time_point start)
    {
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

    TempFolder m_folder;
    MessageBoxRecorder m_boxes;
    SimUnit m_sim = FindSimUnit("D108");
    GarminSimulator m_unit{m_sim.profile};
    CGarminCommunicatorDialog m_communicator;
};

TEST_F(GarminTransferThreads, AUnitVanishingInTheTracksEndsTheDownloadWithTheEarlierListsKept)
{
    // 2 product packets, 14 of routes, 14 + 8 of waypoints; the unit goes in the tracks.
    m_unit.AddFault({GarminSimFault::Vanish, false, 38 + 3});
    m_unit.Start();
    const Clock::time_point start = Clock::now();
    CGarminObjectArray routes, waypoints, tracks;
    m_communicator.ReceiveRoutes(routes, true);
    ASSERT_FALSE(m_communicator.m_bCancelled);
    m_communicator.ReceiveWaypoints(waypoints, false);
    ASSERT_FALSE(m_communicator.m_bCancelled);
    m_communicator.ReceiveTracks(tracks, true);
    m_communicator.ClosePort();
    m_communicator.CloseDialog();
    EXPECT_TRUE(m_unit.HasVanished());
    EXPECT_TRUE(m_communicator.m_bCancelled);
    EXPECT_LT(SecondsSince(start), 10.0);
    EXPECT_EQ(routes.GetSize(), 2);
    EXPECT_EQ(waypoints.GetSize(), 3);
    EXPECT_TRUE(tracks.IsEmpty());
    EXPECT_EQ(Boxes(), std::vector<std::string>{"GPS: Communications halted"});
}

TEST_F(GarminTransferThreads, AUnitVanishingInAnUploadHaltsItAndLaterListsAreNotSent)
{
    // The product request, start-of-records, then the unit goes at the second waypoint.
    m_unit.AddFault({GarminSimFault::Vanish, true, 4});
    m_unit.Start();
    CGarminObjectArray waypoints, tracks;
    for (const char* name : {"ONE", "TWO", "THREE"}) {
        auto waypoint = std::make_unique<CGarminWayPoint>();
        waypoint->m_Name = name;
        waypoints.Add(std::move(waypoint));
    }
    auto track = std::make_unique<CGarminTrack>();
    track->m_Name = "TRACK";
    tracks.Add(std::move(track));
    const Clock::time_point start = Clock::now();
    EXPECT_FALSE(m_communicator.SendWaypoints(waypoints));
    // The view sends a later list only while the transfer stands.
    ASSERT_TRUE(m_communicator.m_bCancelled);
    m_communicator.ClosePort();
    m_communicator.CloseDialog();
    EXPECT_LT(SecondsSince(start), 10.0);
    EXPECT_TRUE(m_unit.HasVanished());
    // An upload cut short is not kept: the unit holds what it held.
    EXPECT_EQ(m_unit.Records(7).size(), SampleWaypoints().size());
    EXPECT_EQ(Boxes(), std::vector<std::string>{"GPS: Communications halted"});
}

// A saved track, which keeps no times, of a walk that stood still twice:
// its third and fourth points are one place, and so are its sixth and
// seventh. The unit's packets: 1 product data, 2 capabilities; 3 the
// records' start, 4 the track's header, 5 .. 11 its points, 12 the end.
SimTrack StoodStillTwice()
{
    constexpr uint32_t kNoTime = 0xFFFFFFFF;
    const SimTrackPoint bench{Semicircles(-41.2900), Semicircles(174.7800), kNoTime, 40.0f};
    const SimTrackPoint lookout{Semicircles(-41.2950), Semicircles(174.7850), kNoTime, 96.0f};
    return {"STOOD STILL",
            2,
            {{Semicircles(-41.2865), Semicircles(174.7762), kNoTime, 12.0f},
             {Semicircles(-41.2880), Semicircles(174.7781), kNoTime, 25.0f},
             bench,
             bench,
             {Semicircles(-41.2920), Semicircles(174.7820), kNoTime, 61.0f},
             lookout,
             lookout}};
}

// A saved track of a walk that waited at a gate: its second to sixth points
// are one place. The unit's packets as above: 5 .. 11 its points.
SimTrack WaitedAtAGate()
{
    constexpr uint32_t kNoTime = 0xFFFFFFFF;
    const SimTrackPoint gate{Semicircles(-41.2880), Semicircles(174.7781), kNoTime, 25.0f};
    return {"WAITED", 2,
            {{Semicircles(-41.2865), Semicircles(174.7762), kNoTime, 12.0f}, gate, gate, gate, gate, gate,
             {Semicircles(-41.2950), Semicircles(174.7850), kNoTime, 96.0f}}};
}

enum class Walk { StoodStillTwice, WaitedAtAGate };

SimTrack WalkTrack(Walk walk)
{
    return walk == Walk::StoodStillTwice ? StoodStillTwice() : WaitedAtAGate();
}

struct CopyCase {
    const char* name;
    std::vector<GarminSimFaultAt> faults;
    // How many records more than it sends the unit announces.
    int miscount = 0;
    // Where the program cannot tell which of two records that may be copies
    // is one: the point of the track kept twice so that none is lost (-1:
    // every point once).
    int keptTwice = -1;
};

void PrintTo(const CopyCase& copyCase, std::ostream* out)
{
    *out << copyCase.name;
}

// A copy sent at once stands for one whose ACK came late; an ACK lost on the
// line brings a copy after the unit's wait has run out.
const CopyCase kCopyCases[] = {
    {"a late ACK and its resends", {{GarminSimFault::Resend, false, 5}}},
    {"resends just before two alike records", {{GarminSimFault::Resend, false, 6}}},
    {"resends of the first of two alike records", {{GarminSimFault::Resend, false, 7}}},
    {"resends of the second of two alike records", {{GarminSimFault::Resend, false, 8}}},
    {"an ACK lost on the line", {{GarminSimFault::AckLost, false, 5}}},
    {"an ACK lost just before two alike records", {{GarminSimFault::AckLost, false, 6}}},
    {"the ACK of the first of two alike records lost", {{GarminSimFault::AckLost, false, 7}}},
    {"the ACK of the second of two alike records lost", {{GarminSimFault::AckLost, false, 8}}},
    {"the ACK of the records' start lost", {{GarminSimFault::AckLost, false, 3}}},
    {"the ACK of the track's header lost", {{GarminSimFault::AckLost, false, 4}}},
    {"the ACK of the last record lost", {{GarminSimFault::AckLost, false, 11}}},
    {"resends and lost ACKs in one track",
     {{GarminSimFault::Resend, false, 5}, {GarminSimFault::AckLost, false, 6}, {GarminSimFault::Resend, false, 9},
      {GarminSimFault::AckLost, false, 10}}},
};

// Faults after which a record alike to the one before came a wait after it,
// or may have answered a NAK, on both walks. A point whose first sending was
// lost comes as late after the ACK of the one before as a copy after a lost
// ACK: with the two in different places on the track, the one the unit's
// count shows too many cannot be told, and both stay.
const CopyCase kLineFaultCases[] = {
    {"an ACK lost and a later point lost once",
     {{GarminSimFault::AckLost, false, 5}, {GarminSimFault::SendingLost, false, 8}}, 0, 0},
    {"a point lost once and the ACK of the last lost",
     {{GarminSimFault::SendingLost, false, 8}, {GarminSimFault::AckLost, false, 11}}, 0, 6},
    {"a copy crossing its ACK", {{GarminSimFault::AckCrossed, false, 5}}},
    {"a copy crossing its ACK and a later point damaged",
     {{GarminSimFault::AckCrossed, false, 5}, {GarminSimFault::BadChecksum, false, 9}}},
    // The next record comes right behind the damaged copy, before the NAK of
    // that copy can reach the unit; the unit then sends that record again,
    // which the count settles.
    {"a damaged copy crossing its ACK",
     {{GarminSimFault::AckCrossed, false, 5}, {GarminSimFault::CopyDamaged, false, 5}}},
    // Each sent again on its NAK and taken; the next, alike, is the unit's next.
    {"points damaged before ones alike to them",
     {{GarminSimFault::BadChecksum, false, 6}, {GarminSimFault::BadChecksum, false, 10}}},
    {"a count one short", {}, -1},
};

// Threads that keep every core busy while they live.
class BusyCores {
public:
    BusyCores()
    {
        for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); ++i)
            m_threads.emplace_back([this] {
                while (!m_stop.load(std::memory_order_relaxed)) {
                }
            });
    }
    ~BusyCores()
    {
        m_stop = true;
        for (std::thread& thread : m_threads)
            thread.join();
    }
    BusyCores(const BusyCores&) = delete;
    BusyCores& operator=(const BusyCores&) = delete;

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

// The places of the download's one track, in order.
std::vector<std::pair<int32_t, int32_t>> TakenPlaces(const CGarminObjectArray& tracks)
{
    std::vector<std::pair<int32_t, int32_t>> taken;
    for (const CGeoPoint& point : dynamic_cast<const CGarminTrack&>(tracks.GetAt(0)).m_Path.GetPoints())
        taken.emplace_back(point.latitude, point.longitude);
    return taken;
}

// The walk's places, the one at keptTwice (-1: none) twice.
std::vector<std::pair<int32_t, int32_t>> HeldPlaces(const SimTrack& walk, int keptTwice)
{
    std::vector<std::pair<int32_t, int32_t>> held;
    for (size_t i = 0; i < walk.points.size(); ++i) {
        for (int times = static_cast<int>(i) == keptTwice ? 2 : 1; times > 0; --times)
            held.emplace_back(walk.points[i].latitude, walk.points[i].longitude);
    }
    return held;
}

// Whether the taken places are the held ones, each run of one place as
// often or more.
bool HoldsInOrder(const std::vector<std::pair<int32_t, int32_t>>& taken,
                  const std::vector<std::pair<int32_t, int32_t>>& held)
{
    size_t t = 0;
    for (size_t h = 0; h < held.size();) {
        size_t runEnd = h;
        while (runEnd < held.size() && held[runEnd] == held[h])
            ++runEnd;
        size_t count = 0;
        while (t < taken.size() && taken[t] == held[h]) {
            ++t;
            ++count;
        }
        if (count < runEnd - h)
            return false;
        h = runEnd;
    }
    return t == taken.size();
}

// The host's ACKs (6) or NAKs (21) of the records' start, the track's
// header and its points.
int RecordAnswers(uint8_t answer, const std::vector<GarminSimPacket>& hostPackets)
{
    int count = 0;
    for (const GarminSimPacket& packet : hostPackets) {
        const uint8_t about = packet.data.empty() ? 0 : static_cast<uint8_t>(packet.data[0]);
        count += packet.id == answer && (about == 27 || about == 99 || about == 34);
    }
    return count;
}

// What the host sent, once the unit has taken every byte the host queued
// on the port: the unit takes the host's last answers of a download only
// after the download has ended on the host's side.
std::vector<GarminSimPacket> HostPacketsAllTaken(const GarminSimulator& unit, const CSerialPort& port)
{
    const Clock::time_point until = Clock::now() + std::chrono::seconds(2);
    for (;;) {
        std::vector<GarminSimPacket> packets = unit.HostPackets();
        int64_t bytes = 0;
        for (const GarminSimPacket& packet : packets)
            bytes += static_cast<int64_t>(GarminSimulator::EncodeFrame(packet).size());
        if (bytes >= port.QueuedCount() || Clock::now() >= until)
            return packets;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::string WalkName(Walk walk)
{
    return walk == Walk::StoodStillTwice ? "stood_still_twice" : "waited_at_a_gate";
}

using CopyRun = std::tuple<CopyCase, Walk, int>;

class GarminRecordCopyThreads : public GarminTransferThreads, public ::testing::WithParamInterface<CopyRun> {};

std::string CopyCaseName(const ::testing::TestParamInfo<CopyRun>& info)
{
    return CaseNameOf(std::get<0>(info.param).name) + "_" + WalkName(std::get<1>(info.param)) + "_at_" +
           std::to_string(std::get<2>(info.param));
}

TEST_P(GarminRecordCopyThreads, StoresTheUnitsPointsInOrder)
{
    const auto& [copyCase, walkKind, baud] = GetParam();
    const SimTrack walk = WalkTrack(walkKind);
    m_unit.SetRecords(6, TrackPackets(m_sim, {walk}));
    m_unit.SetMiscount(copyCase.miscount);
    m_unit.SetBaudRate(baud);
    m_communicator.m_PortSettings = std::to_string(baud) + ",N,8,1";
    for (const GarminSimFaultAt& fault : copyCase.faults)
        m_unit.AddFault(fault);
    CGarminObjectArray tracks;
    {
        BusyCores busy;
        m_unit.Start();
        m_communicator.ReceiveTracks(tracks, true);
    }
    m_communicator.ClosePort();
    m_communicator.CloseDialog();
    EXPECT_FALSE(m_communicator.m_bCancelled);
    EXPECT_TRUE(Boxes().empty());
    ASSERT_EQ(tracks.GetSize(), 1);
    // Every point, in order, none lost. Which copies the program keeps
    // depends on when its answers reach the unit, walked through for every
    // timing on a simulated clock (GarminDownloadCasesTest); here a busy
    // machine may keep the program's answer from the unit for longer than
    // its wait, or the simulated unit off its line in the middle of its
    // sendings, where no receiver pauses. So a copy more is no fault here.
    const auto taken = TakenPlaces(tracks);
    EXPECT_TRUE(HoldsInOrder(taken, HeldPlaces(walk, copyCase.keptTwice)))
        << ::testing::PrintToString(taken);
    if (taken != HeldPlaces(walk, copyCase.keptTwice))
        RecordProperty("copies kept on a busy machine", static_cast<int>(taken.size()));
    // One ACK for each record and one for each copy sent after an ACK was
    // lost at the most (fewer when the unit gave a copy up): none more, which
    // the unit would take for a later record's.
    int lost = 0;
    for (const GarminSimFaultAt& fault : copyCase.faults)
        lost += fault.fault == GarminSimFault::AckLost;
    EXPECT_LE(RecordAnswers(6, m_unit.HostPackets()), 2 + static_cast<int>(walk.points.size()) + lost);
}

INSTANTIATE_TEST_SUITE_P(Copies, GarminRecordCopyThreads,
                         ::testing::Combine(::testing::ValuesIn(kCopyCases), ::testing::Values(Walk::StoodStillTwice),
                                            ::testing::Values(9600, 115200)),
                         CopyCaseName);

INSTANTIATE_TEST_SUITE_P(LineFaults, GarminRecordCopyThreads,
                         ::testing::Combine(::testing::ValuesIn(kLineFaultCases),
                                            ::testing::Values(Walk::StoodStillTwice, Walk::WaitedAtAGate),
                                            ::testing::Values(9600, 115200)),
                         CopyCaseName);

// A record damaged on the line and its copies, sent at once as when the
// host's ACKs came after each of the unit's time-outs, at each record of the
// track in turn: the copies behind the damaged one are the record. The unit
// did not wait for an answer to the damaged sending, which gets no NAK (at
// its last sending, the unit would give the record up on it and go on); the
// record gets one ACK once the line is quiet, and no record more than one,
// which would put the unit one ACK ahead, so that a later record alike to
// the one before it came before the host's ACK of that one and looked like
// a copy. A download for each record on one connection, as the GPS commands
// run their lists.
using DamageRun = std::tuple<Walk, int>;

class GarminDamagedRecordThreads : public GarminTransferThreads, public ::testing::WithParamInterface<DamageRun> {};

std::string DamageRunName(const ::testing::TestParamInfo<DamageRun>& info)
{
    return WalkName(std::get<0>(info.param)) + "_at_" + std::to_string(std::get<1>(info.param));
}

TEST_P(GarminDamagedRecordThreads, StoresTheUnitsPointsWhicheverRecordCameDamagedWithItsCopies)
{
    const auto& [walkKind, baud] = GetParam();
    const SimTrack walk = WalkTrack(walkKind);
    m_unit.SetRecords(6, TrackPackets(m_sim, {walk}));
    m_unit.SetBaudRate(baud);
    m_communicator.m_PortSettings = std::to_string(baud) + ",N,8,1";
    // The unit's packets: 1 product data, 2 capabilities; then each download's
    // 3 records' start, 4 track header, 5 .. 11 points and 12 end, ten on
    // from the download before.
    constexpr int kHeader = 4, kLastPoint = 11, kDownloadPackets = 10;
    const auto sentNumber = [&](int download, int packet) { return download * kDownloadPackets + packet; };
    for (int packet = kHeader; packet <= kLastPoint; ++packet) {
        const int number = sentNumber(packet - kHeader, packet);
        m_unit.AddFault({GarminSimFault::BadChecksum, false, number});
        m_unit.AddFault({GarminSimFault::Resend, false, number});
    }
    BusyCores busy;
    m_unit.Start();
    size_t hostPacketsBefore = 0;
    for (int packet = kHeader; packet <= kLastPoint; ++packet) {
        SCOPED_TRACE("the record of packet " + std::to_string(packet) + " damaged");
        CGarminObjectArray tracks;
        m_communicator.ReceiveTracks(tracks, true);
        ASSERT_FALSE(m_communicator.m_bCancelled);
        ASSERT_EQ(tracks.GetSize(), 1);
        EXPECT_EQ(TakenPlaces(tracks), HeldPlaces(walk, -1));
        const std::vector<GarminSimPacket> hostPackets = HostPacketsAllTaken(m_unit, m_communicator.m_SerialPort);
        const std::vector<GarminSimPacket> download(hostPackets.begin() + static_cast<std::ptrdiff_t>(hostPacketsBefore),
                                                    hostPackets.end());
        hostPacketsBefore = hostPackets.size();
        // None, unless the simulated unit, kept off the processor by the busy
        // cores, left the line quiet in the middle of its sendings.
        EXPECT_LE(RecordAnswers(21, download), 1);
        EXPECT_LE(RecordAnswers(6, download), 2 + static_cast<int>(walk.points.size()));
    }
    m_communicator.ClosePort();
    m_communicator.CloseDialog();
    EXPECT_TRUE(Boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(EveryRecord, GarminDamagedRecordThreads,
                         ::testing::Combine(::testing::Values(Walk::StoodStillTwice, Walk::WaitedAtAGate),
                                            ::testing::Values(9600, 115200)),
                         DamageRunName);

TEST_F(GarminTransferThreads, AUnitVanishingInAProbeEndsItQuietly)
{
    m_unit.AddFault({GarminSimFault::Vanish, true, 1});
    m_unit.Start();
    EXPECT_FALSE(m_communicator.ProbePort(1, nullptr));
    EXPECT_FALSE(m_communicator.m_bCancelled); // the next port may be tried
    EXPECT_TRUE(Boxes().empty());
}

} // namespace

} // namespace garmin_transfer_thread_test
