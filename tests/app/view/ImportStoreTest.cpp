// Presses of Import on a running view with a real file: what one press
// stores, a second import of the same file replacing what the first made
// (also after a restart), what the program exports importing back as it
// was, one undo step per press, and a press that fails midway leaving the
// file, the table and both stacks as they were, its report coming once its
// wait is over.
#include "ImportStoreFixture.h"

namespace import_store_test {

using namespace featuretest;
using tarnwick::MessageAnswer;

namespace {

std::string Sample()
{
    return Gpx(Waypoint("HUT", 0, 0) + Waypoint("BIVVY", 0.002, 0.001) + Waypoint("TARN", -0.002, 0.003) +
               "<rte><name>Loop</name>"
               "<rtept " + At(0, 0) + "><name>HUT</name></rtept>"
               "<rtept " + At(0.001, 0.002) + "><name>SADDLE</name></rtept>"
               "<rtept " + At(0.003, 0.002) + "><cmt>no name here</cmt></rtept>"
               "</rte>\n"
               "<trk><name>Walk in</name><trkseg>"
               "<trkpt " + At(0, 0) + "/><trkpt " + At(0.001, 0.001) + "/><trkpt " + At(0.002, 0.001) + "/>"
               "</trkseg></trk>\n");
}

TEST_F(ImportStore, OnePressStoresThePickAsOneStepAndASecondImportReplacesIt)
{
    const std::string file = File(Sample());
    Import(file, ImportAll);
    ASSERT_FALSE(boxes.Requests().empty());
    // The five rows and the two points made for the route.
    EXPECT_EQ(boxes.Requests().back().text, "7 new feature(s) imported");
    const std::map<uint32_t, std::string> first = StoredRecords(path);
    // Three waypoints, the route, the track and two route points of their own:
    // the route's first point is the waypoint HUT stored in the same press.
    EXPECT_EQ(first.size(), 7u);
    std::vector<std::unique_ptr<CUserFeature>> keep;
    auto stored = ByName(keep);
    ASSERT_TRUE(stored.count("Loop") && stored.count("HUT") && stored.count("SADDLE"));
    // The live route holds its points by id (its record holds their records).
    FeatureRef route(dynamic_cast<CUserFeature*>(
        world.App().GetDocument()->GetObject(&CUserFeature::ClassInfo, stored["Loop"]->GetId())));
    ASSERT_NE(route.get(), nullptr);
    CDatabaseObjectCollection* children = route->GetChildren();
    ASSERT_EQ(children->GetCount(), 3);
    EXPECT_EQ(children->GetIdAt(0), stored["HUT"]->GetId());
    EXPECT_EQ(children->GetIdAt(1), stored["SADDLE"]->GetId());
    EXPECT_TRUE(stored.count("no name here") == 0);
    ASSERT_EQ(View().GetUndoStack().GetCount(), 1);
    EXPECT_EQ(View().GetUndoStack().GetTop()->GetKind(), ukImport);
    EXPECT_EQ(View().GetUserFeaturesTable().GetRowCount(), 7);

    // The same file again: every row matches, none is new, and Yes replaces
    // each stored feature with what it already holds.
    Import(file, [&](CFullImportDialog& dialog) {
        for (const std::string& name : Names(dialog))
            EXPECT_EQ(name.substr(0, 2), "**") << name;
        dialog.OnSelectNew();
        EXPECT_TRUE(dialog.GetSelectedRows().empty());
        boxes.SetAnswer(MessageAnswer::Yes);
        ImportAll(dialog);
    });
    EXPECT_EQ(boxes.Requests().back().text, "5 replacement feature(s) imported");
    EXPECT_EQ(StoredRecords(path), first);
    EXPECT_EQ(View().GetUndoStack().GetCount(), 2);

    // One undo per press: the second changed nothing, the first goes whole.
    View().OnUndo();
    EXPECT_EQ(StoredRecords(path), first);
    View().OnUndo();
    EXPECT_TRUE(StoredRecords(path).empty());
    EXPECT_EQ(View().GetUserFeaturesTable().GetRowCount(), 0);
    View().OnRedo();
    EXPECT_EQ(StoredRecords(path).size(), 7u);
}

TEST_F(ImportStore, APressThatFailsMidwayLeavesEverythingAndSucceedsOnceThereIsRoom)
{
    // A stored waypoint that the import replaces, and an earlier step on each stack.
    Import(File(Gpx(Waypoint("HUT", 0, 0, "as it was"))), ImportAll);
    View().PushUndoItem("earlier", ukEdit);
    View().PushUndoItem("redone", ukEdit);
    View().OnUndo();
    const std::map<uint32_t, std::string> before = StoredRecords(path);
    const int rows = View().GetUserFeaturesTable().GetRowCount();
    const int undo = View().GetUndoStack().GetCount();

    std::string body = Waypoint("HUT", 0, 0, "replaced");
    for (int i = 0; i < 60; ++i)
        body += Waypoint("P" + std::to_string(i), 0.0001 * i, 0.001, std::string(900, static_cast<char>('a' + i % 26)));
    const std::string file = File(Gpx(body));
    boxes.SetAnswer(MessageAnswer::Yes);
    // The progress window is up from the start of the store, so that its end shows.
    View().SetImportProgressDelay(std::chrono::milliseconds(0));
    Import(file, [&](CFullImportDialog& dialog) {
        // Room for a few records only.
        Sql("VACUUM;");
        const std::string pages = RunSqlite3(path, "PRAGMA page_count;");
        Sql("PRAGMA max_page_count = " + std::to_string(std::stoi(pages) + 4) + ";");
        {
            BoxWatch boxWatch([](const tarnwick::MessageBoxRequest& request) {
                return request.buttons == tarnwick::MessageButtons::YesNoCancel ? MessageAnswer::Yes
                                                                                : MessageAnswer::Ok;
            });
            ImportAll(dialog);
            // The press is over when its report comes: no wait, no progress window beside it.
            ASSERT_FALSE(boxWatch.seen.empty());
            EXPECT_EQ(boxWatch.seen.back().caption, "Error");
            EXPECT_FALSE(boxWatch.seen.back().waitCursor);
            EXPECT_FALSE(boxWatch.seen.back().progressWindow);
            EXPECT_EQ(boxWatch.seen.back().text.rfind("The change could not be saved:\n", 0), 0u);
        }
        EXPECT_EQ(StoredRecords(path), before);
        EXPECT_EQ(RunSqlite3(path, "PRAGMA integrity_check;"), "ok\n");
        EXPECT_EQ(View().GetUserFeaturesTable().GetRowCount(), rows);
        EXPECT_EQ(View().GetUndoStack().GetCount(), undo);
        ASSERT_EQ(View().GetRedoStack().GetCount(), 1);
        EXPECT_EQ(View().GetRedoStack().GetTop()->GetDescription(), "redone");
        for (int row = 0; row < dialog.GetRowCount(); ++row) {
            CUserFeature* candidate = dialog.GetRowCandidate(row);
            EXPECT_EQ(candidate->IsImportMatch(), candidate->GetName() == "HUT");
            EXPECT_EQ(candidate->GetId() != 0, candidate->GetName() == "HUT");
        }
        // The same press with room to spare.
        Sql("PRAGMA max_page_count = 1000000;");
        ImportAll(dialog);
        EXPECT_EQ(boxes.Requests().back().text, "60 new feature(s) imported\n1 replacement feature(s) imported");
    });
    EXPECT_EQ(StoredRecords(path).size(), 61u);
    EXPECT_EQ(View().GetUndoStack().GetCount(), undo + 1);
    EXPECT_EQ(View().GetRedoStack().GetCount(), 0);

    View().OnUndo();
    EXPECT_EQ(StoredRecords(path), before);
    EXPECT_EQ(View().GetUserFeaturesTable().GetRowCount(), rows);
    View().OnRedo();
    EXPECT_EQ(StoredRecords(path).size(), 61u);
}

// The shared reference files (whose reading the GPX reader's tests check
// against gpsbabel's), each imported whole into an empty database: what is
// stored is what the reader read, route points in order, then one Undo
// empties the file again.
TEST_F(ImportStore, EveryReferenceGpxIsStoredAsTheReaderReadsIt)
{
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(ExternalTestData() / "gpsbabel-reference"))
        if (entry.is_regular_file() && entry.path().extension() == ".gpx")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 37u);
    auto sameRoot = [](const CUserFeature& a, const CUserFeature& b) {
        return a.RootRef().latitude == b.RootRef().latitude && a.RootRef().longitude == b.RootRef().longitude;
    };
    auto samePath = [](const CUserFeature& a, const CUserFeature& b) {
        const CGeoPath& x = a.PathRef();
        const CGeoPath& y = b.PathRef();
        if (x.GetCount() != y.GetCount())
            return false;
        for (int i = 0; i < x.GetCount(); ++i)
            if (x.GetAt(i).latitude != y.GetAt(i).latitude || x.GetAt(i).longitude != y.GetAt(i).longitude)
                return false;
        return true;
    };
    auto nameOf = [](const CUserFeature& f) { return f.GetName().IsEmpty() ? f.GetShortName() : f.GetName(); };
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        CDatabaseObjectCollection read(&CUserFeature::ClassInfo, nullptr);
        View().ParseGpxFile(file.string(), false, read, false);
        // A track of no point is not offered: garmin-vivosmart-hr.gpx is an
        // indoor activity whose points all lie at 0° 0°, which no path holds.
        for (int i = read.GetCount() - 1; i >= 0; --i) {
            auto* feature = dynamic_cast<CUserFeature*>(read.GetAt(i));
            if (feature && feature->GetKind() == 1 && feature->PathRef().IsEmpty())
                read.RemoveAt(i);
        }
        const size_t boxesBefore = boxes.Count();
        if (read.GetCount() == 0) {
            // Nothing to map (empty.gpx, garmin-vivosmart-hr.gpx): said once, and no window.
            bool opened = false;
            ModalDialogAnswerer<CFullImportDialog> answer([&](CFullImportDialog* dialog) {
                opened = true;
                dialog->reject();
            });
            View().ImportGpxFile(file.string(), false);
            EXPECT_FALSE(opened);
            ASSERT_EQ(boxes.Count(), boxesBefore + 1);
            const std::string said =
                "Nothing to import from file " + file.string() + ": it holds no feature with a position";
            EXPECT_EQ(boxes.Requests().back().text.substr(0, said.size()), said);
            continue;
        }
        Import(file.string(), ImportAll);
        std::vector<std::unique_ptr<CUserFeature>> keep;
        std::vector<CUserFeature*> stored;
        std::map<uint32_t, CUserFeature*> storedById;
        for (const auto& [id, record] : StoredRecords(path)) {
            CByteStream stream;
            stream.Write(record.data(), static_cast<int32_t>(record.size()));
            stream.SetPosition(0);
            keep.push_back(std::make_unique<CUserFeature>());
            keep.back()->Read(stream);
            stored.push_back(keep.back().get());
            storedById[id] = keep.back().get();
        }
        int paths = 0;
        for (int i = 0; i < read.GetCount(); ++i) {
            auto* expected = dynamic_cast<CUserFeature*>(read.GetAt(i));
            ASSERT_NE(expected, nullptr);
            const auto found = std::find_if(stored.begin(), stored.end(), [&](CUserFeature* feature) {
                if (!feature || feature->GetType() != expected->GetType() || nameOf(*feature) != nameOf(*expected))
                    return false;
                // A route's place and path are its points', compared below.
                return expected->GetType() == uftNavigationRoute ||
                       (sameRoot(*feature, *expected) && samePath(*feature, *expected));
            });
            ASSERT_NE(found, stored.end()) << "not stored: " << nameOf(*expected);
            if (expected->GetKind() != 0)
                ++paths;
            if (expected->GetType() == uftNavigationRoute) {
                CDatabaseObjectCollection* want = expected->GetChildren();
                CDatabaseObjectCollection* have = (*found)->GetChildren();
                ASSERT_EQ(have->GetCount(), want->GetCount());
                for (int c = 0; c < want->GetCount(); ++c) {
                    // The route's record names its stored points, which are rows of their own.
                    auto* w = dynamic_cast<CUserFeature*>(want->GetAt(c));
                    const auto point = storedById.find(have->GetIdAt(c));
                    ASSERT_TRUE(w && point != storedById.end());
                    CUserFeature* h = point->second;
                    EXPECT_EQ(nameOf(*h), nameOf(*w)) << "route point " << c;
                    EXPECT_TRUE(sameRoot(*h, *w)) << "route point " << c;
                }
            }
            *found = nullptr; // each stored feature stands for one read
        }
        const auto storedPaths = std::count_if(keep.begin(), keep.end(), [](const auto& f) { return f->GetKind() != 0; });
        EXPECT_EQ(storedPaths, paths);
        EXPECT_EQ(boxes.Count(), boxesBefore + 1); // the report of the press, nothing else

