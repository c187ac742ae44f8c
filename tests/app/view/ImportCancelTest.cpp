// A press of Import stopped in its progress window, as a user stops it: the
// Cancel clicked, or Escape pressed, once the window is up, at every moment
// of the press in turn. Nothing of the press is stored, whichever way the
// features came in and whatever the press was replacing: the file's rows
// (read by the test's own connection), the "User features" table, the
// document's cache, the map and both stacks are as before it; the
// report says so, and the import window stays with its rows, so that Import
// pressed again stores them. Beside it, every task that shows the progress
// window stops at its Cancel.
#include "ImportStoreFixture.h"
#include "PrintFixture.h"

#include "geodata/tables/MemoryTable.h"
#include "platform/SettingsStore.h"
#include "render/BaseQuillonViewPort.h"
#include "support/DeviceFileWriter.h"
#include "support/FakePrinterSystem.h"
#include "tools/print/AltPrintPreviewDialog.h"
#include "tools/print/PrintProgressDialog.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <chrono>

namespace import_cancel_test {

using namespace import_store_test;
using namespace std::chrono_literals;

namespace {

constexpr const char* kCancelled = "Import cancelled: no features were imported";
constexpr int kExportToGps = 31819;
constexpr int kPrintMap = 31785;
constexpr int kPrintPreviewNavigator = 31917;

// The Cancel of the progress window shown now (a printout's has its own
// window), or none.
QPushButton* ShownCancel()
{
    if (CProgressDialog* window = ShownProgressWindow())
        return window->findChild<QPushButton*>("2");
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* printing = qobject_cast<CPrintProgressDialog*>(window); printing && printing->isVisible())
            return printing->GetCancelButton();
    return nullptr;
}

// A user who stops the task at a moment of it: 0 is its progress window
// coming up, n the n-th row the task writes into the "User features" table.
// The Cancel is clicked, or Escape pressed, as soon as the program next
// serves its events; nothing is done once the window is gone.
class StoppingUser : public QObject, public tarnwick::ITableRowListener {
public:
    StoppingUser(CMemoryTable& table, int moment, bool escape) : m_table(table), m_moment(moment), m_escape(escape)
    {
        m_table.AddRowListener(this);
        qApp->installEventFilter(this);
    }
    ~StoppingUser() override
    {
        qApp->removeEventFilter(this);
        m_table.RemoveRowListener(this);
    }
    StoppingUser(const StoppingUser&) = delete;
    StoppingUser& operator=(const StoppingUser&) = delete;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show &&
            (qobject_cast<CProgressDialog*>(watched) || qobject_cast<CPrintProgressDialog*>(watched)))
            At(0);
        return false;
    }
    void OnRowAdded(int) override
    {
        if (stopped)
            ++addedAfterStop;
        At(++m_written);
    }
    void OnRowChanged(int) override { At(++m_written); }
    void OnRowDeleted(int) override {}
    void OnRowsReset() override {}

    // The Cancel was given while its window was up, with so many rows written by then.
    bool stopped = false;
    int writtenAtStop = 0;
    // Rows the task added once it had.
    int addedAfterStop = 0;

private:
    void At(int moment)
    {
        if (moment != m_moment)
            return;
        QTimer::singleShot(0, this, [this] {
            QPushButton* cancel = ShownCancel();
            if (!cancel)
                return;
            // A key goes where the focus is: the window takes it on coming up.
            if (m_escape)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            else
                QTest::mouseClick(cancel, Qt::LeftButton);
            stopped = true;
            writtenAtStop = m_written;
        });
    }

    CMemoryTable& m_table;
    int m_moment;
    bool m_escape;
    int m_written = 0;
};

// What a file holds, whichever way it comes in: the point HUT with its
// comment, the route DAY through HUT and SADDLE, and the track CLIMB at its
// heights; the later file also the point TARN, the route LOOP through TARN
// and two points of its own, and the track RIDGE; a long one (GPX) as many
// points again as it says, about 40 m apart.
struct Holding {
    std::string hutComment;
    std::vector<int> climbHeights;
    bool more;
    int points = 0;
};

