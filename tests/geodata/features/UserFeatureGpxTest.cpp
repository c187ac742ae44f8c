/*
 * Checks the GPX text that CUserFeature writes. It first compares byte for byte: WriteGpx for a
 * waypoint in both description forms, a track and a navigation route, and WriteGpxPoint for
 * coordinates, times and a comma-decimal locale. A Sample then holds one feature of each kind, and
 * Elements writes them in the wpt, rte, trk order that GPX requires; WriteGpxFile wraps that text
 * into a file for outside readers. xmllint checks the file against a schema excerpt. gpsbabel
 * turns it into CSV and back into GPX, which SplitCsv and ReadRoutesAndTracks parse so the values
 * can be compared with the source features.
 */
#include "foundation/ByteStream.h"
#include "foundation/DatabaseObjectCollection.h"
#include "foundation/Latin1Text.h"
#include "geodata/coords/Projections.h"
#include "geodata/features/GarminSymbols.h"
#include "geodata/features/FeatureTestSupport.h"
#include "geodata/features/UserFeature.h"
#include "support/GpxDocumentWriter.h"
#include "support/GpxSchemaExcerpt.h"
#include "support/ToolRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QXmlStreamReader>
#include <clocale>
#include <cmath>
#include <limits>

namespace user_feature_gpx_test {

namespace {

using namespace tarnwick::test;

const std::string kWaitangi = "Whare\xC5\xABng\xC4\x81"; // Whareūngā

// Copies exactly GetSize bytes from GetData, so the UTF-8 bytes of macron names pass through
// unchanged and the comparison sees every byte the writer produced.
std::string Text(const CByteStream& stream)
{
    return std::string(reinterpret_cast<const char*>(stream.GetData()), static_cast<size_t>(stream.GetSize()));
}

// Writes one feature into a fresh stream; descriptionInDesc only changes which of cmt and desc
// gets the description and which gets the long name, as WaypointInBothForms shows.
std::string GpxOf(CUserFeature& feature, bool descriptionInDesc)
{
    CByteStream stream;
    feature.WriteGpx(stream, descriptionInDesc);
    return Text(stream);
}

// An OLE date of a UTC time: days since 30 December 1899.
double OleDateOf(int year, int month, int day, int hour, int minute, double second)
{
    // Only the date of this value is used; the time of day is added below as a plain day fraction,
    // so fractional seconds and seconds past 59 (the Sample's track uses 60 and 61) carry into the
    // next minute.
    QDateTime time(QDate(year, month, day), QTime(hour, minute), Qt::UTC);
    const double days = QDate(1899, 12, 30).daysTo(time.date());
    // Example: OleDateOf(1901, 2, 3, 12, 0, 0) is 400 days after 30 December 1899 plus 43200 /
    // 86400, giving 400.5, the case in TimesAndNumbers that prints 1901-02-03T12:00:00Z.
    return days + (hour * 3600 + minute * 60 + second) / 86400.0;
}

// Sets every field a waypoint writes and compares the whole output for both values of
// descriptionInDesc; the FontSize of 120 in the tail comes from the default, since no setter is
// called for it.
TEST(UserFeatureGpx, WaypointInBothForms)
{
    CUserFeature hut;
    hut.SetName(kOhau + " Hut");
    hut.SetShortName("OHAU HUT");
    hut.SetDescription("Bunks & <water>");
    hut.SetType(uftHut);
    hut.SetSymbol(8289);
    hut.SetGpsProximity(50);
    hut.SetTrackColor(255);
    hut.SetGroup1("Canterbury");
    hut.SetDontShowName(true);
    hut.SetLayout(2);
    hut.SetPhotoPaths(CStringXVector{"a.jpg", "b&c.jpg"});
    // The written lat and lon differ from these inputs in the ninth decimal because coordinates
    // are kept as whole semicircles (see TimesAndNumbers).
    hut.SetRoot(PointAt(-44.25, 169.875, 1020, OleDateOf(2024, 1, 2, 3, 4, 5)));

    // The tail after sym is the same in both forms: proximity and display mode inside the gpxx
    // extension, then the fields GPX has no element for under their own namespace, with photo
    // paths joined by commas and escaped like any other text.
    const std::string common = "<extensions>\r\n"
                               "<gpxx:WaypointExtension>\r\n"
                               "<gpxx:Proximity>50</gpxx:Proximity>\r\n"
                               "<gpxx:DisplayMode>SymbolAndName</gpxx:DisplayMode></gpxx:WaypointExtension>\r\n"
                               "<type xmlns=\"Tarnwick\">Hut</type>\r\n"
                               "<Group1 xmlns=\"Tarnwick\">Canterbury</Group1>\r\n"
                               "<DontShowNameOnMap xmlns=\"Tarnwick\">T</DontShowNameOnMap>\r\n"
                               "<TrackColor xmlns=\"Tarnwick\">255</TrackColor>\r\n"
                               "<FontSize xmlns=\"Tarnwick\">120</FontSize>\r\n"
                               "<PhotoPaths xmlns=\"Tarnwick\">a.jpg,b&amp;c.jpg</PhotoPaths>\r\n"
                               "<Layout xmlns=\"Tarnwick\">2</Layout>\r\n"
                               "</extensions>\r\n"
                               "</wpt>\r\n";
    // The name element carries the short name; the long name goes to desc or cmt below.
    const std::string head = "<wpt lat=\"-44.249999961\" lon=\"169.874999933\">\r\n"
                             "<ele>1020</ele>\r\n"
                             "<time>2024-01-02T03:04:05Z</time>\r\n"
                             "<name>OHAU HUT</name>\r\n";
    // Without the flag, cmt gets the escaped description and desc gets the long name.
    EXPECT_EQ(GpxOf(hut, false), head + "<cmt>Bunks &amp; &lt;water&gt;</cmt>\r\n<desc>" + kOhau +
                                     " Hut</desc>\r\n<sym>Pin, Red</sym>\r\n" + common);
    // With the flag the two swap contents, not places: GPX wants cmt first.
    EXPECT_EQ(GpxOf(hut, true), head + "<cmt>" + kOhau + " Hut</cmt>\r\n<desc>Bunks &amp; &lt;water&gt;</desc>\r\n"
                                       "<sym>Pin, Red</sym>\r\n" + common);
    // An empty description drops its element entirely rather than writing an empty one, so only
    // cmt with the long name remains.
    hut.SetDescription("");
    EXPECT_EQ(GpxOf(hut, true), head + "<cmt>" + kOhau + " Hut</cmt>\r\n<sym>Pin, Red</sym>\r\n" + common);
}

TEST(UserFeatureGpx, TrackAndNavigationRoute)
{
    CUserFeature track;
    track.SetType(uftTrack);
    track.SetName("Track");
    track.SetGpsColor(7);
    // The expected text writes this root as a custom root element with coordinates only; its time
    // of 300.0, a whole number of days, does not appear.
    track.SetRoot(PointAt(-41.0, 174.0, 0, 300.0));
    CGeoPath path;
    // The first point has a negative altitude and time 0, the second zero altitude and a longitude
    // past 180 degrees; the expected text keeps ele -5, writes no ele for zero and no time for 0,
    // and prints the western longitude as negative.
    path.GetPoints() = {PointAt(-41.0, 174.0, -5, 0), PointAt(-41.5, -176.5, 0, OleDateOf(2025, 6, 30, 23, 59, 59))};
    track.SetPath(path);
    // No short name is set, so name is written empty; the track extension holds the display colour
    // taken from the GPS colour, and TrackColor stays 0 because only the GPS colour was set.
    EXPECT_EQ(GpxOf(track, false), "<trk>\r\n"
                                   "<name></name>\r\n"
                                   "<desc>Track</desc>\r\n"
                                   "<extensions>\r\n"
                                   "<gpxx:TrackExtension>\r\n"
                                   "<gpxx:DisplayColor>LightGray</gpxx:DisplayColor>\r\n"
                                   "</gpxx:TrackExtension>\r\n"
                                   "<root xmlns=\"Tarnwick\" lat=\"-40.999999987\" lon=\"173.999999939\">\r\n"
                                   "</root>\r\n"
                                   "<type xmlns=\"Tarnwick\">Track</type>\r\n"
                                   "<TrackColor xmlns=\"Tarnwick\">0</TrackColor>\r\n"
                                   "<FontSize xmlns=\"Tarnwick\">120</FontSize>\r\n"
                                   "</extensions>\r\n"
                                   "<trkseg>\r\n"
                                   "<trkpt lat=\"-40.999999987\" lon=\"173.999999939\">\r\n"
                                   "<ele>-5</ele>\r\n"
                                   "</trkpt>\r\n"
                                   "<trkpt lat=\"-41.499999958\" lon=\"-176.499999958\">\r\n"
                                   "<time>2025-06-30T23:59:59Z</time>\r\n"
                                   "</trkpt>\r\n"
                                   "</trkseg>\r\n"
                                   "</trk>\r\n");

    CUserFeature route;
    route.SetType(uftNavigationRoute);
    route.SetName("Route");
    route.SetShortName("R1");
    // An unknown GPS colour falls back to Black in the route extension, as checked below.
    route.SetGpsColor(99); // no such colour
    route.SetRoot(PointAt(-41.0, 174.0));
    auto* stop = new CUserFeature();
    stop->SetName("Stop");
    stop->SetType(uftPlace);
    // An unknown symbol code is written as its plain number, as the rtept below shows.
    stop->SetSymbol(-7); // no such symbol
    stop->SetRoot(PointAt(-41.25, 174.5));
    route.AddChild(stop);
    // The route has no manager, so this id cannot be loaded and the writer has to leave it out.
    route.GetChildren()->AddId(555); // cannot be had
    const std::string text = GpxOf(route, false);
    // Only the text before the custom root element is compared here; the rest is checked piece by
    // piece below.
    EXPECT_EQ(text.substr(0, text.find("<root")), "<rte>\r\n"
                                                   "<name>R1</name>\r\n"
                                                   "<desc>Route</desc>\r\n"
                                                   "<extensions>\r\n"
                                                   "<gpxx:RouteExtension>\r\n"
                                                   "<gpxx:IsAutoNamed>false</gpxx:IsAutoNamed>\r\n"
                                                   "<gpxx:DisplayColor>Black</gpxx:DisplayColor>\r\n"
                                                   "</gpxx:RouteExtension>\r\n");
    const size_t stopAt = text.find("<rtept");
    ASSERT_NE(stopAt, std::string::npos);
    // Compares the route point up to its extensions; its name element is empty because only the
    // long name was set.
    EXPECT_EQ(text.substr(stopAt, text.find("<extensions>", stopAt) - stopAt),
              "<rtept lat=\"-41.249999973\" lon=\"174.499999993\">\r\n<name></name>\r\n<desc>Stop</desc>\r\n"
              "<sym>-7</sym>\r\n");
    // Searching past the first rtept finds no second one, so the child with id 555 leaves no
    // element.
    EXPECT_EQ(text.find("<rtept", stopAt + 1), std::string::npos); // the lost child is left out
    EXPECT_TRUE(text.ends_with("</rtept>\r\n</rte>\r\n"));
}

TEST(UserFeatureGpx, TimesAndNumbers)
{
    // Each time in OLE days is paired with the time element WriteGpxPoint must write. Whole days
    // such as 0 and 400.0 go with no element. The carried case still prints midnight, 1 March, so
    // rounding does not turn it into a whole day. 2958466.5 lies beyond the last second of 9999,
    // and NaN and infinity write nothing.
    const struct {
        double time;
        const char* expected; // empty: no time element
    } cases[] = {
        {0, ""},
        {400.0, ""},
        {400.5, "1901-02-03T12:00:00Z"},
        {OleDateOf(2024, 2, 29, 12, 0, 0.4), "2024-02-29T12:00:00Z"},  // rounded to the second
        {OleDateOf(2024, 2, 29, 23, 59, 59.6), "2024-03-01T00:00:00Z"}, // carried into the next day
        {OleDateOf(9999, 12, 31, 23, 59, 59), "9999-12-31T23:59:59Z"},
        {OleDateOf(9999, 12, 31, 23, 59, 59.7), ""}, // rounds past the year 9999
        {2958466.5, ""},
        {std::numeric_limits<double>::quiet_NaN(), ""},
        {std::numeric_limits<double>::infinity(), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        CByteStream stream;
        // WriteGpxPoint writes from the attributes on: a leading space, lat, lon, the closing '>'
        // and the child elements, leaving the element name to its caller.
        CUserFeature::WriteGpxPoint(stream, CGeoPoint(0, 0, 0, c.time));
        // With zero coordinates and zero altitude no ele is written, so only the time element can
        // vary.
        const std::string expected = std::string(" lat=\"0.000000000\" lon=\"0.000000000\">\r\n") +
                                     (*c.expected ? std::string("<time>") + c.expected + "</time>\r\n" : "");
        EXPECT_EQ(Text(stream), expected);
    }

    // Semicircles are 45 / 2^29 degrees; nine decimals rounded away from
    // zero, worked by hand: 119 semicircles are 0.0000099745...; the largest
    // longitude, 2^31 - 1 semicircles, stays below +180 as the schema asks.
    const struct {
        // Worked values: -1073741824 is -2^30 semicircles, and 2^30 x 45 / 2^29 is exactly 90
        // degrees; int32 minimum, -2^31, gives exactly -180; one semicircle is 0.0000000838...,
        // printed as 0.000000084.
        int latitude;
        int longitude;
        const char* expected;
    } points[] = {
        {0, std::numeric_limits<int32_t>::max(), " lat=\"0.000000000\" lon=\"179.999999917\">\r\n"},
        {0, std::numeric_limits<int32_t>::min(), " lat=\"0.000000000\" lon=\"-180.000000000\">\r\n"},
        {-1073741824, 1073741824, " lat=\"-90.000000000\" lon=\"90.000000000\">\r\n"},
        {-119, 119, " lat=\"-0.000009975\" lon=\"0.000009975\">\r\n"},
        {-1, 1, " lat=\"-0.000000084\" lon=\"0.000000084\">\r\n"},
    };
    for (const auto& p : points) {
        CByteStream stream;
        // This CGeoPoint constructor takes semicircles directly, so the exact edge values reach
        // the formatter without a degree conversion.
        CUserFeature::WriteGpxPoint(stream, CGeoPoint(p.latitude, p.longitude, 0, 0));
        EXPECT_EQ(Text(stream), p.expected);
    }
}

TEST(UserFeatureGpx, NumbersIgnoreACommaDecimalLocale)
{
    // setlocale returns a pointer that the next call may overwrite, so the current name is copied
    // before switching.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // Without the German locale on the machine the test is skipped, and the locale is left as it
    // was.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 locale not installed";
    CByteStream stream;
    // Written under a locale whose decimal mark is a comma; the expected text still has decimal
    // points.
    CUserFeature::WriteGpxPoint(stream, PointAt(-41.25, 174.5, 12, OleDateOf(2020, 5, 6, 7, 8, 9)));
    // Restored at once, before any check, so later tests run under the saved locale.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(Text(stream),
              " lat=\"-41.249999973\" lon=\"174.499999993\">\r\n<ele>12</ele>\r\n<time>2020-05-06T07:08:09Z</time>\r\n");
}

TEST(UserFeatureGpx, ControlCharactersAreDroppedAndMacronsBecomeReferences)
{
    CUserFeature point;
    point.SetName("Bell\x07" + kWaitangi);
    // The literal is split so the \x01 escape ends there; otherwise the hex escape would take the
    // B as another hex digit.
    point.SetShortName("A\x01" "B\tC");
    // The elements stay in UTF-8: the bell and the \x01 vanish while the tab survives.
    const std::string elements = GpxOf(point, false);
    EXPECT_NE(elements.find("<name>AB\tC</name>"), std::string::npos);
    EXPECT_NE(elements.find("<desc>Bell" + kWaitangi + "</desc>"), std::string::npos);
    // GpxDocument wraps the elements in an ISO-8859-1 document, where characters outside Latin-1
    // must become numeric character references.
    const std::string document = tarnwick::test::GpxDocument(elements);
    EXPECT_NE(document.find("<desc>BellWhare&#363;ng&#257;</desc>"), std::string::npos);
    EXPECT_TRUE(document.starts_with("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<gpx "));
    // The document ends right after the closing gpx tag, with no final line break.
    EXPECT_TRUE(document.ends_with("</wpt>\r\n</gpx>"));
}

// ---------------------------------------------------------------- independent readers

// A sample of every kind of feature: points with macron names (one east of
// 180 degrees, on the Chatham Islands), a track, a route and a navigation route.
struct Sample {
    // Owns the top-level features; the navigation route's children are handed to AddChild with
    // release, so no unique_ptr frees them.
    std::vector<std::unique_ptr<CUserFeature>> features;

