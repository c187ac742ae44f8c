// Which stored feature an imported one is, through User features › Import
// on a running view with real files: a route or a track is the stored one of
// its name only where it runs through the same places; a route's point names
// a stored point only at its place and by its short name, and leaves it as it
// is; points of two short names are two points, whatever their descriptions;
// and one import window remembers, from press to press, what it stored and
// which row stands for which stored feature. What must be joined is tried
// beside what must stay apart, and the rows are read by the test's own
// connection.
#include "ImportIdentityFixture.h"

#include "editing/UserFeaturePropertiesDialog.h"

#include <QAction>
#include <QMenu>
#include <QProcess>

namespace import_store_test {

namespace {

// A navigation route or a track of a later import is a stored one only
// where it has its name (both none) and runs through its places, point for
// point. Each case starts on a fresh profile, imports the first file whole,
// then (after a restart where it says) the second whole, answering Yes:
// a route joined shows "**" and leaves the file as it was; one kept apart
// shows no mark and every row stored before is still there as it was.
TEST_F(ImportIdentity, ARouteOrTrackIsTheStoredOneOnlyWhereItRunsThroughTheSamePlaces)
{
    const std::string day = GpxRoute("DAY", RoutePointLine("D", 3, 0, 0, 0.002));
    std::string far;
    for (int i = 0; i < 30; ++i)
        far += GpxPoint("rtept", "F" + std::to_string(i), 0.5 + i * 0.001, 0.5);
    const std::string loop = GpxRoute("LOOP", GpxPoint("rtept", "HUT", 0, 0) + GpxPoint("rtept", "SADDLE", 0.003, 0) +
                                                  GpxPoint("rtept", "TARN", 0.003, 0.004) + GpxPoint("rtept", "HUT", 0, 0));
    const std::string outAndBack =
        GpxRoute("THERE AND BACK", GpxPoint("rtept", "GATE", 0, 0.01) + GpxPoint("rtept", "FORD", 0.002, 0.01) +
                                       GpxPoint("rtept", "PEAK", 0.004, 0.01) + GpxPoint("rtept", "FORD", 0.002, 0.01) +
                                       GpxPoint("rtept", "GATE", 0, 0.01));
    const std::string throughWaypoint =
        GpxPoint("wpt", "SADDLE", 0.001, 0.02, "<ele>555</ele><desc>Low saddle</desc><sym>Summit</sym>") + "\n" +
        GpxRoute("OVER", GpxPoint("rtept", "SADDLE", 0.001, 0.02) + GpxPoint("rtept", "TARN", 0.002, 0.02));
    const std::vector<std::pair<double, double>> walk = {{0, 0}, {0.001, 0.001}, {0.002, 0.001}};
    struct Case {
        std::string what;
        std::string first;
        std::string second;
        bool restart;
        bool joined;
    };
    const std::vector<Case> cases = {
        // Kept apart.
        {"a route named as the other's description, 50 km off",
         Gpx(GpxRoute("ATCHAFALAYA", RoutePointLine("A", 3, 0, 0, 0.001), "<desc>ROUTE1</desc>")),
         Gpx(GpxRoute("Route1", far)), false, false},
        {"nameless routes at other places", Gpx(GpxRoute("", RoutePointLine("", 86, 0, 0, 0.0001))),
         Gpx(GpxRoute("", RoutePointLine("", 3, 0, 0.05, 0.0001))), false, false},
        {"a route of the same name 30 m north", Gpx(day), Gpx(GpxRoute("DAY", RoutePointLine("D", 3, k30Metres, 0, 0.002))),
         false, false},
        {"a nameless route with a point more", Gpx(GpxRoute("", RoutePointLine("", 3, 0, 0, 0.001))),
         Gpx(GpxRoute("", RoutePointLine("", 4, 0, 0, 0.001))), true, false},
        {"a track of the same name elsewhere", Gpx(GpxTrack("WALK", walk)),
         Gpx(GpxTrack("WALK", {{0.01, 0}, {0.011, 0.001}})), false, false},
        {"a route without a name, described as the stored one is named, through its places", Gpx(day),
         Gpx(GpxRoute("", RoutePointLine("D", 3, 0, 0, 0.002), "<desc>DAY</desc>")), false, false},
        {"a named route through the places of a stored one that has only a description of that name",
         Gpx(GpxRoute("", RoutePointLine("D", 3, 0, 0, 0.002), "<desc>DAY</desc>")), Gpx(day), true, false},
        {"a track without a name, described as the stored one is named", Gpx(GpxTrack("WALK", walk)),
         Gpx(GpxTrack("WALK", walk, "desc")), false, false},
        {"the same route with its middle point 200 m east", Gpx(day),
         Gpx(GpxRoute("DAY", GpxPoint("rtept", "D1", 0, 0) + GpxPoint("rtept", "D2", 0.002, k200MetresEast) +
                                 GpxPoint("rtept", "D3", 0.004, 0))),
         false, false},
        {"the same route reversed", Gpx(day),
         Gpx(GpxRoute("DAY", GpxPoint("rtept", "D3", 0.004, 0) + GpxPoint("rtept", "D2", 0.002, 0) +
                                 GpxPoint("rtept", "D1", 0, 0))),
         true, false},
        // Joined.
        {"the same route again", Gpx(day), Gpx(day), false, true},
        {"the same route again after a restart", Gpx(day), Gpx(day), true, true},
        {"the same nameless route again after a restart", Gpx(GpxRoute("", RoutePointLine("", 5, 0, 0, 0.001))),
         Gpx(GpxRoute("", RoutePointLine("", 5, 0, 0, 0.001))), true, true},
        {"a loop and an out-and-back again after a restart", Gpx(loop + outAndBack), Gpx(loop + outAndBack), true,
         true},
        {"a route through the file's own waypoint again", Gpx(throughWaypoint), Gpx(throughWaypoint), true, true},
        {"the same track again after a restart", Gpx(GpxTrack("WALK", walk)), Gpx(GpxTrack("WALK", walk)), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartOn(std::nullopt);
        ImportThroughMenu(kImportFromFileCommand, File(c.first));
        const std::map<uint32_t, std::string> before = StoredRecords(path);
        ASSERT_FALSE(before.empty());
        if (c.restart)
            Restart();
        const std::vector<std::string> listed = ImportAnsweringYes(File(c.second));
        const std::map<uint32_t, std::string> after = StoredRecords(path);
        ASSERT_FALSE(listed.empty());
        for (const std::string& name : listed)
            EXPECT_EQ(HasMark(name), c.joined) << name;
        if (c.joined) {
            EXPECT_TRUE(after == before);
            continue;
        }
        EXPECT_GT(after.size(), before.size());
        for (const auto& [id, record] : before) {
            const auto kept = after.find(id);
            EXPECT_TRUE(kept != after.end() && kept->second == record) << "row " << id;
        }
    }
}

// A route of a later import names a stored point only where that point is
// (within a metre) and by its name, and naming it changes nothing of it: the
// rows stored before the second import are as they were, and the route's
// points stand where its file places them. Within one file, a point the
// route comes back to less than a metre off is named again and not moved.
TEST_F(ImportIdentity, ARouteNamesAStoredPointOnlyAtItsPlaceAndLeavesItAsItIs)
{
    struct Step {
        std::string file;
        // The route of the file, its visits as the file places them.
        RouteOfVisits route;
        // The feature the step adds, the route and its points included.
        size_t added;
    };
    const RouteOfVisits day = {"DAY",
                               {{"HOME", 0, 0}, {"LOOKOUT", 0, k300MetresEast}, {"BRIDGE", 0.003, 0}, {"HOME", 0, 0}}};
    const RouteOfVisits other = {"OTHER", {{"HOME", k30Metres, 0}, {"LOOKOUT", k45Metres, k300MetresEast}}};
    const RouteOfVisits near = {"NEAR", {{"Via", 0, 0.01}, {"END", 0.002, 0.01}}};
    const RouteOfVisits twoMetres = {"TWO", {{"Via", k2Metres, 0.01}, {"END", 0.002, 0.01}}};
    const RouteOfVisits forty = {"FORTY", {{"Via", k40Metres, 0.01}, {"END", 0.002, 0.01}}};
    const RouteOfVisits hut = {"TO HUT", {{"HUT", 0, 0.02}, {"TOP", 0.002, 0.02}}};
    const RouteOfVisits hutUnderAMetre = {"TO HUT AGAIN", {{"HUT", kUnderAMetre, 0.02}, {"TOP", 0.002, 0.02}}};
    const RouteOfVisits loop = {"ROUND", {{"CAMP", 0, 0.03}, {"KNOB", 0.002, 0.03}, {"CAMP", kUnderAMetre, 0.03}}};
    const std::string hutWaypoint =
        GpxPoint("wpt", "HUT", 0, 0.02, "<ele>530</ele><cmt>Bunks 6</cmt><sym>Flag, Blue</sym>") + "\n";
    struct Case {
        std::string what;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        {"another file's HOME 30 m and LOOKOUT 45 m north",
         {{Gpx("<wpt " + At(0, 0) + "><ele>120</ele><name>HOME</name></wpt>\n" + GpxRoutes({day})), day, 4},
          {Gpx(GpxRoutes({other})), other, 3}}},
        {"routes through a Via 2 m and one 40 m off, imported in turn",
         {{Gpx(GpxRoutes({near})), near, 3},
          {Gpx(GpxRoutes({twoMetres})), twoMetres, 2},
          {Gpx(GpxRoutes({forty})), forty, 2},
          {Gpx(GpxRoutes({twoMetres})), twoMetres, 0},
          {Gpx(GpxRoutes({forty})), forty, 0}}},
        {"a route point without a height at the waypoint's place, and one under a metre off",
         {{Gpx(hutWaypoint), {}, 1}, {Gpx(GpxRoutes({hut})), hut, 2}, {Gpx(GpxRoutes({hutUnderAMetre})), hutUnderAMetre, 1}}},
        {"a loop that comes back under a metre from where it left", {{Gpx(GpxRoutes({loop})), loop, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartOn(std::nullopt);
        std::map<uint32_t, std::string> before;
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.route.name);
            const size_t said = boxes.Count();
            ImportAnsweringYes(File(step.file));
            const std::map<uint32_t, std::string> after = StoredRecords(path);
            EXPECT_EQ(after.size(), before.size() + step.added);
            // No question but over a route imported again: a route point is not a row.
            const std::vector<std::string> texts = SaidSince(said);
            EXPECT_EQ(std::count(texts.begin(), texts.end(), kQuestionStart), step.added == 0 ? 1 : 0);
            for (const auto& [id, record] : before) {
                const auto kept = after.find(id);
                const bool same = kept != after.end() && kept->second == record;
                // A route imported again is replaced with what it holds already.
                EXPECT_TRUE(same || step.added == 0) << "row " << id;
            }
            if (!step.route.name.empty()) {
                std::vector<std::unique_ptr<CUserFeature>> keep;
                std::map<uint32_t, CUserFeature*> stored = ById(keep);
                const std::vector<CUserFeature*> routes = Named(keep, step.route.name);
                ASSERT_EQ(routes.size(), 1u);
                const std::vector<uint32_t> children = ChildIds(*routes.front());
                ASSERT_EQ(children.size(), step.route.visits.size());
                for (size_t i = 0; i < children.size(); ++i) {
                    ASSERT_TRUE(stored.count(children[i])) << i;
                    EXPECT_EQ(stored[children[i]]->GetShortName(), step.route.visits[i].name) << i;
                    EXPECT_TRUE(IsAt(*stored[children[i]], step.route.visits[i])) << i;
                }
            }
            before = after;
        }
    }

    // The waypoint HUT, named by both routes, keeps its height, its comment
    // and its symbol, and the loop's CAMP is one point where it was left.
    std::vector<std::unique_ptr<CUserFeature>> keep;
    StartOn(std::nullopt);
    ImportAnsweringYes(File(Gpx(hutWaypoint)));
    const std::string hutRecord = StoredRecords(path).begin()->second;
    ImportAnsweringYes(File(Gpx(GpxRoutes({hut}))));
    ImportAnsweringYes(File(Gpx(GpxRoutes({hutUnderAMetre}))));
    const std::vector<CUserFeature*> huts = Named(keep, "HUT");
    ASSERT_EQ(huts.size(), 1u);
    EXPECT_EQ(huts.front()->RootRef().altitude, 530);
    EXPECT_EQ(huts.front()->GetDescription(), "Bunks 6");
    EXPECT_NE(huts.front()->GetSymbol(), 0);
    EXPECT_EQ(StoredRecords(path)[huts.front()->GetId()], hutRecord);
    for (const char* route : {"TO HUT", "TO HUT AGAIN"})
        EXPECT_EQ(ChildIds(*Named(keep, route).front()).front(), huts.front()->GetId()) << route;
    ImportAnsweringYes(File(Gpx(GpxRoutes({loop}))));
    const std::vector<CUserFeature*> camps = Named(keep, "CAMP");
    ASSERT_EQ(camps.size(), 1u);
    // Where the file left it, to the semicircle: not 0.6 m north, where it comes back.
    CGeoPoint left;
    ASSERT_TRUE(tarnwick::DegreesToSemicircles(std::stod(std::to_string(kSavedLatitude + loop.visits.front().north)),
                                               std::stod(std::to_string(kSavedLongitude + loop.visits.front().east)),
                                               &left.latitude, &left.longitude));
    EXPECT_LE(std::abs(camps.front()->RootRef().latitude - left.latitude), 1);
    const std::vector<uint32_t> round = ChildIds(*Named(keep, "ROUND").front());
    ASSERT_EQ(round.size(), 3u);
    EXPECT_EQ(round.front(), round.back());
}

// Points of two short names are two points, whatever their descriptions
// (the <desc> a GPX file gives, which becomes the name): route points an
// autorouting planner writes at one place with one description each, and
// huts 40 m apart both described "Shelter", as waypoints or route points,
// in one file or in two. A point is the stored one of its short name at
// its place, whatever either description says: a route point with a
// description of its own beside the file's waypoint names that waypoint.
TEST_F(ImportIdentity, PointsOfDifferentShortNamesAreNeverOneWhateverTheirDescriptions)
{
    const auto described = [](const std::string& element, const std::string& name, double north, double east,
                              const std::string& description, const std::string& more = "") {
        return GpxPoint(element, name, north, east, more + "<desc>" + description + "</desc>");
    };
    // Each case's files are imported whole in turn; then the short names of
    // the stored points, with how many of each and each one's height.
    struct Case {
        std::string what;
        std::vector<std::string> files;
        std::multiset<std::string> points;
        std::vector<std::string> lastListed;
    };
    const std::string planner =
        GpxRoute("AUTO", described("rtept", "0021", 0, 0, "[PT1M]") + described("rtept", "0022", 0.001, 0, "[PT0S]") +
                             described("rtept", "0023", 0.001, 0, "[PT0S]") +
                             described("rtept", "0024", 0.001, 0, "[PT0S]") +
                             described("rtept", "0025", 0.002, 0, "[PT2M]"));
    const std::string hutA = described("wpt", "HUT A", 0, 0, "Shelter", "<ele>600</ele>") + "\n";
    const std::string hutB = described("wpt", "HUT B", k40Metres, 0, "Shelter", "<ele>700</ele>") + "\n";
    const std::string throughHutB =
        GpxRoute("TO B", described("rtept", "HUT B", k40Metres, 0, "Shelter") + GpxPoint("rtept", "TOP", 0.003, 0));
    const std::string saddle =
        GpxPoint("wpt", "SADDLE", 0.001, 0, "<ele>555</ele><desc>Low saddle</desc><sym>Summit</sym>") + "\n";
    const auto over = [&](const std::string& description) {
        return GpxRoute("OVER", described("rtept", "SADDLE", 0.001, 0, description) + GpxPoint("rtept", "TARN", 0.002, 0));
    };
    const std::vector<Case> cases = {
        {"route points of one description at one place", {Gpx(planner)},
         {"0021", "0022", "0023", "0024", "0025", "AUTO"}, {}},
        {"a route through HUT B after the waypoint HUT A", {Gpx(hutA), Gpx(throughHutB)},
         {"HUT A", "HUT B", "TOP", "TO B"}, {}},
        {"the waypoint HUT B after HUT A", {Gpx(hutA), Gpx(hutB)}, {"HUT A", "HUT B"}, {"Shelter"}},
        {"both huts in one file", {Gpx(hutA + hutB)}, {"HUT A", "HUT B"}, {}},
        {"HUT A again", {Gpx(hutA), Gpx(hutA)}, {"HUT A"}, {"**Shelter"}},
        {"SADDLE described by the route point, in the waypoint's file", {Gpx(saddle + over("Climb to saddle"))},
         {"OVER", "SADDLE", "TARN"}, {}},
        {"SADDLE described by a time, after the waypoint", {Gpx(saddle), Gpx(over("[PT2M10S]"))},
         {"OVER", "SADDLE", "TARN"}, {}},
        {"SADDLE described by a turn, after the waypoint and a restart", {Gpx(saddle), "restart", Gpx(over("Turn left"))},
         {"OVER", "SADDLE", "TARN"}, {}},
    };
    // HUT B's height is the waypoint's where a waypoint gave it, none where only a route point did.
    const std::map<std::string, int> heights = {{"HUT A", 600}, {"SADDLE", 555}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartOn(std::nullopt);
        std::vector<std::string> listed;
        const size_t said = boxes.Count();
        for (const std::string& file : c.files) {
            if (file == "restart")
                Restart();
            else
                listed = ImportAnsweringYes(File(file));
        }
        if (!c.lastListed.empty()) {
            EXPECT_EQ(listed, c.lastListed);
        }
        // Only the same point again asks whether to overwrite it.
        const std::vector<std::string> texts = SaidSince(said);
        const bool again = c.lastListed == std::vector<std::string>{"**Shelter"};
        EXPECT_EQ(std::count(texts.begin(), texts.end(), kQuestionStart), again ? 1 : 0);
        std::vector<std::unique_ptr<CUserFeature>> keep;
        std::multiset<std::string> points;
        for (const auto& [id, feature] : ById(keep)) {
            const std::string name = feature->GetShortName();
            points.insert(name);
            if (heights.count(name)) {
                EXPECT_EQ(feature->RootRef().altitude, heights.at(name)) << name;
            }
            if (name == "HUT B") {
                EXPECT_TRUE(feature->RootRef().altitude == 700 || feature->RootRef().altitude == 0);
            }
            if (name == "SADDLE") {
                EXPECT_NE(feature->GetSymbol(), 0);
            }
        }
        EXPECT_EQ(points, c.points);
        // Every route names points of the short names its file gives, each a point of its own.
        for (CUserFeature* route : Named(keep, "AUTO")) {
            const std::vector<uint32_t> children = ChildIds(*route);
            EXPECT_EQ(std::set<uint32_t>(children.begin(), children.end()).size(), 5u);
        }
        std::vector<CUserFeature*> saddles = Named(keep, "SADDLE");
        for (CUserFeature* route : Named(keep, "OVER"))
            EXPECT_EQ(ChildIds(*route).front(), saddles.front()->GetId());
    }
}

// gpsbabel's reading of each shared reference file with routes, and of a
// route an autorouting planner writes (its points at one place, each with the
// same description), as waypoints and route points (gpsbabel 1.8.0: -w,
// then -r, -i gpx -f FILE -o unicsv): a point of one name at one place is one
// point, a route point of another name or place another. The import stores
// as many points.
TEST_F(ImportIdentity, EveryFileStoresThePointsGpsbabelReads)
{
    namespace fs = std::filesystem;
    const auto points = [](const fs::path& file) {
        std::set<std::vector<std::string>> read;
        for (const char* mode : {"-w", "-r"}) {
            QProcess gpsbabel;
            gpsbabel.start(QStringLiteral("gpsbabel"), {mode, "-i", "gpx", "-f", QString::fromStdString(file.string()),
                                                        "-o", "unicsv", "-F", "-"});
            EXPECT_TRUE(gpsbabel.waitForFinished(30000));
            const QStringList lines = QString::fromUtf8(gpsbabel.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
            for (qsizetype line = 1; line < lines.size(); ++line) {
                // No,Latitude,Longitude,Name,...: the name is quoted and holds no comma in these files.
                const QStringList cells = lines[line].split(',');
                if (cells.size() > 3)
                    read.insert({cells[1].toStdString(), cells[2].toStdString(), cells[3].toStdString()});
            }
        }
        return read.size();
    };
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(ExternalTestData() / "gpsbabel-reference")) {
        if (!entry.is_regular_file() || entry.path().extension() != ".gpx")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text.find("<rtept") != std::string::npos)
            files.push_back(entry.path());
    }
    EXPECT_GE(files.size(), 5u);
    std::string planned;
    for (int i = 0; i < 6; ++i)
        planned += GpxPoint("rtept", "00" + std::to_string(21 + i), i < 3 ? 0 : 0.001, 0, "<desc>[PT0S]</desc>");
    files.push_back(File(Gpx(GpxRoute("PLANNED", planned))));
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        StartOn(std::nullopt);
        ImportThroughMenu(kImportFromFileCommand, file.string());
        std::vector<std::unique_ptr<CUserFeature>> keep;
        size_t stored = 0;
        for (const auto& [id, feature] : ById(keep))
            stored += feature->GetKind() == 0;
        EXPECT_EQ(stored, points(file));
    }
}

// One import window remembers what its earlier presses did: nameless
// waypoints stored by one press are the points their route names in a later
// one, and of two such waypoints alike at one place, the one no route has
// named yet is the next route's.
TEST_F(ImportIdentity, ALaterPressNamesThePointsAnEarlierPressStored)
{
    // Two nameless waypoints, and a route through them, as a feature file
    // holds a route's points: once on their own and again in the route.
    const auto nameless = [](double north) {
        return FeatureRow("Place", "", "<Root>" + PointRow(north, 0) + "</Root>");
    };
    const std::string twoPoints = nameless(0) + nameless(0.002);
    const std::string file = folder.File("nameless.xmlf");
    std::ofstream(file, std::ios::binary)
        << FeatureFile(twoPoints + FeatureRow("Navigation route", "PAIR",
                                              "<NavigationPoints>" + twoPoints + "</NavigationPoints>"));
    AnswerImportWindow(kImportFromFileCommand, file, [&](CFullImportDialog& dialog) {
        SelectAllIn(&dialog, "candidateList");
        ClickRow(dialog, "PAIR", true);
        ClickButton(&dialog, "importButton");
        ASSERT_EQ(StoredRecords(path).size(), 2u);
        ClickRow(dialog, "PAIR", false);
        ClickButton(&dialog, "importButton");
    });
    EXPECT_EQ(StoredRecords(path).size(), 3u);

    // Two routes through one place, where two nameless waypoints alike lie:
    // the first press stores both waypoints and the first route, the second
    // press the other route, which names the waypoint the first left.
    StartOn(std::nullopt);
    const std::string same = nameless(0);
    const std::string twins = folder.File("twins.xmlf");
    std::ofstream(twins, std::ios::binary)
        << FeatureFile(same + same +
                       FeatureRow("Navigation route", "EAST", "<NavigationPoints>" + same + "</NavigationPoints>") +
                       FeatureRow("Navigation route", "WEST", "<NavigationPoints>" + same + "</NavigationPoints>"));
    AnswerImportWindow(kImportFromFileCommand, twins, [&](CFullImportDialog& dialog) {
        SelectAllIn(&dialog, "candidateList");
        ClickRow(dialog, "WEST", true);
        ClickButton(&dialog, "importButton");
        ClickRow(dialog, "WEST", false);
        ClickButton(&dialog, "importButton");
    });
    std::vector<std::unique_ptr<CUserFeature>> keep;
    EXPECT_EQ(StoredRecords(path).size(), 4u);
    const std::vector<CUserFeature*> east = Named(keep, "EAST");
    const std::vector<CUserFeature*> west = Named(keep, "WEST");
    ASSERT_TRUE(east.size() == 1 && west.size() == 1);
    EXPECT_NE(ChildIds(*east.front()), ChildIds(*west.front()));
}

// Each row of one import window stands for a stored feature of its own, when
// the window is filled, when it is refreshed after a press, and when a row's
// Properties are asked for; and a stored point found by its short name comes
// before a nearer one found by its name.
TEST_F(ImportIdentity, EachRowOfTheWindowStandsForAStoredFeatureOfItsOwn)
{
    // Filling: one stored Via, two rows of Via 10 and 20 m from it.
    ImportAnsweringYes(File(Gpx(Waypoint("Via", 0, 0))));
    std::vector<std::string> listed = ImportAnsweringYes(File(Gpx(Waypoint("Via", 0.00009, 0) + Waypoint("Via", 0.00018, 0))));
    EXPECT_EQ(std::count_if(listed.begin(), listed.end(), HasMark), 1);
    EXPECT_EQ(boxes.Requests().back().text, "1 new feature(s) imported\n1 replacement feature(s) imported");
    EXPECT_EQ(StoredRecords(path).size(), 2u);

    // Refreshing: a press of one of two Via 40 m apart marks that row alone.
    StartOn(std::nullopt);
    AnswerImportWindow(kImportFromFileCommand, File(Gpx(Waypoint("Via", 0, 0) + Waypoint("Via", k40Metres, 0))),
                       [&](CFullImportDialog& dialog) {
                           ClickRow(dialog, "Via", false);
                           ClickButton(&dialog, "importButton");
                           listed = Names(dialog);
                           ClickRow(dialog, "Via", false);
                           ClickButton(&dialog, "importButton");
                       });
    EXPECT_EQ(listed, (std::vector<std::string>{"**Via", "Via"}));
    EXPECT_EQ(boxes.Requests().back().text, "1 new feature(s) imported");
    EXPECT_EQ(StoredRecords(path).size(), 2u);

    // Properties: stored Via SOUTH and NORTH 40 m apart; the rows 25 and 45 m
    // north of SOUTH stand for NORTH (the nearer to the first) and SOUTH.
    StartOn(std::nullopt);
    ImportAnsweringYes(File(Gpx(Waypoint("Via", 0, 0, "SOUTH") + Waypoint("Via", k40Metres, 0, "NORTH"))));
    std::vector<std::unique_ptr<CUserFeature>> keep;
    std::map<std::string, int32_t> latitudes;
    for (const auto& [id, feature] : ById(keep))
        latitudes[feature->GetDescription()] = feature->RootRef().latitude;
    std::vector<int32_t> shown;
    AnswerImportWindow(kImportFromFileCommand,
                       File(Gpx(Waypoint("Via", 25 * k40Metres / 40, 0) + Waypoint("Via", k45Metres, 0))),
                       [&](CFullImportDialog& dialog) {
                           for (int row = 0; row < dialog.GetRowCount(); ++row) {
                               CListCtrlX* list = dialog.GetList();
                               QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                                                 list->visualItemRect(list->topLevelItem(row)).center());
                               ModalDialogAnswerer<CUserFeaturePropertiesDialog> properties(
                                   [&](CUserFeaturePropertiesDialog* shownDialog) {
                                       shown.push_back(shownDialog->GetPosition().latitude);
                                       shownDialog->reject();
                                   });
                               std::unique_ptr<QMenu> menu = dialog.CreateContextMenu();
                               for (QAction* action : menu->actions())
                                   if (action->text() == "Properties")
                                       action->trigger();
                           }
                       });
    ASSERT_EQ(shown.size(), 2u);
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<int32_t>{latitudes["SOUTH"], latitudes["NORTH"]}));

    // By short name first: HUT (with a long description) 30 m off, and a
    // point named HUT without a short name 10 m off; a feature file's HUT,
    // which has no short name either, is the first, answered Yes.
    StartOn(std::nullopt);
    const auto featureFile = [&](double north) {
        const std::string file = folder.File("hut" + std::to_string(++files) + ".xmlf");
        std::ofstream(file, std::ios::binary)
            << FeatureFile(FeatureRow("Place", "HUT", "<Root>" + PointRow(north, 0) + "</Root>"));
        return file;
    };
    ImportAnsweringYes(featureFile(0.00009));
    ImportAnsweringYes(File(Gpx(GpxPoint("wpt", "HUT", k30Metres, 0, "<desc>Hut on the ridge</desc>"))));
    const std::map<uint32_t, std::string> before = StoredRecords(path);
    ASSERT_EQ(before.size(), 2u);
    EXPECT_EQ(ImportAnsweringYes(featureFile(0)), std::vector<std::string>{"**HUT"});
    std::map<uint32_t, std::string> after = StoredRecords(path);
    ASSERT_EQ(after.size(), 2u);
    for (const auto& [id, feature] : ById(keep))
        EXPECT_EQ(after[id] == before.at(id), feature->GetName() != "Hut on the ridge") << feature->GetName();
}

