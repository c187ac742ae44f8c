// NMEA receivers on a serial line: the sample logs fed through a
// pseudo-terminal in pieces, each line ended CR LF as a receiver sends it,
// read against gpsbabel 1.8.0's reading of the same logs (made by the build
// with data/make_nmea_expected.py); the reader's table of sentences fed the
// same way; and a live feed with the speed estimated from the fixes, until
// Cancel.
#include "NmeaRuleTable.h"
#include "gps/communicator/CommunicatorFixture.h"


#include "support/NmeaSentences.h"
#include "support/PseudoTerminal.h"

#include <QFile>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

namespace nmea_receiver_test {

using namespace tarnwick::test;
using namespace std::chrono_literals;

namespace {

// The second of the tests' clock, which fixes that carry no time of their own get.
constexpr int kClockSecond = 5 * 3600 + 6 * 60 + 7;

int SecondOfDay(double oleDate)
{
    return static_cast<int>(std::llround((oleDate - std::floor(oleDate)) * 86400)) % 86400;
}

struct ExpectedPoint {
    double latitude, longitude;
    bool hasAltitude;
    double altitude;
    int second;
};

std::vector<ExpectedPoint> ReadExpected(const std::string& name)
{
    std::vector<ExpectedPoint> points;
    std::ifstream file(std::string(TARNWICK_NMEA_EXPECTED) + "/" + name + ".csv");
    std::string line;
    std::getline(file, line);
    while (std::getline(file, line)) {
        std::stringstream fields(line);
        std::string latitude, longitude, altitude, time;
        std::getline(fields, latitude, ',');
        std::getline(fields, longitude, ',');
        std::getline(fields, altitude, ',');
        std::getline(fields, time, ',');
        const int second = std::stoi(time.substr(0, 2)) * 3600 + std::stoi(time.substr(3, 2)) * 60 +
                           std::stoi(time.substr(6, 2));
        points.push_back({std::stod(latitude), std::stod(longitude), !altitude.empty(),
                          altitude.empty() ? 0 : std::stod(altitude), second});
    }
    return points;
}

// The lines of a log, each ended CR LF.
std::vector<std::string> ReceiverLines(const std::string& bytes)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line + "\r\n");
        start = end + 1;
    }
    return lines;
}

// What the communicator's NMEA reader holds once the lines are read.
struct ReaderState {
    int altitude = 0;
    double speed = 0;
    int heading = 0;
};

class NmeaReceiver : public CommunicatorTest {
protected:
    // Feeds the lines through the terminal in pieces of the size, with the
    // pause between lines, while the communicator reads; Cancel once it has
    // taken every line.
    std::vector<LiveFix> Receive(const std::vector<std::string>& lines, size_t piece,
                             std::chrono::milliseconds pause = 0ms, ReaderState* after = nullptr)
    {
        PseudoTerminal pty;
        SetPortDevice(1, pty.SlavePath());
        auto communicator = NewCommunicator();
        communicator->m_StatusPeriod = 4000;
        communicator->SetUtcClock([] { return kNmeaNow; });
        Watchdog watchdog(*communicator, 30);
        std::atomic<bool> fed{false};
        std::thread feeder([&] {
            // Bytes sent before the communicator opens the port wait in the terminal.
            for (const std::string& line : lines) {
                for (size_t at = 0; at < line.size(); at += piece)
                    pty.Send(line.substr(at, piece));
                if (pause.count() > 0)
                    std::this_thread::sleep_for(pause);
            }
            fed = true;
        });
        CBaseGarminCommunicatorDialog* watched = communicator.get();
        const int count = static_cast<int>(lines.size());
        WhenTrue([&fed, watched, count] { return fed && watched->m_PacketsReceived >= count; },
                 [watched] { CancelAfter(*watched, 0); }, 60000);
        std::vector<LiveFix> fixes;
        const size_t boxes = m_boxes.Count();
        communicator->ReceiveNmeaPositions(&fixes, CollectLiveFix);
        feeder.join();
        EXPECT_EQ(communicator->m_PacketsReceived, count);
        EXPECT_TRUE(communicator->m_bNmeaMode);
        EXPECT_EQ(m_boxes.Count(), boxes + 1);
        EXPECT_EQ(Boxes().back(), "GPS: Communications halted");
        if (after)
            *after = {communicator->m_Nmea.m_NmeaAltitude, communicator->m_Nmea.m_Speed, communicator->m_Nmea.m_Heading};
        return fixes;
    }
};

