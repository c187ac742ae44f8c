// Every menu of the program walked as a user walks it, on the sample data
// with a few user features (a hut with a photo and a link, two more points,
// two tracks and a navigation route through the three points): the main window's
// menu bar, the map's right-button menus (on a raster and on the vector
// series, in each of the map's modes, and while the management window is
// open), and the menus and context menus of the windows they open, the track
// profile's graph among them. Every enabled item with a command is chosen
// with its menu open, and what it did is checked against the table below. An
// enabled item the table does not know, or a row the walk never reached,
// fails the walk. The 3D view's menus are walked by the second test, on an X
// display where the view gets OpenGL (CTest's menu_walk_3d).
#include "FeatureEditFixture.h"
#include "MenuWalk.h"

#include "app/commands/CommandRouter.h"
#include "app/commands/CommandTable.h"
#include "app/shell/QuillonDoc.h"
#include "app/shell/MainFrame.h"
#include "app/view/3DViewWidget.h"
#include "foundation/Printer.h"
#include "platform/MessageBox.h"
#include "platform/Printers.h"
#include "foundation/QuillonOptions.h"
#include "geodata/coords/Projections.h"
#include "geodata/features/UserFeature.h"
#include "render/3d/3DQuillonViewPort.h"
#include "render/BaseQuillonViewPort.h"
#include "editing/FullImportDialog.h"
#include "editing/photos/PictureDialog.h"
#include "editing/ManageNavigationRouteDialog.h"
#include "editing/WaypointListModel.h"
#include "editing/manage/ManageUserFeaturesDialog.h"
#include "foundation/ListCtrlX.h"
#include "tools/graphs/GraphWnd.h"
#include "tools/graphs/TrackProfileDialog.h"
#include "tools/graphs/TrackProfileTabCtrl.h"
#include "tools/print/AltPrintPreviewDialog.h"
#include "tools/print/PrintPreviewDialog.h"
#include "tools/search/MapObjectInfoDialog.h"
#include "support/GpxDocumentWriter.h"
#include "support/PdfPages.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QImage>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <tuple>

namespace menu_walk_test {

using namespace featuretest;
using namespace menuwalk;
using namespace tarnwick;

namespace {

// The map's centre during the walk and the features' places around it, some
// 80 pixels apart on the first series of the sample data (250 m a pixel).
constexpr CGroundPoint kCentre{5456000, 1760000};
constexpr CGroundPoint kHut{kCentre.north, kCentre.east - 40000};
constexpr CGroundPoint kSaddle{kCentre.north + 16000, kCentre.east - 52000};
constexpr CGroundPoint kTrig{kCentre.north + 32000, kCentre.east - 40000};
// Halfway from the hut to the saddle.
constexpr CGroundPoint kRouteLeg{kCentre.north + 8000, kCentre.east - 46000};
constexpr CGroundPoint kRidgeStart{kCentre.north - 10000, kCentre.east - 10000};
constexpr CGroundPoint kRidgeMiddle{kCentre.north - 10000, kCentre.east + 10000};
constexpr CGroundPoint kValleyStart{kCentre.north - 40000, kCentre.east - 10000};
constexpr CGroundPoint kValleyMiddle{kCentre.north - 40000, kCentre.east + 10000};
constexpr CGroundPoint kEmpty{kCentre.north + 30000, kCentre.east + 30000};
// Away from the point a route started over nothing leaves at kEmpty.
constexpr CGroundPoint kVectorEmpty{kCentre.north - 25000, kCentre.east + 40000};
// A point made for the walk of the map's menus while the route is built, which the route does not hold.
constexpr CGroundPoint kTarn{kCentre.north + 16000, kCentre.east - 20000};

// A track of 41 points 1 km apart heading east, a minute between points and
// an hour's gap in the middle.
CUserFeature* TimedWalk(const std::string& name, CGroundPoint from)
{
    CUserFeature* track = MakeTrack(name, Line(from, 41, 500));
    CGeoPath& path = track->GetPath();
    for (int i = 0; i < path.GetCount(); ++i)
        path.GetAt(i).time = 45000.0 + i / 1440.0 + (i >= 20 ? 1.0 / 24 : 0);
    return track;
}

// The program on the sample data with the walk's features, its window of a
// fixed size.
class MenuWalkWorld {
public:
    explicit MenuWalkWorld(const std::string& sampleFolder)
        : m_world(ChangedTables([](auto& t) { t.writeSeries = t.writeSheets = false; }), sampleFolder)
    {
    }

    bool Start()
    {
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        photo = m_files.File("hut.jpg");
        picture.save(QString::fromStdString(photo));
        FeatureRef hutFeature(MakePoint("Kime Hut", kHut, uftHut));
        hutFeature->SetPhotoPaths({photo});
        hutFeature->SetLink("https://www.doc.govt.nz");
        FeatureRef saddleFeature(MakePoint("Saddle", kSaddle));
        FeatureRef trigFeature(MakePoint("Trig", kTrig));
        FeatureRef ridgeFeature(TimedWalk("Ridge walk", kRidgeStart));
        FeatureRef valleyFeature(TimedWalk("Valley walk", kValleyStart));
        StoreBeforeStart(DatabasePath(m_world.Environment()),
                         {hutFeature.get(), saddleFeature.get(), trigFeature.get()});
        FeatureRef routeFeature(
            MakeNavRoute("Tops route", {hutFeature.get(), saddleFeature.get(), trigFeature.get()}));
        std::string path;
        if (!StartWithStoredFeatures(m_world, {ridgeFeature.get(), valleyFeature.get(), routeFeature.get()}, path))
            return false;
        hut = hutFeature->GetId();
        trig = trigFeature->GetId();
        ridge = ridgeFeature->GetId();
        valley = valleyFeature->GetId();
        route = routeFeature->GetId();
        // Both printers print to "PDF file", whose file a chooser asks for.
        for (CPrinter* printer : {&View().GetMapPrinter(), &View().GetReportPrinter()}) {
            printer->SetPrinterName(kPdfPrinterName);
            printer->SetFaceName("DejaVu Sans");
            const PrinterDriverSettings driver = A4AtSixHundred();
            printer->SetDevMode(&driver);
        }
        Frame().resize(1024, 768);
        Frame().show();
        Settle({}, 50);
        Recentre();
        gpx = m_files.File("import.gpx");
        WriteImportFile();
        return View().IsMapLoaded() && View().GetUserFeaturesTable().GetRowCount() == 6;
    }

