// The location sensor's communicator on a fake sensor the test drives with
// its own clock: the 401 ms throttle, fixes outside the map's grid, how a
// report becomes a fix, the status through silence, failure and return, and
// the errors of a sensor that cannot start, and the real source on a
// computer without a location service.
#include "gps/LocationCommunicatorDialog.h"
#include "gps/LocationReportFix.h"

#include "geodata/coords/Projections.h"
#include "gps/UtcClock.h"

#include "support/FakeLocationSensor.h"
#include "support/MessageBoxRecorder.h"
#include "support/SeriesFromRow.h"
#include "support/TempFolder.h"

#include <QAbstractButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <vector>

namespace location_communicator_test {

using namespace tarnwick;
using namespace tarnwick::test;

namespace {

// The clock of these tests: reports without a time get 2024-03-10 05:06:07 UTC.
const double kNow = UtcOleDate(2024, 3, 10, 5 * 3600 + 6 * 60 + 7);

// One fix as the callback received it, together with the test's tick value at that moment, so the
// throttle test can measure the spacing between fixes that were passed on.
struct Passed {
    CGeoPoint fix;
    double speed;
    int heading;
    uint32_t tick;
};

// Builds a report that moves 1e-4 degrees of latitude and 200 ms per step from 01:00:00 UTC on
// 2024-03-10. For example, step 2 gives latitude -41.2898 at 01:00:00.400, and step 0 gives 3600
// seconds into that day.
LocationReport Wellington(int step)
{
    LocationReport report;
    report.latitude = -41.29 + step * 1e-4;
    report.longitude = 174.78;
    report.altitude = 12.0;
    report.time = QDateTime(QDate(2024, 3, 10), QTime(1, 0, 0), Qt::UTC).addMSecs(step * 200);
    report.speed = 1.5;
    report.heading = 90;
    return report;
}

// The dialog draws its map from a series made from a default row, with grid kind 2. Its tick clock
// and UTC clock are replaced, so time moves only when a test changes now.
class LocationCommunicator : public ::testing::Test {
protected:
    void SetUp() override
    {
        series = SeriesFromRow(folder.Path(), SeriesRow{}, folder.Path().string());
        ASSERT_TRUE(series);
        ASSERT_EQ(series->GetCoordinateSystem(), 2);
        dialog.m_pSourceMap = series.get();
        // The lambda reads now on each call, so raising now before a Report is how a test makes
        // time pass.
        dialog.SetTickClock([this] { return now; });
        dialog.SetUtcClock([] { return kNow; });
    }

    // Runs ReceivePositions; the script runs once the run has started, then
    // Cancel is pressed unless the script ended the run itself.
    void Run(const std::function<void()>& script)
    {
        // A zero-delay shot runs the script only once ReceivePositions is serving events. Reports
        // made inside the script therefore reach a run that has already started.
        QTimer::singleShot(0, [&] {
            script();
            if (auto* cancel = dialog.findChild<QAbstractButton*>(QStringLiteral("32002")); cancel && dialog.IsWindowOpen())
                cancel->click();
        });
        // A captureless lambda fits the plain function-pointer callback. The fixture reaches it
        // through the context pointer.
        dialog.ReceivePositions(this, [](void* context, CGeoPoint fix, double speed, int heading) {
            auto* test = static_cast<LocationCommunicator*>(context);
            test->passed.push_back({fix, speed, heading, test->now});
        });
    }

    std::vector<std::string> Boxes() const
    {
        std::vector<std::string> boxes;
        for (const MessageBoxRequest& request : recorder.Requests())
            boxes.push_back(request.caption + ": " + request.text);
        return boxes;
    }

