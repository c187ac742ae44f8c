// The simulated units speak the wire format a real host expects: gpsbabel
// 1.8.0, talking Garmin's serial protocol to them, downloads what they hold
// and uploads into them what the program then downloads.
#include "gps/communicator/CommunicatorFixture.h"
#include "gps/communicator/GarminExpectations.h"

#include "geodata/features/GarminSymbols.h"
#include "gps/GarminObjectArray.h"
#include "gps/GarminRoute.h"
#include "gps/GarminTrack.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QXmlStreamReader>
#include <cmath>
#include <fstream>
#include <iomanip>

namespace gpsbabel_wire_test {

using namespace tarnwick::test;

namespace {

// One point from a GPX file; kind is its element name, and fields whose child element is absent
// keep their empty or zero defaults, with hasElevation telling a missing ele from an elevation of
// 0.
struct GpxPoint {
    QString kind; // "wpt", "rtept", "trkpt"
    QString name;
    QString symbol;
    double latitude = 0, longitude = 0;
    bool hasElevation = false;
    double elevation = 0;
    QString time;
};

// Reads every wpt, rtept and trkpt in document order into one flat list, without grouping by route
// or track; a file that cannot be opened gives an empty list, so the caller's size checks fail
// instead of the read.
std::vector<GpxPoint> ReadGpx(const std::string& path)
{
    std::vector<GpxPoint> points;
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return points;
    QXmlStreamReader xml(&file);
    // Non-null only between a point's start and end tags, so name, sym, ele and time elements
    // outside any point are ignored.
    GpxPoint* current = nullptr;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QString name = xml.name().toString();
            if (name == "wpt" || name == "rtept" || name == "trkpt") {
                points.push_back(GpxPoint{name});
                // current is taken after the push_back, because the push may move the vector's
                // elements.
                current = &points.back();
                current->latitude = xml.attributes().value("lat").toDouble();
                current->longitude = xml.attributes().value("lon").toDouble();
            } else if (current && name == "name") {
                current->name = xml.readElementText();
            } else if (current && name == "sym") {
                current->symbol = xml.readElementText();
            } else if (current && name == "ele") {
                current->hasElevation = true;
                current->elevation = xml.readElementText().toDouble();
            } else if (current && name == "time") {
                current->time = xml.readElementText();
            }
        } else if (xml.isEndElement() && (xml.name() == u"wpt" || xml.name() == u"rtept" || xml.name() == u"trkpt")) {
            current = nullptr;
        }
    }
    return points;
}

// gpsbabel as the host on the unit's line: it must end by itself well within the time.
bool RunGpsbabel(const QStringList& arguments, QString& errors)
{
    QProcess gpsbabel;
    gpsbabel.start(QStringLiteral("gpsbabel"), arguments);
    // After 30000 ms the process is killed and waited for again, so it has ended before the
    // QProcess is destroyed.
    if (!gpsbabel.waitForFinished(30000)) {
        gpsbabel.kill();
        gpsbabel.waitForFinished();
        errors = "still running after 30 s";
        return false;
    }
    errors = QString::fromUtf8(gpsbabel.readAllStandardError());
    // Success needs both a normal exit and exit code 0; a crashed gpsbabel counts as failed
    // whatever its code.
    return gpsbabel.exitStatus() == QProcess::NormalExit && gpsbabel.exitCode() == 0;
}

std::string IsoTime(uint32_t garminSeconds)
{
    // Garmin time counts from 31 December 1989 00:00 UTC: 631065600 s after 1970.
    const QDateTime time = QDateTime::fromSecsSinceEpoch(631065600LL + garminSeconds, Qt::UTC);
    return time.toString(Qt::ISODate).toStdString();
}

// The parameter is a waypoint type name that FindSimUnit looks up.
class GpsbabelWire : public CommunicatorTest, public ::testing::WithParamInterface<std::string> {};

} // namespace