    // The file for the import window: a new waypoint, and the stored track
    // "Ridge walk" as it is when the file is chosen, so that its row stands
    // for that track.
    void WriteImportFile()
    {
        std::string points;
        FeatureRef track(dynamic_cast<CUserFeature*>(
            View().GetDocument()->GetObject(&CUserFeature::ClassInfo, ridge)));
        for (const CGeoPoint& point : track.get() ? track->PathRef().GetPoints() : std::vector<CGeoPoint>{})
            points += "<trkpt lat=\"" + tarnwick::SemicirclesToDegreesText(point.latitude) + "\" lon=\"" +
                      tarnwick::SemicirclesToDegreesText(point.longitude) + "\"/>";
        m_files.Write("import.gpx",
                      tarnwick::test::GpxDocument("<wpt lat=\"-41.05\" lon=\"175.2\"><name>Tarn</name></wpt>"
                                                  "<trk><name>Ridge walk</name><trkseg>" + points + "</trkseg></trk>"));
    }

    CQuillonView& View() { return m_world.View(); }
    CMainFrame& Frame() { return m_world.Frame(); }
    tarnwick::CommandRouter& Router() { return *Frame().GetRouter(); }
    QMenu* MainMenu(const QString& title) { return Router().FindMenu(title); }

    // A series chosen opens from the event loop.
    bool WaitForMap()
    {
        return Settle([this] { return View().GetViewPort() && View().IsMapReady(); }, 10000);
    }
    // Runs a command of the main window's menus and lets a series it changes open.
    void RunCommand(int command)
    {
        Router().Execute(command);
        WaitForMap();
    }
    // The map back at the walk's centre on its first series.
    void Recentre() { View().GoToPosition(kCentre.north, kCentre.east, true); }
    // The place on screen, in the 3D view too.
    QPoint Screen(CGroundPoint at) { return View().ScreenViewPort()->ProjectToScreen(at.north, at.east); }
    // The mouse over the place, as before a right click there.
    void Hover(CGroundPoint at)
    {
        const QPoint point = Screen(at);
        QMouseEvent move(QEvent::MouseMove, point, View().mapToGlobal(point), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&View(), &move);
    }
    // Before each item: no mode an item left (Esc, and Yes to deleting a route
    // of one point), the map back at the walk's centre (the 3D view looking at
    // the place) and the mouse over the place.
    void Prepare(CGroundPoint at)
    {
        WaitForMap();
        const MessageBoxHook cautious =
            SetMessageBoxHook([](const MessageBoxRequest&) { return MessageAnswer::Yes; });
        View().OnStopCurrentOperation();
        SetMessageBoxHook(cautious);
        if (View().Is3DMode()) {
            View().GoToPosition(at.north, at.east, true);
            WaitForMap();
        } else {
            Recentre();
        }
        Hover(at);
    }
    MenuOpener RightClickAt(CGroundPoint at)
    {
        return RightClick(&View(), [this, at] { return Screen(at); });
    }

    uint32_t hut = 0;
    uint32_t trig = 0;
    uint32_t ridge = 0;
    uint32_t valley = 0;
    uint32_t route = 0;
    std::string photo;
    std::string gpx;
    std::string Database() { return DatabasePath(m_world.Environment()); }

private:
    TempFolder m_files;
    ViewWorld m_world;
};

std::string Text(bool value)
{
    return value ? "on" : "off";
}

// ---- The table ----

// The feature menus of tracks and routes offer "New/Nav route" with the
// command that starts a route from a point feature: on a track or a route it
// has no point to start from, and does nothing.
constexpr const char* kRouteFromPointOnly = "starts a route from a point only: on a track or route it does nothing";

// The first window of the class anywhere in the program (a page inside a dialog too).
template <typename Window> Window* Find()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<Window*>(widget))
            return window;
        if (auto* inside = widget->findChild<Window*>())
            return inside;
    }
    return nullptr;
}

// The planned pages of the page navigator: their rectangles and orientations.
std::string PlannedPages()
{
    auto* navigator = Find<CAltPrintPreviewDialog>();
    if (!navigator)
        return "no navigator";
    std::string text;
    const CPreviewRectangles& pages = navigator->GetPlannedPages();
    for (int i = 0; i < pages.GetCount(); ++i) {
        const CMapRect rect = pages.GetAt(i)->GetRect();
        text += std::to_string(rect.left) + "," + std::to_string(rect.top) + "," + std::to_string(rect.right) + "," +
                std::to_string(rect.bottom) + (pages.GetAt(i)->IsLandscape() ? " landscape; " : " portrait; ");
    }
    return text;
}

// The waypoints the route window lists, in order.
std::string ListedWaypoints()
{
    auto* page = Find<CManageNavigationRouteDialog>();
    if (!page)
        return "no route window";
    std::string text;
    for (int row = 0; row < page->GetRowCount(); ++row)
        text += std::string(page->GetRowText(row, tarnwick::WaypointListModel::Name)) + "; ";
    return text;
}

// The rows of the import window that are selected.
std::string SelectedImportRows()
{
    auto* dialog = Find<CFullImportDialog>();
    if (!dialog)
        return "no import window";
    std::string text;
    for (QTreeWidgetItem* row : dialog->GetList()->selectedItems())
        text += row->text(1).toStdString() + "; ";
    return text;
}

// The rows of the window's items with the commands, as the rows of another window.
void AddCopies(std::vector<Row>& rows, const std::vector<Row>& from, const std::string& window, const std::string& as,
               const std::vector<int>& commands)
{
    for (int command : commands)
        for (const Row& row : from)
            if (row.window == window && row.command == command)
                rows.push_back({as, command, row.item, row.effect});
}