// A route point names a point, stored before or its file's own, only where
// it brings no height, comment or symbol that point lacks or holds
// otherwise, each of the three alone deciding; where it does, it is a point
// of its own with its values, and the route runs through that one. Each case starts on a fresh profile and
// imports its files whole in turn, answering as it says; then every route
// of its last file runs, in some stored route of its name, through points
// that hold what the file gives, no point stored before a step has changed,
// and the store holds the short names the case gives.
TEST_F(ImportIdentity, ARoutePointWithAValueItsPointLacksIsAPointOfItsOwn)
{
    const PointValues bare;
    const PointValues tank{530, "Water tank here", "Lodging"};
    const PointValues top{812, "", "Summit"};
    const PointValues cairn{815, "Cairn on top", "Flag, Red"};
    const std::string hut = GpxPoint("wpt", "HUT", 0, 0, "<desc>Old hut</desc>") + "\n";
    const std::string hutWithTank = GpxPoint("wpt", "HUT", 0, 0, ValueElements(tank)) + "\n";
    const ValuedRoute day{"DAY", {{"HUT", 0, 0, tank}, {"SADDLE", 0.003, 0, top}}};
    const ValuedRoute edited{"DAY", {{"HUT", 0, 0, tank}, {"SADDLE", 0.003, 0, cairn}}};
    const ValuedRoute dayBare{"DAY", {{"HUT", 0, 0, bare}, {"SADDLE", 0.003, 0, bare}}};
    const std::string bivvy = GpxPoint("wpt", "BIVVY", 0, 0.01, "<desc>Rock bivvy</desc>") + "\n";
    const ValuedRoute night{"NIGHT", {{"BIVVY", 0, 0.01, {640, "Overhang", "Campground"}}, {"TOPS", 0.002, 0.01, bare}}};
    const ValuedRoute loop{"ROUND", {{"CAMP", 0, 0.02, {700, "", ""}}, {"KNOB", 0.002, 0.02, {760, "", ""}},
                                     {"CAMP", kUnderAMetre, 0.02, {700, "", ""}}}};
    const ValuedRoute outAndBack{"THERE AND BACK",
                                 {{"GATE", 0, 0.03, {100, "Stile", ""}}, {"FORD", 0.002, 0.03, {150, "", ""}},
                                  {"PEAK", 0.004, 0.03, {900, "", "Summit"}}, {"FORD", 0.002, 0.03, {150, "", ""}},
                                  {"GATE", 0, 0.03, {100, "Stile", ""}}}};
    constexpr MessageAnswer yes = MessageAnswer::Yes;
    constexpr MessageAnswer no = MessageAnswer::No;
    struct Step {
        std::string file; // "restart" for a restart
        MessageAnswer answer = MessageAnswer::Yes;
    };
    struct Case {
        std::string what;
        std::vector<Step> steps;
        std::vector<ValuedRoute> routes;
        std::multiset<std::string> stored;
        std::string report;
    };
    // A waypoint HUT of the values, then a route through HUT that brings one
    // value alone, which the waypoint lacks or holds otherwise (kept apart)
    // or holds (joined).
    const auto oneValue = [&](const std::string& what, const PointValues& held, const PointValues& brought,
                              bool joined) {
        const ValuedRoute route{"DAY", {{"HUT", 0, 0, brought}, {"SADDLE", 0.003, 0, bare}}};
        return Case{what,
                    {{Gpx(GpxPoint("wpt", "HUT", 0, 0, ValueElements(held)) + "\n")}, {Gpx(GpxValuedRoute(route))}},
                    {route},
                    joined ? std::multiset<std::string>{"DAY", "HUT", "SADDLE"}
                           : std::multiset<std::string>{"DAY", "HUT", "HUT", "SADDLE"},
                    joined ? "2 new feature(s) imported" : "3 new feature(s) imported"};
    };
    const PointValues comment{0, "Water tank here", ""};
    const PointValues symbol{0, "", "Lodging"};
    const PointValues height{530, "", ""};
    const std::vector<Case> cases = {
        oneValue("only a comment, which the waypoint lacks", {530, "", "Lodging"}, comment, false),
        oneValue("only a comment, which the waypoint holds otherwise", {530, "Old tank", "Lodging"}, comment, false),
        oneValue("only a symbol, which the waypoint lacks", {530, "Water tank here", ""}, symbol, false),
        oneValue("only a symbol, which the waypoint holds otherwise", {530, "Water tank here", "Campground"}, symbol,
                 false),
        oneValue("only a height, which the waypoint lacks", {0, "Water tank here", "Lodging"}, height, false),
        oneValue("only a height, which the waypoint holds otherwise", {520, "Water tank here", "Lodging"}, height,
                 false),
        oneValue("only a comment, which the waypoint holds", tank, comment, true),
        oneValue("only a symbol, which the waypoint holds", tank, symbol, true),
        oneValue("only a height, which the waypoint holds", tank, height, true),
        // Kept apart.
        {"a waypoint without a height, then another planner's route through it with a height, a comment and a symbol",
         {{Gpx(hut)}, {Gpx(GpxValuedRoute(day))}}, {day}, {"DAY", "HUT", "HUT", "SADDLE"},
         "3 new feature(s) imported"},
        {"a waypoint and a route through it with a height, a comment and a symbol in one file",
         {{Gpx(bivvy + GpxValuedRoute(night))}}, {night}, {"BIVVY", "BIVVY", "NIGHT", "TOPS"},
         "4 new feature(s) imported"},
        {"a route edited in a planner, answered Yes", {{Gpx(hut)}, {Gpx(GpxValuedRoute(day))}, {Gpx(GpxValuedRoute(edited)), yes}},
         {edited}, {"DAY", "HUT", "HUT", "SADDLE", "SADDLE"}, "1 new feature(s) imported\n1 replacement feature(s) imported"},
        {"a route edited in a planner, answered No", {{Gpx(hut)}, {Gpx(GpxValuedRoute(day))}, {Gpx(GpxValuedRoute(edited)), no}},
         {edited, day}, {"DAY", "DAY", "HUT", "HUT", "SADDLE", "SADDLE"}, "2 new feature(s) imported"},
        // Joined.
        {"the planner's route again after a restart", {{Gpx(hut)}, {Gpx(GpxValuedRoute(day))}, {"restart"}, {Gpx(GpxValuedRoute(day))}},
         {day}, {"DAY", "HUT", "HUT", "SADDLE"}, "1 replacement feature(s) imported"},
        {"a bare route through the waypoint", {{Gpx(hut)}, {Gpx(GpxValuedRoute(dayBare))}}, {dayBare},
         {"DAY", "HUT", "SADDLE"}, "2 new feature(s) imported"},
        {"a route point with the values of its waypoint", {{Gpx(hutWithTank)}, {Gpx(GpxValuedRoute(day))}}, {day},
         {"DAY", "HUT", "SADDLE"}, "2 new feature(s) imported"},
        {"a loop and an out-and-back of heights, again after a restart",
         {{Gpx(GpxValuedRoute(loop) + GpxValuedRoute(outAndBack))}, {"restart"},
          {Gpx(GpxValuedRoute(loop) + GpxValuedRoute(outAndBack))}},
         {loop, outAndBack}, {"CAMP", "FORD", "GATE", "KNOB", "PEAK", "ROUND", "THERE AND BACK"},
         "2 replacement feature(s) imported"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartOn(std::nullopt);
        std::map<uint32_t, std::string> before;
        for (const Step& step : c.steps) {
            if (step.file == "restart") {
                Restart();
                continue;
            }
            boxes.SetAnswer(step.answer);
            ImportThroughMenu(kImportFromFileCommand, File(step.file));
            boxes.SetAnswer(MessageAnswer::Ok);
            std::vector<std::unique_ptr<CUserFeature>> keep;
            const std::map<uint32_t, CUserFeature*> stored = ById(keep);
            const std::map<uint32_t, std::string> after = StoredRecords(path);
            for (const auto& [id, record] : before)
                if (stored.count(id) && stored.at(id)->GetKind() == 0) {
                    EXPECT_EQ(after.at(id), record) << stored.at(id)->GetShortName();
                }
            before = after;
        }
        EXPECT_EQ(boxes.Requests().back().text, c.report);
        std::vector<std::unique_ptr<CUserFeature>> keep;
        std::map<uint32_t, CUserFeature*> stored = ById(keep);
        std::multiset<std::string> names;
        for (const auto& [id, feature] : stored)
            names.insert(feature->GetShortName());
        EXPECT_EQ(names, c.stored);
        for (const ValuedRoute& route : c.routes) {
            bool held = false;
            for (CUserFeature* storedRoute : Named(keep, route.name)) {
                const std::vector<uint32_t> children = ChildIds(*storedRoute);
                bool all = children.size() == route.points.size();
                for (size_t i = 0; all && i < children.size(); ++i)
                    all = stored.count(children[i]) && HoldsWhatTheFileGives(*stored[children[i]], route.points[i]);
                held |= all;
            }
            EXPECT_TRUE(held) << route.name;
        }
    }
}

// The same through the program's own feature files and another database,
// which hold a route's points in full, the route's row imported alone:
// after a GPX waypoint HUT without a height, a route through HUT at 530 m
// with a comment and a symbol stores a HUT of its own with them; after a
// HUT of those values, the same route names the stored one.
TEST_F(ImportIdentity, EveryWayInKeepsTheValuesARoutePointBrings)
{
    const PointValues tank{530, "Water tank here", "Lodging"};
    const auto hutRow = [](const PointValues& values) {
        const std::string symbol = values.symbol.empty() ? "" : std::to_string(GarminSymbolCodeFromText(values.symbol));
        return FeatureRow("Place", "HUT",
                          "<ShortName>HUT</ShortName><Description>" + values.comment + "</Description>" +
                              (symbol.empty() ? "" : "<Symbol>" + symbol + "</Symbol>") + "<Root><Point><LA>" +
                              std::to_string(LatitudeAt(0)) + "</LA><LO>" + std::to_string(LongitudeAt(0)) +
                              "</LO><A>" + std::to_string(values.height) + "</A></Point></Root>");
    };
    const auto featureFile = [&](const PointValues& values) {
        const std::string file = folder.File("day" + std::to_string(++files) + ".xmlf");
        const std::string saddle = FeatureRow("Place", "SADDLE", "<Root>" + PointRow(0.003, 0) + "</Root>");
        std::ofstream(file, std::ios::binary) << FeatureFile(FeatureRow(
            "Navigation route", "DAY", "<NavigationPoints>" + hutRow(values) + saddle + "</NavigationPoints>"));
        return file;
    };
    const auto database = [&](const PointValues& values) {
        std::vector<CUserFeature*> points;
        for (const auto& [name, north] : std::vector<std::pair<std::string, double>>{{"HUT", 0}, {"SADDLE", 0.003}}) {
            auto* point = new CUserFeature;
            point->AddRef();
            point->SetName(name);
            point->SetShortName(name);
            CGeoPoint root;
            EXPECT_TRUE(tarnwick::DegreesToSemicircles(LatitudeAt(north), LongitudeAt(0), &root.latitude, &root.longitude));
            if (name == "HUT") {
                root.altitude = values.height;
                point->SetDescription(values.comment);
                point->SetSymbol(values.symbol.empty() ? 0 : GarminSymbolCodeFromText(values.symbol));
            }
            point->SetRoot(root);
            points.push_back(point);
        }
        CUserFeature* day = MakeNavRoute("DAY", points);
        const std::string file = folder.File("day" + std::to_string(++files) + ".mdb");
        StoreBeforeStart(file, {points[0], points[1], day});
        for (CUserFeature* feature : {points[0], points[1], day})
            feature->Release();
        return file;
    };
    struct Way {
        std::string what;
        int command;
        std::function<std::string(const PointValues&)> file;
    };
    const std::vector<Way> ways = {{"a feature file", kImportFromFileCommand, featureFile},
                                   {"another database", kImportFromDatabaseCommand, database}};
    for (const Way& way : ways) {
        for (const bool sameValues : {false, true}) {
            SCOPED_TRACE(way.what + (sameValues ? ", the route point with the stored one's values" : ""));
            StartOn(std::nullopt);
            ImportThroughMenu(kImportFromFileCommand,
                              File(Gpx(GpxPoint("wpt", "HUT", 0, 0, sameValues ? ValueElements(tank) : "") + "\n")));
            const std::string hutRecord = StoredRecords(path).begin()->second;
            // The route's row alone: the database holds its points as rows too.
            ImportThroughMenu(way.command, way.file(tank), {"DAY"});
            std::vector<std::unique_ptr<CUserFeature>> keep;
            std::map<uint32_t, CUserFeature*> stored = ById(keep);
            const std::vector<CUserFeature*> huts = Named(keep, "HUT");
            ASSERT_EQ(huts.size(), sameValues ? 1u : 2u);
            EXPECT_EQ(StoredRecords(path)[huts.front()->GetId()], hutRecord);
            const std::vector<CUserFeature*> days = Named(keep, "DAY");
            ASSERT_EQ(days.size(), 1u);
            const uint32_t named = ChildIds(*days.front()).front();
            ASSERT_TRUE(stored.count(named));
            EXPECT_TRUE(HoldsWhatTheFileGives(*stored[named], {"HUT", 0, 0, tank}));
            EXPECT_EQ(named == huts.front()->GetId(), sameValues);
        }
    }
}

// Points of one name at one place (a hut as a waypoint file gave it, and
// again with the height a route's point brought) are each the one imported
// point that holds their values, and of two imported points alike half a
// metre apart, a stored one is the one at its place: imported again and
// answered Yes, no stored point takes another's values or moves. Each case
// imports its first files whole, the last whole answering Yes (after a
// restart where it says); the points stored before are then as they were,
// and the store holds as many rows more as the case says.
TEST_F(ImportIdentity, ImportedPointsAreTheStoredPointsTheyAre)
{
    const std::string plainHut = GpxPoint("wpt", "Field Hut", 0, 0, "<desc>Field Hut</desc>") + "\n";
    const std::string fullHut =
        GpxPoint("wpt", "Field Hut", 0, 0, "<ele>897</ele><cmt>20 bunks</cmt><sym>Lodging</sym><desc>Climb</desc>") +
        "\n";
    const ValuedRoute plan{"PLAN", {{"Field Hut", 0, 0, {897, "20 bunks", "Lodging"}}, {"Tops", 0.003, 0, {1400, "", ""}}}};
    const std::string planPoints = GpxPoint("wpt", "Field Hut", 0, 0, ValueElements(plan.points[0].values)) + "\n" +
                                   GpxPoint("wpt", "Tops", 0.003, 0, ValueElements(plan.points[1].values)) + "\n";
    const std::string camps = GpxPoint("wpt", "CAMP", 0, 0.01) + "\n" + GpxPoint("wpt", "CAMP", kHalfAMetre, 0.01) + "\n";
    const std::string throughSecondCamp =
        GpxRoute("NIGHT", GpxPoint("rtept", "CAMP", kHalfAMetre, 0.01) + GpxPoint("rtept", "KNOB", 0.002, 0.01));
    struct Case {
        std::string what;
        std::vector<std::string> files;
        // The rows of the last file imported alone before it is imported whole (none: all).
        std::vector<std::string> firstPicked;
        bool restart;
        size_t added;
    };
    const std::vector<Case> cases = {
        {"a plain hut and one with a height at one place", {Gpx(plainHut + fullHut), Gpx(plainHut + fullHut)}, {}, true, 0},
        {"a planner's route with its points as waypoints, after the plain huts and the route",
         {Gpx(plainHut), Gpx(GpxValuedRoute(plan)), Gpx(planPoints + GpxValuedRoute(plan))}, {}, false, 0},
        {"two camps alike half a metre apart, after their route alone", {Gpx(camps + throughSecondCamp)}, {"NIGHT"},
         false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartOn(std::nullopt);
        for (size_t f = 0; f + 1 < c.files.size(); ++f)
            ImportThroughMenu(kImportFromFileCommand, File(c.files[f]));
        const std::string last = File(c.files.back());
        if (!c.firstPicked.empty())
            ImportThroughMenu(kImportFromFileCommand, last, c.firstPicked);
        const std::map<uint32_t, std::string> before = StoredRecords(path);
        if (c.restart)
            Restart();
        ImportAnsweringYes(last);
        const std::map<uint32_t, std::string> after = StoredRecords(path);
        EXPECT_EQ(after.size(), before.size() + c.added);
        std::vector<std::unique_ptr<CUserFeature>> keep;
        for (const auto& [id, feature] : ById(keep))
            if (feature->GetKind() == 0 && before.count(id)) {
                EXPECT_EQ(after.at(id), before.at(id)) << feature->GetShortName() << " " << id;
            }
    }
}

// The cells of a line of gpsbabel's unicsv output, quoted ones ("Flag, Green") unquoted.
QStringList CsvCells(const QString& line)
{
    QStringList cells{QString()};
    bool quoted = false;
    for (const QChar c : line) {
        if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted)
            cells.append(QString());
        else
            cells.last().append(c);
    }
    return cells;
}

// Other programs' routes with heights and symbols, after the same routes
// without them: gpsbabel's reference files with a route, their waypoints left
// out (gpsbabel 1.8.0: -i gpx -f FILE -x nuketypes,waypoints,tracks -o gpx),
// and a copy of that route through Humminbird's route format, which keeps no
// heights and one symbol (-r -o humminbird, then -r -i humminbird -x
// nuketypes,waypoints -o gpx). Imported in that order, answering Yes, the
// newest route runs through points that hold the height and the symbol
// gpsbabel reads of each of the first file's route points (-r -o unicsv), the
// height to the metre the store keeps.
TEST_F(ImportIdentity, RoutePointsWithHeightsKeepThemAfterTheSameRouteWithout)
{
    const auto gpsbabel = [](const QStringList& arguments) {
        QProcess process;
        process.start(QStringLiteral("gpsbabel"), arguments);
        EXPECT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), 0) << arguments.join(' ').toStdString();
        return QString::fromUtf8(process.readAllStandardOutput());
    };
    for (const char* name : {"expertgps.gpx", "gdb-sample.gpx"}) {
        SCOPED_TRACE(name);
        StartOn(std::nullopt);
        const QString source = QString::fromStdString((ExternalTestData() / "gpsbabel-reference" / name).string());
        const QString heights = QString::fromStdString(folder.File(std::string("heights-") + name));
        const QString humminbird = QString::fromStdString(folder.File(std::string("route-") + name + ".hwr"));
        const QString bare = QString::fromStdString(folder.File(std::string("bare-") + name));
        gpsbabel({"-i", "gpx", "-f", source, "-x", "nuketypes,waypoints,tracks", "-o", "gpx", "-F", heights});
        gpsbabel({"-r", "-i", "gpx", "-f", heights, "-o", "humminbird", "-F", humminbird});
        gpsbabel({"-r", "-i", "humminbird", "-f", humminbird, "-x", "nuketypes,waypoints", "-o", "gpx", "-F", bare});
        // No,Latitude,Longitude,Name,Altitude,...,Symbol,...
        const QStringList lines = gpsbabel({"-r", "-i", "gpx", "-f", heights, "-o", "unicsv", "-F", "-"})
                                      .split('\n', Qt::SkipEmptyParts);
        ASSERT_GT(lines.size(), 1);
        const QStringList headings = CsvCells(lines[0]);
        const qsizetype altitude = headings.indexOf("Altitude");
        const qsizetype symbol = headings.indexOf("Symbol");
        ASSERT_TRUE(altitude >= 0 && symbol >= 0);

        ImportAnsweringYes(bare.toStdString());
        ImportAnsweringYes(heights.toStdString());
        std::vector<std::unique_ptr<CUserFeature>> keep;
        std::map<uint32_t, CUserFeature*> stored = ById(keep);
        CUserFeature* newest = nullptr;
        for (const auto& [id, feature] : stored)
            if (feature->GetType() == uftNavigationRoute)
                newest = feature;
        ASSERT_NE(newest, nullptr);
        const std::vector<uint32_t> children = ChildIds(*newest);
        ASSERT_EQ(children.size(), static_cast<size_t>(lines.size() - 1));
        int heightsKept = 0;
        for (size_t i = 0; i < children.size(); ++i) {
            const QStringList cells = CsvCells(lines[static_cast<qsizetype>(i) + 1]);
            ASSERT_TRUE(stored.count(children[i]) && cells.size() > std::max(altitude, symbol)) << i;
            const CUserFeature& point = *stored[children[i]];
            SCOPED_TRACE(point.GetShortName());
            if (!cells[altitude].isEmpty()) {
                EXPECT_LE(std::abs(point.RootRef().altitude - cells[altitude].toDouble()), 1.0);
                ++heightsKept;
            }
            const std::string symbolName = cells[symbol].toStdString();
            if (GarminSymbolCodeFromText(symbolName) >= 0) {
                EXPECT_STREQ(GarminSymbolName(point.GetSymbol()), GarminSymbolName(GarminSymbolCodeFromText(symbolName)));
            }
        }
        EXPECT_GT(heightsKept, 0);
    }
}

