// Live captures end to end from each source: an NMEA receiver on a
// pseudo-terminal fed gpsbabel's NMEA of a GPX track, or a receiver of several
// satellite systems two of whose positions are damaged, or one whose refused
// sentences carry other heights and times; Garmin position data
// from the simulated unit on serial and on USB, and the location sensor
// replaying an NMEA log; a track keeps exactly the fixes 40 m from the last
// kept, averaging makes one place; a unit pulled mid-capture keeps its points.
#include "FeatureEditFixture.h"
#include "ViewFixture.h"

#include "app/commands/CommandRouter.h"
#include "geodata/coords/Projections.h"
#include "geodata/features/UserFeature.h"
#include "platform/LocationSource.h"
#include "platform/SettingsStore.h"
#include "platform/devices/UsbTransport.h"
#include "support/GarminSimUnits.h"
#include "support/GarminSimulator.h"
#include "support/GarminUsbSimulator.h"
#include "support/LiveTrackGpx.h"
#include "support/MessageBoxRecorder.h"
#include "support/NmeaSentences.h"
#include "support/PseudoTerminal.h"
#include "support/TempFolder.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>

namespace live_capture_sources_test {

using namespace tarnwick;
using namespace tarnwick::test;
using namespace featuretest;

namespace {

constexpr int kCaptureTrack = 31881;
constexpr int kCapturePoint = 31882;

struct LatLon {
    double latitude;
    double longitude;
};

// The Latitude and Longitude columns of a unicsv file.
std::vector<LatLon> ReadUnicsv(const std::string& path)
{
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    std::vector<std::string> names;
    std::stringstream header(line);
    for (std::string name; std::getline(header, name, ',');)
        names.push_back(name);
    const auto column = [&](const char* name) {
        return static_cast<size_t>(std::find(names.begin(), names.end(), name) - names.begin());
    };
    const size_t latitude = column("Latitude");
    const size_t longitude = column("Longitude");
    std::vector<LatLon> points;
    while (std::getline(file, line)) {
        std::vector<std::string> fields;
        std::stringstream row(line);
        for (std::string field; std::getline(row, field, ',');)
            fields.push_back(field);
        if (fields.size() > std::max(latitude, longitude))
            points.push_back({std::stod(fields[latitude]), std::stod(fields[longitude])});
    }
    return points;
}

CGeoPoint PointOf(const LatLon& at)
{
    int latitude = 0;
    int longitude = 0;
    EXPECT_TRUE(DegreesToSemicircles(at.latitude, at.longitude, &latitude, &longitude));
    return CGeoPoint(latitude, longitude, 0, 0);
}

// The points a track keeps: the first, then each 40 m or more from the last kept.
std::vector<LatLon> KeptEvery40m(const std::vector<LatLon>& points)
{
    std::vector<LatLon> kept;
    for (const LatLon& point : points)
        if (kept.empty() || PointOf(kept.back()).SquaredChordTo(PointOf(point)) >= 1600)
            kept.push_back(point);
    return kept;
}

bool Gpsbabel(const QStringList& arguments)
{
    return QProcess::execute("gpsbabel", arguments) == 0;
}

SimPvt Wellington(double metresEast)
{
    SimPvt pvt;
    pvt.altitude = 30.6f;
    pvt.seaLevel = 5;
    pvt.timeOfWeek = 16;
    pvt.leapSeconds = 18;
    pvt.latitude = -41.2865 * M_PI / 180;
    pvt.longitude = (174.7762 + metresEast / 83800.0) * M_PI / 180;
    pvt.east = 3;
    pvt.north = 4;
    return pvt;
}

class LiveCaptureSources : public FeatureEditTest {
protected:
    void SetUp() override
    {
        std::vector<ReceiverEntry> entries;
        for (const SimUnit& unit : SimUnits())
            entries.push_back(SimTableEntry(unit));
        ASSERT_TRUE(WriteGpsProtocols(world.ProgramFolder(), entries));
        ASSERT_TRUE(tarnwick::WriteSettingsText("DriveRoots", "", "Machine"));
        tarnwick::SetGarminUsbTransportFactory([] { return NewAbsentUsbTransport(); });
        Start();
    }
    void TearDown() override
    {
        tarnwick::SetGarminUsbTransportFactory(nullptr);
        SetLocationSourceFactory(nullptr);
    }