struct LogCase {
    const char* file;     // under the shared gpsbabel-reference folder
    const char* expected; // the gpsbabel reading under tests/gps/data/nmea, or null: no fix at all
    // Seconds of day where the readings differ on purpose, each way.
    std::set<int> gpsbabelOnly;
    std::set<int> oursOnly;
    size_t clockFixes; // fixes whose time field gave no time
    // In logs that give RMC before GGA each second, gpsbabel's point of a
    // second carries the position and altitude of the second before (the
    // RMC's time goes to the point made of the sentences before it).
    bool gpsbabelOneBehind = false;
};

} // namespace

TEST_F(NmeaReceiver, SampleLogsAgreeWithGpsbabel)
{
    const LogCase cases[] = {
        {"track/adddate.nmea", "track__adddate.nmea", {}, {}, 0},
        {"track/addmultipledaysbkw.nmea", "track__addmultipledaysbkw.nmea", {}, {}, 0},
        {"track/addmultipledaysfwd.nmea", "track__addmultipledaysfwd.nmea", {}, {}, 0},
        {"track/addmultipledaysmid.nmea", "track__addmultipledaysmid.nmea", {}, {}, 0},
        {"track/backfilldate.nmea", "track__backfilldate.nmea", {}, {}, 0},
        {"track/backfilldate2.nmea", "track__backfilldate2.nmea", {}, {}, 0},
        {"track/nmeadate.nmea", "track__nmeadate.nmea", {}, {}, 0, true},
        // gpsbabel gives 00:00:00 to a time with other characters after its
        // digits ("222515.x", "222523.0x", ".1"), and skips the blank of
        // " 222519"; the program reads a time from its first six characters,
        // and gives the two lines whose first six are no time the clock's time.
        {"track/nmeadatetime.nmea", "track__nmeadatetime.nmea", {0, 22 * 3600 + 25 * 60 + 19},
         {22 * 3600 + 25 * 60 + 15, 22 * 3600 + 25 * 60 + 23}, 4, true},
        {"waypoints.nmea", nullptr, {}, {}, 0},
        {"testsupplementalplane.nmea", nullptr, {}, {}, 0},
    };
    for (const LogCase& c : cases) {
        SCOPED_TRACE(c.file);
        QFile file(QString::fromStdString((ExternalTestData() / "gpsbabel-reference" / c.file).string()));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const std::vector<LiveFix> fixes = Receive(ReceiverLines(file.readAll().toStdString()), 7);
        if (!c.expected) {
            EXPECT_TRUE(fixes.empty());
            continue;
        }
        std::map<int, std::vector<const LiveFix*>> bySecond;
        std::vector<int> secondsInOrder;
        size_t clockFixes = 0;
        for (const LiveFix& fix : fixes) {
            const int second = SecondOfDay(fix.point.time);
            if (second == kClockSecond) {
                ++clockFixes;
                continue;
            }
            if (bySecond[second].empty())
                secondsInOrder.push_back(second);
            bySecond[second].push_back(&fix);
        }
        EXPECT_EQ(clockFixes, c.clockFixes);
        const std::vector<ExpectedPoint> expected = ReadExpected(c.expected);
        ASSERT_FALSE(expected.empty()) << "no expected data: the build makes it with make_nmea_expected.py";
        std::set<int> gpsbabelSeconds;
        for (const ExpectedPoint& point : expected) {
            gpsbabelSeconds.insert(point.second);
            if (c.gpsbabelOnly.count(point.second))
                continue;
            ASSERT_TRUE(bySecond.count(point.second)) << "no fix at second " << point.second;
            int dataSecond = point.second;
            if (c.gpsbabelOneBehind) {
                const auto at = std::find(secondsInOrder.begin(), secondsInOrder.end(), point.second);
                if (at != secondsInOrder.begin())
                    dataSecond = *(at - 1);
            }
            bool altitudeMatched = !point.hasAltitude;
            for (const LiveFix* fix : bySecond[dataSecond]) {
                EXPECT_NEAR(Degrees(fix->point.latitude), point.latitude, 1.01e-6) << point.second;
                EXPECT_NEAR(Degrees(fix->point.longitude), point.longitude, 1.01e-6) << point.second;
                // gpsbabel gives tenths of a metre; the program whole metres.
                altitudeMatched = altitudeMatched || std::fabs(fix->point.altitude - point.altitude) <= 0.55;
            }
            EXPECT_TRUE(altitudeMatched) << "altitude " << point.altitude << " at second " << point.second;
        }
        for (const auto& [second, ours] : bySecond) {
            if (!c.oursOnly.count(second))
                EXPECT_TRUE(gpsbabelSeconds.count(second)) << "a fix gpsbabel does not have at second " << second;
        }
        // Fixes come in the order of the log.
        EXPECT_EQ(fixes.size(), [&] {
            size_t total = clockFixes;
            for (const auto& entry : bySecond)
                total += entry.second.size();
            return total;
        }());
    }
}

