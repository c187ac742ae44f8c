// Which of several stored features of one name at the file's places a Yes
// replaces, through User features › Import on a running view with real
// files: only the one the file is (a route through points that hold what its
// points bring, a track whose points hold its heights and times, a point at
// its place holding its values); where several are there and the file is
// none of them, the file's feature is stored as new. A file identical to one
// stored feature changes no row, whatever else is stored beside it, by every
// way in. The rows are read by the test's own connection.
#include "ImportIdentityFixture.h"

#include <QDate>

#include <cstdio>

namespace import_store_test {

namespace {

// The points of a track a planner or a unit wrote: each place with its
// height, a minute after the last from 08:00 UTC on 10 February 2024.
struct TrackPoint {
    double north;
    double east;
    int height;
};

std::string GpxTimedTrack(const std::string& name, const std::vector<TrackPoint>& points)
{
    std::string text;
    for (size_t i = 0; i < points.size(); ++i)
        text += "<trkpt " + At(points[i].north, points[i].east) + "><ele>" + std::to_string(points[i].height) +
                "</ele><time>2024-02-10T08:0" + std::to_string(i) + ":00Z</time></trkpt>";
    return "<trk><name>" + name + "</name><trkseg>" + text + "</trkseg></trk>\n";
}

const PointValues kTotara{310, "Fill water here", "Lodging"};
const PointValues kTrig{1150, "Trig on top", "Summit"};
const PointValues kCairn{1152, "Cairn on top", "Flag, Red"};

// A route through a hut and over a summit, its summit as the case gives it.
ValuedRoute DayTrip(const PointValues& summit)
{
    return {"DAYTRIP", {{"TOTARA", 0, 0, kTotara}, {"ANDERSON", 0.02, 0.01, summit}}};
}

std::vector<TrackPoint> Climb(int second, int third)
{
    return {{0, 0.05, 300}, {0.002, 0.05, second}, {0.004, 0.05, third}};
}

// The cases, and the same hole for points: of several stored
// features of the name at the file's places, a Yes replaces the one the file
// is, and where the file is none of them it is stored as new, with no "**".
// Each case imports its files in turn on a fresh profile, answering as it
// says; then the last file, answering Yes: its rows show "**" where the case
// says, the rows stored before are all as they were, and the store holds as
// many rows more as the case says.
TEST_F(ImportIdentity, AYesReplacesOnlyTheStoredFeatureTheFileIs)
{
    // A hut as a waypoint file gives it: no height, its description and comment.
    const std::string totara =
        Gpx(GpxPoint("wpt", "TOTARA", 0, 0, "<cmt>Twelve bunks</cmt><desc>Totara Flats Hut</desc>") + "\n");
    const std::string trig = Gpx(GpxValuedRoute(DayTrip(kTrig)));
    const std::string cairn = Gpx(GpxValuedRoute(DayTrip(kCairn)));
    const std::string anotherCairn = Gpx(GpxValuedRoute(DayTrip({1160, "Cairn gone", "Flag, Red"})));
    const std::string climb = Gpx(GpxTimedTrack("CLIMB", Climb(350, 400)));
    const std::string steeper = Gpx(GpxTimedTrack("CLIMB", Climb(362, 418)));
    const std::string steepest = Gpx(GpxTimedTrack("CLIMB", Climb(370, 430)));
    const auto hut = [](int height) { return Gpx(GpxPoint("wpt", "HUT", 0, 0.1, "<ele>" + std::to_string(height) + "</ele>") + "\n"); };
    constexpr MessageAnswer yes = MessageAnswer::Yes;
    constexpr MessageAnswer no = MessageAnswer::No;
    struct Step {
        std::string file;
        MessageAnswer answer;
    };
    struct Case {
        std::string what;
        std::vector<Step> steps;
        std::string last;
        bool marked;
        size_t added;
        std::string report;
    };
    const std::vector<Case> cases = {
        {"DAYTRIP as edited in a planner, answered No, then again", {{totara, yes}, {trig, yes}, {cairn, no}}, cairn,
         true, 0, "1 replacement feature(s) imported"},
        {"the first DAYTRIP again after the edited one", {{totara, yes}, {trig, yes}, {cairn, no}}, trig, true, 0,
         "1 replacement feature(s) imported"},
        // The route and the summit of its own.
        {"DAYTRIP edited once more, beside both", {{totara, yes}, {trig, yes}, {cairn, no}}, anotherCairn, false, 2,
         "2 new feature(s) imported"},
        {"CLIMB at other heights, answered No, then again", {{climb, yes}, {steeper, no}}, steeper, true, 0,
         "1 replacement feature(s) imported"},
        {"the first CLIMB again after the other", {{climb, yes}, {steeper, no}}, climb, true, 0,
         "1 replacement feature(s) imported"},
        {"CLIMB at third heights, beside both", {{climb, yes}, {steeper, no}}, steepest, false, 1,
         "1 new feature(s) imported"},
        {"a hut at a second height, answered No, then again", {{hut(530), yes}, {hut(560), no}}, hut(560), true, 0,
         "1 replacement feature(s) imported"},
        {"the hut at a third height, beside both", {{hut(530), yes}, {hut(560), no}}, hut(545), false, 1,
         "1 new feature(s) imported"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartOn(std::nullopt);
        for (const Step& step : c.steps) {
            boxes.SetAnswer(step.answer);
            ImportThroughMenu(kImportFromFileCommand, File(step.file));
        }
        const std::map<uint32_t, std::string> before = StoredRecords(path);
        const std::vector<std::string> listed = ImportAnsweringYes(File(c.last));
        const std::map<uint32_t, std::string> after = StoredRecords(path);
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(HasMark(listed.front()), c.marked) << listed.front();
        EXPECT_EQ(boxes.Requests().back().text, c.report);
        EXPECT_EQ(after.size(), before.size() + c.added);
        for (const auto& [id, record] : before) {
            const auto kept = after.find(id);
            EXPECT_TRUE(kept != after.end() && kept->second == record) << "row " << id;
        }
    }
}

} // namespace

} // namespace import_store_test
