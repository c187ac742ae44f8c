// Live positions over the serial link as a live capture reads them: Garmin
// position data from a unit that vanishes mid-run (every fix before it kept,
// "Communications halted" once, the port let go), and NMEA sentences written
// into a pseudo-terminal by another thread while the communicator reads,
// until Cancel. The port's reader and writer threads run throughout: this
// runs under ThreadSanitizer too.
#include "gps/GarminCommunicatorDialog.h"
#include "platform/SettingsStore.h"

#include "support/GarminSimUnits.h"
#include "support/MessageBoxRecorder.h"
#include "support/NmeaSentences.h"
#include "support/PseudoTerminal.h"
#include "support/TempFolder.h"

#include <QAbstractButton>
#include <QTimer>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace live_position_thread_test {

using namespace tarnwick::test;

namespace {

struct Taken {
    CGeoPoint fix;
    double speed;
};

void Collect(void* context, CGeoPoint fix, double speed, int)
{
    static_cast<std::vector<Taken>*>(context)->push_back({fix, speed});
}

class LivePositionThreads : public ::testing::Test {
protected:
    void SetUp() override
    {
        tarnwick::RedirectSettingsFolder((m_folder.Path() / "settings").string());
        setenv("TARNWICK_DATA_DIR", m_folder.Path().c_str(), 1);
        ASSERT_TRUE(WriteGpsProtocols(m_folder.Path().string(), {SimTableEntry(m_sim)}));
        m_communicator.m_nPort = 1;
        m_communicator.m_PortSettings = "9600,N,8,1";
        m_communicator.m_StatusPeriod = 4000;
    }
    void TearDown() override { unsetenv("TARNWICK_DATA_DIR"); }

    std::vector<std::string> Boxes() const
    {
        std::vector<std::string> boxes;
        for (const tarnwick::MessageBoxRequest& request : m_boxes.Requests())
            boxes.push_back(request.caption + ": " + request.text);
        return boxes;
    }
    // Presses Cancel once the condition holds, checked while the transfer serves events.
    void CancelWhen(std::function<bool()> condition)
    {
        m_cancel.setInterval(10);
        QObject::connect(&m_cancel, &QTimer::timeout, [this, condition] {
            if (!condition())
                return;
            m_cancel.stop();
            if (auto* button = m_communicator.findChild<QAbstractButton*>(QStringLiteral("32002")))
                button->click();
        });
        m_cancel.start();
    }

    TempFolder m_folder;
    MessageBoxRecorder m_boxes;
    SimUnit m_sim = FindSimUnit("D108");
    CGarminCommunicatorDialog m_communicator;
    QTimer m_cancel;
};

SimPvt Walking(int step)
{
    SimPvt pvt;
    pvt.altitude = 30.6f;
    pvt.seaLevel = 5;
    pvt.timeOfWeek = 16 + step;
    pvt.leapSeconds = 18;
    pvt.latitude = -41.2865 * M_PI / 180;
    pvt.longitude = (174.7762 + step * 0.0006) * M_PI / 180;
    pvt.east = 3;
    pvt.north = 4;
    return pvt;
}

TEST_F(LivePositionThreads, AUnitVanishingMidCaptureKeepsTheFixesBeforeIt)
{
    GarminSimulator unit(m_sim.profile);
    std::vector<std::string> records;
    for (int step = 0; step < 50; ++step)
        records.push_back(PvtRecord(Walking(step)));
    unit.SetPositionRecords(records, 10);
    // Its product data and protocols first, then a few position records.
    unit.AddFault({GarminSimFault::Vanish, false, 10});
    ASSERT_TRUE(tarnwick::WriteSettingsText("COM1", unit.DevicePath(), "Machine"));
    unit.Start();
    std::vector<Taken> taken;
    // A watchdog: a unit that never goes ends the run anyway.
    CancelWhen([&] { return taken.size() > 40; });
    m_communicator.ReceivePvtPositions(&taken, Collect);
    m_communicator.ClosePort();
    m_communicator.CloseDialog();
    EXPECT_TRUE(unit.HasVanished());
    EXPECT_FALSE(taken.empty());
    EXPECT_LT(taken.size(), 40u);
    for (size_t i = 0; i < taken.size(); ++i)
        EXPECT_NEAR(taken[i].fix.longitude * 180.0 / 2147483648.0, 174.7762 + i * 0.0006, 1e-6) << i;
    EXPECT_EQ(Boxes(), std::vector<std::string>{"GPS: Communications halted"});
    unit.Stop();
}

TEST_F(LivePositionThreads, NmeaWrittenByAnotherThreadUntilCancel)
{
    PseudoTerminal receiver;
    ASSERT_TRUE(tarnwick::WriteSettingsText("COM1", receiver.SlavePath(), "Machine"));
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int step = 0; !stop && step < 2000; ++step) {
            char time[16];
            std::snprintf(time, sizeof time, "01%02d%02d.00", step / 60 % 60, step % 60);
            char east[16];
            std::snprintf(east, sizeof east, "17446.%04d", 8000 + step % 1000);
            receiver.Send(NmeaSentence(std::string("GPRMC,") + time + ",A,4117.4000,S," + east +
                                       ",E,10.0,90.0,100324,,,A"));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    std::vector<Taken> taken;
    CancelWhen([&] { return taken.size() >= 20; });
    m_communicator.ReceiveNmeaPositions(&taken, Collect);
    stop = true;
    writer.join();
    m_communicator.ClosePort();
    m_communicator.CloseDialog();
    ASSERT_GE(taken.size(), 20u);
    for (const Taken& fix : taken)
        EXPECT_NEAR(fix.fix.latitude * 180.0 / 2147483648.0, -41.29, 1e-6);
}

} // namespace

} // namespace live_position_thread_test