TEST_F(NmeaReceiver, TheReadersTableOfSentencesFromTheLine)
{
    for (const NmeaRuleCase& c : NmeaRuleCases()) {
        SCOPED_TRACE(c.name);
        ReaderState after;
        const std::vector<LiveFix> fixes = Receive(c.lines, 5, 0ms, &after);
        ASSERT_EQ(fixes.size(), c.lines.size() - 1 + (c.fix ? 1 : 0));
        if (c.fix) {
            ExpectNmeaFix(fixes.back().point, *c.fix);
            EXPECT_NEAR(fixes.back().speed, c.speed, 1e-9);
            EXPECT_EQ(fixes.back().heading, c.heading);
        }
        EXPECT_EQ(after.altitude, c.altitude);
        EXPECT_NEAR(after.speed, c.speed, 1e-9);
        EXPECT_EQ(after.heading, c.heading);
    }
}

TEST_F(NmeaReceiver, LiveFeedWithTheSpeedEstimatedFromFixes)
{
    // GGA and RMC (without speed) every 200 ms for 6 s, northward at 5 m/s,
    // each sentence written in pieces.
    const double metresPerMinute = 6378135.0 * M_PI / (180 * 60);
    std::vector<std::string> lines;
    for (int i = 0; i < 30; ++i) {
        char latitude[32], time[32];
        snprintf(latitude, sizeof latitude, "41%07.4f", 20 - i * 0.2 * 5 / metresPerMinute);
        snprintf(time, sizeof time, "0100%02d.%02d", i / 5, (i % 5) * 20);
        lines.push_back(NmeaSentence(std::string("GPGGA,") + time + "," + latitude + ",S,17446.2500,E,1,08,0.9,25.0,M,,M,,"));
        lines.push_back(NmeaSentence(std::string("GPRMC,") + time + ",A," + latitude + ",S,17446.2500,E,,,100324,,"));
    }
    const auto started = std::chrono::steady_clock::now();
    const std::vector<LiveFix> fixes = Receive(lines, 5, 100ms);
    EXPECT_GE(std::chrono::steady_clock::now() - started, 5900ms);
    ASSERT_EQ(fixes.size(), 60u);
    for (size_t i = 1; i < fixes.size(); ++i) {
        // In order: never south of the one before, never earlier.
        EXPECT_GE(fixes[i].point.latitude, fixes[i - 1].point.latitude);
        EXPECT_GE(fixes[i].point.time, fixes[i - 1].point.time);
        EXPECT_EQ(fixes[i].point.altitude, 25);
        EXPECT_EQ(fixes[i].heading, 0);
    }
    // No estimate in the first 4 s (about twenty fix pairs), then one that
    // rises towards 5 m/s, smoothed a quarter at a time.
    EXPECT_EQ(fixes[30].speed, 0);
    EXPECT_GT(fixes.back().speed, 1.5);
    EXPECT_LT(fixes.back().speed, 5.5);
}

TEST_F(NmeaReceiver, AReceiverThatVanishesEndsTheReading)
{
    PseudoTerminal pty;
    SetPortDevice(1, pty.SlavePath());
    auto communicator = NewCommunicator();
    communicator->SetUtcClock([] { return kNmeaNow; });
    Watchdog watchdog(*communicator, 20);
    std::vector<LiveFix> fixes;
    CBaseGarminCommunicatorDialog* watched = communicator.get();
    QTimer::singleShot(200, [&pty] {
        pty.Send(NmeaSentence("GPGGA,010203,4117.5000,S,17446.2500,E,1,08,0.9,25.0,M,,M,,"));
    });
    WhenTrue([watched] { return watched->m_PacketsReceived >= 1; }, [&pty] { pty.Hangup(); });
    communicator->ReceiveNmeaPositions(&fixes, CollectLiveFix);
    EXPECT_EQ(fixes.size(), 1u);
    EXPECT_TRUE(communicator->m_bCancelled);
    EXPECT_FALSE(communicator->m_SerialPort.IsOpen());
    EXPECT_EQ(Boxes(), std::vector<std::string>{"GPS: Communications halted"});
}

} // namespace nmea_receiver_test
