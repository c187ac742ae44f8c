// The world a map-view test runs the program in: a maps folder of small NZTM
// raster series made once for the test program, a program folder of its own
// with "Series.dat" and "Sheets.dat" for each test, and the program started
// on them with its map shown.
#pragma once

#include "ShellFixture.h"

#include "app/commands/CommandRouter.h"
#include "app/shell/MainFrame.h"
#include "app/view/QuillonView.h"
#include "geodata/geometry/Geometry.h"
#include "platform/SingleInstance.h"
#include "support/SeriesTableWriter.h"

#include <QColor>
#include <QImage>
#include <QPoint>

#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <vector>

// The series grid: segments of 100 pixels, their north-west corner at the origin.
inline constexpr int kViewNorthOrigin = 5460000;
inline constexpr int kViewEastOrigin = 1740000;
inline constexpr int kSegmentPixels = 100;
// Rows and columns of segments in every series folder of the maps folder.
inline constexpr int kFixtureRows = 12;
inline constexpr int kFixtureColumns = 16;

// The series rows, in table order.
enum FixtureSeries : int {
    kTopo1k,     // "Topo 1km", class "Topo", 1 km segments, 1:50,000, steps 0 to 7
    kTopo500,    // "Topo 500m", class "Topo", 500 m segments, 1:25,000, steps -3 to 9
    kAerial,     // "Aerial", class "Photo", 1 km segments, 1:10,000
    kHidden,     // "Hidden series", hidden, class "Topo"
    kAndroid,    // "Android maps", in "android" (passed over when the remembered map is gone)
    kGarmin,     // "1:50,000 [Garmin]", in "Garmin50"
    kLater,      // "Later series": its folder does not exist until a test makes it
    kFixtureSeriesCount
};

std::vector<SeriesRow> FixtureSeriesRows();
// The colour of the segment (row, column) of a series: every segment has its own.
QColor SegmentColour(int series, int row, int column);
// The maps folder of this test program (made on first use, removed at exit).
std::string FixtureMapsFolder();

// The ground centre of segment (row, column) of a series with the ground size.
CGroundPoint SegmentCentre(int row, int column, int groundSize);

// The centre of segment (3, 4) of the 1 km series, and its latitude and
// longitude from PROJ (northing first on EPSG:2193):
//   echo "5456500 1744500" | cs2cs -f "%.9f" EPSG:2193 EPSG:4167
//   -41.029905680	174.718902379 0.000000000
inline constexpr CGroundPoint kSavedPlace{5456500, 1744500};
inline constexpr double kSavedLatitude = -41.029905680;
inline constexpr double kSavedLongitude = 174.718902379;

// Within the metres of each other along both axes.
bool NearGround(CGroundPoint a, CGroundPoint b, int metres);
std::string DescribeGround(CGroundPoint point);
// The texts of the Map menu's items, in order.
QStringList MapMenuItems(CMainFrame& frame);
// Runs the command as its menu item does, its state brought up to date
// first; a test failure when it has no action or the action is disabled.
void TriggerMenuCommand(CMainFrame& frame, int command);

// Gives the test the view's private state as the mouse tools and dialogs will set it.
class QuillonViewTestAccess {
public:
    explicit QuillonViewTestAccess(CQuillonView& view) : m_view(view) {}
    bool& Drawing() { return m_view.m_bDrawing; }
    bool& Moving() { return m_view.m_bMoving; }
    bool& Measuring() { return m_view.m_bMeasuring; }
    bool& CaptureDialogOpen() { return m_view.m_bCaptureDialogOpen; }
    CGroundPoint& CursorMap() { return m_view.m_ptCursorMap; }
    CGroundPoint& Context() { return m_view.m_ptContext; }
    QPointer<QWidget>& ManageFeaturesWindow() { return m_view.m_hManageFeaturesWnd; }
    CStringX& ImportDirectory() { return m_view.m_strImportDirectory; }
    CStringX& ImportExtension() { return m_view.m_strImportExtension; }
    bool& GpsBusy() { return m_view.m_bGpsBusy; }
    // The live position shown (east 0: none) and its heading.
    CGroundPoint LivePoint() const { return m_view.m_LivePosition.point; }
    int LiveHeading() const { return m_view.m_LivePosition.heading; }
    QPointer<QWidget>& Navigator() { return m_view.m_pNavigator; }
    // The feature a context menu was opened on; the view holds one reference.
    CUserFeature*& ContextFeature() { return m_view.m_pContextFeature; }

private:
    CQuillonView& m_view;
};