    TempFolder folder;
    std::unique_ptr<CSourceMap> series;
    MessageBoxRecorder recorder;
    FakeLocationSensor sensor;
    CLocationCommunicatorDialog dialog;
    // The run starts at tick 100000, and the throttle is measured from there.
    uint32_t now = 100000;
    std::vector<Passed> passed;
};

// A report 400 ms after the last passed fix is below the 401 ms throttle and is dropped. Only each
// third report, 600 ms after the previous passed one, gets through.
TEST_F(LocationCommunicator, ReportsTwoHundredMillisecondsApartPassOneInThree)
{
    Run([&] {
        for (int step = 1; step <= 15; ++step) {
            now += 200;
            sensor.current->Report(Wellington(step));
        }
    });
    // The run started at 100000: the fixes at +600, +1200, ... +3000 pass.
    ASSERT_EQ(passed.size(), 5u);
    uint32_t last = 100000;
    for (const Passed& fix : passed) {
        // The first comparison is against the run's start, so the first fix must also be at least
        // 401 ticks in.
        EXPECT_GE(fix.tick - last, 401u);
        last = fix.tick;
    }
    // Reports dropped by the throttle are not counted as packets received.
    EXPECT_EQ(dialog.m_PacketsReceived, 5);
    // Each passed fix carries the map's grid.
    EXPECT_EQ(passed[0].fix.gridKind, 2);
    EXPECT_NE(passed[0].fix.east, 0);
    EXPECT_TRUE(Boxes().empty());
    // The run closes its window before ReceivePositions returns.
    EXPECT_FALSE(dialog.IsWindowOpen());
}

// Both reports are 500 ticks apart, so both get past the throttle and both count. The London one
// has no place on this map's grid and never reaches the callback.
TEST_F(LocationCommunicator, FixOutsideTheGridCountsButIsNotPassed)
{
    Run([&] {
        LocationReport london = Wellington(1);
        london.latitude = 51.5;
        london.longitude = -0.12;
        now += 500;
        sensor.current->Report(london);
        now += 500;
        sensor.current->Report(Wellington(2));
    });
    EXPECT_EQ(dialog.m_PacketsReceived, 2);
    ASSERT_EQ(passed.size(), 1u);
    // The fix that passed is Wellington(2): -41.29 + 2e-4 = -41.2898.
    EXPECT_NEAR(SemicirclesToDegrees(passed[0].fix.latitude), -41.2898, 1e-6);
}

// Each case changes one field of Wellington(0). Headings wrap into 0 to 359 (-10 becomes 350) and
// are truncated (359.9 becomes 359). Altitude is truncated toward zero (-3.7 becomes -3). A field
// that is absent becomes 0, and a report with no time takes the UTC clock's kNow.
TEST(LocationReportFix, ReportsBecomeFixes)
{
    struct Case {
        const char* what;
        std::function<void(LocationReport&)> change;
        int altitude;
        int heading;
        double speed;
        bool clockTime;
    };
    const Case cases[] = {
        {"as reported", [](LocationReport&) {}, 12, 90, 1.5, false},
        {"heading -10", [](LocationReport& r) { r.heading = -10; }, 12, 350, 1.5, false},
        {"heading 359.9 truncated", [](LocationReport& r) { r.heading = 359.9; }, 12, 359, 1.5, false},
        {"no heading", [](LocationReport& r) { r.heading.reset(); }, 12, 0, 1.5, false},
        {"no altitude", [](LocationReport& r) { r.altitude.reset(); }, 0, 90, 1.5, false},
        {"altitude truncated", [](LocationReport& r) { r.altitude = 12.9; }, 12, 90, 1.5, false},
        {"negative altitude truncated", [](LocationReport& r) { r.altitude = -3.7; }, -3, 90, 1.5, false},
        // Qt's ground speed is in metres per second already: 10 knots.
        {"speed in m/s", [](LocationReport& r) { r.speed = 5.144; }, 12, 90, 5.144, false},
        {"no speed", [](LocationReport& r) { r.speed.reset(); }, 12, 90, 0.0, false},
        {"no time", [](LocationReport& r) { r.time = QDateTime(); }, 12, 90, 1.5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LocationReport report = Wellington(0);
        c.change(report);
        LiveFix fix;
        ASSERT_TRUE(LiveFixFromReport(report, kNow, fix));
        EXPECT_EQ(fix.point.altitude, c.altitude);
        EXPECT_EQ(fix.heading, c.heading);
        EXPECT_DOUBLE_EQ(fix.speed, c.speed);
        // Wellington(0) reports 01:00:00 UTC, which is 3600 seconds into 2024-03-10.
        const double expectedTime = c.clockTime ? kNow : UtcOleDate(2024, 3, 10, 3600);
        EXPECT_NEAR(fix.point.time, expectedTime, 1e-8);
        // Coordinates become semicircles by truncating degrees times kSemicirclesPerDegree.
        EXPECT_EQ(fix.point.latitude, static_cast<int>(-41.29 * kSemicirclesPerDegree));
        EXPECT_EQ(fix.point.longitude, static_cast<int>(174.78 * kSemicirclesPerDegree));
    }
    // A latitude of 95 degrees cannot be a fix, so no fix comes from it.
    LocationReport beyond = Wellington(0);
    beyond.latitude = 95;
    LiveFix fix;
    EXPECT_FALSE(LiveFixFromReport(beyond, kNow, fix));
}

TEST_F(LocationCommunicator, StatusThroughSilenceFailureAndReturn)
{
    // A short status period lets the waits below see many status ticks within their five-second
    // limits.
    dialog.m_StatusPeriod = 20;
    const auto status = [&] { return dialog.GetStatusText().toStdString(); };
    std::vector<std::string> seen;
    Run([&] {
        now += 500;
        sensor.current->Report(Wellington(1));
        ASSERT_TRUE(QTest::qWaitFor([&] { return status() == "1 packets received\n"; }, 5000));
        // Silence: the next tick finds nothing new.
        ASSERT_TRUE(QTest::qWaitFor([&] { return status() == "1 packets received\nGPS not responding"; }, 5000));
        seen.push_back(status());
        // The sensor fails: it is made again at each tick until it runs.
        sensor.startError = LocationError::Closed;
        // With startError set, each new sensor fails to start. Two more sensors being made shows
        // that the remaking repeats, while the status stays at not responding.
        const int before = sensor.made;
        sensor.current->Fail(LocationError::Closed);
        ASSERT_TRUE(QTest::qWaitFor([&] { return sensor.made >= before + 2; }, 5000));
        EXPECT_EQ(status(), "1 packets received\nGPS not responding");
        sensor.startError = LocationError::None;
        const int failing = sensor.made;
        // Once the error is cleared, the next sensor made starts and runs.
        ASSERT_TRUE(QTest::qWaitFor([&] { return sensor.made > failing && sensor.current; }, 5000));
        const int running = sensor.made;
        ASSERT_TRUE(sensor.current->IsRunning());
        // Fixes come again: no new source, and the status says so.
        now += 500;
        sensor.current->Report(Wellington(2));
        ASSERT_TRUE(QTest::qWaitFor([&] { return status() == "2 packets received\n"; }, 5000));
        // After 60 ticks with fixes arriving, no sensor has been remade. A sensor that is
        // delivering fixes is left alone.
        QTest::qWait(60);
        EXPECT_EQ(sensor.made, running);
    });
    // Both reports came 500 ticks apart, so neither was dropped by the throttle.
    EXPECT_EQ(passed.size(), 2u);
    EXPECT_TRUE(Boxes().empty());
}

// A missing sensor, a denied one and a closed one all give the same box. Only an unexpected error
// names its source error. Each case uses a fresh recorder and dialog, so exactly one box is
// expected per case.
TEST_F(LocationCommunicator, ASensorThatCannotStartSaysWhy)
{
    struct Case {
        bool present;
        LocationError error;
        std::string box;
    };
    const Case cases[] = {
        {false, LocationError::None, "Error: Internal GPS not supported or disabled"},
        {true, LocationError::Denied, "Error: Internal GPS not supported or disabled"},
        {true, LocationError::Closed, "Error: Internal GPS not supported or disabled"},
        {true, LocationError::Other, "Error: Unexpected error connecting to internal GPS - UnknownSourceError"},
    };
    for (const Case& c : cases) {
        MessageBoxRecorder boxes;
        sensor.present = c.present;
        sensor.startError = c.error;
        CLocationCommunicatorDialog failing;
        // With no callback and no context, the run still shows its box and returns.
        failing.ReceivePositions(nullptr, nullptr);
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Requests()[0].caption + ": " + boxes.Requests()[0].text, c.box);
        failing.CloseDialog();
        EXPECT_FALSE(failing.IsWindowOpen());
    }
}

// Availability means the sensor exists and is not refused while the dialog waits. A fix is not
// needed.
TEST_F(LocationCommunicator, AvailableWhenTheSensorDoesNotRefuseWithinTwoSeconds)
{
    sensor.present = false;
    EXPECT_FALSE(dialog.IsLocationAvailable());
    sensor.present = true;
    sensor.startError = LocationError::Denied;
    EXPECT_FALSE(dialog.IsLocationAvailable());
    // A refusal that comes while it waits.
    sensor.startError = LocationError::None;
    // This shot fires during the wait inside IsLocationAvailable, which shows that the wait serves
    // events.
    QTimer::singleShot(50, [&] {
        if (sensor.current)
            sensor.current->Fail(LocationError::Closed);
    });
    EXPECT_FALSE(dialog.IsLocationAvailable());
    // No fix is needed.
    EXPECT_TRUE(dialog.IsLocationAvailable());
    EXPECT_TRUE(Boxes().empty());
}

} // namespace

// The computer's own source where no location service can run: without a
// system bus nothing can start GeoClue, so there is no sensor.
TEST(RealLocationSource, WithoutASystemBusThereIsNoSensor)
{
    // GeoClue is reached over the system bus, so the test only makes sense where that socket is
    // absent.
    if (std::filesystem::exists("/run/dbus/system_bus_socket"))
        GTEST_SKIP() << "a system bus runs here: a location service may answer";
    MessageBoxRecorder boxes;
    // With no source, the dialog reports that location is unavailable, and a run shows exactly one
    // box saying so.
    EXPECT_EQ(NewLocationSource(), nullptr);
    CLocationCommunicatorDialog dialog;
    EXPECT_FALSE(dialog.IsLocationAvailable());
    dialog.ReceivePositions(nullptr, nullptr);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Requests()[0].text, "Internal GPS not supported or disabled");
    dialog.CloseDialog();
}

} // namespace location_communicator_test