    tarnwick::CommandRouter& Router() { return *world.Frame().GetRouter(); }

    // Runs the command; once the condition holds of the capture (or after
    // the time), Cancel is pressed.
    void RunUntil(int command, const std::function<bool()>& done, int timeoutMs = 15000)
    {
        QTimer check;
        QElapsedTimer clock;
        clock.start();
        check.setInterval(10);
        QObject::connect(&check, &QTimer::timeout, [&] {
            if (!View().IsCaptureDialogOpen() || !(done() || clock.elapsed() > timeoutMs))
                return;
            check.stop();
            if (QWidget* dialog = View().GetGpsDialog())
                if (auto* cancel = dialog->findChild<QAbstractButton*>(QStringLiteral("32002")))
                    cancel->click();
        });
        check.start();
        Router().Execute(command);
    }
    // An NMEA receiver at COM1, a pseudo-terminal, sends the sentences once
    // the track capture has started; Cancel once the track holds the points.
    void CaptureTrackFromReceiver(const std::string& sentences, int points)
    {
        PseudoTerminal receiver;
        ASSERT_TRUE(tarnwick::WriteSettingsText("COM1", receiver.SlavePath(), "Machine"));
        View().GetOptions().GPS = "NMEA";
        View().GetOptions().GPSComPort = 1;
        QTimer::singleShot(200, [&] { receiver.Send(sentences); });
        RunUntil(kCaptureTrack, [&] { return CapturedPoints() >= points; });
    }
    int CapturedPoints()
    {
        CUserFeature* feature = View().GetCaptureFeature();
        return feature ? feature->PathRef().GetCount() : 0;
    }
    // The one captured feature, as the file holds it.
    CUserFeature* OnlyCapture()
    {
        const auto records = StoredRecords(path);
        EXPECT_EQ(records.size(), 1u);
        if (records.empty())
            return nullptr;
        CUserFeature* feature = Live(records.begin()->first);
        if (feature)
            EXPECT_EQ(records.begin()->second, RecordOf(*feature)) << "every point taken is stored";
        return feature;
    }
    void ExpectIdle()
    {
        EXPECT_FALSE(View().IsGpsBusy());
        EXPECT_TRUE(world.Frame().IsCloseAllowed());
        EXPECT_EQ(View().GetGpsDialog(), nullptr);
    }