// One run of the program on a program folder of its own.
class ViewWorld {
public:
    struct Tables {
        std::vector<SeriesRow> series = FixtureSeriesRows();
        bool writeSeries = true;
        bool writeSheets = true;
        std::string seriesBytes; // when not empty, "Series.dat" as it is
        std::string sheetsBytes; // when not empty, "Sheets.dat" as it is
    };

    ViewWorld() : ViewWorld(Tables()) {}
    // With a program folder given, the program runs on that folder's tables
    // and maps (the sample data) and nothing is written there.
    explicit ViewWorld(const Tables& tables, std::optional<std::string> programFolder = std::nullopt);
    ~ViewWorld();

    ShellEnvironment& Environment() { return m_world; }
    std::string ProgramFolder() const { return m_world.DataFolder(); }

    // Starts the program and lets it finish opening its map; the view is
    // given a fixed size first.
    void Start(const QStringList& arguments = {"tarnwick"});
    // Closes the window as the user does and ends the run.
    void Stop();
    bool IsRunning() const { return m_app != nullptr; }

    CQuillonApp& App() { return *m_app; }
    CMainFrame& Frame() { return *m_app->GetMainFrame(); }
    CQuillonView& View() { return *m_app->GetView(); }
    QuillonViewTestAccess Access() { return QuillonViewTestAccess(View()); }
    // Chooses the command in its menu, as a user does, once its update has
    // enabled it (a failed check when it is not on offer).
    void Choose(int command);

private:
    ShellEnvironment m_world;
    std::unique_ptr<CQuillonApp> m_app;
};

// Asks the running program to show a position over its socket, as another
// program does, serving the program's events meanwhile; no answer on a failure.
std::optional<tarnwick::InstanceAnswer> AskPosition(float latitude, float longitude);
// Asks the running program to close over its socket, as a new instance of
// it does, serving the program's events meanwhile; no answer on a failure.
std::optional<tarnwick::InstanceAnswer> AskClose();

// The fixture's tables with a change.
inline ViewWorld::Tables ChangedTables(const std::function<void(ViewWorld::Tables&)>& change)
{
    ViewWorld::Tables tables;
    change(tables);
    return tables;
}

// Runs the event loop until the condition holds; false when it does not within the time.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);
// The map has finished opening: loaded, and laid out in the window at its
// centre. A start, a reload and a change of series load the map and finish
// opening it later from the event loop; between the two the view counts its
// map as loaded but has no place yet (its centre is no ground point).
bool MapOpened(const CQuillonView& view);
// The first pixel where two pictures of one size differ, or none.
std::optional<QPoint> FirstDifference(const QImage& a, const QImage& b);
// The settings records of the state blob the settings file holds now.
std::vector<uint8_t> StoredRecord(const std::string& name);
// A state blob with the records written into the settings file, replacing it.
void StoreRecords(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& records);
// A parameter block with unsigned values, as the view writes its records.
std::vector<uint8_t> UIntBlock(const std::vector<std::pair<std::string, uint32_t>>& values);
std::vector<uint8_t> TextBlock(const std::vector<std::pair<std::string, std::string>>& values);
uint32_t BlockUInt(const std::vector<uint8_t>& block, const std::string& name);
std::string BlockText(const std::vector<uint8_t>& block, const std::string& name);
// "MapCenter<class>" of a latitude and longitude in degrees.
std::vector<uint8_t> CentreBlock(double latitude, double longitude);