        // Again, every row replacing what it matches: the same records, except
        // where two same-named points lie within 50 m (expertgps.gpx's two
        // "6272", and two events of umsonstdraussen.gpx whose names agree in
        // the 100 characters a name keeps): both match the first, which takes
        // the second's data.
        const std::map<uint32_t, std::string> first = StoredRecords(path);
        boxes.SetAnswer(MessageAnswer::Yes);
        Import(file.string(), [&](CFullImportDialog& dialog) {
            dialog.OnSelectNew();
            EXPECT_TRUE(dialog.GetSelectedRows().empty());
            ImportAll(dialog);
        });
        boxes.SetAnswer(MessageAnswer::Ok);
        const std::map<uint32_t, std::string> again = StoredRecords(path);
        EXPECT_EQ(again.size(), first.size());
        if (file.filename() != "expertgps.gpx" && file.filename() != "umsonstdraussen.gpx")
            EXPECT_TRUE(again == first);
        View().OnUndo();
        View().OnUndo();
        EXPECT_TRUE(StoredRecords(path).empty());
    }
}

// "Import from file" on a GPX file with waypoints, route points and track
// points whose latitude or longitude is missing, not a number or off the
// globe: the import window lists the rest and says how many were left out;
// the route and the track keep their other points, and a track or route
// left with none is not offered; Import stores nothing out of place.
TEST_F(ImportStore, PointsWhosePositionsCannotBeAreLeftOutAndSaidSo)
{
    const std::string file = File(Gpx(
        Waypoint("HUT", 0, 0) + "<wpt lat=\"abc\" lon=\"174.7\"><name>NOTANUMBER</name></wpt>\n"
        "<wpt lat=\"95\" lon=\"174.7\"><name>OFFTHEGLOBE</name></wpt>\n"
        "<wpt lat=\"-41\" lon=\"-180.5\"><name>PASTTHEDATELINE</name></wpt>\n"
        "<wpt><name>NOPOSITION</name><ele>120</ele></wpt>\n"
        "<wpt lon=\"174.7\"><name>NOLATITUDE</name></wpt>\n"
        "<rte><name>Loop</name><rtept " + At(0.001, 0.002) + "><name>SADDLE</name></rtept>"
        "<rtept lat=\"-41\" lon=\"NaN\"><name>NOWHERE</name></rtept><rtept " + At(0.003, 0.002) +
        "><name>TARN</name></rtept></rte>\n"
        "<rte><name>Lost</name><rtept lat=\"-41\"><name>NOLONGITUDE</name></rtept></rte>\n"
        "<trk><name>Walk in</name><trkseg><trkpt " + At(0, 0) + "/><trkpt lat=\"-91\" lon=\"174.7\"/><trkpt " +
        At(0.002, 0.001) + "/><trkpt><ele>40</ele></trkpt></trkseg></trk>\n"
        "<trk><name>Empty</name><trkseg></trkseg></trk>\n"));
    world.Access().ImportDirectory() = folder.Path().string();
    tarnwick::OpenFileHook previous =
        tarnwick::SetOpenFileHook([&](const tarnwick::OpenFileRequest&) { return std::optional<std::string>(file); });
    std::vector<std::string> names;
    std::string leftOut;
    bool leftOutShown = false;
    ModalDialogAnswerer<CFullImportDialog> answer([&](CFullImportDialog* dialog) {
        names = Names(*dialog);
        std::sort(names.begin(), names.end());
        auto* label = dialog->findChild<QLabel*>(QStringLiteral("leftOutLabel"));
        if (label) {
            leftOut = label->text().toStdString();
            leftOutShown = label->isVisible();
        }
        ImportAll(*dialog);
        dialog->reject();
    });
    Choose(kImportFromFileCommand);
    tarnwick::SetOpenFileHook(previous);

    EXPECT_EQ(names, (std::vector<std::string>{"HUT", "Loop", "Walk in"}));
    EXPECT_TRUE(leftOutShown);
    EXPECT_EQ(leftOut, "9 point(s) left out: latitude or longitude missing, not a number or off the globe");
    ASSERT_FALSE(boxes.Requests().empty());
    // HUT, Loop and Walk in, and the route's SADDLE and TARN.
    EXPECT_EQ(boxes.Requests().back().text, "5 new feature(s) imported");

    // Every stored position is one of the file's good ones, near the fixture's place.
    std::vector<std::unique_ptr<CUserFeature>> keep;
    std::map<std::string, CUserFeature*> stored = ByName(keep);
    EXPECT_EQ(stored.size(), 5u) << "HUT, Loop, its SADDLE and TARN, and Walk in";
    auto near = [](const CGeoPoint& point) {
        return std::fabs(tarnwick::SemicirclesToDegrees(point.latitude) - kSavedLatitude) < 0.01 &&
               std::fabs(tarnwick::SemicirclesToDegrees(point.longitude) - kSavedLongitude) < 0.01;
    };
    for (const auto& [name, feature] : stored) {
        EXPECT_TRUE(near(feature->RootRef())) << name;
        for (const CGeoPoint& point : feature->PathRef().GetPoints())
            EXPECT_TRUE(near(point)) << name;
    }
    ASSERT_TRUE(stored.count("Walk in"));
    EXPECT_EQ(stored["Walk in"]->PathRef().GetCount(), 2);
    ASSERT_TRUE(stored.count("Loop"));
    FeatureRef route(dynamic_cast<CUserFeature*>(
        world.App().GetDocument()->GetObject(&CUserFeature::ClassInfo, stored["Loop"]->GetId())));
    ASSERT_NE(route.get(), nullptr);
    EXPECT_EQ(route->GetChildren()->GetCount(), 2);
}

tarnwick::test::TcxPoint Trackpoint(const std::string& time, std::optional<double> at)
{
    tarnwick::test::TcxPoint point;
    point.time = time;
    // An indoor activity's point: its time and heart rate, no Position.
    point.position = at.has_value();
    if (at) {
        point.latitude = std::to_string(LatitudeAt(*at));
        point.longitude = std::to_string(LongitudeAt(*at));
    }
    point.extra = "<HeartRateBpm><Value>120</Value></HeartRateBpm>\n";
    return point;
}

tarnwick::test::FitRecord FitAt(uint32_t second, std::optional<double> at)
{
    tarnwick::test::FitRecord record;
    record.timestamp = second;
    if (at) {
        record.latitude = static_cast<int32_t>(std::lround(LatitudeAt(*at) * 2147483648.0 / 180.0));
        record.longitude = static_cast<int32_t>(std::lround(LongitudeAt(*at) * 2147483648.0 / 180.0));
    }
    return record;
}

// "<Type> <points>" of a stored feature: its path's points, its route's waypoints, or 1 for a point.
std::string StoredShape(CUserFeature& feature)
{
    int points = 1;
    if (feature.IsTrackOrRoute())
        points = feature.PathRef().GetCount();
    else if (feature.GetType() == uftNavigationRoute)
        points = feature.GetChildren()->GetCount();
    return std::string(UserFeatureTypeName(feature.GetType())) + " " + std::to_string(points);
}