// A point known only by its short name (a feature file's or another
// database's ShortName without a Name, a comma-separated file's ShortName
// column beside an empty Name) is the stored point of that short name: the
// same file imported again, also after a restart, shows "**" and adds
// nothing, and the route through it names the one point; so does the point
// alone imported again 10 m off, which a Yes moves there.
TEST_F(ImportIdentity, APointKnownOnlyByItsShortNameIsTheStoredOneImportedAgain)
{
    constexpr double k10Metres = 0.00009;
    const auto peakRow = [](double north) {
        return FeatureRow("Place", "", "<ShortName>PEAK</ShortName><Root>" + PointRow(north, 0) + "</Root>");
    };
    const std::string foot = FeatureRow("Place", "FOOT", "<Root>" + PointRow(0, 0) + "</Root>");
    const std::string featureFile = folder.File("peak.xmlf");
    std::ofstream(featureFile, std::ios::binary)
        << FeatureFile(peakRow(0.002) + FeatureRow("Navigation route", "UP",
                                                   "<NavigationPoints>" + foot + peakRow(0.002) + "</NavigationPoints>"));
    const auto peakFile = [&](double north) {
        const std::string file = folder.File("peak" + std::to_string(++files) + ".xmlf");
        std::ofstream(file, std::ios::binary) << FeatureFile(peakRow(north));
        return file;
    };
    const auto peakDatabase = [&](double north, bool withRoute) {
        const std::string file = folder.File("peak" + std::to_string(++files) + ".mdb");
        auto* peak = new CUserFeature;
        peak->AddRef();
        peak->SetShortName("PEAK");
        CGeoPoint root;
        EXPECT_TRUE(tarnwick::DegreesToSemicircles(LatitudeAt(north), LongitudeAt(0), &root.latitude, &root.longitude));
        peak->SetRoot(root);
        CUserFeature* up = withRoute ? MakeNavRoute("UP", {peak}) : nullptr;
        StoreBeforeStart(file, withRoute ? std::vector<CUserFeature*>{peak, up} : std::vector<CUserFeature*>{peak});
        if (up)
            up->Release();
        peak->Release();
        return file;
    };
    const auto peakCsv = [&](int north) {
        return folder.Write("peak" + std::to_string(++files) + ".csv",
                            "Name,ShortName,NZTMEast,NZTMNorth\r\n,PEAK,1744600," + std::to_string(north) + "\r\n");
    };
    struct Source {
        std::string what;
        int command;
        std::string file;
        // The file of the imports after the first; none: the same.
        std::string later;
        size_t rows;
        std::vector<std::string> listedAgain;
    };
    const std::vector<Source> sources = {
        {"a feature file", kImportFromFileCommand, featureFile, "", 3, {"**", "**UP"}},
        {"another database", kImportFromDatabaseCommand, peakDatabase(0.002, true), "", 2, {"**", "**UP"}},
        {"a comma-separated file", kImportFromFileCommand, peakCsv(5456600), "", 1, {"**"}},
        {"a feature file, then 10 m off", kImportFromFileCommand, peakFile(0.002), peakFile(0.002 + k10Metres), 1,
         {"**"}},
        {"another database, then 10 m off", kImportFromDatabaseCommand, peakDatabase(0.002, false),
         peakDatabase(0.002 + k10Metres, false), 1, {"**"}},
        {"a comma-separated file, then 10 m off", kImportFromFileCommand, peakCsv(5456600), peakCsv(5456610), 1, {"**"}},
    };
    for (const Source& source : sources) {
        SCOPED_TRACE(source.what);
        StartOn(std::nullopt);
        boxes.SetAnswer(MessageAnswer::Yes);
        for (int time = 0; time < 3; ++time) {
            if (time == 2)
                Restart();
            const std::string& file = time == 0 || source.later.empty() ? source.file : source.later;
            std::vector<std::string> listed = ImportThroughMenu(source.command, file);
            std::sort(listed.begin(), listed.end());
            if (time > 0) {
                EXPECT_EQ(listed, source.listedAgain) << time;
            }
            EXPECT_EQ(StoredRecords(path).size(), source.rows) << time;
        }
        boxes.SetAnswer(MessageAnswer::Ok);
        std::vector<std::unique_ptr<CUserFeature>> keep;
        const std::vector<CUserFeature*> peaks = Named(keep, "PEAK");
        ASSERT_EQ(peaks.size(), 1u);
        for (CUserFeature* up : Named(keep, "UP"))
            EXPECT_EQ(ChildIds(*up).back(), peaks.front()->GetId());
    }
}

