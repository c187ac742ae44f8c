// A unit that vanishes (the cable pulled) while the GPS commands run their
// transfers in sequence on one communicator, as Import from GPS and Export to
// GPS run them: the transfer ends within the link's time-outs with
// "Communications halted" once, the list arriving is dropped, later lists are
// neither asked for nor sent, and the port is let go. In a probe the unit's
// end is quiet, so that the next port is tried. A record the unit sends again
// is taken once, and two alike in a row both. The port's reader and writer
// threads run throughout: this runs under ThreadSanitizer too.
#include "gps/GarminCommunicatorDialog.h"
#include "gps/GarminObjectArray.h"
#include "gps/GarminTrack.h"
#include "gps/GarminWayPoint.h"
#include "platform/SettingsStore.h"

#include "support/GarminSimUnits.h"
#include "support/MessageBoxRecorder.h"
#include "support/TempFolder.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>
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

TEST_F(GarminTransferThreads, ARecordSentAgainIsTakenOnceAndTwoAlikeInARowBoth)
{
    // A saved track, which keeps no times, of a walk that stood still once:
    // its second and third points are the same.
    constexpr uint32_t kNoTime = 0xFFFFFFFF;
    const SimTrackPoint still{Semicircles(-41.2900), Semicircles(174.7800), kNoTime, 40.0f};
    const SimTrack walk{"STOOD STILL",
                        2,
                        {{Semicircles(-41.2865), Semicircles(174.7762), kNoTime, 12.0f}, still, still,
                         {Semicircles(-41.3000), Semicircles(174.7900), kNoTime, 3.0f}}};
    m_unit.SetRecords(6, TrackPackets(m_sim, {walk}));
    // 2 product packets; then the track's start, its header and its points 5
    // to 8. The third point goes out three times at once, as from a unit whose
    // time for the ACK ran out twice before the first ACK came.
    m_unit.AddFault({GarminSimFault::Resend, false, 7});
    m_unit.Start();
    CGarminObjectArray tracks;
    m_communicator.ReceiveTracks(tracks, true);
    m_communicator.ClosePort();
    m_communicator.CloseDialog();
    EXPECT_FALSE(m_communicator.m_bCancelled);
    ASSERT_EQ(tracks.GetSize(), 1);
    std::vector<std::pair<int32_t, int32_t>> taken, held;
    for (const CGeoPoint& point : dynamic_cast<const CGarminTrack&>(tracks.GetAt(0)).m_Path.GetPoints())
        taken.emplace_back(point.latitude, point.longitude);
    for (const SimTrackPoint& point : walk.points)
        held.emplace_back(point.latitude, point.longitude);
    EXPECT_EQ(taken, held);
    EXPECT_TRUE(Boxes().empty());
}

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