// Every reader, through its command in the User features menu ("Import from
// file", and "Import from Quillon Pro file" for that program's export): a
// point without a position (a waypoint, a track point, a route's waypoint)
// is left out and counted in the import window's one line; a track or route
// left without a point is not offered; a file with nothing to map says so
// once, and an empty file that it is empty, each without a window. Import,
// on every row selected with Ctrl+A, stores the file's points that have a
// position and no other: nothing at 0° 0° but what the file puts there.
TEST_F(ImportStore, EveryReaderLeavesOutPointsWithoutAPositionAndSaysSoOnce)
{
    using tarnwick::test::FitRecord;
    using tarnwick::test::MakeActivityFit;
    using tarnwick::test::MakeTcx;
    using tarnwick::test::TcxActivity;
    using tarnwick::test::TcxLap;
    using tarnwick::test::TcxTrack;
    enum class Said { Window, NothingToMap, Empty };
    struct Case {
        std::string file;
        std::string bytes;
        // "<Type> <points>" of what Import stores (route waypoints among them), sorted.
        std::vector<std::string> stored;
        // Of those, the waypoints that come with a route rather than in a row of their own.
        int waypoints;
        // The file's points without a position.
        int leftOut;
        Said said = Said::Window;
        int command = kImportFromFileCommand;
        // Of the stored positions, those the file gives as 0° 0° itself: a place, not a missing one.
        int atZero = 0;
    };
    const std::optional<double> indoor;
    const uint32_t fitStart = 1074214800; // 2024-01-15 01:00:00 UTC
    const std::vector<Case> cases = {
        // A waypoint and a track point without lat and lon; a track without points.
        {"mixed.gpx",
         Gpx("<wpt><name>G NOWHERE</name></wpt>\n<wpt lat=\"0\" lon=\"0\"><name>G NULL ISLAND</name></wpt>\n" +
             Waypoint("G HUT", 0.001, 0.001) +
             "<trk><name>G EMPTY</name><trkseg></trkseg></trk>\n<trk><name>G WALK</name><trkseg><trkpt " +
             At(0.002, 0.001) + "/><trkpt><ele>40</ele></trkpt><trkpt " + At(0.003, 0.001) + "/></trkseg></trk>\n"),
         {"Place 1", "Place 1", "Route 2"}, 0, 2, Said::Window, kImportFromFileCommand, 1},
        {"nothing.gpx", Gpx("<wpt><name>G LOST</name></wpt>\n<trk><name>G NONE</name><trkseg></trkseg></trk>\n"),
         {}, 0, 1, Said::NothingToMap},
        // A track with an indoor point, a track of no Trackpoint, and one of indoor points only.
        {"ride.tcx",
         MakeTcx({TcxActivity{{TcxLap{{TcxTrack{{Trackpoint("2024-01-15T02:00:00Z", 0.004),
                                                  Trackpoint("2024-01-15T02:00:05Z", indoor),
                                                  Trackpoint("2024-01-15T02:00:10Z", 0.005)}}}},
                               TcxLap{{TcxTrack{}}},
                               TcxLap{{TcxTrack{{Trackpoint("2024-01-15T02:01:00Z", indoor),
                                                  Trackpoint("2024-01-15T02:01:05Z", indoor)}}}}}}}),
         {"Route 2"}, 0, 3},
        {"indoor.tcx",
         MakeTcx({TcxActivity{{TcxLap{{TcxTrack{{Trackpoint("2024-01-15T03:00:00Z", indoor),
                                                  Trackpoint("2024-01-15T03:00:05Z", indoor),
                                                  Trackpoint("2024-01-15T03:00:10Z", indoor)}}}}}}}),
         {}, 0, 3, Said::NothingToMap},
        // Places without Root and with an empty Root/Point, a track without
        // Path, a track point of no coordinates, a route's waypoint without Root.
        {"places.xmlf",
         FeatureFile(FeatureRow("Place", "X NOROOT", "") +
                     FeatureRow("Place", "X EMPTYROOT", "<Root><Point></Point></Root>") +
                     FeatureRow("Place", "X HUT", "<Root>" + PointRow(0.006, 0.006) + "</Root>") +
                     FeatureRow("Track", "X NOPATH", "<Root>" + PointRow(0.007, 0.007) + "</Root>") +
                     FeatureRow("Track", "X WALK",
                                "<Path>" + PointRow(0.008, 0.008) + "<Point><A>12</A></Point>" +
                                    PointRow(0.009, 0.009) + "</Path>") +
                     FeatureRow("Navigation route", "X LOOP",
                                "<NavigationPoints>" + FeatureRow("Place", "X LOST", "") +
                                    FeatureRow("Place", "X SADDLE", "<Root>" + PointRow(0.010, 0.010) + "</Root>") +
                                    FeatureRow("Place", "X TARN", "<Root>" + PointRow(0.011, 0.010) + "</Root>") +
                                    "</NavigationPoints>")),
         {"Navigation route 2", "Place 1", "Place 1", "Place 1", "Track 2"}, 2, 4},
        {"lost.xmlf", FeatureFile(FeatureRow("Place", "X GONE", "")), {}, 0, 1, Said::NothingToMap},
        // Records without a position, one with a latitude alone, and one whose
        // position is 0° 0° (both fields there and valid).
        {"ride.fit",
         [&] {
             FitRecord latitudeOnly = FitAt(fitStart + 3, 0.013);
             latitudeOnly.longitude.reset();
             FitRecord nullIsland = FitAt(fitStart + 5, indoor);
             nullIsland.latitude = 0;
             nullIsland.longitude = 0;
             return MakeActivityFit({FitAt(fitStart, 0.012), FitAt(fitStart + 1, indoor), FitAt(fitStart + 2, 0.012),
                                     latitudeOnly, FitAt(fitStart + 4, 0.013), nullIsland});
         }(),
         {"Route 4"}, 0, 2, Said::Window, kImportFromFileCommand, 1},
        {"indoor.fit", MakeActivityFit({FitAt(fitStart + 600, indoor), FitAt(fitStart + 601, indoor)}), {}, 0, 2,
         Said::NothingToMap},
        // Lines with the coordinate columns empty; NZTM metres of the saved place and 100 m on.
        {"points.csv", "Name,NZTMEast,NZTMNorth\r\nC HUT,1744600,5456600\r\nC LOST,,\r\nC TARN,1744700,5456700\r\n",
         {"Place 1", "Place 1"}, 0, 1},
        {"lost.csv", "Name,NZTMEast,NZTMNorth\r\nC NONE,,\r\n", {}, 0, 1, Said::NothingToMap},
        // NZMG metres of the saved place (cs2cs EPSG:4167 EPSG:27200 gives E2654518.6
        // N6018213.5), and a place off the grid.
        {"tracks.txt",
         "sTrackDescr\tfAlt\tfEasting\tfNorthing\r\nQ RIDGE\t10\t2654519\t6018214\r\n"
         "Q RIDGE\t11\t9999999\t9999999\r\nQ RIDGE\t12\t2654619\t6018314\r\nQ GONE\t5\t9999999\t9999999\r\n",
         {"Route 2"}, 0, 2, Said::Window, kImportQuillonProCommand},
        {"far.txt", "sID\tGroup\tfAlt\tfEasting\tfNorthing\r\nQ FAR\tNone\t0\t9999999\t9999999\r\n", {}, 0, 1,
         Said::NothingToMap, kImportQuillonProCommand},
        {"empty.gpx", "", {}, 0, 0, Said::Empty},
        {"empty.tcx", "", {}, 0, 0, Said::Empty},
        {"empty.xmlf", "", {}, 0, 0, Said::Empty},
        {"empty.fit", "", {}, 0, 0, Said::Empty},
        {"empty.csv", "", {}, 0, 0, Said::Empty},
        {"empty.txt", "", {}, 0, 0, Said::Empty, kImportQuillonProCommand},
    };
    std::string picked;
    const tarnwick::OpenFileHook previous =
        tarnwick::SetOpenFileHook([&](const tarnwick::OpenFileRequest&) { return std::optional<std::string>(picked); });
    const auto leftOutLine = [](int count) {
        return std::to_string(count) +
               " point(s) left out: latitude or longitude missing, not a number or off the globe";
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        picked = folder.File(c.file);
        std::ofstream(picked, std::ios::binary) << c.bytes;
        const std::map<uint32_t, std::string> before = StoredRecords(path);
        const size_t boxesBefore = boxes.Count();
        bool opened = false;
        int listed = 0;
        std::string line;
        std::vector<std::string> afterImport;
        ModalDialogAnswerer<CFullImportDialog> answer([&](CFullImportDialog* dialog) {
            opened = true;
            listed = dialog->GetRowCount();
            line = ShownText(dialog, "leftOutLabel");
            SelectAllIn(dialog, "candidateList");
            ClickButton(dialog, "importButton");
            for (size_t box = boxesBefore; box < boxes.Count(); ++box)
                afterImport.push_back(boxes.Requests()[box].text);
            dialog->reject();
        });
        Choose(c.command);

        std::vector<std::unique_ptr<CUserFeature>> keep;
        std::vector<std::string> stored;
        int atZero = 0;
        const auto expectNear = [&](const CGeoPoint& point) {
            if (point.latitude == 0 && point.longitude == 0) {
                ++atZero;
                return;
            }
            EXPECT_NEAR(tarnwick::SemicirclesToDegrees(point.latitude), kSavedLatitude, 0.02) << stored.back();
            EXPECT_NEAR(tarnwick::SemicirclesToDegrees(point.longitude), kSavedLongitude, 0.02) << stored.back();
        };
        for (const auto& [id, record] : StoredRecords(path)) {
            if (before.count(id))
                continue;
            CByteStream stream;
            stream.Write(record.data(), static_cast<int32_t>(record.size()));
            stream.SetPosition(0);
            keep.push_back(std::make_unique<CUserFeature>());
            keep.back()->Read(stream);
            stored.push_back(StoredShape(*keep.back()));
            expectNear(keep.back()->RootRef());
            for (const CGeoPoint& point : keep.back()->PathRef().GetPoints())
                expectNear(point);
        }
        std::sort(stored.begin(), stored.end());
        EXPECT_EQ(stored, c.stored);
        EXPECT_EQ(atZero, c.atZero);
        EXPECT_EQ(opened, c.said == Said::Window);
        if (c.said == Said::Window) {
            const int offered = static_cast<int>(c.stored.size()) - c.waypoints;
            EXPECT_EQ(listed, offered);
            EXPECT_EQ(line, c.leftOut > 0 ? leftOutLine(c.leftOut) : "");
            // Every row stored is new, a route's waypoints among them.
            EXPECT_EQ(afterImport,
                      std::vector<std::string>{std::to_string(c.stored.size()) + " new feature(s) imported"});
            continue;
        }
        std::string said = "Nothing to import from file " + picked + ": it holds no feature with a position" +
                           (c.leftOut > 0 ? "\n" + leftOutLine(c.leftOut) : "");
        if (c.said == Said::Empty)
            said = "Import failed for file " + picked + " due to file corruption or incorrect format\n" +
                   (c.file.ends_with(".fit") ? "Corrupt file " + picked + " - " : "") + "the file is empty";
        std::vector<std::string> texts;
        for (size_t box = boxesBefore; box < boxes.Count(); ++box)
            texts.push_back(boxes.Requests()[box].text);
        EXPECT_EQ(texts, std::vector<std::string>{said});
    }
    tarnwick::SetOpenFileHook(previous);
}