// Of two points of the file alike half a metre apart, a route through the
// place of one names that one, as the store's matcher takes the nearest:
// through the second's place the second, through the first's the first.
TEST_F(ImportIdentity, ARoutePointNamesTheNearestOfItsFilesPointsAlike)
{
    const std::string camps = GpxPoint("wpt", "CAMP", 0, 0) + "\n" + GpxPoint("wpt", "CAMP", kHalfAMetre, 0) + "\n";
    for (const double at : {kHalfAMetre, 0.0}) {
        SCOPED_TRACE(at);
        StartOn(std::nullopt);
        ImportThroughMenu(kImportFromFileCommand,
                          File(Gpx(camps + GpxRoute("NIGHT", GpxPoint("rtept", "CAMP", at, 0) +
                                                                 GpxPoint("rtept", "", 0.002, 0)))));
        std::vector<std::unique_ptr<CUserFeature>> keep;
        const std::vector<CUserFeature*> stored = Named(keep, "CAMP");
        ASSERT_EQ(stored.size(), 2u);
        const std::vector<CUserFeature*> night = Named(keep, "NIGHT");
        ASSERT_EQ(night.size(), 1u);
        // The camps' latitudes differ by 60 semicircles; the file's six decimals put each within 6 of its place.
        CGeoPoint place;
        ASSERT_TRUE(tarnwick::DegreesToSemicircles(LatitudeAt(at), LongitudeAt(0), &place.latitude, &place.longitude));
        const uint32_t named = ChildIds(*night.front()).front();
        for (CUserFeature* camp : stored)
            EXPECT_EQ(camp->GetId() == named, std::abs(camp->RootRef().latitude - place.latitude) < 10) << camp->GetId();
    }
}

