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
#include <functional>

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

// A route edited in a planner and kept beside the first with No, a track
// at other heights kept so, and a hut at two heights: of several stored
// features of the name at the file's places, a Yes replaces the one the file
// is, and where the file is none of them it is stored as new, with no "**".
// Of two rows of one file through the places of one stored route or track,
// the row it holds everything of stands for it, whichever the file lists
// first. Each case imports its files in turn on a fresh profile, answering
// as it says; then the last file, answering Yes: the window lists its rows
// with "**" where the case says, the report says what the case says, the
// rows stored before are all as they were, and the store holds as many rows
// more as the case says.
TEST_F(ImportIdentity, AYesReplacesOnlyTheStoredFeatureTheFileIs)
{
    // A hut as a waypoint file gives it: no height, its description and comment.
    const std::string totara =
        Gpx(GpxPoint("wpt", "TOTARA", 0, 0, "<cmt>Twelve bunks</cmt><desc>Totara Flats Hut</desc>") + "\n");
    const std::string trig = GpxValuedRoute(DayTrip(kTrig));
    const std::string cairn = GpxValuedRoute(DayTrip(kCairn));
    const std::string anotherCairn = GpxValuedRoute(DayTrip({1160, "Cairn gone", "Flag, Red"}));
    const std::string climb = GpxTimedTrack("CLIMB", Climb(350, 400));
    const std::string steeper = GpxTimedTrack("CLIMB", Climb(362, 418));
    const std::string steepest = GpxTimedTrack("CLIMB", Climb(370, 430));
    const auto hut = [](int height) {
        return GpxPoint("wpt", "HUT", 0, 0.1, "<ele>" + std::to_string(height) + "</ele>") + "\n";
    };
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
        std::vector<std::string> listed;
        size_t added;
        std::string report;
    };
    const std::vector<Case> cases = {
        {"DAYTRIP as edited in a planner, answered No, then again", {{totara, yes}, {Gpx(trig), yes}, {Gpx(cairn), no}},
         Gpx(cairn), {"**DAYTRIP"}, 0, "1 replacement feature(s) imported"},
        {"the first DAYTRIP again after the edited one", {{totara, yes}, {Gpx(trig), yes}, {Gpx(cairn), no}}, Gpx(trig),
         {"**DAYTRIP"}, 0, "1 replacement feature(s) imported"},
        // The route and the summit of its own.
        {"DAYTRIP edited once more, beside both", {{totara, yes}, {Gpx(trig), yes}, {Gpx(cairn), no}},
         Gpx(anotherCairn), {"DAYTRIP"}, 2, "2 new feature(s) imported"},
        {"the edited DAYTRIP and the first in one file, over the first", {{totara, yes}, {Gpx(trig), yes}},
         Gpx(cairn + trig), {"**DAYTRIP", "DAYTRIP"}, 2, "2 new feature(s) imported\n1 replacement feature(s) imported"},
        {"CLIMB at other heights, answered No, then again", {{Gpx(climb), yes}, {Gpx(steeper), no}}, Gpx(steeper),
         {"**CLIMB"}, 0, "1 replacement feature(s) imported"},
        {"the first CLIMB again after the other", {{Gpx(climb), yes}, {Gpx(steeper), no}}, Gpx(climb), {"**CLIMB"}, 0,
         "1 replacement feature(s) imported"},
        {"CLIMB at third heights, beside both", {{Gpx(climb), yes}, {Gpx(steeper), no}}, Gpx(steepest), {"CLIMB"}, 1,
         "1 new feature(s) imported"},
        {"CLIMB at other heights and the first in one file, over the first", {{Gpx(climb), yes}},
         Gpx(steeper + climb), {"**CLIMB", "CLIMB"}, 1, "1 new feature(s) imported\n1 replacement feature(s) imported"},
        {"a hut at a second height, answered No, then again", {{Gpx(hut(530)), yes}, {Gpx(hut(560)), no}},
         Gpx(hut(560)), {"**HUT"}, 0, "1 replacement feature(s) imported"},
        {"the hut at a third height, beside both", {{Gpx(hut(530)), yes}, {Gpx(hut(560)), no}}, Gpx(hut(545)),
         {"HUT"}, 1, "1 new feature(s) imported"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartOn(std::nullopt);
        for (const Step& step : c.steps) {
            boxes.SetAnswer(step.answer);
            ImportThroughMenu(kImportFromFileCommand, File(step.file));
        }
        const std::map<uint32_t, std::string> before = StoredRecords(path);
        EXPECT_EQ(ImportAnsweringYes(File(c.last)), c.listed);
        const std::map<uint32_t, std::string> after = StoredRecords(path);
        EXPECT_EQ(boxes.Requests().back().text, c.report);
        EXPECT_EQ(after.size(), before.size() + c.added);
        for (const auto& [id, record] : before) {
            const auto kept = after.find(id);
            EXPECT_TRUE(kept != after.end() && kept->second == record) << "row " << id;
        }
    }
}