// What a reader does not read, through "Import from file" and "Import from
// Quillon Pro file": the lines of a text table after the blank line that ends
// its reading, the courses of a TCX file and the saved locations of a FIT
// file are counted under the import window's list, or in the one message of
// a file that gives nothing to map; a table of column names and no line says
// it holds nothing. Import, on every row, stores what was read before.
TEST_F(ImportStore, WhatAReaderDoesNotReadIsCountedWithWhatItLeftOut)
{
    using tarnwick::test::MakeTcx;
    using tarnwick::test::TcxActivity;
    using tarnwick::test::TcxLap;
    using tarnwick::test::TcxTrack;
    const std::string unplaced = " point(s) left out: latitude or longitude missing, not a number or off the globe";
    const std::string afterBlank = " line(s) left out: they follow a blank line, which ends the reading";
    const std::string courses = " course(s) left out: courses are not read, only activities";
    const std::string locations = " saved location(s) left out: FIT location messages are not read";
    const auto nothing = [&](const std::string& file, const std::string& why) {
        return "Nothing to import from file " + folder.File(file) + ": " + why;
    };
    const std::string noPosition = "it holds no feature with a position";
    const std::string notRead = "what it holds is not read";
    const auto external = [](const char* name) {
        return ReadFileBytes((ExternalTestData() / "gpsbabel-reference" / name).string());
    };
    const std::string csvHeader = "Name,NZTMEast,NZTMNorth\r\n";
    struct Case {
        std::string file;
        std::string bytes;
        int command;
        // The rows Import adds, as the test's own connection reads them; the window lists as many.
        size_t stored;
        // Whether the import window opens; else its one message says what there was.
        bool window;
        // The window's line under its list, or the message.
        std::string said;
    };
    const std::vector<Case> cases = {
        // Two points, a blank line, then three lines the reading does not reach (B SADDLE, B LOST, B BIVVY).
        {"blank.csv",
         csvHeader + "B HUT,1744600,5456600\r\nB TARN,1744700,5456700\r\n\r\n"
                     "B SADDLE,1744650,5456650\r\nB LOST,,\r\n\r\nB BIVVY,1744660,5456660\r\n",
         kImportFromFileCommand, 2, true, "3" + afterBlank},
        // One track of two points before the blank line, two lines after it.
        {"blank.txt",
         "sTrackDescr\tfAlt\tfEasting\tfNorthing\r\nB RIDGE\t10\t2654519\t6018214\r\nB RIDGE\t12\t2654619\t6018314\r\n"
         "\r\nB RIDGE\t13\t2654719\t6018414\r\nB VALLEY\t5\t2654519\t6018314\r\n",
         kImportQuillonProCommand, 1, true, "2" + afterBlank},
        // A line without a position before the blank line, one line after it.
        {"lost.csv", csvHeader + "L HUT,1744610,5456610\r\nL LOST,,\r\n\r\nL TARN,1744710,5456710\r\n",
         kImportFromFileCommand, 1, true, "1" + unplaced + "\n1" + afterBlank},
        {"afterheader.csv", csvHeader + "\r\nB HUT,1744600,5456600\r\n", kImportFromFileCommand, 0, false,
         nothing("afterheader.csv", noPosition) + "\n1" + afterBlank},
        // Column names and no line: a file of no points, not a broken one.
        {"header.csv", csvHeader, kImportFromFileCommand, 0, false, nothing("header.csv", noPosition)},
        {"header.txt", "sID\tGroup\tfAlt\tfEasting\tfNorthing\r\n", kImportQuillonProCommand, 0, false,
         nothing("header.txt", noPosition)},
        // A blank first line ends the reading before the column names.
        {"noheader.txt", "\r\nsID\tGroup\tfAlt\tfEasting\tfNorthing\r\nB HUT\tHuts\t0\t2654519\t6018214\r\n",
         kImportQuillonProCommand, 0, false, "Invalid import file"},
        // Garmin Training Center's course of 1,202 placed trackpoints, and nothing else: one Course element.
        {"course.tcx", external("track/course.tcx"), kImportFromFileCommand, 0, false,
         nothing("course.tcx", notRead) + "\n1" + courses},
        // A course beside an activity: the activity is offered, the course counted.
        {"both.tcx",
         MakeTcx({TcxActivity{{TcxLap{{TcxTrack{{Trackpoint("2024-01-15T05:00:00Z", 0.014),
                                                  Trackpoint("2024-01-15T05:00:05Z", 0.015)}}}}}}},
                 "<Courses><Course><Name>LOOP</Name></Course></Courses>\n"),
         kImportFromFileCommand, 1, true, "1" + courses},
        // A Garmin Instinct's saved locations: ten location messages (global number 29) and no record.
        {"Lctns_Instinct.fit", external("Lctns_Instinct.fit"), kImportFromFileCommand, 0, false,
         nothing("Lctns_Instinct.fit", notRead) + "\n10" + locations},
    };
    std::string picked;
    const tarnwick::OpenFileHook previous =
        tarnwick::SetOpenFileHook([&](const tarnwick::OpenFileRequest&) { return std::optional<std::string>(picked); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        picked = folder.File(c.file);
        std::ofstream(picked, std::ios::binary) << c.bytes;
        const size_t rowsBefore = StoredRecords(path).size();
        const size_t boxesBefore = boxes.Count();
        bool opened = false;
        size_t listed = 0;
        std::string line;
        ModalDialogAnswerer<CFullImportDialog> answer([&](CFullImportDialog* dialog) {
            opened = true;
            listed = static_cast<size_t>(dialog->GetRowCount());
            line = ShownText(dialog, "leftOutLabel");
            SelectAllIn(dialog, "candidateList");
            ClickButton(dialog, "importButton");
            dialog->reject();
        });
        Choose(c.command);
        std::vector<std::string> said;
        for (size_t box = boxesBefore; box < boxes.Count(); ++box)
            said.push_back(boxes.Requests()[box].text);
        EXPECT_EQ(opened, c.window);
        EXPECT_EQ(StoredRecords(path).size() - rowsBefore, c.stored);
        if (c.window) {
            EXPECT_EQ(listed, c.stored);
            EXPECT_EQ(line, c.said);
            EXPECT_EQ(said, std::vector<std::string>{std::to_string(c.stored) + " new feature(s) imported"});
        } else {
            EXPECT_EQ(said, std::vector<std::string>{c.said});
        }
    }
    tarnwick::SetOpenFileHook(previous);
}

// Another database holding what an earlier import stored of points without a
// position: a place and a route's first waypoint at 0° 0°, and a track of no
// point. "Import from Tarnwick database" leaves them out as the file readers
// do and stores the rest where the file has them.
TEST_F(ImportStore, AnotherDatabasesPointsWithoutAPositionAreLeftOut)
{
    const auto unplaced = [](const std::string& name, int type) {
        auto* feature = new CUserFeature; // its root at 0° 0°
        feature->SetType(type);
        feature->SetName(name);
        feature->AddRef();
        return feature;
    };
    CUserFeature* lost = unplaced("DB LOST", uftPlace);
    CUserFeature* saddle = MakePoint("DB SADDLE", {kSavedPlace.north + 200, kSavedPlace.east});
    CUserFeature* tarn = MakePoint("DB TARN", {kSavedPlace.north + 300, kSavedPlace.east});
    const std::vector<CUserFeature*> features = {unplaced("DB ZERO", uftPlace), MakePoint("DB HUT", kSavedPlace),
                                                 lost, saddle, tarn, MakeNavRoute("DB LOOP", {lost, saddle, tarn}),
                                                 unplaced("DB EMPTY", uftTrack)};
    const std::string other = folder.File("earlier.mdb");
    StoreBeforeStart(other, features);
    for (CUserFeature* feature : features)
        feature->Release();

    const tarnwick::OpenFileHook previous =
        tarnwick::SetOpenFileHook([&](const tarnwick::OpenFileRequest&) { return std::optional<std::string>(other); });
    std::vector<std::string> names;
    std::string line;
    ModalDialogAnswerer<CFullImportDialog> answer([&](CFullImportDialog* dialog) {
        names = Names(*dialog);
        line = ShownText(dialog, "leftOutLabel");
        SelectAllIn(dialog, "candidateList");
        ClickButton(dialog, "importButton");
        dialog->reject();
    });
    Choose(kImportFromDatabaseCommand);
    tarnwick::SetOpenFileHook(previous);

    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"DB HUT", "DB LOOP", "DB SADDLE", "DB TARN"}));
    // DB ZERO, DB LOST, and DB LOST again as the route's first waypoint.
    EXPECT_EQ(line, "3 point(s) left out: latitude or longitude missing, not a number or off the globe");
    std::vector<std::unique_ptr<CUserFeature>> keep;
    std::map<std::string, CUserFeature*> stored = ByName(keep);
    std::vector<std::string> storedNames;
    for (const auto& [name, feature] : stored) {
        storedNames.push_back(name);
        EXPECT_NE(feature->RootRef().latitude, 0) << name;
    }
    EXPECT_EQ(storedNames, names);
    ASSERT_TRUE(stored.count("DB LOOP"));
    EXPECT_EQ(stored["DB LOOP"]->GetChildren()->GetCount(), 2);
}