struct Spot {
    double north;
    double east;
    int height;
};

const std::vector<Visit> kDay = {{"HUT", 0, 0}, {"SADDLE", 0.003, 0}};
const std::vector<Visit> kLoop = {{"TARN", 0.004, 0.004}, {"SPUR", 0.005, 0.004}, {"KNOB", 0.005, 0.005}};
const std::vector<Spot> kRidge = {{0.006, 0, 500}, {0.006, 0.001, 510}, {0.006, 0.002, 520}};

std::vector<Spot> Climb(const std::vector<int>& heights)
{
    std::vector<Spot> spots;
    for (size_t i = 0; i < heights.size(); ++i)
        spots.push_back({0.001 * static_cast<double>(i), 0.002, heights[i]});
    return spots;
}

std::vector<RouteOfVisits> RoutesOf(const Holding& holding)
{
    std::vector<RouteOfVisits> routes = {{"DAY", kDay}};
    if (holding.more)
        routes.push_back({"LOOP", kLoop});
    return routes;
}

std::vector<std::pair<std::string, std::vector<Spot>>> TracksOf(const Holding& holding)
{
    std::vector<std::pair<std::string, std::vector<Spot>>> tracks = {{"CLIMB", Climb(holding.climbHeights)}};
    if (holding.more)
        tracks.push_back({"RIDGE", kRidge});
    return tracks;
}

std::string AsGpx(const Holding& holding)
{
    std::string body = Waypoint("HUT", 0, 0, holding.hutComment);
    if (holding.more)
        body += Waypoint("TARN", 0.004, 0.004);
    for (int i = 0; i < holding.points; ++i)
        body += Waypoint("P" + std::to_string(i), -0.0004 * (1 + i / 50), 0.0004 * (i % 50));
    body += GpxRoutes(RoutesOf(holding));
    for (const auto& [name, spots] : TracksOf(holding)) {
        body += "<trk><name>" + name + "</name><trkseg>";
        for (const Spot& spot : spots)
            body += "<trkpt " + At(spot.north, spot.east) + "><ele>" + std::to_string(spot.height) + "</ele></trkpt>";
        body += "</trkseg></trk>\n";
    }
    return Gpx(body);
}

std::string AsFeatureFile(const Holding& holding)
{
    const auto place = [](const std::string& name, double north, double east, const std::string& comment = "") {
        return FeatureRow("Place", name,
                          (comment.empty() ? "" : "<Description>" + comment + "</Description>") + "<Root>" +
                              PointRow(north, east) + "</Root>");
    };
    std::string rows = place("HUT", 0, 0, holding.hutComment);
    if (holding.more)
        rows += place("TARN", 0.004, 0.004);
    for (const RouteOfVisits& route : RoutesOf(holding)) {
        std::string points;
        for (const Visit& visit : route.visits)
            points += place(visit.name, visit.north, visit.east);
        rows += FeatureRow("Navigation route", route.name, "<NavigationPoints>" + points + "</NavigationPoints>");
    }
    for (const auto& [name, spots] : TracksOf(holding)) {
        std::string path;
        for (const Spot& spot : spots)
            path += "<Point><LA>" + std::to_string(LatitudeAt(spot.north)) + "</LA><LO>" +
                    std::to_string(LongitudeAt(spot.east)) + "</LO><A>" + std::to_string(spot.height) + "</A></Point>";
        rows += FeatureRow("Track", name, "<Path>" + path + "</Path>");
    }
    return FeatureFile(rows);
}

CGeoPoint Place(double north, double east, int height = 0)
{
    CGeoPoint place;
    EXPECT_TRUE(tarnwick::DegreesToSemicircles(LatitudeAt(north), LongitudeAt(east), &place.latitude, &place.longitude));
    place.altitude = height;
    return place;
}