// One feature as a way in writes it: a point (its one place), a navigation
// route (its points) or a track (its points' places and heights, a minute
// apart from 08:00 UTC on 10 February 2024).
struct Feature {
    int type;
    std::string name;
    std::vector<ValuedPoint> points;
};

std::vector<TrackPoint> TrackPointsOf(const Feature& track)
{
    std::vector<TrackPoint> points;
    for (const ValuedPoint& point : track.points)
        points.push_back({point.north, point.east, point.values.height});
    return points;
}

std::string GpxFileText(const std::vector<Feature>& features)
{
    std::string body;
    for (const Feature& feature : features) {
        if (feature.type == uftNavigationRoute)
            body += GpxValuedRoute({feature.name, feature.points});
        else if (feature.type == uftTrack)
            body += GpxTimedTrack(feature.name, TrackPointsOf(feature));
        else
            body += GpxPoint("wpt", feature.name, feature.points.front().north, feature.points.front().east,
                             ValueElements(feature.points.front().values)) +
                    "\n";
    }
    return Gpx(body);
}

// The OLE date of the track's point of the index: 08:00 UTC on 10 February
// 2024 and as many minutes, as a feature file's "T" cells and the stored
// points hold it.
double PointTime(int index)
{
    return static_cast<double>(QDate(1899, 12, 30).daysTo(QDate(2024, 2, 10))) + 8.0 / 24 + index / 1440.0;
}

std::string FeatureFilePoint(const ValuedPoint& point, double time)
{
    char cell[32];
    std::snprintf(cell, sizeof cell, "%.15g", time);
    return "<Point><LA>" + std::to_string(LatitudeAt(point.north)) + "</LA><LO>" +
           std::to_string(LongitudeAt(point.east)) + "</LO>" +
           (point.values.height != 0 ? "<A>" + std::to_string(point.values.height) + "</A>" : "") +
           (time != 0 ? "<T>" + std::string(cell) + "</T>" : "") + "</Point>";
}

std::string FeatureFilePlace(const ValuedPoint& point)
{
    const PointValues& values = point.values;
    return FeatureRow("Place", point.name,
                      "<ShortName>" + point.name + "</ShortName>" +
                          (values.comment.empty() ? "" : "<Description>" + values.comment + "</Description>") +
                          (values.symbol.empty() ? ""
                                                 : "<Symbol>" + std::to_string(GarminSymbolCodeFromText(values.symbol)) +
                                                       "</Symbol>") +
                          "<Root>" + FeatureFilePoint(point, 0) + "</Root>");
}

std::string FeatureFileText(const std::vector<Feature>& features)
{
    std::string rows;
    for (const Feature& feature : features) {
        const std::string shortName = "<ShortName>" + feature.name + "</ShortName>";
        if (feature.type == uftNavigationRoute) {
            std::string points;
            for (const ValuedPoint& point : feature.points)
                points += FeatureFilePlace(point);
            rows += FeatureRow("Navigation route", feature.name,
                               shortName + "<NavigationPoints>" + points + "</NavigationPoints>");
        } else if (feature.type == uftTrack) {
            std::string path;
            for (size_t i = 0; i < feature.points.size(); ++i)
                path += FeatureFilePoint(feature.points[i], PointTime(static_cast<int>(i)));
            rows += FeatureRow("Track", feature.name,
                               shortName + "<Root>" + FeatureFilePoint(feature.points.front(), PointTime(0)) +
                                   "</Root><Path>" + path + "</Path>");
        } else {
            rows += FeatureFilePlace(feature.points.front());
        }
    }
    return FeatureFile(rows);
}

CGeoPoint PlaceOf(const ValuedPoint& point, double time)
{
    CGeoPoint place;
    EXPECT_TRUE(tarnwick::DegreesToSemicircles(LatitudeAt(point.north), LongitudeAt(point.east), &place.latitude,
                                               &place.longitude));
    place.altitude = point.values.height;
    place.time = time;
    return place;
}