    TempFolder folder;
    MessageBoxRecorder boxes;
};

TEST_F(LiveCaptureSources, AnNmeaTrackKeepsGpsbabelsPointsFortyMetresApart)
{
    const std::string gpx = folder.Write("track.gpx", LiveTrackGpx());
    const std::string log = folder.File("track.nmea");
    const std::string csv = folder.File("track.csv");
    // gpsbabel -i gpx -f track.gpx -o nmea -F track.nmea, read back with
    // gpsbabel -t -i nmea -f track.nmea -o unicsv,utc=0 -F track.csv.
    ASSERT_TRUE(Gpsbabel({"-i", "gpx", "-f", QString::fromStdString(gpx), "-o", "nmea", "-F",
                          QString::fromStdString(log)}));
    ASSERT_TRUE(Gpsbabel({"-t", "-i", "nmea", "-f", QString::fromStdString(log), "-o", "unicsv,utc=0", "-F",
                          QString::fromStdString(csv)}));
    const std::vector<LatLon> kept = KeptEvery40m(ReadUnicsv(csv));
    ASSERT_GE(kept.size(), 10u);

    std::ifstream file(log, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    std::string lines;
    for (std::string line; std::getline(bytes, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines += line + "\r\n";
    }
    CaptureTrackFromReceiver(lines, static_cast<int>(kept.size()));
    ExpectIdle();
    FeatureRef track(OnlyCapture());
    ASSERT_NE(track.get(), nullptr);
    // Still open: the capture keeps one point more than this reading at the
    // end of the log (the last fix, 84 m on); every point before it matches.
    ASSERT_GE(track->PathRef().GetCount(), static_cast<int>(kept.size()));
    ASSERT_LE(track->PathRef().GetCount(), static_cast<int>(kept.size()) + 1);
    for (size_t i = 0; i < kept.size(); ++i) {
        const CGeoPoint& point = track->PathRef().GetAt(static_cast<int>(i));
        EXPECT_NEAR(SemicirclesToDegrees(point.latitude), kept[i].latitude, 1e-6) << i;
        EXPECT_NEAR(SemicirclesToDegrees(point.longitude), kept[i].longitude, 1e-6) << i;
    }
}

// A receiver that combines satellite systems talks as GN. Among its
// sentences, two with a right checksum whose position is not in degrees and
// decimal minutes: read as typed coordinates, they would lie 33 km and 350 m
// off the track.
TEST_F(LiveCaptureSources, AReceiverCombiningSatelliteSystemsMakesATrackOfItsGoodPositionsOnly)
{
    std::string sentences;
    std::vector<double> latitudes;
    for (int i = 0; i < 5; ++i) {
        char latitude[16], time[16];
        snprintf(latitude, sizeof latitude, "41%07.4f", 17.5 + 0.1 * i);
        snprintf(time, sizeof time, "0100%02d", i);
        sentences += NmeaSentence(std::string("GNGGA,") + time + "," + latitude + ",S,17446.2500,E,1,12,0.8,25.0,M,19.0,M,,");
        sentences += NmeaSentence(std::string("GNRMC,") + time + ",A," + latitude + ",S,17446.2500,E,0.0,0.0,100324,,,A");
        latitudes.push_back(-(41 + (17.5 + 0.1 * i) / 60));
        if (i == 2) {
            sentences += NmeaSentence(std::string("GPGGA,") + time + ",41 0.000,S,17446.2500,E,1,12,0.8,25.0,M,19.0,M,,");
            sentences += NmeaSentence(std::string("GNGGA,") + time + "," + latitude + ",S,174 46 00,E,1,12,0.8,25.0,M,19.0,M,,");
        }
    }
    CaptureTrackFromReceiver(sentences, 5);
    ExpectIdle();
    FeatureRef track(OnlyCapture());
    ASSERT_NE(track.get(), nullptr);
    ASSERT_EQ(track->PathRef().GetCount(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(SemicirclesToDegrees(track->PathRef().GetAt(i).latitude), latitudes[static_cast<size_t>(i)], 1e-6);
        EXPECT_NEAR(SemicirclesToDegrees(track->PathRef().GetAt(i).longitude), 174 + 46.25 / 60, 1e-6);
    }
}

// Between three good fixes 185 m apart, all at 25 m, two GGA sentences with a
// right checksum that give no position: one whose latitude is not in degrees
// and decimal minutes, one whose position fields are empty. Their heights
// (999 m, -500 m) and times reach no point of the track.
TEST_F(LiveCaptureSources, ASentenceRefusedForItsPositionLeavesTheNextPointAsItWas)
{
    const std::string sentences =
        NmeaSentence("GNGGA,010000,4117.5000,S,17446.2500,E,1,12,0.8,25.0,M,19.0,M,,") +
        NmeaSentence("GNGGA,010001,41 0.000,S,17446.2500,E,1,12,0.8,999.0,M,19.0,M,,") +
        NmeaSentence("GNRMC,010002,A,4117.6000,S,17446.2500,E,0.0,0.0,100324,,,A") +
        NmeaSentence("GNGGA,010003,,,,,1,12,0.8,-500.0,M,19.0,M,,") +
        NmeaSentence("GNRMC,010004,A,4117.7000,S,17446.2500,E,0.0,0.0,100324,,,A");
    CaptureTrackFromReceiver(sentences, 3);
    ExpectIdle();
    FeatureRef track(OnlyCapture());
    ASSERT_NE(track.get(), nullptr);
    ASSERT_EQ(track->PathRef().GetCount(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const CGeoPoint& point = track->PathRef().GetAt(i);
        EXPECT_NEAR(SemicirclesToDegrees(point.latitude), -(41 + (17.5 + 0.1 * i) / 60), 1e-6);
        EXPECT_EQ(point.altitude, 25);
        // 01:00:00, 01:00:02 and 01:00:04: the good sentences' times.
        const double dayFraction = point.time - std::floor(point.time);
        EXPECT_EQ(std::llround(dayFraction * 86400), 3600 + 2 * i);
    }
}

// The map shows one place and an NMEA receiver names another, kilometres
// away in the same series; recording a track or only showing the position,
// the map follows it, and the window shows what a full repaint of the place
// shows: while it follows, after Cancel, and after an arrow key (each looked
// at in a capture of its own, since the full repaint mends the window).
TEST_F(LiveCaptureSources, FollowingAnNmeaReceiverShowsWhatAFullRepaintShows)
{
    // 41° 01.7943' S, 174° 43.1341' E in the NZTM grid of the series, from PROJ:
    //   echo "-41.029905 174.7189016666667" | cs2cs -f "%.3f" EPSG:4167 EPSG:2193
    //   5456500.077	1744499.942 0.000
    constexpr CGroundPoint kNamed{5456500, 1744500};
    std::string sentences;
    for (int second = 0; second < 3; ++second) {
        const std::string time = "01000" + std::to_string(second) + ".00";
        sentences += NmeaSentence("GPGGA," + time + ",4101.7943,S,17443.1341,E,1,08,0.9,25.0,M,19.0,M,,");
        sentences += NmeaSentence("GPRMC," + time + ",A,4101.7943,S,17443.1341,E,0.0,0.0,100324,,,A");
    }
    PseudoTerminal receiver;
    ASSERT_TRUE(tarnwick::WriteSettingsText("COM1", receiver.SlavePath(), "Machine"));
    View().GetOptions().GPS = "NMEA";
    View().GetOptions().GPSComPort = 1;
    const auto grab = [&] { return View().grab().toImage().convertToFormat(QImage::Format_RGB32); };
    const auto expectFullRepaint = [&] {
        QCoreApplication::processEvents();
        const QImage shown = grab();
        View().SetZoom(View().GetZoomIndex()); // the whole window drawn again
        const std::optional<QPoint> difference = FirstDifference(shown, grab());
        EXPECT_FALSE(difference) << "first at " << difference->x() << "," << difference->y();
    };
    enum Moment { Following, AfterCancel, AfterAnArrowKey };
    const CGroundPoint elsewhere = SegmentCentre(9, 13, 1000);
    for (const auto& [command, name] : {std::pair{kCaptureTrack, "Capture track"}, {31967, "Track position"}})
        for (const auto& [moment, when] : {std::pair{Following, "following the receiver"},
                                           {AfterCancel, "after Cancel"}, {AfterAnArrowKey, "after an arrow key"}}) {
            SCOPED_TRACE(testing::Message() << name << ", " << when);
            View().GoToPosition(elsewhere.north, elsewhere.east, true);
            View().MoveMarker(0, 0);
            QCoreApplication::processEvents();
            ASSERT_FALSE(NearGround(View().GetCentre(), kNamed, 5000));
            QTimer::singleShot(200, [&] { receiver.Send(sentences); });
            bool followed = false;
            RunUntil(command, [&] {
                followed = world.Access().LivePoint().east != 0 && NearGround(View().GetCentre(), kNamed, 1);
                if (followed && moment == Following)
                    expectFullRepaint();
                return followed;
            });
            ASSERT_TRUE(followed) << DescribeGround(View().GetCentre());
            if (moment == AfterAnArrowKey)
                QTest::keyClick(&View(), Qt::Key_Right);
            if (moment != Following)
                expectFullRepaint();
        }
}

TEST_F(LiveCaptureSources, GarminPositionDataOnSerialMakesATrackAndAnAveragedPoint)
{
    GarminSimulator unit(FindSimUnit("D108").profile);
    unit.SetPositionRecords({PvtRecord(Wellington(0)), PvtRecord(Wellington(50)), PvtRecord(Wellington(100))}, 30);
    ASSERT_TRUE(tarnwick::WriteSettingsText("COM1", unit.DevicePath(), "Machine"));
    unit.Start();
    View().GetOptions().GPS = "Garmin";
    View().GetOptions().GPSComPort = 1;
    RunUntil(kCaptureTrack, [&] { return CapturedPoints() >= 3; });
    ExpectIdle();
    {
        FeatureRef track(OnlyCapture());
        ASSERT_NE(track.get(), nullptr);
        EXPECT_GE(track->PathRef().GetCount(), 3);
        EXPECT_NEAR(SemicirclesToDegrees(track->PathRef().GetAt(0).latitude), -41.2865, 1e-6);
        View().DeleteFeature(track.get(), false, nullptr);
    }
    RunUntil(kCapturePoint, [&] { return CapturedPoints() >= 6; });
    ExpectIdle();
    FeatureRef place(OnlyCapture());
    ASSERT_NE(place.get(), nullptr);
    EXPECT_EQ(place->GetType(), uftPlace);
    EXPECT_NEAR(SemicirclesToDegrees(place->GetRoot().latitude), -41.2865, 1e-6);
    EXPECT_EQ(place->GetRoot().altitude, 35);
    unit.Stop();
}

TEST_F(LiveCaptureSources, GarminPositionDataOnUsbMakesATrack)
{
    const SimUnit sim = FindSimUnit("D110");
    GarminUsbSimulator unit(sim.profile);
    GarminUsbSimulator::LinkGuard link(unit);
    unit.SetPositionRecords({PvtRecord(Wellington(0)), PvtRecord(Wellington(50)), PvtRecord(Wellington(100))}, 20);
    unit.Start();
    View().GetOptions().GPS = "Garmin";
    View().GetOptions().GPSComPort = -1;
    RunUntil(kCaptureTrack, [&] { return CapturedPoints() >= 3; });
    ExpectIdle();
    FeatureRef track(OnlyCapture());
    ASSERT_NE(track.get(), nullptr);
    EXPECT_GE(track->PathRef().GetCount(), 3);
    unit.Stop();
}

TEST_F(LiveCaptureSources, AUnitPulledMidCaptureKeepsEveryPointTaken)
{
    GarminSimulator unit(FindSimUnit("D108").profile);
    std::vector<std::string> records;
    for (int i = 0; i < 20; ++i)
        records.push_back(PvtRecord(Wellington(50.0 * i)));
    unit.SetPositionRecords(records, 20);
    // The unit goes after its eighth position record (its product data and
    // protocol packets come first).
    unit.AddFault({GarminSimFault::Vanish, false, 12});
    ASSERT_TRUE(tarnwick::WriteSettingsText("COM1", unit.DevicePath(), "Machine"));
    unit.Start();
    View().GetOptions().GPS = "Garmin";
    View().GetOptions().GPSComPort = 1;
    RunUntil(kCaptureTrack, [] { return false; }, 10000);
    EXPECT_TRUE(unit.HasVanished());
    ExpectIdle();
    std::vector<std::string> texts;
    for (const MessageBoxRequest& request : boxes.Requests())
        texts.push_back(request.caption + ": " + request.text);
    EXPECT_EQ(texts, std::vector<std::string>{"GPS: Communications halted"});
    FeatureRef track(OnlyCapture());
    ASSERT_NE(track.get(), nullptr);
    EXPECT_GE(track->PathRef().GetCount(), 1);
    unit.Stop();
}

TEST_F(LiveCaptureSources, TheSensorReplayingALogMakesAnAveragedPoint)
{
    // RMC and GGA every 200 ms for 3 s at one place.
    std::string log;
    for (int step = 0; step < 15; ++step) {
        const int centis = step * 20;
        char time[16];
        std::snprintf(time, sizeof time, "0100%02d.%02d", centis / 100, centis % 100);
        log += NmeaSentence(std::string("GPGGA,") + time + ",4117.4000,S,17446.8000,E,1,08,0.9,25.0,M,19.0,M,,");
        log += NmeaSentence(std::string("GPRMC,") + time + ",A,4117.4000,S,17446.8000,E,0.0,0.0,100324,,,A");
    }
    const std::string file = folder.Write("sensor.nmea", log);
    SetLocationSourceFactory([file] { return NewNmeaLogLocationSource(file); });
    View().GetOptions().GPS = "Internal";
    RunUntil(kCapturePoint, [&] { return CapturedPoints() >= 3; });
    ExpectIdle();
    FeatureRef place(OnlyCapture());
    ASSERT_NE(place.get(), nullptr);
    EXPECT_EQ(place->GetType(), uftPlace);
    // 41° 17.4' S, 174° 46.8' E.
    EXPECT_NEAR(SemicirclesToDegrees(place->GetRoot().latitude), -41.29, 1e-6);
    EXPECT_NEAR(SemicirclesToDegrees(place->GetRoot().longitude), 174.78, 1e-6);
    EXPECT_EQ(place->GetRoot().altitude, 25);
}

} // namespace

} // namespace live_capture_sources_test