// Another database holding the features, each route's points rows of their own.
void WriteDatabase(const std::string& file, const Holding& holding)
{
    std::vector<CUserFeature*> features;
    std::map<std::string, CUserFeature*> points;
    const auto point = [&](const std::string& name, double north, double east) {
        if (points.count(name))
            return points[name];
        auto* feature = new CUserFeature;
        feature->AddRef();
        feature->SetName(name);
        feature->SetShortName(name);
        feature->SetRoot(Place(north, east));
        features.push_back(feature);
        return points[name] = feature;
    };
    point("HUT", 0, 0)->SetDescription(holding.hutComment);
    if (holding.more)
        point("TARN", 0.004, 0.004);
    for (const RouteOfVisits& route : RoutesOf(holding)) {
        std::vector<CUserFeature*> visited;
        for (const Visit& visit : route.visits)
            visited.push_back(point(visit.name, visit.north, visit.east));
        features.push_back(MakeNavRoute(route.name, visited));
    }
    for (const auto& [name, spots] : TracksOf(holding)) {
        auto* track = new CUserFeature;
        track->AddRef();
        track->SetType(uftTrack);
        track->SetName(name);
        track->SetShortName(name);
        CGeoPath path;
        for (const Spot& spot : spots) {
            CGeoPoint at = Place(spot.north, spot.east, spot.height);
            path.AddPointInKind(at);
        }
        track->SetRoot(path.GetAt(0));
        track->SetPath(path);
        features.push_back(track);
    }
    StoreBeforeStart(file, features);
    for (CUserFeature* feature : features)
        feature->Release();
}

// Comma-separated files hold points only: HUT, and TARN, SPUR and KNOB, in
// NZTM metres about the fixture's saved place (1744600 E, 5456600 N).
std::string AsCsv(const Holding& holding)
{
    std::string text = "Name,Description,NZTMEast,NZTMNorth\r\nHUT," + holding.hutComment + ",1744600,5456600\r\n";
    if (holding.more)
        text += "TARN,,1744900,5457000\r\nSPUR,,1745000,5457100\r\nKNOB,,1745100,5457100\r\n";
    return text;
}

// The ids of the features the map has loaded to draw.
std::set<uint32_t> MapFeatureIds(CQuillonView& view)
{
    std::set<uint32_t> ids;
    if (view.GetViewPort())
        if (const CDatabaseObjectCollection* visible = view.GetViewPort()->GetVisibleFeatures())
            for (int i = 0; i < visible->GetCount(); ++i)
                ids.insert(visible->GetIdAt(i));
    return ids;
}

} // namespace

class ImportCancel : public ImportStore {
protected:
    // The file of the way in holding the features.
    std::string Write(const std::string& way, const Holding& holding)
    {
        const std::string file = folder.File("holding" + std::to_string(++files) + "." + way);
        if (way == "mdb") {
            WriteDatabase(file, holding);
            return file;
        }
        std::ofstream(file, std::ios::binary)
            << (way == "gpx" ? AsGpx(holding) : way == "xmlf" ? AsFeatureFile(holding) : AsCsv(holding));
        return file;
    }
    // The document's cache holds features of the file alone, each as the file holds it.
    void ExpectCacheHoldsTheFile(const std::map<uint32_t, std::string>& records)
    {
        CQuillonDoc& document = *world.App().GetDocument();
        CDatabaseObjectCollection cached(&CUserFeature::ClassInfo, nullptr);
        document.AddCachedIds(&cached);
        for (int i = 0; i < cached.GetCount(); ++i) {
            const uint32_t id = cached.GetIdAt(i);
            FeatureRef feature(dynamic_cast<CUserFeature*>(document.FindCached(id)));
            if (!feature.get())
                continue;
            const auto record = records.find(id);
            ASSERT_NE(record, records.end()) << "cached " << id << " " << feature->GetName();
            EXPECT_EQ(RecordOf(*feature.get()), record->second) << feature->GetName();
        }
    }
};

