// Communicators talking to simulated units on pseudo-terminals: the settings
// and data folders in a temporary folder (with a table of supported receivers
// listing every simulated unit), message boxes recorded, and a watchdog that
// presses Cancel on a transfer that hangs and fails the test.
#pragma once

#include "gps/GarminCommunicatorDialog.h"

#include "support/GarminSimUnits.h"
#include "support/MessageBoxRecorder.h"
#include "support/TempFolder.h"

#include <QPointer>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

class CommunicatorTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A simulated unit whose device is COM port n; with the sample content
    // unless told otherwise. Not started.
    GarminSimulator& AddUnit(const tarnwick::test::SimUnit& unit, int port = 1, bool withContent = true);
    // Names COM port n after a device path (a missing one, or a mute terminal).
    void SetPortDevice(int port, const std::string& path);
    // Rewrites the table of supported receivers.
    void WriteTable(const std::vector<tarnwick::test::ReceiverEntry>& entries);
    std::unique_ptr<CGarminCommunicatorDialog> NewCommunicator(int port = 1);

    // "caption: text" of every box so far.
    std::vector<std::string> Boxes() const;

    TempFolder m_folder;
    MessageBoxRecorder m_boxes;
    std::vector<std::unique_ptr<GarminSimulator>> m_units;
};

// Presses Cancel on the communicator, and fails the test, when a transfer
// runs longer than the time.
class Watchdog {
public:
    Watchdog(CBaseGarminCommunicatorDialog& communicator, int seconds);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    QTimer m_timer;
};

// Runs the action on the UI thread once the condition holds (checked every
// 20 ms while transfers serve events), or after the time at the latest.
void WhenTrue(std::function<bool()> condition, std::function<void()> action, int timeoutMs = 10000);
// Presses the communicator's Cancel button after the time.
void CancelAfter(CBaseGarminCommunicatorDialog& communicator, int milliseconds);

// A fix handed to a live-position callback, and the callback that keeps
// them in the std::vector<LiveFix> its context points to.
struct LiveFix {
    CGeoPoint point;
    double speed;
    int heading;
};
void CollectLiveFix(void* context, CGeoPoint point, double speed, int heading);

// Semicircles to degrees.
double Degrees(int32_t semicircles);
// The OLE date of a Garmin time (seconds since 31 December 1989 00:00 UTC).
double GarminTimeToOle(uint32_t seconds);
