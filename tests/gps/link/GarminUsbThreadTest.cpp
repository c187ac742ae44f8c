// The USB link's reader thread, which keeps the interrupt pipe drained into a
// locked queue while the UI thread takes packets from it and purges it: a
// long track on the interrupt pipe, a unit that vanishes in the middle, and
// a queue no one reads that keeps only its newest 64 KiB. Runs under
// ThreadSanitizer too.
#include "gps/GarminObjectArray.h"
#include "gps/GarminTrack.h"
#include "gps/usb/GarminUSBComm.h"
#include "gps/usb/GarminUSBCommunicatorDialog.h"
#include "platform/SettingsStore.h"

#include "support/GarminSimUnits.h"
#include "support/GarminUsbSimulator.h"
#include "support/MessageBoxRecorder.h"
#include "support/TempFolder.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>

namespace garmin_usb_thread_test {

using namespace tarnwick::test;

namespace {

SimTrack LongTrack(int points)
{
    SimTrack track{"LONG WALK", 3, {}};
    for (int i = 0; i < points; ++i)
        track.points.push_back({Semicircles(-41.29 + (i % 7) * 1e-5), Semicircles(174.70 + i * 2e-5),
                                1000000000u + static_cast<uint32_t>(i), 20.0f});
    return track;
}

class GarminUsbThreads : public ::testing::Test {
protected:
    void SetUp() override
    {
        tarnwick::RedirectSettingsFolder((m_folder.Path() / "settings").string());
        setenv("TARNWICK_DATA_DIR", m_folder.Path().c_str(), 1);
        ASSERT_TRUE(WriteGpsProtocols(m_folder.Path().string(), {SimTableEntry(m_sim)}));
        LoadSampleContent(m_unit.App(), m_sim);
        m_unit.SetRecords(6, TrackPackets(m_sim, {LongTrack(3000)}));
    }
    void TearDown() override
    {
        m_unit.Stop();
        unsetenv("TARNWICK_DATA_DIR");
    }

    TempFolder m_folder;
    MessageBoxRecorder m_boxes;
    SimUnit m_sim = FindSimUnit("D108");
    GarminUsbSimulator m_unit{m_sim.profile, GarminUsbPath::Interrupt};
    GarminUsbSimulator::LinkGuard m_link{m_unit};
};

TEST_F(GarminUsbThreads, ALongTrackComesWholeThroughTheInterruptQueue)
{
    m_unit.Start();
    CGarminUSBCommunicatorDialog communicator;
    CGarminObjectArray tracks;
    communicator.ReceiveTracks(tracks, true);
    communicator.ClosePort();
    communicator.CloseDialog();
    ASSERT_EQ(tracks.GetSize(), 1);
    EXPECT_EQ(dynamic_cast<const CGarminTrack&>(tracks.GetAt(0)).m_Path.GetCount(), 3000);
    EXPECT_TRUE(m_boxes.Requests().empty());
}

TEST_F(GarminUsbThreads, AUnitVanishingInTheTrackEndsTheTransfer)
{
    // 2 product packets, then the track's start, its header and points.
    m_unit.AddFault({GarminSimFault::Vanish, false, 2 + 1500});
    m_unit.Start();
    CGarminUSBCommunicatorDialog communicator;
    CGarminObjectArray tracks;
    communicator.ReceiveTracks(tracks, true);
    communicator.ClosePort();
    communicator.CloseDialog();
    EXPECT_TRUE(m_unit.HasVanished());
    EXPECT_TRUE(communicator.m_bCancelled);
    EXPECT_TRUE(tracks.IsEmpty());
    ASSERT_EQ(m_boxes.Requests().size(), 1u);
    EXPECT_EQ(m_boxes.Requests()[0].text, "Communications halted");
}

TEST_F(GarminUsbThreads, AQueueNoOneReadsKeepsItsNewest64KiB)
{
    m_unit.Start();
    CGarminUSBCommunicatorDialog communicator;
    CGPS gps;
    ASSERT_TRUE(communicator.GetProductData(gps));
    // The track's 3,000 points, 36 bytes each, arrive with no one taking them.
    ASSERT_TRUE(communicator.SendCommand(6));
    for (int wait = 0; wait < 1000 && !m_unit.IsDrained(); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(m_unit.IsDrained());
    // The reader has queued the last chunk once the unit has nothing left and the queue stops growing.
    size_t queued = 0;
    for (int wait = 0; wait < 100 && queued != communicator.m_USB.QueuedBytes(); ++wait) {
        queued = communicator.m_USB.QueuedBytes();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_LE(queued, CGarminUSBComm::kQueueLimit);
    EXPECT_GT(queued, CGarminUSBComm::kQueueLimit - 64);
    CByteStream all;
    while (static_cast<size_t>(all.GetSize()) < queued)
        ASSERT_TRUE(communicator.m_USB.ReadInterrupt(all));
    // The newest packet, the transfer's end, is the last kept.
    ASSERT_GE(all.GetSize(), 14);
    EXPECT_EQ(all.GetData()[all.GetSize() - 14], 20);
    EXPECT_EQ(all.GetData()[all.GetSize() - 10], 12);
    communicator.ClosePort();
    communicator.CloseDialog();
    CByteStream after;
    EXPECT_FALSE(communicator.m_USB.ReadInterrupt(after));
}

} // namespace

} // namespace garmin_usb_thread_test