// Each way in, its first file imported whole, then a later one that replaces
// a point, a route and a track (Yes to the question) and adds one of each.
// Its rows picked with Ctrl+A, Import is pressed again and again in the same
// window, stopped at the window's coming up, then at each row the press
// writes in turn (by the Cancel button and by Escape, every other press),
// until a press ends before the moment comes: that press stores the file.
// A file of 1,500 points more is stopped in its first slice of rows, then in
// its second, then stored.
TEST_F(ImportCancel, APressCancelledInItsProgressWindowStoresNothingWheneverItComes)
{
    struct Case {
        std::string what;
        int command;
        std::string extension;
        Holding later;
        // The moments the user stops the presses at, one press each, and
        // the rows written by the time each stop is taken; none: every moment in turn.
        std::vector<std::pair<int, int>> moments;
        // The last press's report.
        std::string stored;
    };
    const Holding later{"Twelve bunks", {300, 362, 418}, true};
    Holding longer = later;
    longer.points = 1500;
    // The press writes the replaced HUT and CLIMB, then the new features a
    // slice of 1,000 at a time, and tells its progress after each slice.
    const std::vector<std::pair<int, int>> inSlices = {{3, 1002}, {1200, 1504}};
    // The counts from the files: TARN, LOOP with SPUR and KNOB, and RIDGE new;
    // HUT, DAY and CLIMB replaced, and SADDLE where the database lists it as
    // a row of its own; the comma-separated file's points alone.
    const std::vector<Case> cases = {
        {"GPX", kImportFromFileCommand, "gpx", later, {}, "5 new feature(s) imported\n3 replacement feature(s) imported"},
        {"feature file", kImportFromFileCommand, "xmlf", later, {},
         "5 new feature(s) imported\n3 replacement feature(s) imported"},
        {"another database", kImportFromDatabaseCommand, "mdb", later, {},
         "5 new feature(s) imported\n4 replacement feature(s) imported"},
        {"comma-separated", kImportFromFileCommand, "csv", later, {},
         "3 new feature(s) imported\n1 replacement feature(s) imported"},
        {"a long GPX", kImportFromFileCommand, "gpx", longer, inSlices,
         "1505 new feature(s) imported\n3 replacement feature(s) imported"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartOn(std::nullopt);
        View().SetImportProgressDelay(0ms);
        ImportThroughMenu(c.command, Write(c.extension, {"Six bunks", {300, 350, 400}, false}));
        // An earlier step on each stack, which the presses must leave.
        View().PushUndoItem("earlier", ukEdit);
        View().PushUndoItem("redone", ukEdit);
        Choose(tarnwick::ID_EDIT_UNDO);

        AnswerImportWindow(c.command, Write(c.extension, c.later), [&](CFullImportDialog& dialog) {
            SelectAllIn(&dialog, "candidateList");
            const std::vector<std::string> listed = Names(dialog);
            const std::vector<int> picked = dialog.GetSelectedRows();
            const ViewState before = CaptureViewState(View(), path);
            const std::set<uint32_t> onMap = MapFeatureIds(View());
            // The map as a repaint of the whole window shows it (a zoom step to where it is).
            View().SetZoom(View().GetZoomIndex());
            const QImage shown = View().grab().toImage();
            for (size_t press = 0;; ++press) {
                const int moment = c.moments.empty()                ? static_cast<int>(press)
                                   : press < c.moments.size() ? c.moments[press].first
                                                              : -1;
                SCOPED_TRACE(moment);
                std::vector<BoxWatch::Seen> atBoxes;
                bool stopped = false;
                int writtenAtStop = 0;
                int addedAfterStop = 0;
                {
                    BoxWatch boxWatch([](const tarnwick::MessageBoxRequest& request) {
                        return request.buttons == tarnwick::MessageButtons::YesNoCancel ? MessageAnswer::Yes
                                                                                        : MessageAnswer::Ok;
                    });
                    StoppingUser user(View().GetUserFeaturesTable(), moment, press % 2 == 1);
                    ClickButton(&dialog, "importButton");
                    stopped = user.stopped;
                    writtenAtStop = user.writtenAtStop;
                    addedAfterStop = user.addedAfterStop;
                    atBoxes = boxWatch.seen;
                }
                ASSERT_FALSE(atBoxes.empty());
                const BoxWatch::Seen& report = atBoxes.back();
                EXPECT_EQ(report.caption, "Information");
                EXPECT_FALSE(report.progressWindow);
                EXPECT_FALSE(report.waitCursor);
                EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
                EXPECT_TRUE(dialog.isVisible());
                if (!stopped) {
                    // Past the press's last row, or no stop at all: it stored the file.
                    EXPECT_TRUE(c.moments.empty() ? moment > 1 : moment < 0);
                    EXPECT_EQ(report.text, c.stored);
                    EXPECT_EQ(View().GetUndoStack().GetCount(), static_cast<int>(before.undo.size()) + 1);
                    EXPECT_EQ(View().GetRedoStack().GetCount(), 0);
                    break;
                }
                EXPECT_EQ(report.text, kCancelled);
                EXPECT_EQ(atBoxes.size(), 2u) << "the question and the report alone";
                // Taken where the press next told its progress: the rows written by then are taken back.
                EXPECT_GE(writtenAtStop, moment);
                if (!c.moments.empty())
                    EXPECT_EQ(writtenAtStop, c.moments[press].second);
                EXPECT_EQ(addedAfterStop, 0) << "the press went on";
                const ViewState after = CaptureViewState(View(), path);
                EXPECT_EQ(after.records, before.records);
                EXPECT_EQ(after.rows, before.rows);
                EXPECT_EQ(after.numbers, before.numbers);
                EXPECT_EQ(after.undo, before.undo);
                EXPECT_EQ(after.redo, before.redo);
                EXPECT_EQ(MapFeatureIds(View()), onMap);
                // Nothing of the press is left on the map, nor drawn when it is drawn again whole.
                EXPECT_TRUE(View().grab().toImage() == shown);
                View().SetZoom(View().GetZoomIndex());
                EXPECT_TRUE(View().grab().toImage() == shown);
                ExpectCacheHoldsTheFile(after.records);
                EXPECT_EQ(Names(dialog), listed);
                EXPECT_EQ(dialog.GetSelectedRows(), picked);
                if (HasFailure())
                    break;
            }
        });
    }
}

// Every task that shows a progress window stops at its Cancel, clicked as
// soon as the window is up, leaves what it writes to as it was, and says so
// where it says anything: the store of a press of Import and an upload
// (Export › to GPS) onto a unit mounted as a drive, under the progress
// window; a printout of the map onto a PDF file, and the page navigator's
// Print all of three pages and Print this onto a printer of the system,
// under a printout's own window: the pages after the one cancelled are not
// printed, and every page not printed stays planned.
TEST_F(ImportCancel, EveryTaskUnderAProgressWindowStopsAtItsCancel)
{
    namespace fs = std::filesystem;
    View().SetImportProgressDelay(0ms);
    const std::string points = File(Gpx(Waypoint("HUT", 0, 0) + Waypoint("TARN", 0.004, 0.004)));
    const std::string pdf = folder.File("map.pdf");
    TempFolder unit;
    const fs::path receiving = unit.Path() / "Internal storage/Garmin/NewFiles";
    ASSERT_TRUE(tarnwick::test::WriteUnitFile(unit.Path().string(), "Internal storage/Garmin/GarminDevice.xml",
                                              tarnwick::test::GarminDeviceXml(tarnwick::test::TypicalGarminUnit())));
    fs::create_directories(receiving);
    TempFolder jobs;
    FakePrinterSystem printers(jobs.Path().string());
    printers.AddPrinter({"OfficeLaser"});
    const auto filesIn = [](const fs::path& folder) {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        return names;
    };
    const auto navigator = [&] { return qobject_cast<CAltPrintPreviewDialog*>(world.Access().Navigator().data()); };
    struct Task {
        const char* what;
        // Made ready before the task, as a user would.
        std::function<void()> prepare;
        // What the task writes to, as it is now.
        std::function<std::vector<std::string>()> written;
        // The task started as a user starts it.
        std::function<void()> start;
        // What it says, "caption: text"; empty: nothing.
        std::string said;
    };
    const std::vector<Task> tasks = {
        {"an import's store", [] {},
         [&] {
             std::vector<std::string> rows;
             for (const auto& [id, record] : StoredRecords(path))
                 rows.push_back(std::to_string(id) + record);
             return rows;
         },
         [&] { ImportThroughMenu(kImportFromFileCommand, points); }, std::string("Information: ") + kCancelled},
        {"an upload onto a unit",
         [&] {
             View().GetOptions().GPS = "Garmin";
             View().GetOptions().GPSComPort = -3; // mass storage
             ASSERT_TRUE(tarnwick::WriteSettingsText("DriveRoots", unit.Path().string(), "Machine"));
             world.Access().ContextFeature() = MakePoint("SEND", {kViewNorthOrigin - 1000, kViewEastOrigin + 1000});
         },
         [&] { return filesIn(receiving); }, [&] { world.Choose(kExportToGps); }, ": Export cancelled"},
        {"a printout of the map", [&] { UsePdfPrinter(View().GetMapPrinter(), QPageSize::A4, false); },
         [&] { return filesIn(folder.Path()); },
         [&] {
             PdfFileAnswer answer(pdf);
             world.Choose(kPrintMap);
         },
         ""},
        {"the page navigator's Print all",
         [&] {
             View().GetMapPrinter().SetPrinterName("OfficeLaser");
             world.Choose(kPrintPreviewNavigator);
             ASSERT_NE(navigator(), nullptr);
             const QRect first = PlannedPageRect(*navigator(), 0);
             // The last page, the first printed, south-east of the first over the map's segments.
             for (const QPoint beside : {first.topLeft() - QPoint(10, 10), first.bottomRight() + QPoint(10, 10)})
                 ChooseInNavigatorMenu(*navigator(), beside, "New");
             ASSERT_EQ(navigator()->GetPlannedPages().GetCount(), 3);
         },
         [&] {
             return std::vector<std::string>{std::to_string(printers.Jobs().size()) + " printed",
                                             std::to_string(navigator()->GetPlannedPages().GetCount()) + " planned"};
         },
         [&] { ChooseInNavigatorMenu(*navigator(), PlannedPageRect(*navigator(), 0).center(), "Print all"); }, ""},
        {"the page navigator's Print this", [] {},
         [&] {
             return std::vector<std::string>{std::to_string(printers.Jobs().size()) + " printed",
                                             std::to_string(navigator()->GetPlannedPages().GetCount()) + " planned"};
         },
         [&] { ChooseInNavigatorMenu(*navigator(), PlannedPageRect(*navigator(), 2).center(), "Print this"); }, ""},
    };
    for (const Task& task : tasks) {
        SCOPED_TRACE(task.what);
        task.prepare();
        ASSERT_FALSE(HasFatalFailure());
        const std::vector<std::string> before = task.written();
        const size_t said = boxes.Count();
        StoppingUser user(View().GetUserFeaturesTable(), 0, false);
        task.start();
        EXPECT_TRUE(user.stopped);
        EXPECT_EQ(task.written(), before);
        if (task.said.empty()) {
            EXPECT_EQ(boxes.Count(), said);
        } else {
            ASSERT_EQ(boxes.Count(), said + 1);
            EXPECT_EQ(boxes.Requests().back().caption + ": " + boxes.Requests().back().text, task.said);
        }
    }
}

} // namespace import_cancel_test