// A route that comes back to its start names the one point it started from
// at its end, whichever reader brought it: a GPX route and a feature file's
// route of HUT, SADDLE, TARN and HUT again (no separate waypoints), and a
// route of another database that names its HUT twice. Import stores three
// points and the route, whose record names HUT first and last; one Undo
// takes them back and Redo gives them again.
TEST_F(ImportStore, ALoopRouteNamesThePointItStartsFromAgainAtItsEnd)
{
    const std::vector<std::pair<double, double>> places = {{0, 0}, {0.003, 0}, {0.003, 0.004}, {0, 0}};
    const std::vector<std::string> names = {"HUT", "SADDLE", "TARN", "HUT"};
    struct Case {
        std::string prefix;
        int command;
        std::function<std::string(const std::string& prefix)> write;
    };
    const std::vector<Case> cases = {
        {"G ", kImportFromFileCommand,
         [&](const std::string& prefix) {
             std::string route = "<rte><name>" + prefix + "LOOP</name>";
             for (size_t i = 0; i < names.size(); ++i)
                 route += "<rtept " + At(places[i].first, places[i].second) + "><name>" + prefix + names[i] +
                          "</name></rtept>";
             const std::string file = folder.File("loop.gpx");
             std::ofstream(file, std::ios::binary) << Gpx(route + "</rte>\n");
             return file;
         }},
        {"X ", kImportFromFileCommand,
         [&](const std::string& prefix) {
             std::string points;
             for (size_t i = 0; i < names.size(); ++i)
                 points += FeatureRow("Place", prefix + names[i],
                                      "<Root>" + PointRow(places[i].first + 0.01, places[i].second) + "</Root>");
             const std::string file = folder.File("loop.xmlf");
             std::ofstream(file, std::ios::binary)
                 << FeatureFile(FeatureRow("Navigation route", prefix + "LOOP",
                                           "<NavigationPoints>" + points + "</NavigationPoints>"));
             return file;
         }},
        {"DB ", kImportFromDatabaseCommand,
         [&](const std::string& prefix) {
             // Stored as this program stores them: the route names its points by id.
             std::vector<CUserFeature*> points;
             for (size_t i = 0; i < 3; ++i) {
                 points.push_back(MakePoint(prefix + names[i], {kSavedPlace.north - 2000 + static_cast<int>(i) * 300,
                                                                kSavedPlace.east}));
                 points.back()->SetId(static_cast<uint32_t>(i) + 1);
             }
             CUserFeature* route = MakeNavRoute(prefix + "LOOP", {points[0], points[1], points[2], points[0]});
             route->SetId(4);
             std::vector<CUserFeature*> features = points;
             features.push_back(route);
             const std::string file = folder.File("loop.mdb");
             StoreBeforeStart(file, features);
             for (CUserFeature* feature : features)
                 feature->Release();
             return file;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        const std::map<uint32_t, std::string> before = StoredRecords(path);
        ImportThroughMenu(c.command, c.write(c.prefix));
        std::vector<std::unique_ptr<CUserFeature>> keep;
        std::map<std::string, CUserFeature*> stored = ByName(keep);
        // The rows the import added, by the test's own connection.
        std::multiset<std::string> added;
        for (const auto& feature : keep)
            if (!before.count(feature->GetId()))
                added.insert(std::string(feature->GetName()));
        EXPECT_EQ(added, (std::multiset<std::string>{c.prefix + "HUT", c.prefix + "LOOP", c.prefix + "SADDLE",
                                                      c.prefix + "TARN"}));
        ASSERT_TRUE(stored.count(c.prefix + "LOOP") && stored.count(c.prefix + "HUT"));
        std::vector<uint32_t> children;
        CDatabaseObjectCollection* held = stored[c.prefix + "LOOP"]->GetChildren();
        for (int i = 0; i < held->GetCount(); ++i)
            children.push_back(held->GetIdAt(i));
        const uint32_t hut = stored[c.prefix + "HUT"]->GetId();
        EXPECT_EQ(children, (std::vector<uint32_t>{hut, stored[c.prefix + "SADDLE"]->GetId(),
                                                   stored[c.prefix + "TARN"]->GetId(), hut}));
        // Edit › Undo takes the press back whole, and Edit › Redo gives it again.
        const std::map<uint32_t, std::string> imported = StoredRecords(path);
        Choose(tarnwick::ID_EDIT_UNDO);
        EXPECT_EQ(StoredRecords(path), before);
        Choose(tarnwick::ID_EDIT_REDO);
        EXPECT_EQ(StoredRecords(path), imported);
    }
}

// A GPX route through the file's own waypoints, whose route points carry no
// height: the waypoints keep the heights the file gives them (SADDLE 555,
// TARN 666, and ALONE, which no route passes, 777), and their comments and
// symbols, whether they come in the same press as the route or were stored
// by an import before it. The route names them and no copy of them is stored.
TEST_F(ImportStore, ARouteThroughStoredPointsKeepsTheirHeights)
{
    const auto waypoint = [](const std::string& name, double north, int height) {
        return "<wpt " + At(north, 0.01) + "><ele>" + std::to_string(height) + "</ele><name>" + name +
               "</name><cmt>" + name + " as the file says</cmt><sym>Flag, Blue</sym></wpt>\n";
    };
    struct Case {
        std::string prefix;
        bool sameFile;
    };
    for (const Case& c : {Case{"SAME ", true}, Case{"EARLIER ", false}}) {
        SCOPED_TRACE(c.prefix);
        const std::string waypoints = waypoint(c.prefix + "SADDLE", 0.001, 555) +
                                      waypoint(c.prefix + "TARN", 0.002, 666) + waypoint(c.prefix + "ALONE", 0.003, 777);
        const std::string route = "<rte><name>" + c.prefix + "VIA</name><rtept " + At(0.001, 0.01) + "><name>" +
                                  c.prefix + "SADDLE</name></rtept><rtept " + At(0.002, 0.01) + "><name>" + c.prefix +
                                  "TARN</name></rtept></rte>\n";
        ImportWaypointsAndRoute(c.sameFile, waypoints, route);
        std::vector<std::unique_ptr<CUserFeature>> keep;
        std::map<std::string, CUserFeature*> stored = ByName(keep);
        int copies = 0;
        for (const auto& feature : keep)
            copies += feature->GetName() == c.prefix + "SADDLE" || feature->GetName() == c.prefix + "TARN";
        EXPECT_EQ(copies, 2);
        const std::map<std::string, int> heights = {{"SADDLE", 555}, {"TARN", 666}, {"ALONE", 777}};
        for (const auto& [name, height] : heights) {
            ASSERT_TRUE(stored.count(c.prefix + name)) << name;
            const CUserFeature& point = *stored[c.prefix + name];
            EXPECT_EQ(point.RootRef().altitude, height) << name;
            EXPECT_EQ(point.GetDescription(), c.prefix + name + " as the file says") << name;
            EXPECT_EQ(point.GetSymbol(), stored[c.prefix + "ALONE"]->GetSymbol()) << name;
        }
        EXPECT_NE(stored[c.prefix + "ALONE"]->GetSymbol(), 0);
        ASSERT_TRUE(stored.count(c.prefix + "VIA"));
        CDatabaseObjectCollection* children = stored[c.prefix + "VIA"]->GetChildren();
        ASSERT_EQ(children->GetCount(), 2);
        EXPECT_EQ(children->GetIdAt(0), stored[c.prefix + "SADDLE"]->GetId());
        EXPECT_EQ(children->GetIdAt(1), stored[c.prefix + "TARN"]->GetId());
    }
}

// "Ōtaki Pā", stored by a first import 1.1 km north of the map's centre, and
// the same place named in capitals in a file chosen through User features ›
// Import from file, beside a place at the centre: the window marks the
// capitals as the stored point, a click on a heading sorts it and a second
// reverses it, and Yes replaces the point rather than storing it twice.
TEST_F(ImportStore, ANameInCapitalsMatchesTheStoredPointAndTheHeadingsSortTheWindow)
{
    Import(File(Gpx(Waypoint("Ōtaki Pā", 0.01, 0))), ImportAll);
    ASSERT_EQ(StoredRecords(path).size(), 1u);
    const std::string file = File(Gpx(Waypoint("ŌTAKI PĀ", 0.01, 0) + Waypoint("Aotea", 0, 0)));
    world.Access().ImportDirectory() = folder.Path().string();
    const tarnwick::OpenFileHook previous =
        tarnwick::SetOpenFileHook([&](const tarnwick::OpenFileRequest&) { return std::optional<std::string>(file); });
    boxes.SetAnswer(MessageAnswer::Yes);
    const size_t boxesBefore = boxes.Count();
    std::vector<std::vector<std::string>> orders;
    ModalDialogAnswerer<CFullImportDialog> answer([&](CFullImportDialog* dialog) {
        orders.push_back(Names(*dialog));
        for (int click = 0; click < 2; ++click) {
            ClickHeading(dialog->GetList()->header(), CFullImportDialog::colDistance);
            orders.push_back(Names(*dialog));
        }
        SelectAllIn(dialog, "candidateList");
        ClickButton(dialog, "importButton");
        dialog->reject();
    });
    Choose(kImportFromFileCommand);
    tarnwick::SetOpenFileHook(previous);

    // By name ("*" orders before every letter), then the nearer first, then the farther.
    using Order = std::vector<std::string>;
    EXPECT_EQ(orders, (std::vector<Order>{{"**ŌTAKI PĀ", "Aotea"}, {"Aotea", "**ŌTAKI PĀ"}, {"**ŌTAKI PĀ", "Aotea"}}));
    std::vector<std::string> said;
    for (size_t box = boxesBefore; box < boxes.Count(); ++box)
        said.push_back(boxes.Requests()[box].text.substr(0, 60));
    EXPECT_EQ(said, (std::vector<std::string>{"You have selected import features that could overwrite exist",
                                              "1 new feature(s) imported\n1 replacement feature(s) imported"}));
    // The file's rows, read by the test's own connection: the pā once, under
    // the name it was stored with, and Aotea.
    EXPECT_EQ(StoredRecords(path).size(), 2u);
    std::vector<std::unique_ptr<CUserFeature>> keep;
    std::vector<std::string> names;
    for (const auto& [name, feature] : ByName(keep))
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"Aotea", "Ōtaki Pā"}));
}

