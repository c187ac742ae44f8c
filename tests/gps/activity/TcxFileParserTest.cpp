// The TCX reader on texts of our tiny TCX writer: which elements make
// features and points, its text, time and coordinate rules, and what it
// passes over (courses, tracks outside laps, names of another case).
#include "ActivityReading.h"

#include "../GpxReading.h"
#include "foundation/XmlObject.h"
#include "foundation/XmlObjectCollection.h"
#include "geodata/coords/Projections.h"
#include "geodata/features/UserFeature.h"
#include "gps/TCXFileParser.h"
#include "support/TcxFileWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tcx_file_parser_test {

namespace {

using namespace tarnwick::test;

// Sets all four texts; the altitude defaults to "100", which is why most expected rows show A=100.
// Tests reset the optional ones afterwards to leave them out.
TcxPoint At(const std::string& time, const std::string& latitude, const std::string& longitude,
            const std::string& altitude = "100")
{
    TcxPoint point;
    point.time = time;
    point.latitude = latitude;
    point.longitude = longitude;
    point.altitude = altitude;
    return point;
}

std::string Rows(const std::string& text)
{
    // A failed parse is reported but does not stop the test. A missing collection becomes "(no
    // collection)" instead of a null dereference.
    const TcxReadResult result = ReadTcxText(text);
    EXPECT_TRUE(result.parsed) << result.error;
    return result.Features() ? DumpRows(*result.Features()) : "(no collection)";
}

// One activity of one lap per list of tracks.
std::string Activity(const std::vector<std::vector<TcxTrack>>& laps)
{
    TcxActivity activity;
    for (const std::vector<TcxTrack>& tracks : laps)
        activity.laps.push_back(TcxLap{tracks});
    return MakeTcx({activity});
}

std::string OneTrack(const std::vector<TcxPoint>& points)
{
    return Activity({{TcxTrack{points}}});
}

// One point of one track, as its row reads.
std::string PointRow(const TcxPoint& point)
{
    return Rows(OneTrack({point}));
}

TEST(TcxFileParser, EachTrackOfEachLapOfEachActivityIsAFeature)
{
    const TcxTrack track{{At("2024-01-15T01:00:00Z", "-41.5", "174.5")}};
    TcxActivity first;
    // The first activity has 1 + 1 + 2 tracks and the second has 1, so the reader gives 5
    // features.
    first.laps = {TcxLap{{track}}, TcxLap{{track}}, TcxLap{{track, track}}};
    TcxActivity second;
    second.laps = {TcxLap{{track}}};
    const std::string text = MakeTcx({first, second});
    const TcxReadResult result = ReadTcxText(text);
    ASSERT_TRUE(result.parsed);
    ASSERT_NE(result.Features(), nullptr);
    EXPECT_EQ(result.Features()->GetCount(), 5);
    EXPECT_EQ(result.document->GetRootName(), "Quillon");
    const CXmlObject& row = *result.Features()->GetAt(0);
    EXPECT_EQ(row.GetString("Type"), "Route");
    EXPECT_EQ(row.GetString("Grid"), "WGS84");
    EXPECT_EQ(row.FindCollection("Root"), nullptr);
    // T is in days. The fraction 0.0416666667 is 1/24 of a day, the hour 01:00.
    EXPECT_EQ(DumpRow(row), "Type=Route Path{A=100 T=45306.0416666667 LA=-41.5 LO=174.5}");
}

TEST(TcxFileParser, PointsKeepWhatTheyHave)
{
    struct Case {
        const char* name;
        TcxPoint point;
        std::string row;
    };
    TcxPoint noPosition = At("2024-01-15T01:00:00Z", "1", "2", "12.9");
    // With position false, the "1" and "2" coordinates are not read, and the row shows no LA or
    // LO.
    noPosition.position = false;
    TcxPoint latitudeOnly = At("", "-41.5", "", "-3.7");
    latitudeOnly.time.reset();
    latitudeOnly.longitude.reset();
    // Altitudes are cut toward zero (12.9 gives 12, −3.7 gives −3). An out-of-range or non-numeric
    // coordinate drops both LA and LO but keeps the point. −90 and 180 are accepted. Half a second
    // adds 0.5 / 86400 = 0.0000057870 to T. 14:00 at +13:00 is 01:00 UTC, the same T.
    const std::vector<Case> cases = {
        {"no Position: a point without a place", noPosition, "Type=Route Path{A=12 T=45306.0416666667}"},
        {"a latitude alone is no position", latitudeOnly, "Type=Route Path{A=-3}"},
        {"a latitude beyond the pole", At("", "90.5", "174"), "Type=Route Path{A=100}"},
        {"a longitude beyond 180", At("", "-41", "-180.01"), "Type=Route Path{A=100}"},
        {"coordinates that are no number", At("", "nan", "1e999"), "Type=Route Path{A=100}"},
        {"the edges of the globe", At("", "-90", "180"), "Type=Route Path{A=100 LA=-90 LO=180}"},
        // Nine significant digits would keep this longitude only to 5 cm.
        {"every digit of a position is kept", At("", "-41.286512345", "174.776212345"),
         "Type=Route Path{A=100 LA=-41.286512345 LO=174.776212345}"},
        {"a time with a fraction", At("2024-01-15T01:00:00.5Z", "", ""),
         "Type=Route Path{A=100 T=45306.0416724537}"},
        {"a time in another zone", At("2024-01-15T14:00:00+13:00", "", ""),
         "Type=Route Path{A=100 T=45306.0416666667}"},
        {"a time without a zone is UTC", At("2024-01-15T01:00:00", "", ""),
         "Type=Route Path{A=100 T=45306.0416666667}"},
        {"a time that is none", At("15/01/2024 01:00", "", ""), "Type=Route Path{A=100}"},
        {"text around values is trimmed", At("\n  2024-01-15T01:00:00Z \t", " -41.5\n", "\t174.5 ", " 7 "),
         "Type=Route Path{A=7 T=45306.0416666667 LA=-41.5 LO=174.5}"},
        {"text in pieces and in CDATA is read whole",
         At("2024-01-15T01:<!-- a comment -->00:00Z", "<![CDATA[-41.5]]>", "17<![CDATA[4.]]>5", "1<!---->2"),
         "Type=Route Path{A=12 T=45306.0416666667 LA=-41.5 LO=174.5}"},
    };
    for (const Case& point : cases)
        EXPECT_EQ(PointRow(point.point), point.row) << point.name;
}

TEST(TcxFileParser, OnlyActivitiesOfTheirOwnNamesAreRead)
{
    // The point has a position only, with no time or altitude.
    const std::string point = "<Trackpoint><Position><LatitudeDegrees>-41</LatitudeDegrees>"
                              "<LongitudeDegrees>174</LongitudeDegrees></Position></Trackpoint>";
    const std::string head = "<TrainingCenterDatabase><Activities><Activity>";
    const std::string tail = "</Activity></Activities></TrainingCenterDatabase>";
    struct Case {
        const char* name;
        std::string text;
        int features;
    };
    // Tracks are read only directly under Lap within Activity, with names matched exactly. Any
    // other case, a prefix, a wrapper element or a Course yields no feature.
    const std::vector<Case> cases = {
        {"a track in a lap", head + "<Lap><Track>" + point + "</Track></Lap>" + tail, 1},
        {"a track outside a lap", head + "<Track>" + point + "</Track>" + tail, 0},
        {"a lap inside something else", head + "<Laps><Lap><Track>" + point + "</Track></Lap></Laps>" + tail, 0},
        {"names in another case", head + "<lap><track>" + point + "</track></lap>" + tail, 0},
        {"prefixed names", head + "<tcx:Lap><tcx:Track>" + point + "</tcx:Track></tcx:Lap>" + tail, 0},
        {"a course", MakeTcx({}, "<Courses><Course><Lap/><Track>" + point + "</Track></Course></Courses>"), 0},
        {"activities without tracks", Activity({{}}), 0},
    };
    for (const Case& file : cases) {
        const TcxReadResult result = ReadTcxText(file.text);
        ASSERT_TRUE(result.parsed) << file.name;
        // Even with no features, the collection exists, so Features() is not null.
        ASSERT_NE(result.Features(), nullptr) << file.name;
        EXPECT_EQ(result.Features()->GetCount(), file.features) << file.name;
    }
}

TEST(TcxFileParser, AFeatureReadFromTheRowsKeepsThePointsWithAPlace)
{
    TcxPoint noPosition = At("2024-01-15T01:00:01Z", "", "");
    noPosition.position = false;
    const std::string text = OneTrack({At("2024-01-15T01:00:00Z", "-41.5", "174.5", "12.8"), noPosition,
                                       At("2024-01-15T01:00:02Z", "-41.6", "174.6", "-2")});
    const TcxReadResult result = ReadTcxText(text);
    ASSERT_TRUE(result.parsed);
    CUserFeature feature;
    // The point without a position is dropped from the path, so three written points give two.
    // Altitude 12.8 becomes 12.
    feature.ReadXml(*result.Features()->GetAt(0));
    EXPECT_EQ(feature.GetType(), uftRoute);
    const CGeoPath& path = feature.GetPath();
    ASSERT_EQ(path.GetCount(), 2);
    EXPECT_NEAR(tarnwick::SemicirclesToDegrees(path.GetAt(0).latitude), -41.5, 1e-7);
    EXPECT_EQ(path.GetAt(0).altitude, 12);
    EXPECT_EQ(path.GetAt(1).altitude, -2);
    // The second path point is the third one written, two seconds (2 / 86400 of a day) after the
    // first.
    EXPECT_NEAR(path.GetAt(1).time, 45306.0416666667 + 2.0 / 86400, 1e-9);
}

TEST(TcxFileParser, TooManyPointsEndTheReadingWithTheRowsBefore)
{
    TcxTrack track;
    for (int i = 0; i < 5; ++i)
        track.points.push_back(At("2024-01-15T01:00:00Z", "-41", "174"));
    const std::string text = OneTrack(track.points);
    CXmlObjectDocument document;
    CTCXFileParser parser(&document);
    // With 5 points in the track, the limit of 3 is passed while the track is read.
    parser.SetMaxPoints(3);
    try {
        parser.Parse(text.data(), text.size());
        FAIL() << "no limit";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "more than 3 points");
    }
    // The exception leaves the document as built so far: one collection whose first row already
    // holds 3 path points.
    ASSERT_EQ(document.GetCollections().GetSize(), 1);
    EXPECT_EQ(document.GetCollections().GetAt(0)->GetAt(0)->FindCollection("Path")->GetCount(), 3);
}

TEST(TcxFileParser, AnXmlErrorEndsTheParse)
{
    // The first 200 characters of a generated TCX text are expected to fail as XML, and the reader
    // reports this through parsed and error.
    const TcxReadResult result = ReadTcxText(MakeTcx({}).substr(0, 200));
    EXPECT_FALSE(result.parsed);
    EXPECT_FALSE(result.error.empty());
}

} // namespace

} // namespace tcx_file_parser_test