CUserFeature* DatabasePoint(const ValuedPoint& point)
{
    auto* feature = new CUserFeature;
    feature->AddRef();
    feature->SetType(uftPlace);
    feature->SetName(point.name);
    feature->SetShortName(point.name);
    feature->SetRoot(PlaceOf(point, 0));
    feature->SetDescription(point.values.comment);
    feature->SetSymbol(point.values.symbol.empty() ? 0 : GarminSymbolCodeFromText(point.values.symbol));
    return feature;
}

// The features as rows of another database, a route's points each a row of
// its own that the route names by id.
void WriteDatabase(const std::string& file, const std::vector<Feature>& features)
{
    std::vector<CUserFeature*> rows;
    for (const Feature& feature : features) {
        if (feature.type == uftNavigationRoute) {
            std::vector<CUserFeature*> points;
            for (const ValuedPoint& point : feature.points)
                points.push_back(DatabasePoint(point));
            rows.insert(rows.end(), points.begin(), points.end());
            rows.push_back(MakeNavRoute(feature.name, points));
        } else if (feature.type == uftTrack) {
            auto* track = new CUserFeature;
            track->AddRef();
            track->SetType(uftTrack);
            track->SetName(feature.name);
            track->SetShortName(feature.name);
            track->SetRoot(PlaceOf(feature.points.front(), PointTime(0)));
            CGeoPath path(0);
            for (size_t i = 0; i < feature.points.size(); ++i) {
                CGeoPoint place = PlaceOf(feature.points[i], PointTime(static_cast<int>(i)));
                path.AddPointInKind(place);
            }
            track->SetPath(path);
            rows.push_back(track);
        } else {
            rows.push_back(DatabasePoint(feature.points.front()));
        }
    }
    StoreBeforeStart(file, rows);
    for (CUserFeature* row : rows)
        row->Release();
}

// Points on the fixture's meridian as a comma-separated file of names,
// comments, heights and NZTM metres: it holds no symbol, and no route or
// track. The fixture's saved place is NZTM east 1744500, north 5456500
// (PROJ 9.1.1: echo -41.029905680 174.718902379 | cs2cs EPSG:4326 +to
// EPSG:2193); a degree of latitude there is 111,054 m.
std::string CsvFileText(const std::vector<Feature>& features)
{
    std::string text = "Name,Description,Altitude,NZTMEast,NZTMNorth\r\n";
    for (const Feature& feature : features) {
        const ValuedPoint& point = feature.points.front();
        EXPECT_EQ(point.east, 0);
        char place[64];
        std::snprintf(place, sizeof place, "1744500,%.3f", 5456500 + point.north * 111054);
        text += point.name + "," + point.values.comment + "," + std::to_string(point.values.height) + "," + place + "\r\n";
    }
    return text;
}

