// The GPX reader's rows: the document it builds, each element it reads, the
// texts, positions, colours, proximities and symbols, and its failures.
#include "GpxReading.h"

#include "foundation/XmlObject.h"
#include "foundation/XmlObjectCollection.h"
#include "geodata/features/GarminSymbols.h"
#include "support/GpxDocumentWriter.h"
#include "support/MessageBoxRecorder.h"

#include <gtest/gtest.h>

namespace gpx_file_parser_test {

namespace {

using namespace tarnwick::test;

TEST(GPXFileParser, EmptyGpxGivesTheFeatureCollectionWithoutRows)
{
    // Even with no elements, the reader builds its document with the program's root and exactly
    // one collection.
    const GpxReadResult result = ReadGpxText(GpxDocument("", GpxForm::Utf8Gpx11));
    ASSERT_TRUE(result.parsed);
    EXPECT_EQ(result.document->GetRootName(), "Quillon");
    ASSERT_EQ(result.document->GetCollections().GetSize(), 1);
    const CXmlObjectCollection* features = result.Features();
    ASSERT_NE(features, nullptr);
    EXPECT_EQ(features->GetTagName(), "UserFeatures");
    EXPECT_EQ(features->GetRowName(), "UserFeature");
    EXPECT_EQ(features->GetCount(), 0);
    // Asserted, so the loop below never indexes past the columns when the count is wrong. The
    // columns must appear in CUserFeature::XmlColumns order.
    ASSERT_EQ(features->GetColumnCount(), 30);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(features->GetColumnName(i), CUserFeature::XmlColumns()[i]);
}

TEST(GPXFileParser, RowsCarryTheChildCollectionsOfTheirKind)
{
    const GpxReadResult result = ReadGpxText(GpxDocument(
        "<wpt lat=\"-41.5\" lon=\"174.5\"/><trk><trkseg><trkpt lat=\"-41.5\" lon=\"174.5\"/></trkseg></trk>"
        "<rte><rtept lat=\"-41.5\" lon=\"174.5\"/></rte>",
        GpxForm::Utf8Gpx11));
    ASSERT_TRUE(result.parsed);
    const CXmlObjectCollection& rows = *result.Features();
    // One row per element in document order: waypoint, track, route.
    ASSERT_EQ(rows.GetCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(rows.GetAt(i)->GetString("Grid"), "WGS84");
    // The track's Path is a collection of Point rows with six columns from E to LO. Its Root uses
    // the same row name.
    const CXmlObjectCollection* path = rows.GetAt(1)->FindCollection("Path");
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->GetRowName(), "Point");
    ASSERT_EQ(path->GetColumnCount(), 6);
    EXPECT_EQ(path->GetColumnName(0), "E");
    EXPECT_EQ(path->GetColumnName(5), "LO");
    EXPECT_EQ(rows.GetAt(1)->FindCollection("Root")->GetRowName(), "Point");
    // A route's points are full user-feature rows with all 30 columns and their own Grid and
    // one-row Root.
    const CXmlObjectCollection* points = rows.GetAt(2)->FindCollection("NavigationPoints");
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(points->GetRowName(), "UserFeature");
    EXPECT_EQ(points->GetColumnCount(), 30);
    EXPECT_EQ(points->GetAt(0)->GetString("Grid"), "WGS84");
    EXPECT_EQ(points->GetAt(0)->FindCollection("Root")->GetCount(), 1);
}

// One file's case. what names it in the trace. elements is the GPX body that GpxDocument wraps in
// the given form, and descriptionFlag is passed to ReadGpxText.
struct RowCase {
    const char* what;
    const char* elements;
    const char* rows;          // DumpRows of the feature collection
    const char* error = "";    // the reader's reason, when it fails
    bool descriptionFlag = false;
    GpxForm form = GpxForm::Utf8Gpx11;
};

// The Part's edge cases and the mended ones, each a tiny file.
const RowCase kRowCases[] = {
    {"a waypoint with everything read",
     "<wpt lat=\"-41.5\" lon=\"174.25\"><ele>12.7</ele><time>2024-01-02T03:04:05Z</time><name>Hut</name>"
     "<cmt>Bunks</cmt><desc>Near</desc><sym>Lodging</sym><type>user</type><extensions><gpxx:WaypointExtension>"
     "<gpxx:Proximity>12.5</gpxx:Proximity><gpxx:DisplayMode>SymbolAndName</gpxx:DisplayMode>"
     "</gpxx:WaypointExtension></extensions></wpt>",
     "Name=Near Description=Bunks ShortName=Hut Type=Place GPSProximity=13 Symbol=173 Root{A=12 LA=-41.5 LO=174.25}"},
    {"desc fills the description with the flag set",
     "<wpt lat=\"-41.5\" lon=\"174.25\"><name>N</name><cmt>C</cmt><desc>D</desc></wpt>",
     "Description=D ShortName=N Type=Place Root{LA=-41.5 LO=174.25}", "", true},
    {"an elevation for a feature's own root without a position fails the file",
     "<rte><extensions><root lon=\"174.25\"><ele>5</ele></root></extensions></rte>",
     "Type=Navigation route Root{} NavigationPoints{}", "an elevation for a point without a position"},
    {"rows read before a failure stay",
     "<wpt lat=\"-41.5\" lon=\"174.25\"><name>A</name></wpt><trk><extensions><root><ele>5</ele></root>"
     "</extensions></trk>",
     "ShortName=A Type=Place Root{LA=-41.5 LO=174.25}; Type=Route Path{} Root{}",
     "an elevation for a point without a position"},
    {"attributes in either order", "<wpt lon=\"174.25\" lat=\"-41.5\"/>", "Type=Place Root{LA=-41.5 LO=174.25}"},
    {"zero latitude, longitude and elevation leave their cells empty",
     "<wpt lat=\"0\" lon=\"0\"><ele>0</ele></wpt><wpt lat=\"0.0\" lon=\"12.5\"/>",
     "Type=Place Root{()}; Type=Place Root{LO=12.5}"},
    {"the poles and the antimeridian are positions", "<wpt lat=\"-90\" lon=\"-180\"/><wpt lat=\"90\" lon=\"180\"/>",
     "Type=Place Root{LA=-90 LO=-180}; Type=Place Root{LA=90 LO=180}"},
    // Nine decimals are a tenth of a millimetre; nine significant digits
    // would keep a New Zealand longitude only to 0.000001 degree (5 cm). The
    // longer texts come back as Python's repr() gives the same doubles.
    {"every digit of a position is kept, in every kind of point",
     "<wpt lat=\"-41.286512345\" lon=\"174.776212345\"/><rte><rtept lat=\"-41.123456789\" "
     "lon=\"174.987654321\"/></rte><trk><trkseg><trkpt lat=\"-45.000000001\" lon=\"170.999999999\"/>"
     "<trkpt lat=\"-45.0000000012345678\" lon=\"170.9999999987654321\"/></trkseg></trk>",
     "Type=Place Root{LA=-41.286512345 LO=174.776212345}; Type=Navigation route Root{LA=-41.123456789 "
     "LO=174.987654321} NavigationPoints{Type=Place Root{LA=-41.123456789 LO=174.987654321}}; Type=Route "
     "Path{LA=-45.000000001 LO=170.999999999; LA=-45.00000000123457 LO=170.99999999876545} Root{LA=-45.000000001 "
     "LO=170.999999999}"},
    {"a track: segments join, the first point is the root",
     "<trk><name>T</name><desc>D</desc><trkseg><trkpt lat=\"-41.5\" lon=\"174.5\"><ele>5</ele>"
     "<time>2024-01-02T03:04:05Z</time></trkpt><trkpt lat=\"-41.6\" lon=\"174.6\"/></trkseg>"
     "<trkseg><trkpt lat=\"-41.7\" lon=\"174.7\"><ele>-3.9</ele></trkpt></trkseg></trk>",
     "Name=D ShortName=T Type=Route Path{A=5 T=45293.1278356481 LA=-41.5 LO=174.5; LA=-41.6 LO=174.6; "
     "A=-3 LA=-41.7 LO=174.7} Root{LA=-41.5 LO=174.5}"},
    {"track points' times keep their zone and fraction",
     "<trk><trkseg><trkpt lat=\"-41.5\" lon=\"174.5\"><time>2024-01-02T16:04:05.5+13:00</time></trkpt>"
     "<trkpt lat=\"-41.5\" lon=\"174.5\"><time>02/01/2024 03:04:05</time></trkpt></trkseg></trk>",
     "Type=Route Path{T=45293.1278414352 LA=-41.5 LO=174.5; LA=-41.5 LO=174.5} Root{LA=-41.5 LO=174.5}"},
    {"a track's own root is ignored once it has points, but its elevation is taken",
     "<trk><trkseg><trkpt lat=\"-41.5\" lon=\"174.5\"/></trkseg><extensions><root xmlns=\"Tarnwick\" "
     "lat=\"-40.5\" lon=\"175.5\"><ele>3</ele><time>2024-01-02T03:04:05Z</time></root></extensions></trk>",
     "Type=Route Path{LA=-41.5 LO=174.5} Root{A=3 LA=-41.5 LO=174.5}"},
    {"a track's own root written first is its root",
     "<trk><extensions><root lat=\"-40.5\" lon=\"175.5\"/></extensions><trkseg><trkpt lat=\"-41.5\" "
     "lon=\"174.5\"/></trkseg></trk>",
     "Type=Route Path{LA=-41.5 LO=174.5} Root{LA=-40.5 LO=175.5}"},
    {"a route takes its first point's position, elevation and time",
     "<rte><name>R</name><rtept lat=\"-41.5\" lon=\"174.5\"><ele>7</ele><name>A</name></rtept>"
     "<rtept lat=\"-41.6\" lon=\"174.6\"><name>B</name><sym>Flag, Blue</sym></rtept></rte>",
     "ShortName=R Type=Navigation route Root{A=7 LA=-41.5 LO=174.5} NavigationPoints{ShortName=A Type=Place "
     "Root{A=7 LA=-41.5 LO=174.5}; ShortName=B Type=Place Symbol=8284 Root{LA=-41.6 LO=174.6}}"},
    {"a route's own root stays",
     "<rte><extensions><root lat=\"-40.5\" lon=\"175.5\"/></extensions><rtept lat=\"-41.5\" lon=\"174.5\"/></rte>",
     "Type=Navigation route Root{LA=-40.5 LO=175.5} NavigationPoints{Type=Place Root{LA=-41.5 LO=174.5}}"},
    {"display colours by name, with Garmin's spellings",
     "<trk><extensions><gpxx:TrackExtension><gpxx:DisplayColor>LightGray</gpxx:DisplayColor>"
     "</gpxx:TrackExtension></extensions><trkseg><trkpt lat=\"-41.5\" lon=\"174.5\"/></trkseg></trk>"
     "<trk><extensions><gpxtrx:TrackExtension><gpxtrx:DisplayColor>DarkRed</gpxtrx:DisplayColor>"
     "</gpxtrx:TrackExtension></extensions><trkseg><trkpt lat=\"-41.5\" lon=\"174.5\"/></trkseg></trk>"
     "<rte><extensions><gpxx:RouteExtension><gpxx:DisplayColor>Magenta</gpxx:DisplayColor></gpxx:RouteExtension>"
     "</extensions><rtept lat=\"-41.5\" lon=\"174.5\"/></rte>"
     "<trk><extensions><gpxx:TrackExtension><gpxx:DisplayColor>Black</gpxx:DisplayColor><gpxx:DisplayColor>Purple"
     "</gpxx:DisplayColor></gpxx:TrackExtension></extensions><trkseg><trkpt lat=\"-41.5\" lon=\"174.5\"/>"
     "</trkseg></trk>",
     "Type=Route GPSColor=7 Path{LA=-41.5 LO=174.5} Root{LA=-41.5 LO=174.5}; Type=Route GPSColor=1 "
     "Path{LA=-41.5 LO=174.5} Root{LA=-41.5 LO=174.5}; Type=Navigation route GPSColor=13 Root{LA=-41.5 LO=174.5} "
     "NavigationPoints{Type=Place Root{LA=-41.5 LO=174.5}}; Type=Route Path{LA=-41.5 LO=174.5} "
     "Root{LA=-41.5 LO=174.5}"},
    {"proximities round half up; negative, huge and no numbers set nothing",
     "<wpt lat=\"-41.5\" lon=\"174.5\"><extensions><gpxx:WaypointExtension><gpxx:Proximity>12.4</gpxx:Proximity>"
     "</gpxx:WaypointExtension></extensions></wpt>"
     "<wpt lat=\"-41.5\" lon=\"174.5\"><extensions><gpxx:WaypointExtension><gpxx:Proximity>-5</gpxx:Proximity>"
     "</gpxx:WaypointExtension></extensions></wpt>"
     "<wpt lat=\"-41.5\" lon=\"174.5\"><extensions><gpxx:WaypointExtension><gpxx:Proximity>1e300</gpxx:Proximity>"
     "</gpxx:WaypointExtension></extensions></wpt>"
     "<wpt lat=\"-41.5\" lon=\"174.5\"><extensions><gpxx:WaypointExtension><gpxx:Proximity>nan</gpxx:Proximity>"
     "</gpxx:WaypointExtension></extensions></wpt>"
     "<wpt lat=\"-41.5\" lon=\"174.5\"><extensions><gpxx:WaypointExtension><gpxx:Proximity>2147483647"
     "</gpxx:Proximity></gpxx:WaypointExtension></extensions></wpt>",
     "Type=Place GPSProximity=12 Root{LA=-41.5 LO=174.5}; Type=Place Root{LA=-41.5 LO=174.5}; Type=Place "
     "Root{LA=-41.5 LO=174.5}; Type=Place Root{LA=-41.5 LO=174.5}; Type=Place GPSProximity=2147483647 "
     "Root{LA=-41.5 LO=174.5}"},
    {"symbols by name or number, else the text",
     "<wpt lat=\"-41.5\" lon=\"174.5\"><sym>flag, blue</sym></wpt><wpt lat=\"-41.5\" lon=\"174.5\"><sym> 8255 "
     "</sym></wpt><wpt lat=\"-41.5\" lon=\"174.5\"><sym>Hut 7</sym></wpt>",
     "Type=Place Symbol=8284 Root{LA=-41.5 LO=174.5}; Type=Place Symbol=8255 Root{LA=-41.5 LO=174.5}; "
     "Type=Place Symbol=Hut 7 Root{LA=-41.5 LO=174.5}"},
    {"CDATA is text; runs split by comments and children join; white space is trimmed",
     "<wpt lat=\"-41.5\" lon=\"174.5\"><name><![CDATA[Hut <1>]]></name><desc>Part<!-- a note -->two</desc>"
     "<cmt>\n  A<b>bold</b>B \t\r\n</cmt></wpt>",
     "Name=Parttwo Description=AB ShortName=Hut <1> Type=Place Root{LA=-41.5 LO=174.5}"},
    {"white space only sets nothing", "<wpt lat=\"-41.5\" lon=\"174.5\"><name> \n </name></wpt>",
     "Type=Place Root{LA=-41.5 LO=174.5}"},
    {"extension elements fill the columns of their names, but never the structure's",
     "<wpt lat=\"-41.5\" lon=\"174.5\"><extensions><Group1 xmlns=\"Tarnwick\">G</Group1><type>Hut</type>"
     "<Grid>NZTM</Grid><grid>NZTM</grid><Root>r</Root><Path>p</Path><NavigationPoints>n</NavigationPoints>"
     "<FontSize>90</FontSize><HideOnScreen>T</HideOnScreen><Unknown>u</Unknown></extensions></wpt>",
     "Group1=G HideOnScreen=T FontSize=90 Type=Hut Root{LA=-41.5 LO=174.5}"},
    {"prefixes are compared as written",
     "<wpt lat=\"-41.5\" lon=\"174.5\"><extensions><wptx1:WaypointExtension><wptx1:Proximity>5</wptx1:Proximity>"
     "</wptx1:WaypointExtension></extensions></wpt><WPT lat=\"-41.5\" lon=\"174.5\"/>",
     "Type=Place Root{LA=-41.5 LO=174.5}"},
    {"GPX 1.0 links are read", "<wpt lat=\"-41.5\" lon=\"174.5\"><url>http://a.nz/?x=1&amp;y=2</url>"
     "<urlname>A</urlname></wpt>",
     "Type=Place url=http://a.nz/?x=1&y=2 Root{LA=-41.5 LO=174.5}", "", false, GpxForm::Gpx10},
    {"GPX 1.1 links are not", "<wpt lat=\"-41.5\" lon=\"174.5\"><link href=\"http://b.nz\"><text>B</text></link></wpt>",
     "Type=Place Root{LA=-41.5 LO=174.5}"},
    {"tracks have no symbol or elevation, waypoints no segments",
     "<trk><sym>Lodging</sym><ele>5</ele><trkseg><trkpt lat=\"-41.5\" lon=\"174.5\"/></trkseg></trk>"
     "<wpt lat=\"-41.5\" lon=\"174.5\"><trkseg><trkpt lat=\"1.5\" lon=\"1.5\"/></trkseg></wpt>",
     "Type=Route Path{LA=-41.5 LO=174.5} Root{LA=-41.5 LO=174.5}; Type=Place Root{LA=-41.5 LO=174.5}"},
    {"a macron name from the program's own Latin-1 file",
     "<wpt lat=\"-41.5\" lon=\"174.5\"><name>P\xC5\x8Dneke \xE2\x82\xAC</name><desc>M\xC3\xBChle</desc></wpt>",
     "Name=M\xC3\xBChle ShortName=P\xC5\x8Dneke \xE2\x82\xAC Type=Place Root{LA=-41.5 LO=174.5}", "", false,
     GpxForm::Program},
};

TEST(GPXFileParser, RowsOfEachElement)
{
    MessageBoxRecorder boxes;
    for (const RowCase& rowCase : kRowCases) {
        SCOPED_TRACE(rowCase.what);
        // Each case is read as its own document, so no state carries from one case to the next.
        const GpxReadResult result = ReadGpxText(GpxDocument(rowCase.elements, rowCase.form), rowCase.descriptionFlag);
        EXPECT_EQ(result.readerError, rowCase.error);
        EXPECT_EQ(result.xmlError, "");
        // parsed is true exactly when no reader error is expected.
        EXPECT_EQ(result.parsed, std::string(rowCase.error).empty());
        // An assertion inside the loop ends the whole test at the first case with no feature
        // collection, so later cases are not run after it.
        ASSERT_NE(result.Features(), nullptr);
        // Rows are compared even for failing cases, since rows read before the failure stay in the
        // collection.
        EXPECT_EQ(DumpRows(*result.Features()), rowCase.rows);
    }
    // No case, failing or not, may show a message box.
    EXPECT_EQ(boxes.Count(), 0u);
}

// A point whose latitude or longitude is missing, not a number or off the
// globe is left out whole, with what it holds, and counted; its route or
// track keeps the other points, and one left without any is left out too,
// uncounted. A feature's own root that cannot be is only ignored.
TEST(GPXFileParser, PointsWhosePositionsCannotBeAreLeftOutAndCounted)
{
    // leftOut is the expected value of result.leftOutPoints.
    struct Case {
        const char* what;
        const char* elements;
        const char* rows;
        int64_t leftOut;
    };
    // The counts, worked through. The first case has eleven bad waypoints, so 11. In the track,
    // the points with latitude 95 and longitude "x" go, so 2, and the second point becomes the
    // root. In the route, A and C go, so 2. Two lone coordinates plus two in the track give 4, and
    // the emptied track is dropped uncounted. A trkpt without a position and an rtept at −91 give
    // 2.
    const Case cases[] = {
        {"off the globe or no number",
         "<wpt lat=\"91\" lon=\"10.5\"/><wpt lat=\"10.5\" lon=\"181\"/><wpt lat=\"NaN\" lon=\"10.5\"/>"
         "<wpt lat=\"1e999\" lon=\"10.5\"/><wpt lat=\"9999\" lon=\"10.5\"/><wpt lat=\"-41.5\" lon=\"inf\"/>"
         "<wpt lat=\"south\" lon=\"10.5\"/><wpt lat=\"abc\" lon=\"174.5\"/><wpt lat=\"-41,5\" lon=\"174.5\"/>"
         "<wpt lat=\"\" lon=\"174.5\"/><wpt lat=\"-95\" lon=\"174.5\"><ele>5</ele><name>Gone</name></wpt>",
         "", 11},
        {"a number with blanks around it is one", "<wpt lat=\" -41.5 \" lon=\"174.5\n\"/>",
         "Type=Place Root{LA=-41.5 LO=174.5}", 0},
        {"a track keeps its other points, the first good one its root",
         "<trk><name>T</name><trkseg><trkpt lat=\"95\" lon=\"174.5\"><ele>9</ele></trkpt>"
         "<trkpt lat=\"-41.5\" lon=\"174.5\"><ele>5</ele></trkpt><trkpt lat=\"-41.6\" lon=\"x\"><ele>7</ele>"
         "<time>2024-01-02T03:04:05Z</time></trkpt><trkpt lat=\"-41.7\" lon=\"174.7\"/></trkseg></trk>",
         "ShortName=T Type=Route Path{A=5 LA=-41.5 LO=174.5; LA=-41.7 LO=174.7} Root{LA=-41.5 LO=174.5}", 2},
        {"a route keeps its other points and takes the first good one's position",
         "<rte><name>R</name><rtept lat=\"abc\" lon=\"174.5\"><ele>3</ele><name>A</name></rtept>"
         "<rtept lat=\"-41.6\" lon=\"174.6\"><name>B</name></rtept><rtept lat=\"-41.7\" lon=\"-200\">"
         "<name>C</name></rtept></rte>",
         "ShortName=R Type=Navigation route Root{LA=-41.6 LO=174.6} NavigationPoints{ShortName=B Type=Place "
         "Root{LA=-41.6 LO=174.6}}",
         2},
        {"no latitude, no longitude or neither",
         "<wpt><name>X</name></wpt><wpt lat=\"-41.5\"/><wpt lon=\"174.25\"><ele>5</ele></wpt>", "", 3},
        {"a lone latitude does not pair with the next point's longitude",
         "<wpt lat=\"-41.5\"/><wpt lon=\"174.25\"/><trk><trkseg><trkpt lat=\"-41.5\"/><trkpt lon=\"174.5\"/>"
         "</trkseg></trk>",
         "", 4},
        {"a track point without a position is skipped with its elevation and time",
         "<trk><trkseg><trkpt lat=\"-41.5\" lon=\"174.5\"><ele>5</ele></trkpt><trkpt lat=\"-41.6\"><ele>9</ele>"
         "<time>2024-01-02T03:04:05Z</time></trkpt></trkseg></trk>",
         "Type=Route Path{A=5 LA=-41.5 LO=174.5} Root{LA=-41.5 LO=174.5}", 1},
        {"a route takes the position of its first point that has one",
         "<rte><rtept><name>A</name></rtept><rtept lat=\"-41.5\" lon=\"174.5\"/></rte>",
         "Type=Navigation route Root{LA=-41.5 LO=174.5} NavigationPoints{Type=Place Root{LA=-41.5 LO=174.5}}", 1},
        {"a track or route left without points is left out",
         "<trk><trkseg><trkpt><ele>9</ele><time>2024-01-02T03:04:05Z</time></trkpt></trkseg></trk>"
         "<rte><rtept lat=\"-91\" lon=\"174.5\"/></rte>",
         "", 2},
        {"a track or route without points is left out, uncounted",
         "<trk><name>T</name></trk><trk><trkseg/></trk><rte><name>R</name></rte><wpt lat=\"-41.5\" lon=\"174.5\"/>",
         "Type=Place Root{LA=-41.5 LO=174.5}", 0},
        {"a track's own root that cannot be is ignored",
         "<trk><extensions><root lat=\"abc\" lon=\"175.5\"/></extensions><trkseg><trkpt lat=\"-41.5\" "
         "lon=\"174.5\"/></trkseg></trk>",
         "Type=Route Path{LA=-41.5 LO=174.5} Root{LA=-41.5 LO=174.5}", 0},
    };
    MessageBoxRecorder boxes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The default form is used, so only positions differ between cases.
        const GpxReadResult result = ReadGpxText(GpxDocument(c.elements));
        // Bad positions never fail the file; they are only left out.
        EXPECT_TRUE(result.parsed) << result.readerError << result.xmlError;
        ASSERT_NE(result.Features(), nullptr);
        EXPECT_EQ(DumpRows(*result.Features()), c.rows);
        EXPECT_EQ(result.leftOutPoints, c.leftOut);
    }
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST(GPXFileParser, DescriptionFlagBothWays)
{
    // The waypoint has name, desc and cmt in that order, while the track and route have only name
    // and desc.
    const std::string file =
        GpxDocument("<wpt lat=\"-41.5\" lon=\"174.25\"><name>N</name><desc>D</desc><cmt>C</cmt></wpt>"
                    "<trk><name>T</name><desc>TD</desc><trkseg><trkpt lat=\"-41.5\" lon=\"174.5\"/></trkseg></trk>"
                    "<rte><name>R</name><desc>RD</desc><rtept lat=\"-41.5\" lon=\"174.5\"/></rte>");
    // With the flag off, desc goes to Name and cmt to Description. For the waypoint that gives
    // Name=D and Description=C.
    EXPECT_EQ(DumpRows(*ReadGpxText(file, false).Features()),
              "Name=D Description=C ShortName=N Type=Place Root{LA=-41.5 LO=174.25}; Name=TD ShortName=T "
              "Type=Route Path{LA=-41.5 LO=174.5} Root{LA=-41.5 LO=174.5}; Name=RD ShortName=R Type=Navigation route "
              "Root{LA=-41.5 LO=174.5} NavigationPoints{Type=Place Root{LA=-41.5 LO=174.5}}");
    // With the flag on, desc and cmt both go to Description, and the later element wins. Here cmt
    // follows desc, so Description=C. In the row case where desc came last, it was D.
    EXPECT_EQ(DumpRows(*ReadGpxText(file, true).Features()),
              "Description=C ShortName=N Type=Place Root{LA=-41.5 LO=174.25}; Description=TD ShortName=T "
              "Type=Route Path{LA=-41.5 LO=174.5} Root{LA=-41.5 LO=174.5}; Description=RD ShortName=R Type=Navigation "
              "route Root{LA=-41.5 LO=174.5} NavigationPoints{Type=Place Root{LA=-41.5 LO=174.5}}");
}

// The parser's error leaves with its text and shows nothing: the import says
// once why the file could not be read.
TEST(GPXFileParser, XmlErrorsAreLeftToTheCaller)
{
    MessageBoxRecorder boxes;
    // The second waypoint is never closed before </gpx>, so the XML parser stops at the mismatched
    // tag.
    const GpxReadResult result =
        ReadGpxText("<gpx><wpt lat=\"-41.5\" lon=\"174.5\"><name>A</name></wpt><wpt lat=\"-41.6\" lon=\"174.6\"></gpx>");
    EXPECT_EQ(result.xmlError, "Invalid xml document - Mismatched end tag \"gpx\"");
    EXPECT_FALSE(result.parsed);
    // The rows read before the XML error are kept, including the unclosed waypoint, and no box is
    // shown.
    EXPECT_EQ(DumpRows(*result.Features()),
              "ShortName=A Type=Place Root{LA=-41.5 LO=174.5}; Type=Place Root{LA=-41.6 LO=174.6}");
    EXPECT_EQ(boxes.Count(), 0u);

    // A null view of length zero is neither parsed nor Failed and gives no collection. Not parsed
    // and Failed are therefore different tests.
    const GpxReadResult nothing = ReadGpxText(std::string_view(nullptr, 0));
    EXPECT_FALSE(nothing.parsed);
    EXPECT_FALSE(nothing.Failed());
    EXPECT_EQ(nothing.Features(), nullptr);
}

TEST(GPXFileParser, PointLimit)
{
    std::string points;
    for (int i = 0; i < 4; ++i)
        points += "<trkpt lat=\"-41.5\" lon=\"174.5\"/>";
    // One waypoint plus four track points is 5 points in all.
    const std::string file = GpxDocument("<wpt lat=\"-41.5\" lon=\"174.5\"/><trk><trkseg>" + points + "</trkseg></trk>");
    // A limit equal to the count passes, so the limit is the most points allowed.
    EXPECT_FALSE(ReadGpxText(file, false, 5).Failed());
    const GpxReadResult over = ReadGpxText(file, false, 4);
    EXPECT_EQ(over.readerError, "more than 4 points");
    EXPECT_EQ(ReadGpxText(file, false, 1000).readerError, "");
    EXPECT_EQ(ReadGpxText(file, false, 1).readerError, "more than 1 points");
    EXPECT_EQ(CGPXFileParser::kMaxPoints, 5'000'000);
    // A bare <gpx> root without GpxDocument's wrapping is read too.
    std::string many = "<gpx><trk><trkseg>";
    for (int i = 0; i < 1001; ++i)
        many += "<trkpt lat=\"1.5\" lon=\"1.5\"/>";
    many += "</trkseg></trk></gpx>";
    // The limit in the message is written with a thousands separator, 1,000.
    EXPECT_EQ(ReadGpxText(many, false, 1000).readerError, "more than 1,000 points");
    // The default limit, kMaxPoints (5,000,000), lets 1001 points through.
    EXPECT_EQ(ReadGpxText(many).readerError, "");
}

} // namespace

} // namespace gpx_file_parser_test