    Sample()
    {
        auto hut = Point(kOhau + " Hut", "OHAU HUT", uftHut, -44.2345678, 169.8765432, 1020, 8233);
        hut->SetDescription("Warden & \"ranger\" in summer");
        hut->GetRoot();
        // The negative longitude puts this point east of 180 degrees.
        auto chatham = Point("Waitangi, Chatham Islands", "WAITANGI", uftPlace, -43.9535, -176.5597, -4, 18);
        chatham->SetDescription(kWaitangi);
        auto cache = Point("Cache <1>", "C1", uftGeocache, -41.2865, 174.7762, 0, 8255);
        cache->SetGpsProximity(25);
        features.push_back(std::move(hut));
        features.push_back(std::move(chatham));
        features.push_back(std::move(cache));

        auto track = std::make_unique<CUserFeature>();
        track->SetType(uftTrack);
        track->SetName(kWaitangi + " track");
        track->SetShortName(kWaitangi);
        track->SetGpsColor(8);
        CGeoPath path;
        // Five points, each 0.001234 degrees further south and 0.002345 further east, with
        // altitudes -20 to 20 (the middle one zero) and seconds 57 to 61, which OleDateOf carries
        // past 23:00:00.
        for (int i = 0; i < 5; ++i)
            path.GetPoints().push_back(PointAt(-41.3 - i * 0.001234, 174.8 + i * 0.002345, 10 * i - 20,
                                               OleDateOf(2024, 11, 3, 22, 59, 57 + i)));
        track->SetPath(path);
        // The track's root is its first path point.
        track->SetRoot(path.GetAt(0));
        features.push_back(std::move(track));

        auto nav = std::make_unique<CUserFeature>();
        nav->SetType(uftNavigationRoute);
        nav->SetName("Tongariro crossing");
        nav->SetShortName("TONGARIRO");
        nav->SetRoot(PointAt(-39.13, 175.64));
        nav->AddChild(Point("M\xC4\x81ngatepopo", "MANGATEPOPO", uftHut, -39.1312, 175.6398, 1190, 8233).release());
        nav->AddChild(Point("Ketetahi", "KETETAHI", uftPlace, -39.0845, 175.6552, 760, 18).release());
        features.push_back(std::move(nav));
    }