std::vector<Row> Table(MenuWalkWorld& world, Walker*& walking)
{
    CQuillonView& view = world.View();
    auto zoom = [&view] { return std::to_string(view.GetZoomIndex()); };
    auto flag = [](std::function<bool()> read) { return [read] { return Text(read()); }; };
    auto clipboard = [] { return std::to_string(QGuiApplication::clipboard()->image().cacheKey()); };
    auto marker = [&view] { return DescribeGround(view.GetMarker()); };
    auto currentMap = [&view] { return std::string(view.GetCurrentMap()); };
    auto run = [&world](int command) { return [&world, command] { world.RunCommand(command); }; };
    auto undoSteps = [&view] {
        return std::to_string(view.GetUndoStack().GetCount()) + "/" + std::to_string(view.GetRedoStack().GetCount());
    };
    auto manageSelection = [&view] {
        auto* window = qobject_cast<CManageUserFeaturesDialog*>(view.GetManageFeaturesWindow());
        return window ? std::to_string(window->SelectedCount()) : std::string("no window");
    };
    const std::string noGps = "Could not find GPS after searching all ports";
    const std::string no3D = "3D initialization failed";
    const auto measuring = flag([&view] { return view.IsMeasuring(); });
    const auto drawing = flag([&view] { return view.IsDrawing(); });
    const auto building = flag([&view] { return view.IsBuildingNavRoute(); });
    const auto joining = flag([&view] { return view.IsJoining(); });
    const auto moving = flag([&view] { return view.IsMoving(); });
    auto featureCount = [&view] { return std::to_string(view.GetUserFeaturesTable().GetRowCount()); };
    auto hutRow = [&world, &view] {
        std::string text;
        for (const std::string& cell : RowTexts(view.GetUserFeaturesTable(), world.hut))
            text += cell + "; ";
        return text;
    };
    auto routeRecord = [&world] {
        return std::to_string(std::hash<std::string>{}(StoredRecords(world.Database())[world.route]));
    };
    // The mode left, then its last step undone.
    auto undoLastStep = [&world] {
        world.Prepare(kEmpty);
        world.View().OnUndo();
    };
    // A new track is made at the place clicked; ended before a line is drawn, it goes with its step, and the next
    // right click there finds what it found before.
    auto endNewTrack = [&world] { world.Prepare(kEmpty); };
    std::vector<Row> rows = {
        // The map's right-button menu over nothing.
        {"Map", 31866, "Measure distance", Changes("measuring", measuring)},
        {"Map", 32003, "Manage nearby features", OpensModal("CProximityDialog")},
        {"Map", 31969, "Features to GPS", OpensModal("CProximityDialog")},
        {"Map", 31970, "Features to XML/GPX file", OpensModal("CProximityDialog")},
        {"Map", 31999, "Features to XML/GPX Email", OpensModal("CProximityDialog")},
        {"Map", 31825, "Point feature", OpensModal("CUserFeaturePropertiesDialog")},
        {"Map", 31972, "Track", Then(Changes("drawing", drawing), endNewTrack)},
        {"Map", 32008, "Nav route", Changes("route building", building)},

        // The map's right-button menu over nothing on the vector series.
        {"Vector map", 31866, "Measure distance", Changes("measuring", measuring)},
        {"Vector map", 32003, "Manage nearby features", OpensModal("CProximityDialog")},
        {"Vector map", 31969, "Features to GPS", OpensModal("CProximityDialog")},
        {"Vector map", 31970, "Features to XML/GPX file", OpensModal("CProximityDialog")},
        {"Vector map", 31825, "Point feature", OpensModal("CUserFeaturePropertiesDialog")},
        {"Vector map", 31972, "Track",
         Then(Changes("drawing", drawing), [&world] {
             world.Prepare(kVectorEmpty);
             world.View().OnUndo();
         })},
        // Its route would leave a point where the items after it are chosen.
        {"Vector map", 32008, "Nav route", Skipped("chosen from the raster series' menu")},
        {"Vector map", 31984, "Create user feature",
         Skipped("makes tracks of the map object under the click, and the walk's place has none")},
        {"Vector map", 31983, "Info", Keeping(OpensWindow("CMapObjectInfoDialog"))},

        // The map-object info window's File menu.
        {"Map object info", CMapObjectInfoDialog::ID_INFO_SAVE, "Save", AsksForFile()},
        {"Map object info", CMapObjectInfoDialog::ID_INFO_EXIT, "Exit",
         Changes("the info window", flag([] { return menuwalk::Shown<CMapObjectInfoDialog>() != nullptr; }))},

        // The map's right-button menus over the hut, the ridge walk and the route.
        {"Point", 197, "View photos", RunsUntilEnded("the photo window", [] {
             auto* photos = menuwalk::Shown<CPictureDialog>();
             if (photos)
                 photos->close();
             return photos != nullptr;
         })},
        {"Point", 31942, "Url", OpensLink()},
        {"Point", 31830, "Properties", OpensModal("CUserFeaturePropertiesDialog")},
        {"Point", 31807, "Delete", ShowsBox("Do you really want to delete")},
        {"Point", 31838, "Nav route from point", Changes("route building", building)},
        {"Track", 31794, "Draw", Changes("drawing", drawing)},
        {"Track", 31847, "Split", ShowsBox("Split track Ridge walk here ?")},
        {"Track", 187, "Track profiles", OpensWindow("CTrackProfileDialog")},
        {"Track", 31830, "Properties", OpensModal("CTrackPropertiesDialog")},
        {"Track", 31807, "Delete", ShowsBox("Do you really want to delete")},
        {"Track", 31838, "Nav route", Skipped(kRouteFromPointOnly)},
        {"Track", 31912, "Split at time gaps", OpensModal("CEnterTimeGapDialog")},
        {"Track", 31864, "Convert to nav route", OpensModal("CConvertTrackToNavRouteDialog")},
        // A track is presented stop by stop at the presentation points near it; it has none.
        {"Track", 32021, "Present", ShowsBox("Track must have one or more nearby presentation points")},
        {"Navigation route", 31830, "Properties", OpensModal("CTabbedNavigationRouteDialog")},
        {"Navigation route", 31807, "Delete", ShowsBox("Do you really want to delete")},
        {"Navigation route", 31838, "Nav route", Skipped(kRouteFromPointOnly)},
        {"Navigation route", 217, "Build", Changes("route building", building)},
        // The presentation runs a loop of its own: its menu is walked from that
        // loop (in 3D once the camera has reached the first stop), and the
        // presentation ended should the walk have left it on.
        {"Navigation route", 32021, "Present", RunsUntilEnded("the presentation", [&world, &view, &walking] {
             if (!view.IsPresenting() || view.IsFlightPlaying())
                 return false;
             // With the management window open the map's menu is the feature's.
             if (view.GetManageFeaturesWindow()) {
                 view.OnStopPresentation();
                 return true;
             }
             QTimer::singleShot(0, [&world, &view, &walking] {
                 walking->Walk("Presenting", world.RightClickAt(kEmpty));
                 if (view.IsPresenting())
                     view.OnStopPresentation();
             });
             return true;
         })},
        {"Presenting", 31958, "Stop presentation", Changes("presenting", flag([&view] { return view.IsPresenting(); }))},

        // The main window's menu bar, menu by menu.
        {"Main", 31811, "Options", OpensModal("CTabbedOptionsDialog")},
        {"Main", 232, "Manage map images", OpensModal("CManageMapImagesDialog")},
        {"Main", ID_COMPACT_DATABASE, "Compact database", Changes("the database file", [&world] {
             return std::to_string(std::filesystem::last_write_time(world.Database()).time_since_epoch().count());
         })},
        {"Main", 31782, "Map printer setup", OpensModal("CPrinterSetupDialog")},
        {"Main", 31852, "Report printer setup", OpensModal("CPrinterSetupDialog")},
        {"Main", 31886, "Toggle landscape/portrait map printer",
         Toggles("the map printer's orientation", flag([&view] { return view.GetMapPrinter().m_landscape; }))},
        {"Main", 31785, "Print map", AsksForFile()},
        {"Main", 31814, "Print map preview", OpensWindow("CPrintPreviewDialog")},
        {"Main", 31917, "Print map preview navigator", OpensWindow("CAltPrintPreviewDialog")},
        {"Main", 32017, "Print legend", AsksForFile()},
        {"Main", 31850, "Save screen as", AsksForFile()},
        {"Main", 31898, "Email screen", MailsFile()},
        {"Main", ID_APP_EXIT, "Exit", Skipped("closes the program the walk runs in")},
        {"Main", ID_EDIT_UNDO, "Undo", Changes("the undo and redo steps", undoSteps)},
        {"Main", ID_EDIT_REDO, "Redo", Changes("the undo and redo steps", undoSteps)},
        {"Main", ID_EDIT_COPY, "Copy", Changes("the clipboard", clipboard)},
        {"Main", ID_EDIT_FONT, "Font", OpensModal("QFontDialog")},
        {"Main", 32029, "Zoom 10%", Changes("the zoom", zoom)},
        {"Main", 32028, "Zoom 15%", Changes("the zoom", zoom)},
        {"Main", 32026, "Zoom 20%", Changes("the zoom", zoom)},
        {"Main", 31781, "Zoom 33%", Changes("the zoom", zoom)},
        {"Main", 31772, "Zoom 50%", Changes("the zoom", zoom)},
        {"Main", 31773, "Zoom 75%", Changes("the zoom", zoom)},
        {"Main", 31774, "Zoom 100%", Changes("the zoom", zoom)},
        {"Main", 31775, "Zoom 150%", Changes("the zoom", zoom)},
        {"Main", 31776, "Zoom 200%", Changes("the zoom", zoom)},
        {"Main", 31946, "Zoom 300%", Changes("the zoom", zoom)},
        {"Main", 31947, "Zoom 400%", Changes("the zoom", zoom)},
        {"Main", ID_ZOOM_IN, "Zoom in", First(run(31774), Changes("the zoom", zoom))},
        {"Main", ID_ZOOM_OUT, "Zoom out", Changes("the zoom", zoom)},
        {"Main", 31780, "Overview", OpensWindow("COverviewDialog")},
        {"Main", 31863, "Legend", OpensWindow("CLegendDialog")},
        {"Main", 31813, "User features on screen",
         Toggles("user features on screen", flag([&view] { return view.GetOptions().ShowUserFeaturesOnScreen; }))},
        {"Main", 31909, "User features on printout",
         Toggles("user features on printouts", flag([&view] { return view.GetOptions().ShowUserFeaturesOnPrintout; }))},
        {"Main", 31914, "Hidden user features",
         Toggles("hidden features shown", flag([&view] { return view.IsShowingHiddenFeatures(); }))},
        {"Main", 31938, "Description on popups",
         Toggles("descriptions on popups", flag([&view] { return view.GetOptions().ShowDescriptionOnPopups; }))},
        {"Main", 204, "Dubious track spacing",
         Toggles("dubious spacing shown", flag([&view] { return view.GetOptions().ShowDubiousSpacing; }))},
        {"Main", ID_VIEW_STATUS_BAR, "Status bar",
         Toggles("the status bar", flag([&world] { return world.Frame().statusBar()->isVisible(); }))},
        {"Main", ID_VIEW_TOOLBAR, "Tool bar",
         Toggles("the tool bar", flag([&world] { return world.Frame().GetMainToolBar()->isVisible(); }))},
        {"Main", 31991, "3D", ShowsBox(no3D)},
        {"Main", 31778, "Place", OpensModal("CPlaceSearchDialog")},
        {"Main", 31779, "Road", OpensModal("CPlaceSearchDialog")},
        {"Main", 31981, "Street address", OpensModal("CAddressSearchDialog")},
        {"Main", 31812, "User feature", OpensModal("CPlaceSearchDialog")},
        {"Main", 31777, "Coords", OpensModal("CCoordSearchDialog")},
        {"Main", 31845, "Import from file", AsksForFile()},
        {"Main", 31831, "Import from Quillon Pro file", AsksForFile()},
        {"Main", 31843, "Import from Tarnwick database", AsksForFile()},
        {"Main", 31846, "Import from GPS", ShowsBox(noGps)},
        {"Main", 31881, "Capture track", ShowsBox(noGps)},
        {"Main", 31882, "Capture point by averaging", ShowsBox(noGps)},
        {"Main", 31967, "Track position", ShowsBox(noGps)},
        {"Main", 31851, "Backup all features", AsksForFile()},
        {"Main", 31823, "Manage in bulk", OpensModal("CSelectUserFeaturesDialog")},
        // The series of the sample data; the walk's own is the first.
        {"Main", kFirstMapCommand, "NZ sample 1:1,000,000",
         First(run(kFirstMapCommand + 1), Changes("the map shown", currentMap))},
        {"Main", kFirstMapCommand + 1, "NZ sample 1:4,000,000",
         Then(Changes("the map shown", currentMap), run(kFirstMapCommand))},
        {"Main", kFirstMapCommand + 2, "NZ sample 1:400,000",
         Then(Changes("the map shown", currentMap), run(kFirstMapCommand))},
        {"Main", kFirstMapCommand + 3, "NZ sample vector 1:500,000",
         Then(Changes("the map shown", currentMap), run(kFirstMapCommand))},
        {"Main", ID_HELP_INDEX, "Help contents", OpensLink()},
        {"Main", 31854, "About connected GPS", ShowsBox(noGps)},
        {"Main", 230, "Supported GPS's", OpensModal("CSupportedGPSDialog")},
        {"Main", ID_APP_ABOUT, "About Tarnwick", OpensModal("CAboutDlg")},

        // The print preview's and the page navigator's right-click menus.
        {"Print preview", 116, "Save high quality", AsksForFile()},
        {"Page navigator, on a page", CAltPrintPreviewDialog::kToggleOrientationCommand,
         "Toggle landscape / portrait", Changes("the planned pages", PlannedPages)},
        {"Page navigator, on a page", CAltPrintPreviewDialog::kDeletePageCommand, "Delete",
         Changes("the planned pages", PlannedPages)},
        {"Page navigator, on a page", CAltPrintPreviewDialog::kPreviewPageCommand, "Preview this",
         OpensWindow("CPrintPreviewDialog")},
        {"Page navigator, on a page", CAltPrintPreviewDialog::kPrintPageCommand, "Print this", AsksForFile()},
        {"Page navigator, on a page", CAltPrintPreviewDialog::kPrintAllCommand, "Print all", AsksForFile()},
        // The new page lies where the click was: taken away again, so that the
        // next click there is beside the pages.
        {"Page navigator, beside the pages", CAltPrintPreviewDialog::kNewPageCommand, "New",
         Then(Changes("the planned pages", PlannedPages),
              [] {
                  CPreviewRectangles& pages = Find<CAltPrintPreviewDialog>()->GetPlannedPages();
                  pages.RemoveAt(pages.GetCount() - 1);
              })},
        {"Page navigator, beside the pages", CAltPrintPreviewDialog::kPrintAllOffPageCommand, "Print all",
         AsksForFile()},

        // The route window's waypoint list, the middle waypoint selected.
        {"Waypoints", CManageNavigationRouteDialog::kMoveDownCommand, "Move down",
         Changes("the waypoints listed", ListedWaypoints)},
        {"Waypoints", CManageNavigationRouteDialog::kMoveUpCommand, "Move up",
         Changes("the waypoints listed", ListedWaypoints)},
        {"Waypoints", CManageNavigationRouteDialog::kRemoveCommand, "Remove",
         Changes("the waypoints listed", ListedWaypoints)},
        {"Waypoints", CManageNavigationRouteDialog::kGoToCommand, "Go to",
         First([&world] { world.View().GoToPosition(kValleyStart.north, kValleyStart.east, true); },
               Changes("the marker", marker))},
        {"Waypoints", CManageNavigationRouteDialog::kPropertiesCommand, "Waypoint properties",
         OpensModal("CUserFeaturePropertiesDialog")},

        // The import window's list, the track that matches a stored one selected.
        {"Import", CFullImportDialog::kProperties, "Properties", OpensModal("CTrackPropertiesDialog")},
        {"Import", CFullImportDialog::kGoTo, "Go to",
         First([&world] { world.View().GoToPosition(kValleyStart.north, kValleyStart.east, true); },
               Changes("the marker", marker))},
        {"Import", CFullImportDialog::kImport, "Import", ShowsBox("")},
        {"Import", CFullImportDialog::kSelectAll, "Select all", Changes("the rows selected", SelectedImportRows)},
        {"Import", CFullImportDialog::kSelectNew, "Select new", Changes("the rows selected", SelectedImportRows)},

        // The track profiles' Action menu.
        {"Track profiles", CTrackProfileDialog::kCopyCommand, "Copy", Changes("the clipboard", clipboard)},
        {"Track profiles", CTrackProfileDialog::kSaveAsCommand, "Save as", AsksForFile()},

        // The right-click menu of a track profile's graph, at the middle of the ridge walk's curve.
        {"Track profile graph", CGraphWnd::kGoToCommand, "Go to",
         First([&world] { world.View().GoToPosition(kValleyStart.north, kValleyStart.east, true); },
               Changes("the marker", marker))},
        {"Track profile graph", CGraphWnd::kNewPointFeatureCommand, "New point feature",
         OpensModal("CUserFeaturePropertiesDialog")},
        {"Track profile graph", CGraphWnd::kSplitCommand, "Split",
         Then(Changes("the features stored", featureCount), [&view] { view.OnUndo(); })},

        // The map's menus in its modes. Joining, the ridge walk waiting and the mouse over the valley walk.
        {"Joining", 111, "Stop joining", Changes("joining", joining)},
        {"Joining", 117, "Join to this", ShowsBox("Features Ridge walk and Valley walk will be joined")},
        // Moving the hut, the click over nothing.
        {"Moving", 31810, "Stop moving", Changes("moving", moving)},
        {"Moving", 106, "Move to here", Then(Changes("the hut's row", hutRow), undoLastStep)},
        {"Moving", 108, "Move to coords", OpensModal("CCoordSearchDialog")},
        // Drawing the ridge walk; measuring from the place clicked last.
        {"Drawing", ID_STOP_DRAWING, "Stop drawing", Changes("drawing", drawing)},
        {"Measuring", ID_STOP_DRAWING, "Stop measuring", Changes("measuring", measuring)},
        // User features hidden.
        {"Hidden features", 31866, "Measure distance", Changes("measuring", measuring)},
        {"Hidden features", 31813, "User features on screen",
         Changes("user features on screen", flag([&view] { return view.GetOptions().ShowUserFeaturesOnScreen; }))},
        // Building the stored route, over nothing, over its leg and over a point it does not hold.
        {"Building, over the route", 32002, "Insert new point in nav route",
         Then(Changes("the features stored", featureCount), undoLastStep)},
        {"Building, over the route", 31830, "Properties", OpensModal("CTabbedNavigationRouteDialog")},
        {"Building, over another point", 221, "Add existing point to nav route",
         Then(Changes("the route's stored record", routeRecord), undoLastStep)},
        {"Building, over another point", 31830, "Properties", OpensModal("CUserFeaturePropertiesDialog")},
        // A stored route reads its waypoints back as points of its own: a route
        // started from a point holds that point, over which the walk clicks.
        {"Building, over a waypoint", 222, "Stop building nav route",
         ShowsBox("Nav route is invalid because it has less than 2 points")},
        {"Building, over a waypoint", 219, "Add new point to nav route",
         Skipped("adds a point as the other building menus do, and would leave a route of two points behind")},
        {"Building, over a waypoint", 31810, "Move", Changes("moving", moving)},
        {"Building, over a waypoint", 31830, "Properties", OpensModal("CUserFeaturePropertiesDialog")},
        {"Building, over a waypoint", 31807, "Delete", ShowsBox("Do you really want to delete")},
    };
    for (const char* window : {"Building, over nothing", "Building, over the route", "Building, over another point"}) {
        rows.push_back({window, 222, "Stop building nav route", Changes("route building", building)});
        rows.push_back({window, 219, "Add new point to nav route",
                        Then(Changes("the features stored", featureCount), undoLastStep)});
        if (std::string(window) != "Building, over nothing")
            rows.push_back({window, 31807, "Delete", ShowsBox("Do you really want to delete")});
    }
    // The items every feature's menu has.
    for (const auto& [window, name] : {std::pair{"Point", "Kime Hut"}, std::pair{"Track", "Ridge walk"},
                                       std::pair{"Navigation route", "Tops route"}}) {
        const std::vector<std::tuple<int, std::string, Effect>> common = {
            {31819, std::string(name) + " to GPS", ShowsBox(noGps)},
            {203, std::string(name) + " to XML/GPX file", AsksForFile()},
            {31901, std::string(name) + " to email as XML/GPX file", MailsFile()},
            {31969, "Features to GPS", OpensModal("CProximityDialog")},
            {31970, "Features to XML/GPX file", OpensModal("CProximityDialog")},
            {31999, "Features to XML/GPX Email", OpensModal("CProximityDialog")},
            {31866, "Measure distance", Changes("measuring", measuring)},
            {31825, "Point feature", OpensModal("CUserFeaturePropertiesDialog")},
            {31972, "Track", Then(Changes("drawing", drawing), endNewTrack)},
            {31810, "Move", Changes("moving", flag([&view] { return view.IsMoving(); }))},
            {32003, "Manage nearby features", OpensModal("CProximityDialog")},
        };
        for (const auto& [command, item, effect] : common)
            rows.push_back({window, command, item, effect});
    }
    for (const char* window : {"Track", "Navigation route"}) {
        rows.push_back({window, 31872, "Join", Changes("joining", flag([&view] { return view.IsJoining(); }))});
        // The offscreen platform has no OpenGL: the 3D view says it cannot start.
        rows.push_back({window, 31994, "Fly 3D", ShowsBox(no3D)});
        rows.push_back({window, 32019, "Present 3D", ShowsBox(no3D)});
    }
    // The management window's menu bar and its right-click menu ("Action").
    using Manage = CManageUserFeaturesDialog;
    const std::vector<std::tuple<int, const char*, Effect>> manageItems = {
        {Manage::kExportToGps, "Export to GPS", ShowsBox(noGps)},
        {Manage::kExportToFile, "Export to XML/GPX file", AsksForFile()},
        {Manage::kExportToCsv, "Export to CSV file", AsksForFile()},
        {Manage::kEmailFile, "Email XML/GPX file", MailsFile()},
        {Manage::kUrl, "Url", OpensLink()},
        {Manage::kGoTo, "Go to", First([&world] { world.View().GoToPosition(kValleyStart.north, kValleyStart.east, true); },
                                       Changes("the marker", marker))},
        {Manage::kPrintReport, "Print report", AsksForFile()},
        {Manage::kChangePhotoPath, "Change photo path", OpensModal("CChangePhotoPathsDialog")},
        {Manage::kJoin, "Join", ShowsBox("Features Ridge walk and Valley walk will be joined")},
        {Manage::kTrackProfiles, "Track profiles", OpensWindow("CTrackProfileDialog")},
        {Manage::kSelectAll, "Select all", Changes("the rows selected", manageSelection)},
        {Manage::kProperties, "Properties", OpensModal("CUserFeaturePropertiesDialog")},
        {Manage::kDelete, "Delete", ShowsBox("Are you sure you want to delete 1 user features?")},
    };
    for (const char* window : {"Manage user features", "Manage user features, right click"})
        for (const auto& [command, item, effect] : manageItems)
            rows.push_back({window, command, item, effect});
    rows.push_back({"Manage user features", Manage::kAddMore, "Add more", OpensModal("CSelectUserFeaturesDialog")});
    rows.push_back(
        {"Manage user features", Manage::kExcludeMore, "Exclude more", OpensModal("CSelectUserFeaturesDialog")});
    // The feature menus while the management window is open: the items it leaves enabled act as they do without it.
    const std::pair<std::string, std::vector<int>> whileManaging[] = {
        {"Point", {31830, 31807, 31825, 31972, 31838, 31810}},
        {"Track", {31794, 31847, 187, 31830, 31807, 31825, 31972, 31838, 31810, 31912, 32021, 31994, 32019}},
        {"Navigation route", {31830, 31807, 31825, 31972, 31838, 31810, 217, 32021, 31994, 32019}}};
    const std::vector<Row> base = rows;
    for (const auto& [window, commands] : whileManaging)
        AddCopies(rows, base, window, window + ", management window open", commands);
    return rows;
}