// A replacement answered Yes keeps each value the file does not give: the
// height as the comment and the symbol, through a GPX file and a
// comma-separated file of the name alone; a height the file gives replaces it.
TEST_F(ImportIdentity, AReplacementKeepsTheHeightTheFileDoesNotGive)
{
    const std::string stored = GpxPoint("wpt", "HUT", 0, 0, "<ele>530</ele><cmt>Bunks 6</cmt><sym>Lodging</sym>") + "\n";
    const std::string csv = folder.File("hut.csv");
    struct Case {
        std::string what;
        std::string file;
        int height;
    };
    // The fixture's saved place in NZTM (PROJ 9.1.1: echo -41.029905680 174.718902379 | cs2cs
    // EPSG:4326 +to EPSG:2193 -f %.1f gives north 5456500.0, east 1744500.0).
    std::ofstream(csv, std::ios::binary) << "Name,NZTMEast,NZTMNorth\r\nHUT,1744500,5456500\r\n";
    const std::vector<Case> cases = {
        {"a GPX point of the name alone", File(Gpx(GpxPoint("wpt", "HUT", 0, 0) + "\n")), 530},
        {"a comma-separated file of the name alone", csv, 530},
        {"a GPX point with another height", File(Gpx(GpxPoint("wpt", "HUT", 0, 0, "<ele>560</ele>") + "\n")), 560},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartOn(std::nullopt);
        ImportAnsweringYes(File(Gpx(stored)));
        const std::string placeFile = c.file;
        EXPECT_EQ(ImportAnsweringYes(placeFile), std::vector<std::string>{"**HUT"});
        EXPECT_EQ(boxes.Requests().back().text, "1 replacement feature(s) imported");
        std::vector<std::unique_ptr<CUserFeature>> keep;
        const std::vector<CUserFeature*> huts = Named(keep, "HUT");
        ASSERT_EQ(huts.size(), 1u);
        EXPECT_EQ(huts.front()->RootRef().altitude, c.height);
        EXPECT_EQ(huts.front()->GetDescription(), "Bunks 6");
        EXPECT_STREQ(GarminSymbolName(huts.front()->GetSymbol()), "Lodging");
    }
}

} // namespace

} // namespace import_store_test