// Route points that are other places than the points named like them, all
// in one file: six nameless points 30 m apart in a line, five "Via" 40 m
// apart, a camp left and another come back to 40 m from it, and a spur whose
// nameless first point lies where the line's first does. Through "Import from
// file" on a GPX file and on a feature file, and "Import from Tarnwick
// database" on a database of the named routes, every route point is stored
// as a point of its own at the place the file gives it, and each route names
// its points in order. The same file again, answered Yes, replaces the
// routes with what they hold already: the file keeps the same rows.
TEST_F(ImportStore, RoutePointsAtOtherPlacesStayPointsOfTheirOwn)
{
    std::vector<RouteOfVisits> named = {{"VIA", {}}};
    for (int i = 0; i < 5; ++i)
        named[0].visits.push_back({"Via", i * k40Metres, 0.002});
    named.push_back({"CAMP", {{"CAMP", 0, 0.004}, {"RIDGE", 0.003, 0.004}, {"CAMP", k40Metres, 0.004}}});
    std::vector<RouteOfVisits> all = named;
    all.push_back({"LINE", {}});
    for (int i = 0; i < 6; ++i)
        all.back().visits.push_back({"", i * k30Metres, 0});
    all.push_back({"SPUR", {{"", 0, 0}, {"", 0, 0.001}}});
    struct Case {
        std::string prefix;
        int command;
        std::function<std::string(const std::vector<RouteOfVisits>&)> write;
        const std::vector<RouteOfVisits>& routes;
    };
    const auto file = [&](const std::string& name, const std::string& text) {
        const std::string picked = folder.File(name);
        std::ofstream(picked, std::ios::binary) << text;
        return picked;
    };
    const std::vector<Case> cases = {
        {"G ", kImportFromFileCommand, [&](const auto& r) { return file("places.gpx", Gpx(GpxRoutes(r))); }, all},
        {"X ", kImportFromFileCommand, [&](const auto& r) { return file("places.xmlf", FeatureFileRoutes(r)); }, all},
        {"D ", kImportFromDatabaseCommand, [&](const auto& r) { return DatabaseRoutes(folder.File("places.mdb"), r); },
         named},
    };
    double east = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        const std::vector<RouteOfVisits> routes = Moved(c.routes, c.prefix, east += 0.01);
        const std::map<uint32_t, std::string> before = StoredRecords(path);
        const std::string picked = c.write(routes);
        ImportThroughMenu(c.command, picked);

        std::vector<std::unique_ptr<CUserFeature>> keep;
        std::map<uint32_t, CUserFeature*> stored = ById(keep);
        size_t visits = 0;
        for (const RouteOfVisits& route : routes)
            visits += route.visits.size();
        // A point for every visit, and the routes.
        EXPECT_EQ(stored.size() - before.size(), visits + routes.size());
        std::map<std::string, CUserFeature*> byName = ByName(keep);
        for (const RouteOfVisits& route : routes) {
            SCOPED_TRACE(route.name);
            ASSERT_TRUE(byName.count(route.name));
            const std::vector<uint32_t> children = ChildIds(*byName[route.name]);
            ASSERT_EQ(children.size(), route.visits.size());
            for (size_t i = 0; i < children.size(); ++i) {
                ASSERT_TRUE(stored.count(children[i]) && !before.count(children[i])) << i;
                const CUserFeature& point = *stored[children[i]];
                EXPECT_EQ(point.GetName(), route.visits[i].name) << i;
                EXPECT_TRUE(IsAt(point, route.visits[i]))
                    << i << ": " << tarnwick::SemicirclesToDegrees(point.RootRef().latitude) << " "
                    << tarnwick::SemicirclesToDegrees(point.RootRef().longitude);
            }
        }
        if (c.command != kImportFromFileCommand)
            continue;
        const std::map<uint32_t, std::string> imported = StoredRecords(path);
        boxes.SetAnswer(MessageAnswer::Yes);
        ImportThroughMenu(c.command, picked);
        boxes.SetAnswer(MessageAnswer::Ok);
        EXPECT_EQ(boxes.Requests().back().text, std::to_string(routes.size()) + " replacement feature(s) imported");
        EXPECT_TRUE(StoredRecords(path) == imported);
    }
}

// A GPX waypoint SADDLE with a height, a symbol and the <desc> "Low saddle"
// (10 letters, which becomes its name, SADDLE its short name), and a route
// through SADDLE and a TARN of its own: the route names the waypoint, which
// keeps its height, and no second SADDLE is stored, whether the waypoint
// comes in the route's file or was stored by an import before it.
TEST_F(ImportStore, ARouteNamesTheFilesWaypointWhateverTheLengthOfItsDescription)
{
    struct Case {
        std::string prefix;
        bool sameFile;
        double east;
    };
    for (const Case& c : {Case{"S ", true, 0}, Case{"E ", false, 0.01}}) {
        SCOPED_TRACE(c.prefix);
        const std::string waypoint = "<wpt " + At(0.001, c.east) + "><ele>555</ele><name>" + c.prefix +
                                     "SADDLE</name><desc>Low saddle</desc><sym>Summit</sym></wpt>\n";
        const std::string route = GpxRoutes(
            {{c.prefix + "OVER", {{c.prefix + "SADDLE", 0.001, c.east}, {c.prefix + "TARN", 0.002, c.east}}}});
        const std::map<uint32_t, std::string> before = StoredRecords(path);
        ImportWaypointsAndRoute(c.sameFile, waypoint, route);
        std::vector<std::unique_ptr<CUserFeature>> keep;
        std::map<uint32_t, CUserFeature*> stored = ById(keep);
        std::vector<uint32_t> saddles;
        for (const auto& [id, feature] : stored)
            if (!before.count(id) && feature->GetShortName() == c.prefix + "SADDLE")
                saddles.push_back(id);
        EXPECT_EQ(saddles.size(), 1u);
        if (saddles.empty())
            continue;
        const CUserFeature& saddle = *stored[saddles.front()];
        EXPECT_EQ(saddle.GetName(), "Low saddle");
        EXPECT_EQ(saddle.RootRef().altitude, 555);
        EXPECT_NE(saddle.GetSymbol(), 0);
        std::map<std::string, CUserFeature*> byName = ByName(keep);
        ASSERT_TRUE(byName.count(c.prefix + "OVER") && byName.count(c.prefix + "TARN"));
        EXPECT_EQ(ChildIds(*byName[c.prefix + "OVER"]),
                  (std::vector<uint32_t>{saddle.GetId(), byName[c.prefix + "TARN"]->GetId()}));
        // The waypoint, the route and its TARN.
        EXPECT_EQ(stored.size() - before.size(), 3u);
    }
}