// A file identical to one stored feature, imported again and answered Yes,
// changes no row of the store and adds none, whatever else is stored beside
// that feature: the copy an earlier No made, a point of its own that a
// route point's values made at its place, twins (of a point, its alike half
// a metre off; of a route or a track, one of its name through its places
// with other values). Every way in a file can hold the feature's type: GPX,
// the program's feature file, another database, a comma-separated file.
// Each case starts on a fresh profile and imports its files whole in turn,
// answering as it says, then the identical file: every row it lists shows
// "**", and the store's rows are byte for byte those before.
TEST_F(ImportIdentity, AFileIdenticalToAStoredFeatureChangesNoRowWhateverIsStoredBesideIt)
{
    const PointValues bunks{530, "Bunks 6", "Lodging"};
    const Feature hut{uftPlace, "HUT", {{"HUT", 0, 0, bunks}}};
    const Feature twin{uftPlace, "HUT", {{"HUT", kHalfAMetre, 0, bunks}}};
    const ValuedRoute cairn = DayTrip(kCairn);
    const ValuedRoute trig = DayTrip(kTrig);
    const Feature route{uftNavigationRoute, cairn.name, cairn.points};
    const Feature otherRoute{uftNavigationRoute, trig.name, trig.points};
    const auto climb = [](int second, int third) {
        std::vector<ValuedPoint> points;
        for (const TrackPoint& point : Climb(second, third))
            points.push_back({"", point.north, point.east, {point.height, "", ""}});
        return Feature{uftTrack, "CLIMB", points};
    };
    const Feature track = climb(362, 418);
    const Feature otherTrack = climb(350, 400);
    // Stored beside by GPX files: a route through HUT that brings values
    // other than the stored HUT's; a TOTARA without values, alone or with a
    // route through TOTARA that brings values it lacks.
    const std::string ownHut = File(Gpx(GpxValuedRoute(
        {"OWN", {{"HUT", 0, 0, {545, "Tank dry", "Campground"}}, {"KNOB", 0.002, 0, {}}}})));
    const std::string plainTotara = File(Gpx(GpxPoint("wpt", "TOTARA", 0, 0) + "\n"));
    const std::string ownTotara = File(Gpx(GpxPoint("wpt", "TOTARA", 0, 0) + "\n" + GpxValuedRoute(trig)));

    struct Way {
        std::string what;
        int command;
        std::string suffix;
        std::function<void(const std::string&, const std::vector<Feature>&)> write;
        bool holdsRuns;
    };
    const auto text = [](std::function<std::string(const std::vector<Feature>&)> format) {
        return [format](const std::string& file, const std::vector<Feature>& features) {
            std::ofstream(file, std::ios::binary) << format(features);
        };
    };
    const std::vector<Way> ways = {
        {"GPX", kImportFromFileCommand, ".gpx", text(GpxFileText), true},
        {"a feature file", kImportFromFileCommand, ".xmlf", text(FeatureFileText), true},
        {"another database", kImportFromDatabaseCommand, ".mdb", WriteDatabase, true},
        {"a comma-separated file", kImportFromFileCommand, ".csv", text(CsvFileText), false},
    };
    // A step imports the features as the way writes them, or a GPX file made above.
    struct Step {
        std::vector<Feature> features;
        std::string gpx{};
        MessageAnswer answer = MessageAnswer::Yes;
    };
    struct Case {
        std::string what;
        std::vector<Step> steps;
        std::vector<Feature> identical;
        // The rows stored before the identical file; another database's
        // route brings its points as rows of their own, which a No copies too.
        size_t rows;
        size_t databaseRows;
    };
    constexpr MessageAnswer no = MessageAnswer::No;
    const std::vector<Case> points = {
        {"a point beside the copy a No made", {{{hut}}, {{hut}, "", no}}, {hut}, 2, 2},
        {"a point beside a point of its own a route point made there", {{{hut}}, {{}, ownHut}}, {hut}, 4, 4},
        {"a point beside its twin", {{{hut, twin}}}, {twin}, 2, 2},
    };
    const std::vector<Case> runs = {
        {"a route beside the copy a No made", {{{route}}, {{route}, "", no}}, {route}, 4, 6},
        {"a route through a point of its own its values made", {{{}, plainTotara}, {{route}, "", no}}, {route}, 4, 4},
        {"a route beside its twin", {{{otherRoute}}, {{route}, "", no}}, {route}, 5, 6},
        {"a track beside the copy a No made", {{{track}}, {{track}, "", no}}, {track}, 2, 2},
        {"a track beside a route's point of its own", {{{track}}, {{}, ownTotara}}, {track}, 5, 5},
        {"a track beside its twin", {{{otherTrack}}, {{track}, "", no}}, {track}, 2, 2},
    };
    for (const Way& way : ways) {
        std::vector<Case> cases = points;
        if (way.holdsRuns)
            cases.insert(cases.end(), runs.begin(), runs.end());
        for (const Case& c : cases) {
            SCOPED_TRACE(way.what + ": " + c.what);
            StartOn(std::nullopt);
            const auto write = [&](const std::vector<Feature>& features) {
                const std::string file = folder.File("way" + std::to_string(++files) + way.suffix);
                way.write(file, features);
                return file;
            };
            for (const Step& step : c.steps) {
                boxes.SetAnswer(step.answer);
                if (step.gpx.empty())
                    ImportThroughMenu(way.command, write(step.features));
                else
                    ImportThroughMenu(kImportFromFileCommand, step.gpx);
            }
            const std::map<uint32_t, std::string> before = StoredRecords(path);
            EXPECT_EQ(before.size(), way.command == kImportFromDatabaseCommand ? c.databaseRows : c.rows);
            boxes.SetAnswer(MessageAnswer::Yes);
            const std::vector<std::string> listed = ImportThroughMenu(way.command, write(c.identical));
            boxes.SetAnswer(MessageAnswer::Ok);
            EXPECT_FALSE(listed.empty());
            for (const std::string& name : listed)
                EXPECT_TRUE(HasMark(name)) << name;
            EXPECT_TRUE(StoredRecords(path) == before);
        }
    }
}

} // namespace

} // namespace import_store_test
