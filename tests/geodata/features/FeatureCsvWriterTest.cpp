// The comma-separated export: headings from a series naming NZTM, NZMG,
// NZGD2000 and NZGD49; fields that need quotes; Python's csv reader; the
// coordinate columns against PROJ's cs2cs; track times in New Zealand's
// local time across the change to daylight saving, against Python's zoneinfo;
// a navigation route over 180 degrees against gpsbabel's reading of its GPX.
#include "foundation/DatabaseObjectCollection.h"
#include "geodata/features/FeatureCsvWriter.h"
#include "geodata/features/FeatureTestSupport.h"
#include "geodata/features/GpxDocument.h"
#include "geodata/features/UserFeature.h"
#include "geodata/series/SourceMap.h"
#include "support/TempFolder.h"
#include "support/ToolRun.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

namespace feature_csv_writer_test {

using namespace tarnwick;
using namespace tarnwick::test;

namespace {

constexpr double kLatitude = -41.2;
constexpr double kLongitude = 174.8;

// An OLE date of a UTC time given as seconds since 1970.
double OleOf(std::time_t seconds)
{
    return 25569.0 + static_cast<double>(seconds) / 86400.0;
}

struct CsvSample {
    CsvSample()
    {
        series.sProjection = "NZTM";
        series.sProjection2 = "NZMG";
        series.sDatum1 = "NZGD2000";
        series.sDatum2 = "NZGD49";

        auto* hut = new CUserFeature();
        hut->SetId(41);
        hut->SetType(uftHut);
        hut->SetName(kOhau + " Hut");
        hut->SetShortName("OHAU");
        hut->SetDescription("Says \"hi\", then\r\nleaves");
        hut->SetGroup1("Canterbury");
        hut->SetGroup2(kTawhiti);
        hut->SetLink("https://example.org/?a=1,b=2");
        hut->SetPopupFile("C:\\pop \"up\".html");
        hut->SetRoot(PointAt(kLatitude, kLongitude, 1020));
        collection.Add(hut);

        auto* track = new CUserFeature();
        track->SetId(42);
        track->SetType(uftTrack);
        track->SetName("Walk");
        CGeoPath path;
        // 2024-09-28T13:59:59Z and 14:00:01Z: either side of the change to NZDT; then no time.
        path.GetPoints() = {PointAt(-41.0, 174.0, 5, OleOf(1727531999)), PointAt(-41.01, 174.01, -3, OleOf(1727532001)),
                            PointAt(-41.02, 174.02, 0, 0)};
        track->SetRoot(path.GetPoints().front());
        track->SetPath(path);
        collection.Add(track);
    }
    CSourceMap series;
    CDatabaseObjectCollection collection{&CUserFeature::ClassInfo, nullptr};
};

// The records of a CSV file as Python's csv module reads them (UTF-8, newline='').
std::vector<std::vector<std::string>> PythonRows(const std::string& path)
{
    // python3 -c 'import csv, json, sys; print(json.dumps(list(csv.reader(open(FILE, encoding="utf-8", newline="")))))'
    const ToolResult result =
        RunTool("python3", {"-c", "import csv, json, sys\n"
                                  "rows = list(csv.reader(open(sys.argv[1], encoding='utf-8', newline='')))\n"
                                  "sys.stdout.write(json.dumps(rows))",
                            QString::fromStdString(path)});
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    std::vector<std::vector<std::string>> rows;
    for (const QJsonValue& row : QJsonDocument::fromJson(QByteArray::fromStdString(result.output)).array()) {
        rows.emplace_back();
        for (const QJsonValue& field : row.toArray())
            rows.back().push_back(field.toString().toStdString());
    }
    return rows;
}

double SignedDegrees(const std::string& text)
{
    const double value = std::stod(text.substr(1));
    return text[0] == 'S' || text[0] == 'W' ? -value : value;
}

// cs2cs's two output numbers for one input line.
std::pair<double, double> Cs2cs(const char* from, const char* to, double a, double b)
{
    std::ostringstream input;
    input.precision(12);
    input << a << " " << b << "\n";
    const ToolResult result = RunTool("cs2cs", {"-f", "%.4f", from, to}, input.str());
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    std::istringstream output(result.output);
    std::pair<double, double> values;
    output >> values.first >> values.second;
    return values;
}

TEST(FeatureCsvWriter, HeadingsQuotesAndMacronsAsPythonReadsThem)
{
    CsvSample sample;
    const FeatureCsvWriter writer(&sample.series, 1);
    TempFolder folder;
    int error = -1;
    ASSERT_TRUE(writer.WritePointsFile(sample.collection, folder.File("points.csv"), error));
    std::ifstream raw(folder.File("points.csv"), std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(raw), {});
    EXPECT_TRUE(bytes.starts_with("Id,Name,Short name,Description,Group 1,Group 2,Altitude,Url,PopupFile,"
                                  "NZTMEast,NZTMNorth,NZMGEast,NZMGNorth,NZGD2000Lat,NZGD2000Lon,NZGD49Lat,NZGD49Lon\r\n"))
        << "no byte-order mark, CR LF";

    const std::vector<std::vector<std::string>> rows = PythonRows(folder.File("points.csv"));
    ASSERT_EQ(rows.size(), 3u);
    for (const auto& row : rows)
        EXPECT_EQ(row.size(), rows[0].size()) << "every record has the header's fields";
    const std::vector<std::string>& hut = rows[1];
    EXPECT_EQ(hut[0], "41");
    EXPECT_EQ(hut[1], kOhau + " Hut");
    EXPECT_EQ(hut[2], "OHAU");
    EXPECT_EQ(hut[3], "Says \"hi\", then\r\nleaves");
    EXPECT_EQ(hut[4], "Canterbury");
    EXPECT_EQ(hut[5], kTawhiti);
    EXPECT_EQ(hut[6], "1020");
    EXPECT_EQ(hut[7], "https://example.org/?a=1,b=2");
    EXPECT_EQ(hut[8], "C:\\pop \"up\".html");
    EXPECT_EQ(rows[2][0], "42");

    // NZTM from the point's NZGD2000 position:
    // echo "-41.2 174.8" | cs2cs -f %.4f EPSG:4167 EPSG:2193 (northing, easting)
    const auto [north, east] = Cs2cs("EPSG:4167", "EPSG:2193", kLatitude, kLongitude);
    EXPECT_NEAR(std::stod(hut[9]), east, 1.0);
    EXPECT_NEAR(std::stod(hut[10]), north, 1.0);
    EXPECT_NEAR(SignedDegrees(hut[13]), kLatitude, 6e-6);
    EXPECT_NEAR(SignedDegrees(hut[14]), kLongitude, 6e-6);
    // NZMG from the NZGD49 columns: echo "LAT LON" | cs2cs -f %.4f EPSG:4272 EPSG:27200
    // (easting, northing); the two columns are rounded to 1e-5 degrees and whole metres.
    const auto [mgEast, mgNorth] = Cs2cs("EPSG:4272", "EPSG:27200", SignedDegrees(hut[15]), SignedDegrees(hut[16]));
    EXPECT_NEAR(std::stod(hut[11]), mgEast, 1.5);
    EXPECT_NEAR(std::stod(hut[12]), mgNorth, 1.5);
}

TEST(FeatureCsvWriter, TrackTimesAreLocalAcrossDaylightSaving)
{
    const char* before = std::getenv("TZ");
    const std::string saved = before ? before : "";
    ::setenv("TZ", "Pacific/Auckland", 1);
    ::tzset();
    CsvSample sample;
    const FeatureCsvWriter writer(&sample.series, 1);
    TempFolder folder;
    int error = -1;
    const bool written = writer.WriteTracksFile(sample.collection, folder.File("tracks.csv"), error);
    if (before)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
    ASSERT_TRUE(written);

    const std::vector<std::vector<std::string>> rows = PythonRows(folder.File("tracks.csv"));
    ASSERT_EQ(rows.size(), 4u) << "a header and the track's three points, the point has none";
    EXPECT_EQ(rows[0][0], "Id");
    EXPECT_EQ(rows[0][2], "Date/time");
    // python3: datetime.fromtimestamp(T, ZoneInfo('Pacific/Auckland')).strftime('%d/%m/%y %H:%M:%S')
    const ToolResult zone = RunTool(
        "python3", {"-c", "from datetime import datetime\nfrom zoneinfo import ZoneInfo\n"
                          "z = ZoneInfo('Pacific/Auckland')\n"
                          "print('|'.join(datetime.fromtimestamp(t, z).strftime('%d/%m/%y %H:%M:%S') "
                          "for t in (1727531999, 1727532001)), end='')"});
    ASSERT_EQ(zone.exitCode, 0) << zone.errors;
    EXPECT_EQ(rows[1][2] + "|" + rows[2][2], zone.output);
    EXPECT_EQ(zone.output, "29/09/24 01:59:59|29/09/24 03:00:01");
    EXPECT_EQ(rows[1][0], "42");
    EXPECT_EQ(rows[1][1], "5");
    EXPECT_EQ(rows[2][1], "-3");
    EXPECT_EQ(rows[3][2], "") << "a point without a time";
    for (const auto& row : rows)
        EXPECT_EQ(row.size(), rows[0].size());
}

// A navigation route from Castlepoint over 180 degrees to the Chatham Islands:
// NZTM holds only its first point, and every point still has its line, with
// the latitude and longitude gpsbabel reads from the GPX of the same route.
TEST(FeatureCsvWriter, ANavigationRouteOver180DegreesKeepsEveryPoint)
{
    CSourceMap series;
    series.sProjection = "NZTM";
    series.sDatum1 = "NZGD2000";
    CDatabaseObjectCollection collection{&CUserFeature::ClassInfo, nullptr};
    auto* route = new CUserFeature();
    route->SetId(50);
    route->SetType(uftNavigationRoute);
    route->SetName("To the Chathams");
    const std::tuple<const char*, double, double> places[] = {
        {"CASTLEPOINT", -40.902, 176.229}, {"DATELINE", -42.5, -179.5}, {"WAITANGI", -43.954, -176.56}};
    for (const auto& [name, latitude, longitude] : places) {
        auto* point = new CUserFeature();
        point->SetName(name);
        point->SetShortName(name);
        point->SetRoot(PointAt(latitude, longitude));
        route->AddChild(point);
    }
    route->SetRoot(PointAt(-40.9, 176.23));
    // The route as the series shows it, in its grid.
    ASSERT_TRUE(route->SetGridKind(csNZTM));
    collection.Add(route);

    TempFolder folder;
    int error = -1;
    ASSERT_TRUE(FeatureCsvWriter(&series, 1).WriteTracksFile(collection, folder.File("tracks.csv"), error));
    ASSERT_TRUE(WriteGpxDocumentFile(collection, folder.File("route.gpx"), false, error));
    // gpsbabel -r -i gpx -f route.gpx -o unicsv -F -   (No,Latitude,Longitude,Name)
    const ToolResult babel =
        RunTool("gpsbabel", {"-r", "-i", "gpx", "-f", QString::fromStdString(folder.File("route.gpx")), "-o", "unicsv",
                             "-F", "-"});
    ASSERT_EQ(babel.exitCode, 0) << babel.errors;
    std::vector<std::vector<std::string>> expected;
    std::istringstream lines(babel.output);
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, ',');)
            fields.push_back(cell);
        expected.push_back(fields);
    }
    ASSERT_EQ(expected.size(), 3u) << babel.output;

    const std::vector<std::vector<std::string>> rows = PythonRows(folder.File("tracks.csv"));
    ASSERT_EQ(rows.size(), 4u) << "a header and the route's three points";
    EXPECT_EQ(rows[0], (std::vector<std::string>{"Id", "Altitude", "Date/time", "NZTMEast", "NZTMNorth",
                                                 "NZGD2000Lat", "NZGD2000Lon"}));
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const std::vector<std::string>& row = rows[i + 1];
        ASSERT_EQ(row.size(), 7u);
        EXPECT_EQ(row[0], "50");
        EXPECT_NEAR(SignedDegrees(row[5]), std::stod(expected[i][1]), 6e-6);
        EXPECT_NEAR(SignedDegrees(row[6]), std::stod(expected[i][2]), 6e-6);
        // Only the first point lies where NZTM reaches.
        EXPECT_EQ(row[3].empty(), i > 0) << row[3];
        EXPECT_EQ(row[4].empty(), i > 0) << row[4];
    }
}

TEST(FeatureCsvWriter, FieldsQuotedOnlyWhenTheyMustBe)
{
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {"a,b", "\"a,b\""},
        {"say \"x\"", "\"say \"\"x\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\rhere", "\"cr\rhere\""},
        {"", ""},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(CsvFieldQuotedWhenNeeded(text), expected) << text;
}

TEST(FeatureCsvWriter, WithoutASeriesThereAreNoCoordinateColumns)
{
    const FeatureCsvWriter writer(nullptr, 0);
    EXPECT_EQ(writer.PointsHeader(), "Id,Name,Short name,Description,Group 1,Group 2,Altitude,Url,PopupFile\r\n");
    EXPECT_EQ(writer.TracksHeader(), "Id,Altitude,Date/time\r\n");
}

} // namespace

} // namespace feature_csv_writer_test