// A navigation route HUT (START, END) imported first; then a waypoint HUT at
// START's place with a height and a comment. The import window shows it as
// new, not as the route; Import stores it as a point and leaves the route as
// it was; and a route through HUT there, imported later, names that point.
// From GPX files and from feature files alike.
TEST_F(ImportStore, AWaypointNamedAsANavigationRouteIsAPointOfItsOwn)
{
    struct Case {
        std::string prefix;
        std::string extension;
        double east;
    };
    for (const Case& c : {Case{"G ", ".gpx", 0}, Case{"X ", ".xmlf", 0.01}}) {
        SCOPED_TRACE(c.extension);
        const std::string hut = c.prefix + "HUT";
        const auto write = [&](const std::vector<RouteOfVisits>& routes, const Visit* waypoint) {
            std::string text;
            if (c.extension == ".gpx")
                text = Gpx((waypoint ? "<wpt " + At(waypoint->north, waypoint->east) + "><ele>900</ele><name>" +
                                           waypoint->name + "</name><cmt>Bunks 6</cmt></wpt>\n"
                                     : std::string()) +
                           GpxRoutes(routes));
            else if (waypoint)
                text = FeatureFile(FeatureRow("Place", waypoint->name,
                                              "<Description>Bunks 6</Description><Root><Point><LA>" +
                                                  std::to_string(LatitudeAt(waypoint->north)) + "</LA><LO>" +
                                                  std::to_string(LongitudeAt(waypoint->east)) +
                                                  "</LO><A>900</A></Point></Root>"));
            else
                text = FeatureFileRoutes(routes);
            const std::string file = folder.File("hut" + std::to_string(++files) + c.extension);
            std::ofstream(file, std::ios::binary) << text;
            return file;
        };
        const Visit start{c.prefix + "START", 0, c.east};
        ImportThroughMenu(kImportFromFileCommand,
                          write({{hut, {start, {c.prefix + "END", 0.003, c.east}}}}, nullptr));
        std::vector<std::unique_ptr<CUserFeature>> keep;
        ASSERT_TRUE(ByName(keep).count(hut));
        const uint32_t route = ByName(keep)[hut]->GetId();
        const std::string routeRecord = StoredRecords(path)[route];

        const Visit waypoint{hut, 0, c.east};
        const size_t boxesBefore = boxes.Count();
        EXPECT_EQ(ImportThroughMenu(kImportFromFileCommand, write({}, &waypoint)), std::vector<std::string>{hut});
        // No question whether to overwrite: nothing stored matches.
        ASSERT_EQ(boxes.Count(), boxesBefore + 1);
        EXPECT_EQ(boxes.Requests().back().text, "1 new feature(s) imported");
        EXPECT_EQ(StoredRecords(path)[route], routeRecord);
        uint32_t point = 0;
        for (const auto& [id, feature] : ById(keep))
            if (feature->GetName() == hut && feature->GetType() != uftNavigationRoute) {
                EXPECT_EQ(point, 0u) << "a second point " << hut;
                point = id;
                EXPECT_EQ(feature->RootRef().altitude, 900);
                EXPECT_EQ(feature->GetDescription(), "Bunks 6");
            }
        ASSERT_NE(point, 0u);

        const size_t rows = StoredRecords(path).size();
        ImportThroughMenu(kImportFromFileCommand,
                          write({{c.prefix + "LATER", {waypoint, {c.prefix + "TARN", 0.002, c.east}}}}, nullptr));
        std::map<std::string, CUserFeature*> byName = ByName(keep);
        ASSERT_TRUE(byName.count(c.prefix + "LATER") && byName.count(c.prefix + "TARN"));
        EXPECT_EQ(ChildIds(*byName[c.prefix + "LATER"]),
                  (std::vector<uint32_t>{point, byName[c.prefix + "TARN"]->GetId()}));
        EXPECT_EQ(StoredRecords(path).size(), rows + 2); // LATER and its TARN
        EXPECT_EQ(StoredRecords(path)[route], routeRecord);
    }
}

// A navigation route picked alone in the import window, from a GPX file, a
// feature file and another database that holds its three points as rows of
// their own too: Import stores the route and a point for each of its
// waypoints, and says that four features are new.
TEST_F(ImportStore, ThePointsMadeForARouteCountAsNew)
{
    const std::vector<RouteOfVisits> routes = {{"TRIO", {{"ONE", 0, 0}, {"TWO", 0.002, 0}, {"THREE", 0.004, 0}}}};
    struct Case {
        std::string prefix;
        int command;
        std::function<std::string(const std::vector<RouteOfVisits>&)> write;
    };
    const std::vector<Case> cases = {
        {"G ", kImportFromFileCommand,
         [&](const std::vector<RouteOfVisits>& file) { return File(Gpx(GpxRoutes(file))); }},
        {"X ", kImportFromFileCommand,
         [&](const std::vector<RouteOfVisits>& file) {
             const std::string picked = folder.File("trio.xmlf");
             std::ofstream(picked, std::ios::binary) << FeatureFileRoutes(file);
             return picked;
         }},
        {"D ", kImportFromDatabaseCommand,
         [&](const std::vector<RouteOfVisits>& file) {
             std::vector<CUserFeature*> features;
             for (const Visit& visit : file.front().visits)
                 features.push_back(MakePoint(visit.name, {kSavedPlace.north - 3000 + static_cast<int>(visit.north * 1e5),
                                                           kSavedPlace.east}));
             features.push_back(MakeNavRoute(file.front().name, features));
             const std::string picked = folder.File("trio.mdb");
             StoreBeforeStart(picked, features);
             for (CUserFeature* feature : features)
                 feature->Release();
             return picked;
         }},
    };
    double east = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        const std::vector<RouteOfVisits> file = Moved(routes, c.prefix, east += 0.01);
        const size_t rows = StoredRecords(path).size();
        const size_t boxesBefore = boxes.Count();
        ImportThroughMenu(c.command, c.write(file), {file.front().name});
        ASSERT_EQ(boxes.Count(), boxesBefore + 1);
        EXPECT_EQ(boxes.Requests().back().text, "4 new feature(s) imported");
        EXPECT_EQ(StoredRecords(path).size(), rows + 4);
    }
}

// Two routes of one file, each picked and imported by a press of its own in
// one import window: IN from HUT to CAMP, and OUT from another CAMP, 40 m
// from the first, to TARN. The second press stores a CAMP of its own and
// leaves the first route's where the first press placed it.
TEST_F(ImportStore, ALaterPressOfOneImportMovesNoPointAnEarlierPressPlaced)
{
    const std::vector<RouteOfVisits> routes = {
        {"IN", {{"HUT", 0, 0.03}, {"CAMP", 0.003, 0.03}}},
        {"OUT", {{"CAMP", 0.003 + k40Metres, 0.03}, {"TARN", 0.006, 0.03}}}};
    AnswerImportWindow(kImportFromFileCommand, File(Gpx(GpxRoutes(routes))), [](CFullImportDialog& dialog) {
        PressImport(dialog, {"IN"});
        PressImport(dialog, {"OUT"});
    });
    EXPECT_EQ(boxes.Requests().back().text, "3 new feature(s) imported");
    std::vector<std::unique_ptr<CUserFeature>> keep;
    std::map<uint32_t, CUserFeature*> stored = ById(keep);
    EXPECT_EQ(stored.size(), 6u); // two routes, HUT, two CAMPs, TARN
    std::map<std::string, CUserFeature*> byName = ByName(keep);
    for (const RouteOfVisits& route : routes) {
        SCOPED_TRACE(route.name);
        ASSERT_TRUE(byName.count(route.name));
        const std::vector<uint32_t> children = ChildIds(*byName[route.name]);
        ASSERT_EQ(children.size(), 2u);
        for (size_t i = 0; i < children.size(); ++i) {
            ASSERT_TRUE(stored.count(children[i]));
            EXPECT_EQ(stored[children[i]]->GetName(), route.visits[i].name);
            EXPECT_TRUE(IsAt(*stored[children[i]], route.visits[i])) << i;
        }
    }
}

// Places whose degrees have five decimals, as the GPX files this program
// writes give them, so that such a file reads back to the semicircles stored.
constexpr double kFiveDecimalNorth = -41.02990 - kSavedLatitude;
constexpr double kFiveDecimalEast = 174.71890 - kSavedLongitude;

// A database as this program stores it, written before the run: the points
// (each as an import stores it, with the options' colours and font), and
// routes that name them by id, one point as often as they visit it.
std::string DatabaseOfRoutes(const std::string& file, const std::vector<Visit>& points,
                             const std::vector<std::pair<std::string, std::vector<size_t>>>& routes,
                             const CQuillonOptions& options)
{
    std::vector<CUserFeature*> features;
    const auto place = [](const Visit& at) {
        CGeoPoint root;
        EXPECT_TRUE(tarnwick::DegreesToSemicircles(kSavedLatitude + at.north, kSavedLongitude + at.east, &root.latitude,
                                                   &root.longitude));
        return root;
    };
    for (const Visit& at : points) {
        auto* point = new CUserFeature;
        point->AddRef();
        point->SetId(static_cast<uint32_t>(features.size()) + 1);
        point->SetName(at.name);
        point->SetShortName(at.name);
        point->SetRoot(place(at));
        point->SetFontSize(options.FeatureFontHeight);
        point->SetFontColor(options.FeatureFontColor);
        point->SetTrackColor(options.PointColor);
        point->SetGpsColor(options.GPSColor);
        features.push_back(point);
    }
    const size_t pointCount = features.size();
    for (const auto& [name, visits] : routes) {
        std::vector<CUserFeature*> named;
        for (size_t visit : visits)
            named.push_back(features[visit]);
        CUserFeature* route = MakeNavRoute(name, named);
        route->SetId(static_cast<uint32_t>(features.size()) + 1);
        route->SetRoot(place(points[visits.front()]));
        features.push_back(route);
    }
    EXPECT_GT(features.size(), pointCount);
    StoreBeforeStart(file, features);
    for (CUserFeature* feature : features)
        feature->Release();
    return file;
}

// The feature file gives a place's degrees to nine decimals, which read back
// to the very semicircles written.
constexpr int kFileRounding = 0;

// The stored features as entries (what a feature is, its place): each
// point's record with its place left out, with the visits of the routes that
// name it (the route's name and the place of the visit in it); each route's
// name and number of visits, at the route's place. With ids, each entry leads
// with its feature's id, and a route's ends with the ids of its points.
using Shape = std::multiset<std::pair<std::string, std::pair<int32_t, int32_t>>>;
Shape StoredShape(const std::string& path, bool withIds = false)
{
    std::map<uint32_t, std::unique_ptr<CUserFeature>> stored = StoredFeatures(path);
    const auto placeless = [](const CUserFeature& feature) {
        CUserFeature copy;
        copy.CopyFrom(&feature);
        CGeoPoint root = copy.GetRoot();
        root.latitude = root.longitude = 0;
        copy.SetRoot(root);
        return RecordOf(copy);
    };
    std::map<uint32_t, std::string> visits;
    Shape shape;
    const auto add = [&](uint32_t id, const CUserFeature& feature, const std::string& what) {
        const std::string lead = withIds ? std::to_string(id) + ": " : "";
        shape.insert({lead + what, {feature.RootRef().latitude, feature.RootRef().longitude}});
    };
    for (const auto& [id, feature] : stored)
        if (feature->GetType() == uftNavigationRoute) {
            const std::vector<uint32_t> children = ChildIds(*feature);
            std::string named = "route " + std::string(feature->GetName()) + " of " + std::to_string(children.size());
            for (size_t i = 0; i < children.size(); ++i) {
                visits[children[i]] += " | " + std::string(feature->GetName()) + " " + std::to_string(i);
                if (withIds)
                    named += " " + std::to_string(children[i]);
            }
            add(id, *feature, named);
        }
    for (const auto& [id, feature] : stored)
        if (feature->GetType() != uftNavigationRoute)
            add(id, *feature, placeless(*feature) + visits[id]);
    return shape;
}

