// The location communicator over Qt's NMEA source replaying a log at its own
// pace, as a sensor would report: every fix passed is gpsbabel's reading of
// the log at that time, at least 401 ms after the one before, at 10 knots.
#include "gps/LocationCommunicatorDialog.h"

#include "foundation/Utilities.h"
#include "geodata/coords/Projections.h"
#include "gps/GpsbabelReadings.h"
#include "gps/UtcClock.h"

#include "support/MessageBoxRecorder.h"
#include "support/NmeaSentences.h"
#include "support/TempFolder.h"

#include <QAbstractButton>
#include <QProcess>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>

namespace nmea_log_sensor_test {

using namespace tarnwick;
using namespace tarnwick::test;

namespace {

// "4117.4000" style: degrees and minutes of the absolute value.
std::string NmeaAngle(double degrees, int degreeDigits)
{
    const double absolute = std::fabs(degrees);
    const int whole = static_cast<int>(absolute);
    char text[32];
    std::snprintf(text, sizeof text, "%0*d%07.4f", degreeDigits, whole, (absolute - whole) * 60);
    return text;
}

// GGA and RMC every 200 ms for 6 s, walking north at 10 knots from
// Wellington, times with hundredths of a second.
std::string WalkingLog()
{
    std::string log;
    const double metresPerStep = 10 * 1852.0 / 3600.0 * 0.2;
    for (int step = 0; step < 30; ++step) {
        const double latitude = -41.29 + step * metresPerStep / 111320.0;
        const double longitude = 174.78;
        const int centis = step * 20;
        char time[16];
        std::snprintf(time, sizeof time, "0100%02d.%02d", centis / 100, centis % 100);
        const std::string lat = NmeaAngle(latitude, 2) + ",S";
        const std::string lon = NmeaAngle(longitude, 3) + ",E";
        log += NmeaSentence(std::string("GPGGA,") + time + "," + lat + "," + lon + ",1,08,0.9,25.0,M,19.0,M,,");
        log += NmeaSentence(std::string("GPRMC,") + time + ",A," + lat + "," + lon + ",10.0,0.0,100324,,,A");
    }
    return log;
}

struct Taken {
    CGeoPoint fix;
    double speed;
    uint32_t tick;
};

TEST(NmeaLogSensor, FixesAreGpsbabelsReadingOfTheLogThrottled)
{
    TempFolder folder;
    MessageBoxRecorder recorder;
    const std::string log = folder.Write("walk.nmea", WalkingLog());
    SetLocationSourceFactory([&] { return NewNmeaLogLocationSource(log); });

    CLocationCommunicatorDialog dialog;
    std::vector<Taken> taken;
    QTimer::singleShot(6300, [&] {
        if (auto* cancel = dialog.findChild<QAbstractButton*>(QStringLiteral("32002")))
            cancel->click();
    });
    const uint32_t start = GetTickCount32();
    dialog.ReceivePositions(&taken, [](void* context, CGeoPoint fix, double speed, int) {
        static_cast<std::vector<Taken>*>(context)->push_back({fix, speed, GetTickCount32()});
    });
    SetLocationSourceFactory(nullptr);
    EXPECT_EQ(recorder.Count(), 0u);

    // gpsbabel -t -i nmea -f walk.nmea -o unicsv,utc=0 -F out.csv (without -t no points).
    const std::string csv = folder.File("walk.csv");
    ASSERT_EQ(QProcess::execute("gpsbabel", {"-t", "-i", "nmea", "-f", QString::fromStdString(log), "-o",
                                             "unicsv,utc=0", "-F", QString::fromStdString(csv)}),
              0);
    const PointTable table(csv);
    ASSERT_EQ(table.points.size(), 30u);
    std::map<long long, const std::map<std::string, std::string>*> byTime;
    for (const auto& point : table.points)
        byTime[std::llround(OleTimeOf(point.at("Date"), point.at("Time")) * 864000)] = &point;

    // 30 fixes 200 ms apart over 5.8 s, each taken 401 ms or more after the
    // last: every second or third passes, as the source's timer falls.
    ASSERT_GE(taken.size(), 8u);
    ASSERT_LE(taken.size(), 15u);
    uint32_t last = start;
    for (const Taken& fix : taken) {
        EXPECT_GE(fix.tick - last, 401u);
        last = fix.tick;
        EXPECT_NEAR(fix.speed, 5.144, 0.001);
        const auto row = byTime.find(std::llround(fix.fix.time * 864000));
        ASSERT_NE(row, byTime.end()) << "a fix at a time gpsbabel does not read";
        EXPECT_NEAR(SemicirclesToDegrees(fix.fix.latitude), std::stod(row->second->at("Latitude")), 1e-6);
        EXPECT_NEAR(SemicirclesToDegrees(fix.fix.longitude), std::stod(row->second->at("Longitude")), 1e-6);
        EXPECT_EQ(fix.fix.altitude, static_cast<int>(std::stod(row->second->at("Altitude"))));
    }
}

} // namespace

} // namespace nmea_log_sensor_test