// The rows of a window's list with the names, selected as a user selects them.
void SelectRows(QAbstractItemView* list, const std::vector<QString>& names, int nameColumn)
{
    QItemSelectionModel* selection = list->selectionModel();
    selection->clear();
    QAbstractItemModel* model = list->model();
    for (int row = 0; row < model->rowCount(); ++row)
        for (const QString& name : names)
            if (model->index(row, nameColumn).data().toString() == name)
                selection->select(model->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// The centre of the first selected row of a list, where a right click goes.
QPoint SelectedRowCentre(QAbstractItemView* list)
{
    const QModelIndexList rows = list->selectionModel()->selectedRows();
    return rows.isEmpty() ? QPoint(5, 5) : list->visualRect(rows.front()).center();
}

// Answers a modal dialog by walking it once it is up (from the event loop, so
// that the timer closing the dialogs its items open is free to run), then
// cancelling it.
std::function<bool(QWidget*)> WalkInside(const std::function<void(QWidget*)>& walk)
{
    return [walk](QWidget* dialog) {
        QPointer<QWidget> shown = dialog;
        QTimer::singleShot(0, [walk, shown] {
            if (!shown)
                return;
            walk(shown);
            if (auto* modal = qobject_cast<QDialog*>(shown.data()))
                modal->reject();
        });
        return true;
    };
}

} // namespace

TEST(MenuWalk, EveryEnabledItemOfEveryMenuRunsItsCommand)
{
    const QByteArray folder = qgetenv("TARNWICK_SAMPLE_DATA_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "runs on the sample data (CTest's menu_walk)";
    if (QGuiApplication::platformName() != "offscreen")
        GTEST_SKIP() << "expects the 3D view not to start, as offscreen (CTest's menu_walk)";
    MenuWalkWorld world(folder.toStdString());
    ASSERT_TRUE(world.Start());
    // The windows opened to be walked in their turn, some walked while they are up.
    Walker* walking = nullptr;
    std::vector<Row> rows = Table(world, walking);
    auto accept = [](QWidget* dialog) {
        static_cast<QDialog*>(dialog)->accept();
        return true;
    };
    Effect import = AnswersModal("CFullImportDialog", WalkInside([&walking](QWidget* dialog) {
        auto* list = dialog->findChild<CListCtrlX*>();
        auto select = [list] {
            list->clearSelection();
            for (int row = 0; row < list->topLevelItemCount(); ++row)
                for (int column = 0; column < list->columnCount(); ++column)
                    if (list->topLevelItem(row)->text(column).endsWith("Ridge walk"))
                        list->topLevelItem(row)->setSelected(true);
        };
        walking->Walk("Import", RightClick(list->viewport(), [list] { return SelectedRowCentre(list); }), select);
    }));
    import.file = world.gpx;
    import.before = [&world] { world.WriteImportFile(); };
    const Row openings[] = {
        {"Opening", 31823, "Manage in bulk", Keeping(AnswersModal("CSelectUserFeaturesDialog", accept))},
        {"Opening", CManageUserFeaturesDialog::kTrackProfiles, "Track profiles",
         Keeping(OpensWindow("CTrackProfileDialog"))},
        {"Opening", 31814, "Print map preview", Keeping(OpensWindow("CPrintPreviewDialog"))},
        {"Opening", 31917, "Print map preview navigator", Keeping(OpensWindow("CAltPrintPreviewDialog"))},
        {"Opening", 31830, "Properties",
         AnswersModal("CTabbedNavigationRouteDialog", WalkInside([&walking](QWidget* dialog) {
                          auto* page = dialog->findChild<CManageNavigationRouteDialog*>();
                          if (auto* tabs = dialog->findChild<QTabWidget*>())
                              tabs->setCurrentWidget(page);
                          QTreeView* waypoints = page->GetList();
                          auto select = [waypoints] {
                              waypoints->selectionModel()->select(waypoints->model()->index(1, 0),
                                                                  QItemSelectionModel::ClearAndSelect |
                                                                      QItemSelectionModel::Rows);
                          };
                          walking->Walk("Waypoints", RightClick(waypoints->viewport(), [waypoints] {
                                            return SelectedRowCentre(waypoints);
                                        }), select);
                      }))},
        {"Opening", 31845, "Import from file", import},
    };
    rows.insert(rows.end(), std::begin(openings), std::end(openings));
    Walker walker(std::move(rows));
    walking = &walker;
    CQuillonView& view = world.View();

    // The map's right-button menus, over nothing and over each kind of feature.
    const std::pair<const char*, CGroundPoint> places[] = {
        {"Map", kEmpty}, {"Point", kHut}, {"Track", kRidgeMiddle}, {"Navigation route", kRouteLeg}};
    for (const auto& [window, place] : places)
        walker.Walk(window, world.RightClickAt(place), [&world, place] { world.Prepare(place); });

    // The main window's menus, left to right; then Edit again, for Redo once Undo has run.
    for (QAction* title : world.Frame().menuBar()->actions())
        if (QMenu* menu = title->menu())
            walker.Walk("Main", MenuOfBar(menu), [&world] { world.Prepare(kEmpty); });
    walker.Walk("Main", MenuOfBar(world.MainMenu("&Edit")), [&world] { world.Prepare(kEmpty); });

    // The vector series' right-button menu, and the map-object info window it opens.
    world.RunCommand(kFirstMapCommand + 3);
    walker.Walk("Vector map", world.RightClickAt(kVectorEmpty), [&world] { world.Prepare(kVectorEmpty); });
    auto* info = menuwalk::Shown<CMapObjectInfoDialog>();
    ASSERT_NE(info, nullptr);
    for (QAction* title : info->GetDialogMenu()->actions())
        walker.Walk("Map object info", MenuOfBar(title->menu()));
    world.RunCommand(kFirstMapCommand);

    // The management window: its menu bar, then its right-click menu, each
    // with a point, then with the two tracks selected.
    world.Prepare(kEmpty);
    ASSERT_TRUE(walker.Choose("Opening", MenuOfBar(world.MainMenu("&User features")), 31823));
    auto* manage = qobject_cast<CManageUserFeaturesDialog*>(view.GetManageFeaturesWindow());
    ASSERT_NE(manage, nullptr);
    QTreeView* list = manage->List();
    const std::vector<QString> selections[] = {{"Kime Hut"}, {"Ridge walk", "Valley walk"}};
    for (const std::vector<QString>& names : selections) {
        auto select = [list, names] { SelectRows(list, names, 1); };
        for (QAction* title : manage->GetDialogMenu()->actions())
            walker.Walk("Manage user features", MenuOfBar(title->menu()), select);
        walker.Walk("Manage user features, right click",
                    RightClick(list->viewport(), [list] { return SelectedRowCentre(list); }), select);
    }

    // The track profiles of the tracks, from the management window.
    SelectRows(list, {"Ridge walk"}, 1);
    ASSERT_TRUE(walker.Choose("Opening", MenuOfBar(manage->ActionMenu()), CManageUserFeaturesDialog::kTrackProfiles));
    auto* profiles = menuwalk::Shown<CTrackProfileDialog>();
    ASSERT_NE(profiles, nullptr);
    for (QAction* title : profiles->GetDialogMenu()->actions())
        walker.Walk("Track profiles", MenuOfBar(title->menu()));
    // The graph's right-click menu at the middle of the curve.
    CGraphWnd* graph = profiles->GetTabCtrl().GetGraphWnd(profiles->GetTabCtrl().currentIndex());
    ASSERT_NE(graph, nullptr);
    ASSERT_FALSE(graph->GetGraph().GetSeries().empty());
    walker.Walk("Track profile graph", RightClick(graph, [graph] {
                    const std::vector<CGraphPoint>& points = graph->GetGraph().GetSeries().front()->m_Points;
                    return points.empty() ? QPoint() : graph->GetGraph().MapPoint(points[points.size() / 2]);
                }));
    profiles->close();

    // The map's feature menus while the management window is open.
    for (const auto& [window, place] : {std::pair{"Point, management window open", kHut},
                                        std::pair{"Track, management window open", kRidgeMiddle},
                                        std::pair{"Navigation route, management window open", kRouteLeg}})
        walker.Walk(window, world.RightClickAt(place), [&world, place] { world.Prepare(place); });
    manage->close();
    Settle({}, 20);

    // The print preview and the page navigator, each by its right-click menu.
    world.Prepare(kEmpty);
    ASSERT_TRUE(walker.Choose("Opening", MenuOfBar(world.MainMenu("&File")), 31814));
    auto* preview = menuwalk::Shown<CPrintPreviewDialog>();
    ASSERT_NE(preview, nullptr);
    walker.Walk("Print preview", RightClick(preview, [preview] { return preview->rect().center(); }));
    preview->close();
    world.Prepare(kEmpty);
    ASSERT_TRUE(walker.Choose("Opening", MenuOfBar(world.MainMenu("&File")), 31917));
    auto* navigator = menuwalk::Shown<CAltPrintPreviewDialog>();
    ASSERT_NE(navigator, nullptr);
    auto pageCentre = [navigator] {
        const CPreviewRectangles& pages = navigator->GetPlannedPages();
        return pages.GetCount() ? navigator->PageScreenRect(pages.GetAt(0)->GetRect()).normalized().center()
                                : navigator->rect().center();
    };
    // A page to act on, however many the items before left.
    auto onePage = [navigator] {
        if (navigator->GetPlannedPages().GetCount() == 0)
            navigator->OnNewPage();
    };
    walker.Walk("Page navigator, on a page", RightClick(navigator, pageCentre), onePage);
    walker.Walk("Page navigator, beside the pages",
                RightClick(navigator, [navigator] { return QPoint(navigator->width() - 3, 3); }), onePage);
    navigator->close();
    Settle({}, 20);

    // The navigation route's waypoint list, in its property window, and the
    // import window's list on a file of one waypoint.
    world.Prepare(kRouteLeg);
    ASSERT_TRUE(walker.Choose("Opening", world.RightClickAt(kRouteLeg), 31830));
    world.Prepare(kEmpty);
    ASSERT_TRUE(walker.Choose("Opening", MenuOfBar(world.MainMenu("&User features")), 31845));

    // The map's menus in its modes, each mode entered again before each item.
    auto entering = [&world](CGroundPoint on, int command, CGroundPoint over) {
        return [&world, on, command, over] {
            world.Prepare(on);
            world.Router().Execute(command);
            world.Hover(over);
        };
    };
    walker.Walk("Joining", world.RightClickAt(kValleyMiddle), entering(kRidgeMiddle, 31872, kValleyMiddle));
    walker.Walk("Moving", world.RightClickAt(kEmpty), entering(kHut, 31810, kEmpty));
    walker.Walk("Drawing", world.RightClickAt(kRidgeMiddle), entering(kRidgeMiddle, 31794, kRidgeMiddle));
    walker.Walk("Measuring", world.RightClickAt(kEmpty), entering(kEmpty, 31866, kEmpty));
    walker.Walk("Hidden features", world.RightClickAt(kHut), [&world] {
        world.Prepare(kHut);
        if (world.View().GetOptions().ShowUserFeaturesOnScreen)
            world.Router().Execute(31813);
    });
    if (!view.GetOptions().ShowUserFeaturesOnScreen)
        world.Router().Execute(31813);
    ASSERT_NE(view.CreateFeatureFromSearchResult("Tarn", "", kTarn.north, kTarn.east), 0u);
    const std::pair<const char*, CGroundPoint> building[] = {{"Building, over nothing", kVectorEmpty},
                                                             {"Building, over the route", kRouteLeg},
                                                             {"Building, over another point", kTarn}};
    for (const auto& [window, over] : building)
        walker.Walk(window, world.RightClickAt(over), entering(kRouteLeg, 217, over));
    // Moving a waypoint leaves the route being built: Esc again ends that, deleting the route of one point.
    walker.Walk("Building, over a waypoint", world.RightClickAt(kTarn), [&world, entering] {
        world.Prepare(kTarn);
        entering(kTarn, 31838, kTarn)();
    });
    world.Prepare(kEmpty);
    world.Prepare(kEmpty);

    walker.ExpectEveryRowReached();
}

// The 3D view's right-button menus over empty ground, the hut, the ridge walk
// and the route, and the menu of a flight, on an X display where the view
// gets its OpenGL context (Mesa's llvmpipe).
TEST(MenuWalk, EveryEnabledItemOfThe3DViewsMenusRunsItsCommand)
{
    const QByteArray folder = qgetenv("TARNWICK_SAMPLE_DATA_DIR");
    if (folder.isEmpty() || QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "runs on the sample data on an X display (CTest's menu_walk_3d)";
    MenuWalkWorld world(folder.toStdString());
    ASSERT_TRUE(world.Start());
    CQuillonView& view = world.View();
    // Every frame is drawn in software: a small window keeps the walk short.
    world.Frame().resize(560, 420);
    ASSERT_TRUE(Settle([&view] { return view.IsInSizeMove(); }, 2000));
    ASSERT_TRUE(Settle([&view] { return !view.IsInSizeMove(); }, 3000));

    Walker* walking = nullptr;
    const std::vector<Row> all = Table(world, walking);
    std::vector<Row> rows;
    AddCopies(rows, all, "Map", "3D map", {32003, 31969, 31970, 31999, 31825, 32008});
    AddCopies(rows, all, "Point", "3D point", {31810, 197, 31942, 31830, 31807, 31825, 31838});
    // Its exports read as the places they go to.
    rows.push_back({"3D point", 31819, "GPS", ShowsBox("Could not find GPS after searching all ports")});
    rows.push_back({"3D point", 203, "XML/GPX file", AsksForFile()});
    rows.push_back({"3D point", 31901, "Email XML/GPX file", MailsFile()});
    AddCopies(rows, all, "Track", "3D track",
              {31819, 203, 31901, 31969, 31970, 31999, 31810, 31872, 31847, 31912, 187, 31830, 31807, 31825, 31838,
               32003, 31864, 32021});
    AddCopies(rows, all, "Navigation route", "3D navigation route",
              {31819, 203, 31901, 31969, 31970, 31999, 31810, 31872, 217, 32021, 31830, 31807, 31825, 31972, 31838});
    AddCopies(rows, all, "Presenting", "Presenting", {31958});
    const auto in3D = [&view] { return Text(view.Is3DMode()); };
    rows.push_back({"Main, in 2D", 31991, "3D", Changes("3D mode", in3D)});
    rows.push_back({"Main, in 3D", 31991, "Normal", Changes("3D mode", in3D)});
    // A flight runs in a loop of its own: its menu is walked from that loop
    // while the camera moves, and the flight stopped should the walk have left it on.
    auto animating = [&view] { return Text(view.Get3DViewPort() && view.Get3DViewPort()->IsAnimating()); };
    auto flight = [&world, &view, &walking, animating] {
        if (animating() != "on")
            return false;
        QTimer::singleShot(0, [&world, &view, &walking] {
            walking->Walk("3D flight", world.RightClickAt(kCentre));
            view.OnStopPlay();
        });
        return true;
    };
    for (const char* window : {"3D track", "3D navigation route"})
        rows.push_back({window, 31989, "Fly", RunsUntilEnded("the flight", flight)});
    rows.push_back({"3D flight", 31990, "Stop play", Changes("the flight", animating)});
    Walker walker(std::move(rows));
    walking = &walker;

    ASSERT_TRUE(walker.Choose("Main, in 2D", MenuOfBar(world.MainMenu("&View")), 31991));
    // The window may make its surface anew for GL when the 3D surface first
    // joins it, which the view answers with a reset: the first frames settle.
    ASSERT_TRUE(Settle(
        [&view] {
            C3DViewWidget* widget = view.Get3DWidget();
            return widget && widget->isVisible() && widget->context() &&
                   widget->RepaintNow() == C3DQuillonViewPort::kFrameDrawn && view.Get3DWidget() == widget;
        },
        10000));
    Settle({}, 100);
    ASSERT_TRUE(view.Is3DMode());

    const std::pair<const char*, CGroundPoint> places[] = {
        {"3D map", kEmpty}, {"3D point", kHut}, {"3D track", kRidgeMiddle}, {"3D navigation route", kRouteLeg}};
    for (const auto& [window, place] : places)
        walker.Walk(window, world.RightClickAt(place), [&world, place] { world.Prepare(place); });

    world.Prepare(kEmpty);
    ASSERT_TRUE(walker.Choose("Main, in 3D", MenuOfBar(world.MainMenu("&View")), 31991));
    walker.ExpectEveryRowReached();
}

} // namespace menu_walk_test