// The same entries, each at the same place as far as the feature file keeps it.
void ExpectSameShape(const Shape& stored, const Shape& expected)
{
    ASSERT_EQ(stored.size(), expected.size());
    for (auto got = stored.begin(), want = expected.begin(); got != stored.end(); ++got, ++want) {
        EXPECT_EQ(got->first, want->first);
        EXPECT_LE(std::abs(got->second.first - want->second.first), kFileRounding) << want->first;
        EXPECT_LE(std::abs(got->second.second - want->second.second), kFileRounding) << want->first;
    }
}

// What this program writes, read back. Two originals: two GPX routes of six
// nameless points 30 m apart at the same places, imported with Ctrl+A (twelve
// points, each route naming six of its own); and a database whose routes
// also share a nameless point, one of them coming back to its nameless
// start. Manage in bulk › Ctrl+A › Action › Export to XML/GPX file writes
// every feature as a feature file and as a GPX file, each of which holds a
// route's point once on its own and again, in full, in the route. Each file,
// and the database itself through User features › Import from Tarnwick
// database, imported with Ctrl+A over the original and answered Yes,
// replaces every row with what it holds: the file keeps the same rows (the
// feature file's places to its nine figures); into a fresh profile, it
// stores what was exported, each point once, named by the routes that name
// it, and a second press of every row in that window keeps it so.
TEST_F(ImportStore, WhatIsExportedImportsBackAsItWasExported)
{
    const CQuillonOptions options = View().GetOptions();
    const auto line = [](int count, double east) {
        std::vector<Visit> visits;
        for (int i = 0; i < count; ++i)
            visits.push_back({"", kFiveDecimalNorth + i * k30Metres, kFiveDecimalEast + east});
        return visits;
    };
    struct Original {
        std::string what;
        std::function<void()> make;
        size_t features;
    };
    const std::vector<Original> originals = {
        {"two GPX routes through nameless points at the same places",
         [&] {
             StartOn(std::nullopt);
             ImportThroughMenu(kImportFromFileCommand,
                               File(Gpx(GpxRoutes({{"NORTH LINE", line(6, 0)}, {"SOUTH LINE", line(6, 0)}}))));
         },
         14},
        {"routes sharing a nameless point, one a loop",
         [&] {
             // NORTH names points 0-5 and the shared 12; SOUTH names the loop's
             // 13, points 6-11 at the places of 0-5, the shared 12 and 13 again.
             std::vector<Visit> points = line(6, 0.01);
             for (const Visit& point : line(6, 0.01))
                 points.push_back(point);
             points.push_back({"", kFiveDecimalNorth, kFiveDecimalEast + 0.012});
             points.push_back({"", kFiveDecimalNorth + 0.002, kFiveDecimalEast + 0.01});
             const std::vector<std::pair<std::string, std::vector<size_t>>> routes = {
                 {"NORTH LINE", {0, 1, 2, 3, 4, 5, 12}}, {"SOUTH LINE", {13, 6, 7, 8, 9, 10, 11, 12, 13}}};
             Restart([&] {
                 std::filesystem::remove(path);
                 DatabaseOfRoutes(path, points, routes, options);
             });
         },
         16},
    };
    for (const Original& original : originals) {
        SCOPED_TRACE(original.what);
        original.make();
        ASSERT_EQ(StoredRecords(path).size(), original.features);
        const Shape rows = StoredShape(path, true);
        const Shape shape = StoredShape(path);
        const std::string xmlf = folder.File("exported" + std::to_string(++files) + ".xmlf");
        const std::string gpx = folder.File("exported" + std::to_string(++files) + ".gpx");
        ExportAllThroughManage(xmlf);
        ExportAllThroughManage(gpx);
        const std::string database = folder.File("original" + std::to_string(++files) + ".mdb");
        Restart([&] { std::filesystem::copy_file(path, database); });
        struct Source {
            std::string file;
            int command;
        };
        for (const Source& source : {Source{xmlf, kImportFromFileCommand}, Source{gpx, kImportFromFileCommand},
                                     Source{database, kImportFromDatabaseCommand}}) {
            SCOPED_TRACE(source.file);
            StartOn(database);
            boxes.SetAnswer(MessageAnswer::Yes);
            ImportThroughMenu(source.command, source.file);
            boxes.SetAnswer(MessageAnswer::Ok);
            EXPECT_EQ(boxes.Requests().back().text,
                      std::to_string(original.features) + " replacement feature(s) imported");
            ExpectSameShape(StoredShape(path, true), rows);

            // Into a fresh profile; then, in the same window, every row once
            // more, answered Yes: the second press replaces what the first made.
            StartOn(std::nullopt);
            boxes.SetAnswer(MessageAnswer::Yes);
            AnswerImportWindow(source.command, source.file, [&](CFullImportDialog& dialog) {
                PressImport(dialog, {});
                EXPECT_EQ(boxes.Requests().back().text,
                          std::to_string(original.features) + " new feature(s) imported");
                ExpectSameShape(StoredShape(path), shape);
                PressImport(dialog, {});
            });
            boxes.SetAnswer(MessageAnswer::Ok);
            EXPECT_EQ(boxes.Requests().back().text,
                      std::to_string(original.features) + " replacement feature(s) imported");
            ExpectSameShape(StoredShape(path), shape);
        }
    }
}

// Three waypoints "Via" 40 m apart in a line south, alone and with a route
// through them, each imported into an empty database through User features
// › Import from file; after a restart (a new run on the same file, whose
// table lists the rows in an order of its own) the same file again, with
// Ctrl+A and Yes: every row replaces the one it was made from, and the file
// holds the same rows, each Via where the file has it.
TEST_F(ImportStore, PointsOfOneNameImportedAgainAfterARestartStayWhereTheyWere)
{
    std::vector<Visit> vias;
    std::string waypoints;
    for (int i = 0; i < 3; ++i) {
        vias.push_back({"Via", -i * k40Metres, 0});
        waypoints += Waypoint("Via", vias.back().north, vias.back().east);
    }
    struct Case {
        std::string what;
        std::string text;
        size_t features;
    };
    const std::vector<Case> cases = {{"the waypoints", Gpx(waypoints), 3},
                                     {"and a route through them", Gpx(waypoints + GpxRoutes({{"VIAS", vias}})), 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartOn(std::nullopt);
        const std::string file = File(c.text);
        ImportThroughMenu(kImportFromFileCommand, file);
        const std::map<uint32_t, std::string> first = StoredRecords(path);
        ASSERT_EQ(first.size(), c.features);
        std::vector<std::unique_ptr<CUserFeature>> keep;
        std::vector<uint32_t> viaIds;
        for (const auto& [id, feature] : ById(keep))
            if (feature->GetType() != uftNavigationRoute)
                viaIds.push_back(id);
        ASSERT_EQ(viaIds.size(), vias.size());

        Restart();
        boxes.SetAnswer(MessageAnswer::Yes);
        ImportThroughMenu(kImportFromFileCommand, file);
        boxes.SetAnswer(MessageAnswer::Ok);
        EXPECT_EQ(boxes.Requests().back().text, std::to_string(c.features) + " replacement feature(s) imported");
        EXPECT_TRUE(StoredRecords(path) == first);
        std::map<uint32_t, CUserFeature*> stored = ById(keep);
        for (size_t i = 0; i < vias.size(); ++i) {
            ASSERT_TRUE(stored.count(viaIds[i])) << i;
            EXPECT_TRUE(IsAt(*stored[viaIds[i]], vias[i])) << i;
        }
    }
}

// The window opens with its last row, the route, picked: a user imports
// that, then every row with Yes. The waypoints the route's points were stored
// for show "**" after the first press, and the second replaces those points
// (named three times alike or unnamed) rather than storing them again and
// moving the route onto the copies.
TEST_F(ImportStore, EveryRowImportedAfterTheRouteAloneReplacesThePointsTheRouteStored)
{
    for (const std::string name : {"Via", ""}) {
        SCOPED_TRACE("points named \"" + name + "\"");
        StartOn(std::nullopt);
        std::vector<Visit> visits;
        std::string waypoints;
        for (int i = 0; i < 3; ++i) {
            visits.push_back({name, -i * k40Metres, 0});
            waypoints += Waypoint(name, visits.back().north, visits.back().east);
        }
        std::map<uint32_t, std::string> first;
        std::vector<uint32_t> route;
        boxes.SetAnswer(MessageAnswer::Yes);
        AnswerImportWindow(kImportFromFileCommand, File(Gpx(waypoints + GpxRoutes({{"VIAS", visits}}))),
                           [&](CFullImportDialog& dialog) {
                               ClickButton(&dialog, "importButton");
                               first = StoredRecords(path);
                               std::vector<std::unique_ptr<CUserFeature>> keep;
                               route = ChildIds(*ByName(keep)["VIAS"]);
                               PressImport(dialog, {});
                           });
        boxes.SetAnswer(MessageAnswer::Ok);
        ASSERT_EQ(first.size(), 4u);
        EXPECT_EQ(boxes.Requests().back().text, "4 replacement feature(s) imported");
        EXPECT_EQ(StoredRecords(path).size(), 4u);
        std::vector<std::unique_ptr<CUserFeature>> keep;
        std::map<uint32_t, CUserFeature*> stored = ById(keep);
        ASSERT_EQ(ChildIds(*ByName(keep)["VIAS"]), route);
        for (size_t i = 0; i < visits.size(); ++i) {
            ASSERT_TRUE(stored.count(route[i])) << i;
            EXPECT_TRUE(IsAt(*stored[route[i]], visits[i])) << i;
        }
    }
}

} // namespace

} // namespace import_store_test