    // Every point gets the same time, 2023-04-05 06:07:08 UTC, which the gpsbabel tests expect on
    // each waypoint and route point.
    static std::unique_ptr<CUserFeature> Point(const std::string& name, const char* shortName, int type,
                                               double latitude, double longitude, int altitude, int symbol)
    {
        auto point = std::make_unique<CUserFeature>();
        point->SetName(name);
        point->SetShortName(shortName);
        point->SetType(type);
        point->SetSymbol(symbol);
        point->SetRoot(PointAt(latitude, longitude, altitude, OleDateOf(2023, 4, 5, 6, 7, 8)));
        return point;
    }

    // The elements as the export orders them: points, navigation routes, then tracks.
    std::string Elements(bool descriptionInDesc)
    {
        CByteStream stream;
        // Three passes over the features, one per kind: kind 0 (points), then 2 (navigation
        // routes), then 1 (tracks). Each feature is written exactly once, in the order the GPX
        // schema requires and ReadRoutesAndTracks relies on.
        for (int pass = 0; pass < 3; ++pass)
            for (auto& feature : features) {
                const int kind = feature->GetKind();
                if ((pass == 0 && kind == 0) || (pass == 1 && kind == 2) || (pass == 2 && kind == 1))
                    feature->WriteGpx(stream, descriptionInDesc);
            }
        return Text(stream);
    }
};

TEST(UserFeatureGpx, DocumentPassesTheGpxSchema)
{
    TempFolder folder;
    // The schema excerpt is written beside the documents so xmllint can load it by path.
    const std::string schema = folder.Write("gpx-excerpt.xsd", kGpxSchemaExcerpt);
    Sample sample;
    // A link and a group with markup characters, plus photo paths on the cache, put the escaping
    // through the schema check too.
    sample.features[0]->SetLink("http://example.org/hut?a=1&b=2");
    sample.features[0]->SetGroup1("Huts <DOC>");
    sample.features[2]->SetPhotoPaths(CStringXVector{"x.jpg"});
    const std::string gpx = folder.File("features.gpx");
    ASSERT_TRUE(tarnwick::test::WriteGpxFile(gpx, sample.Elements(false)));
    // xmllint --noout --schema gpx-excerpt.xsd features.gpx
    ToolResult result = RunTool("xmllint", {"--noout", "--schema", QString::fromStdString(schema),
                                            QString::fromStdString(gpx)});
    // xmllint reports to standard error, and on success that report includes the word validates;
    // both exit code and message are checked, and the message is shown on failure.
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_NE(result.errors.find("validates"), std::string::npos) << result.errors;

    // The schema does check: a wrong element order is refused.
    std::string wrong = sample.Elements(false);
    // Renaming the first sym element to bad must make validation fail, which shows the schema
    // check really refuses a document.
    wrong.replace(wrong.find("<sym>"), 5, "<bad>").replace(wrong.find("</sym>"), 6, "</bad>");
    const std::string broken = folder.File("broken.gpx");
    ASSERT_TRUE(tarnwick::test::WriteGpxFile(broken, wrong));
    result = RunTool("xmllint", {"--noout", "--schema", QString::fromStdString(schema), QString::fromStdString(broken)});
    EXPECT_NE(result.exitCode, 0);

    // The form for receivers that read desc as the description passes too.
    // xmllint --noout --schema gpx-excerpt.xsd swapped.gpx
    const std::string swapped = folder.File("swapped.gpx");
    // The same features with descriptionInDesc set, checked against the same schema.
    ASSERT_TRUE(tarnwick::test::WriteGpxFile(swapped, sample.Elements(true)));
    result = RunTool("xmllint", {"--noout", "--schema", QString::fromStdString(schema),
                                 QString::fromStdString(swapped)});
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_NE(result.errors.find("validates"), std::string::npos) << result.errors;
}

// Splits one line of gpsbabel's unicsv output, whose fields may be quoted.
std::vector<std::string> SplitCsv(const std::string& line)
{
    // Starts from one empty field, so an empty line gives one empty field. Quotes toggle quoting,
    // and commas split only outside quotes. Example: a,"b,""c""" gives a and b,"c".
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char ch = line[i];
        if (ch == '"') {
            // A doubled quote inside a quoted field stands for one literal quote; the second one
            // is skipped.
            if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (ch == ',' && !quoted) {
            fields.emplace_back();
        } else if (ch != '\r') {
            fields.back() += ch;
        }
    }
    return fields;
}

TEST(UserFeatureGpx, GpsbabelReadsThePoints)
{
    TempFolder folder;
    Sample sample;
    const std::string gpx = folder.File("features.gpx");
    ASSERT_TRUE(tarnwick::test::WriteGpxFile(gpx, sample.Elements(false)));
    const std::string csv = folder.File("points.csv");
    // gpsbabel -i gpx -f features.gpx -o unicsv,utc=0 -F points.csv
    ToolResult result = RunTool("gpsbabel", {"-i", "gpx", "-f", QString::fromStdString(gpx), "-o", "unicsv,utc=0",
                                             "-F", QString::fromStdString(csv)});
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    QFile file(QString::fromStdString(csv));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Empty parts are skipped so a trailing newline adds no line.
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    // Only the three wpt elements become rows; the route and track points must not.
    ASSERT_EQ(lines.size(), 4) << "a header and three waypoints";
    const std::vector<std::string> header = SplitCsv(lines[0].toStdString());
    // Finds a column by its header name, so the checks do not depend on the order of gpsbabel's
    // columns.
    auto column = [&](const char* name) {
        auto found = std::find(header.begin(), header.end(), name);
        EXPECT_NE(found, header.end()) << name;
        return static_cast<size_t>(found - header.begin());
    };
    for (int i = 0; i < 3; ++i) {
        const CUserFeature& feature = *sample.features[static_cast<size_t>(i)];
        SCOPED_TRACE(feature.GetName());
        const std::vector<std::string> row = SplitCsv(lines[i + 1].toStdString());
        ASSERT_EQ(row.size(), header.size());
        // Compared within 1e-5 degrees of the stored semicircles converted back to degrees.
        EXPECT_NEAR(std::stod(row[column("Latitude")]), tarnwick::SemicirclesToDegrees(feature.RootRef().latitude), 1e-5);
        EXPECT_NEAR(std::stod(row[column("Longitude")]), tarnwick::SemicirclesToDegrees(feature.RootRef().longitude), 1e-5);
        EXPECT_EQ(row[column("Name")], feature.GetShortName());
        // gpsbabel takes cmt (else desc) as the description and desc as the notes.
        const CStringX description = feature.GetDescription();
        // With descriptionInDesc false the description goes to cmt and the long name to desc; an
        // empty description leaves no cmt, so the long name shows up instead.
        EXPECT_EQ(row[column("Description")], description.IsEmpty() ? feature.GetName() : description);
        EXPECT_EQ(row[column("Notes")], feature.GetName());
        EXPECT_EQ(row[column("Symbol")], GarminSymbolName(feature.GetSymbol()));
        // A zero altitude writes no ele element, so there is nothing to compare.
        if (feature.RootRef().altitude != 0) {
            EXPECT_EQ(std::stod(row[column("Altitude")]), feature.RootRef().altitude);
        }
        // With utc=0 in the output option the times come out as written, in UTC.
        EXPECT_EQ(row[column("Date")], "2023/04/05");
        EXPECT_EQ(row[column("Time")], "06:07:08");
    }
}

// One point of a route or track as another program wrote it.
struct ReadPoint {
    // Fields the reader never finds keep these defaults; a missing ele reads as 0, matching the
    // writer leaving out zero altitudes.
    double latitude = 0;
    double longitude = 0;
    double elevation = 0;
    QString time;
    QString name;
    QString symbol;
};

// Names found before any rte or trk, such as those of waypoints, are not stored anywhere.
struct ReadPath {
    QString kind; // "rte" or "trk"
    QString name;
    std::vector<ReadPoint> points;
};

std::vector<ReadPath> ReadRoutesAndTracks(const QString& path)
{
    // An unreadable file gives no paths, which the callers' size checks then refuse.
    QFile file(path);
    std::vector<ReadPath> paths;
    if (!file.open(QIODevice::ReadOnly))
        return paths;
    QXmlStreamReader xml(&file);
    // The point that ele, time, sym and name go to; null between the start of a path and its first
    // point.
    ReadPoint* point = nullptr;
    // readNextStartElement returns false at each end element; the loop goes on until the end of
    // the document, and the continue skips those end tokens. Every start element, at any depth, is
    // visited in document order.
    while (xml.readNextStartElement() || !xml.atEnd()) {
        if (!xml.isStartElement())
            continue;
        const QStringView tag = xml.name();
        if (tag == u"rte" || tag == u"trk") {
            paths.push_back({tag.toString(), {}, {}});
            // Reset so the new path's name is not given to the last point of the previous path.
            point = nullptr;
        } else if ((tag == u"rtept" || tag == u"trkpt") && !paths.empty()) {
            paths.back().points.push_back({xml.attributes().value("lat").toDouble(),
                                           xml.attributes().value("lon").toDouble(), 0, {}, {}, {}});
            // Taken after push_back, since the push may reallocate and move earlier points.
            point = &paths.back().points.back();
        } else if (tag == u"name" && !paths.empty()) {
            (point ? point->name : paths.back().name) = xml.readElementText();
        } else if (tag == u"ele" && point) {
            point->elevation = xml.readElementText().toDouble();
        } else if (tag == u"time" && point) {
            point->time = xml.readElementText();
        } else if (tag == u"sym" && point) {
            point->symbol = xml.readElementText();
        }
    }
    return paths;
}

TEST(UserFeatureGpx, GpsbabelReadsRoutesAndTracks)
{
    TempFolder folder;
    Sample sample;
    const std::string gpx = folder.File("features.gpx");
    ASSERT_TRUE(tarnwick::test::WriteGpxFile(gpx, sample.Elements(false)));
    const std::string copy = folder.File("copy.gpx");
    // gpsbabel -i gpx -f features.gpx -o gpx -F copy.gpx
    ToolResult result = RunTool("gpsbabel", {"-i", "gpx", "-f", QString::fromStdString(gpx), "-o", "gpx", "-F",
                                             QString::fromStdString(copy)});
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    const std::vector<ReadPath> paths = ReadRoutesAndTracks(QString::fromStdString(copy));
    // One rte and one trk, in that order, because Elements writes navigation routes before tracks.
    ASSERT_EQ(paths.size(), 2u);

    CUserFeature& route = *sample.features[4];
    const ReadPath& readRoute = paths[0];
    EXPECT_EQ(readRoute.kind, "rte");
    // Route and track names come from the short name.
    EXPECT_EQ(readRoute.name.toStdString(), route.GetShortName());
    ASSERT_EQ(readRoute.points.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        // GetAt gives the children in route order; the Sample's route points have no id, so each
        // is already in memory.
        const auto& child = dynamic_cast<CUserFeature&>(*route.FindChildren()->GetAt(static_cast<int>(i)));
        const ReadPoint& read = readRoute.points[i];
        EXPECT_NEAR(read.latitude, tarnwick::SemicirclesToDegrees(child.RootRef().latitude), 1e-5);
        EXPECT_NEAR(read.longitude, tarnwick::SemicirclesToDegrees(child.RootRef().longitude), 1e-5);
        EXPECT_EQ(read.name.toStdString(), child.GetShortName());
        EXPECT_EQ(read.symbol.toStdString(), GarminSymbolName(child.GetSymbol()));
        EXPECT_EQ(read.elevation, child.RootRef().altitude);
        EXPECT_EQ(read.time, "2023-04-05T06:07:08Z");
    }

    CUserFeature& track = *sample.features[3];
    const ReadPath& readTrack = paths[1];
    EXPECT_EQ(readTrack.kind, "trk");
    // The document carried the macrons as character references, and gpsbabel's copy gives back the
    // same UTF-8 bytes.
    EXPECT_EQ(readTrack.name.toStdString(), kWaitangi); // the macrons arrive exactly
    ASSERT_EQ(readTrack.points.size(), 5u);
    // The last two times cross into 23:00, from the Sample's seconds 60 and 61.
    const char* times[] = {"2024-11-03T22:59:57Z", "2024-11-03T22:59:58Z", "2024-11-03T22:59:59Z",
                           "2024-11-03T23:00:00Z", "2024-11-03T23:00:01Z"};
    for (size_t i = 0; i < 5; ++i) {
        const CGeoPoint& point = track.PathRef().GetAt(static_cast<int>(i));
        const ReadPoint& read = readTrack.points[i];
        EXPECT_NEAR(read.latitude, tarnwick::SemicirclesToDegrees(point.latitude), 1e-5);
        EXPECT_NEAR(read.longitude, tarnwick::SemicirclesToDegrees(point.longitude), 1e-5);
        EXPECT_EQ(read.elevation, point.altitude);
        EXPECT_EQ(read.time, times[i]);
    }
}

} // namespace

} // namespace user_feature_gpx_test