TEST_P(GpsbabelWire, DownloadsWhatTheUnitHolds)
{
    const SimUnit unit = FindSimUnit(GetParam());
    GarminSimulator& simulator = AddUnit(unit);
    simulator.Start();
    const std::string out = m_folder.File("out.gpx");
    QString errors;
    // -w, -r and -t ask gpsbabel for waypoints, routes and tracks; it reads with the garmin format
    // from the unit's device path and writes GPX to out.
    ASSERT_TRUE(RunGpsbabel({"-w", "-r", "-t", "-i", "garmin", "-f", QString::fromStdString(simulator.DevicePath()),
                             "-o", "gpx", "-F", QString::fromStdString(out)},
                            errors))
        << errors.toStdString();
    const std::vector<GpxPoint> points = ReadGpx(out);

    std::vector<GpxPoint> waypoints, routePoints, trackPoints;
    for (const GpxPoint& point : points)
        (point.kind == "wpt" ? waypoints : point.kind == "rtept" ? routePoints : trackPoints).push_back(point);

    // Waypoints: every one the unit holds, route points and proximity waypoints among them.
    std::vector<SimWaypoint> samples = SampleWaypoints();
    if (unit.proximity)
        samples.insert(samples.begin() + 1, SampleProximityWaypoints().front());
    ASSERT_EQ(waypoints.size(), samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        SCOPED_TRACE(samples[i].name);
        EXPECT_EQ(waypoints[i].name.trimmed().toStdString(), samples[i].name);
        EXPECT_NEAR(waypoints[i].latitude, Degrees(samples[i].latitude), 1e-7);
        EXPECT_NEAR(waypoints[i].longitude, Degrees(samples[i].longitude), 1e-7);
        // For D103 units only names and positions are compared; elevation and symbol are skipped.
        if (unit.waypointType != "D103") {
            ASSERT_TRUE(waypoints[i].hasElevation);
            EXPECT_NEAR(waypoints[i].elevation, samples[i].altitude, 0.001);
            EXPECT_EQ(waypoints[i].symbol.toStdString(), GarminSymbolName(samples[i].symbol));
        }
    }
    // Routes: their points in order.
    std::vector<std::string> routeNames;
    for (const GpxPoint& point : routePoints)
        routeNames.push_back(point.name.trimmed().toStdString());
    // Route points are matched by name only, in the order the route visits them.
    EXPECT_EQ(routeNames, (std::vector<std::string>{"KIWI", "TUI", "WEKA", "WEKA", "TUI", "KIWI"}));
    // Tracks: positions, altitudes (not D300's) and times.
    std::vector<SimTrackPoint> sent;
    // The tracks are flattened in order, so track points are compared one to one across all
    // tracks.
    for (const SimTrack& track : SampleTracks())
        sent.insert(sent.end(), track.points.begin(), track.points.end());
    ASSERT_EQ(trackPoints.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_NEAR(trackPoints[i].latitude, Degrees(sent[i].latitude), 1e-7);
        EXPECT_NEAR(trackPoints[i].longitude, Degrees(sent[i].longitude), 1e-7);
        EXPECT_EQ(trackPoints[i].time.toStdString(), IsoTime(sent[i].time));
        // Elevation is compared for every track point type but D300; positions and times are
        // always checked.
        if (unit.trackPointType != "D300")
            EXPECT_NEAR(trackPoints[i].elevation, sent[i].altitude, 0.001);
    }
}

TEST_P(GpsbabelWire, UploadsWhatTheProgramDownloads)
{
    const SimUnit unit = FindSimUnit(GetParam());
    GarminSimulator& simulator = AddUnit(unit, 1, false);
    simulator.Start();
    // Names of at most six upper-case letters and digits, which gpsbabel sends as they are.
    struct Sent {
        const char* name;
        double latitude, longitude, elevation;
        int symbol;
    };
    // Names of six letters or fewer are used so that they come back unchanged through the unit.
    const Sent sent[] = {{"HUTA", -39.2968123, 175.5600456, 1180, 150},
                         {"CAMP2", -45.0312345, 168.6626789, 310, 18},
                         {"BRIDGE", -41.5, 172.25, 88, 8}};
    std::ofstream in(m_folder.File("in.gpx"));
    in << std::setprecision(12);
    in << "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n";
    for (const Sent& point : sent)
        in << "<wpt lat=\"" << point.latitude << "\" lon=\"" << point.longitude << "\"><ele>" << point.elevation
           << "</ele><name>" << point.name << "</name><sym>" << GarminSymbolName(point.symbol) << "</sym></wpt>\n";
    in << "</gpx>\n";
    in.close();
    QString errors;
    ASSERT_TRUE(RunGpsbabel({"-i", "gpx", "-f", QString::fromStdString(m_folder.File("in.gpx")), "-o", "garmin", "-F",
                             QString::fromStdString(simulator.DevicePath())},
                            errors))
        << errors.toStdString();

    auto communicator = NewCommunicator();
    Watchdog watchdog(*communicator, 30);
    CGarminObjectArray waypoints;
    communicator->ReceiveWaypoints(waypoints, true);
    communicator->ClosePort();
    communicator->CloseDialog();
    // Exactly the three uploaded waypoints come back, in the order they were sent.
    ASSERT_EQ(waypoints.GetSize(), 3);
    for (int i = 0; i < 3; ++i) {
        const CGarminObject& got = waypoints.GetAt(i);
        SCOPED_TRACE(sent[i].name);
        EXPECT_EQ(got.m_Name, sent[i].name);
        EXPECT_NEAR(Degrees(got.m_Position.latitude), sent[i].latitude, 1e-7);
        EXPECT_NEAR(Degrees(got.m_Position.longitude), sent[i].longitude, 1e-7);
        if (unit.waypointType != "D103") {
            // The unit holds whole metres, so an elevation of 1180 is compared as the integer
            // 1180.
            EXPECT_EQ(got.m_Position.altitude, static_cast<int>(sent[i].elevation));
            EXPECT_EQ(got.m_Symbol, sent[i].symbol);
        }
    }
    // No message box may have been raised during the download.
    EXPECT_TRUE(Boxes().empty());
}

// The name generator returns the type itself, so each test's name ends in D108, D110 or D103.
INSTANTIATE_TEST_SUITE_P(Units, GpsbabelWire, ::testing::Values("D108", "D110", "D103"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace gpsbabel_wire_test
