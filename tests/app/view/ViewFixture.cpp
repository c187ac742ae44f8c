/*
 * Builds the world that map-view tests run the program in: a maps folder of flat-coloured JPEG
 * segments, written once per test process, and per-run program folders holding the series and
 * sheets tables. The ViewWorld constructor writes those tables and the machine's maps-folder
 * setting before Start, so the program finds them when it launches. The destructor stops a run
 * that is still going. The other helpers wait on the event loop, drive menu commands, send
 * requests over the instance socket, and read or write the settings state blob and its parameter
 * blocks.
 */
#include "ViewFixture.h"

#include "foundation/AppStateData.h"
#include "foundation/ByteStream.h"
#include "foundation/ParameterStreamer.h"
#include "geodata/coords/Projections.h"
#include "render/BaseQuillonViewPort.h"
#include "platform/SettingsStore.h"
#include "support/ImageJpeg.h"
#include "support/SeriesFolderWriter.h"
#include "support/SheetsTableWriter.h"
#include "support/TempFolder.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QElapsedTimer>
#include <QThread>

#include <fstream>
#include <future>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

struct SeriesShape {
    int groundSize; // metres a segment
    int rows;
    int columns;
};

// The 500 m series has twice the rows and columns, so it covers the same ground as the 1 km series
// (24 × 500 m = 12 × 1000 m north to south). Any series not named here gets a 2×2 grid of 1 km
// segments.
SeriesShape ShapeOf(int series)
{
    switch (series) {
    case kTopo500:
        return {500, 2 * kFixtureRows, 2 * kFixtureColumns};
    case kTopo1k:
    case kAerial:
        return {1000, kFixtureRows, kFixtureColumns};
    default:
        return {1000, 2, 2};
    }
}

SeriesRow Row(const char* name, const char* id, const char* path, const char* seriesClass, double scale, int minPercent,
              int maxPercent, int groundSize)
{
    SeriesRow row;
    row.sSeriesName = name;
    row.sSeriesID = id;
    row.sSeriesPath = path;
    row.sClass = seriesClass;
    row.sSeriesDisplayName = std::string(name) + " map";
    row.sProjection = "NZTM";
    row.fScale = scale;
    // Metres per pixel: a 500 m segment over 100 pixels gives 5.
    row.fResolution = static_cast<double>(groundSize) / kSegmentPixels;
    row.fPixelsPerSegment = kSegmentPixels;
    row.fNorthOrigin = kViewNorthOrigin;
    row.fEastOrigin = kViewEastOrigin;
    row.iMinScale = minPercent;
    row.iMaxScale = maxPercent;
    return row;
}

void WriteSeriesFolder(const fs::path& maps, int series)
{
    // The row is taken before the kLater check, so every series indexes the table. The kLater
    // folder is left unwritten so that a test can create it itself.
    const SeriesRow row = FixtureSeriesRows()[static_cast<size_t>(series)];
    if (series == kLater)
        return;
    const SeriesShape shape = ShapeOf(series);
    const SeriesFolderWriter writer(maps / row.sSeriesPath, ".jpg");
    // Each segment is placed by its pixel offset from the grid's north-west corner: row r starts r
    // × 100 pixels down and column c starts c × 100 pixels across.
    for (int r = 0; r < shape.rows; ++r)
        for (int c = 0; c < shape.columns; ++c)
            writer.Add(r * kSegmentPixels, c * kSegmentPixels,
                       MakeFlatJpeg(kSegmentPixels, kSegmentPixels, SegmentColour(series, r, c)));
}

std::string SheetsBytes()
{
    return SheetsTableBytes({
        // A row without a sheet name first: it is passed over.
        {1700000, 5400000, 1800000, 5500000, "TOPO", "", "All", "", ""},
        {1740000, 5448000, 1748000, 5460000, "TOPO", "BQ31", "Upper Hutt", "2", "2009"},
        {1748000, 5448000, 1756000, 5460000, "PHOTO", "BQ32", "Akatarawa", "1", "2012"},
    });
}

CByteStream StreamOf(const std::vector<uint8_t>& bytes)
{
    CByteStream stream;
    // An empty input writes nothing, so the stream is simply empty. The position goes back to 0 so
    // that a reader starts at the first byte.
    if (!bytes.empty())
        stream.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
    stream.SetPosition(0);
    return stream;
}

void LoadStoredState(CAppStateData& state)
{
    // Reads the whole "TarnwickData" settings value as the state blob.
    CByteStream blob = StreamOf(tarnwick::ReadSettingsBytes("TarnwickData"));
    state.Load(blob);
}

template <typename Put>
std::vector<uint8_t> Block(Put&& put)
{
    // The inner scope destroys the streamer before its bytes are copied, so anything it writes on
    // closing is included in the copy.
    CByteStream stream;
    {
        CParameterStreamer block(stream, CParameterStreamer::modeWrite);
        put(block);
    }
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetSize());
}

} // namespace

std::vector<SeriesRow> FixtureSeriesRows()
{
    return {
        Row("Topo 1km", "TOPO1K", "Topo1k", "Topo", 50000, 33, 400, 1000),
        Row("Topo 500m", "TOPO500", "Topo500", "Topo", 25000, 10, 800, 500),
        Row("Aerial", "PHOTO", "Aerial", "Photo", 10000, 2, 1200, 1000),
        [] {
            SeriesRow row = Row("Hidden series", "TOPOH", "Hidden", "Topo", 50000, 33, 400, 1000);
            row.bHidden = true;
            return row;
        }(),
        Row("Android maps", "AND", "android50", "Topo", 50000, 33, 400, 1000),
        Row("1:50,000 [Garmin]", "GARMIN", "Garmin50", "Garmin", 50000, 33, 400, 1000),
        Row("Later series", "LATER", "Later", "Later", 50000, 33, 400, 1000),
    };
}

QColor SegmentColour(int series, int row, int column)
{
    // Example: series 1, row 2, column 3 gives (21, 18, 70). Within the largest grid (24 rows, 32
    // columns) no channel wraps past 255, so every segment of a series has its own colour.
    return QColor(column * 7 % 256, row * 9 % 256, 40 + series * 30);
}

std::string FixtureMapsFolder()
{
    // These statics make the folder on the first call only and keep it for the life of the
    // process. Later calls just return its path.
    static TempFolder maps;
    static bool made = false;
    if (!made) {
        for (int series = 0; series < kFixtureSeriesCount; ++series)
            WriteSeriesFolder(maps.Path(), series);
        made = true;
    }
    return maps.Path().string();
}

CGroundPoint SegmentCentre(int row, int column, int groundSize)
{
    // Rows run south and columns run east. Row 3, column 4 at 1000 m gives N 5460000 − 3000 − 500
    // = 5456500 and E 1740000 + 4000 + 500 = 1744500, which is kSavedPlace.
    return {kViewNorthOrigin - row * groundSize - groundSize / 2, kViewEastOrigin + column * groundSize + groundSize / 2};
}

bool NearGround(CGroundPoint a, CGroundPoint b, int metres)
{
    return std::abs(a.north - b.north) <= metres && std::abs(a.east - b.east) <= metres;
}

std::string DescribeGround(CGroundPoint point)
{
    return "N" + std::to_string(point.north) + " E" + std::to_string(point.east);
}

QStringList MapMenuItems(CMainFrame& frame)
{
    QStringList items;
    // Every action in the menu is listed in order, including separators, which have no text.
    for (QAction* action : frame.GetRouter()->FindMenu("Map")->actions())
        items << action->text();
    return items;
}

void TriggerMenuCommand(CMainFrame& frame, int command)
{
    tarnwick::CommandRouter& router = *frame.GetRouter();
    QAction* action = router.GetAction(command);
    ASSERT_NE(action, nullptr) << command;
    // Updating the action first makes its enabled state reflect the program as it is now, rather
    // than as of the last menu display.
    router.UpdateAction(action);
    ASSERT_TRUE(action->isEnabled()) << command;
    action->trigger();
}

ViewWorld::ViewWorld(const Tables& tables, std::optional<std::string> programFolder) : m_world(programFolder)
{
    // With a program folder given, nothing at all is written, not even the AutoLoadPath setting.
    if (programFolder)
        return;
    const std::string program = m_world.DataFolder();
    if (tables.writeSeries)
        std::ofstream(program + "/Series.dat", std::ios::binary)
            << (tables.seriesBytes.empty() ? SeriesTableBytes(tables.series) : tables.seriesBytes);
    if (tables.writeSheets)
        std::ofstream(program + "/Sheets.dat", std::ios::binary)
            << (tables.sheetsBytes.empty() ? SheetsBytes() : tables.sheetsBytes);
    // The machine's maps folder: the options name none.
    tarnwick::WriteSettingsText("AutoLoadPath", FixtureMapsFolder(), "Machine");
}

ViewWorld::~ViewWorld()
{
    if (m_app)
        Stop();
}

void ViewWorld::Start(const QStringList& arguments)
{
    // The wait ends at once when the view has no viewport. Its result is ignored, so a map that
    // has not opened after 2 s does not fail the start.
    m_app = StartShell(arguments);
    CQuillonView* view = m_app->GetView();
    if (!view)
        return;
    // The map finishes opening from the event loop, once the window has its size.
    WaitUntil([&] { return !view->GetViewPort() || MapOpened(*view); }, 2000);
}

// This checks the command the same way TriggerMenuCommand does, on this run's frame. A failed
// ASSERT only returns from this function.
void ViewWorld::Choose(int command)
{
    QAction* action = Frame().GetRouter()->GetAction(command);
    ASSERT_NE(action, nullptr) << command;
    Frame().GetRouter()->UpdateAction(action);
    ASSERT_TRUE(action->isEnabled()) << command;
    action->trigger();
}

void ViewWorld::Stop()
{
    // The destructor calls this only while a run exists.
    StopShell(*m_app);
    m_app.reset();
}

namespace {

// The request sent from a thread of its own, as from another process, while
// this one serves the program's events: the program answers from its event loop.
std::optional<tarnwick::InstanceAnswer> AskRunningProgram(
    const std::function<std::optional<tarnwick::InstanceAnswer>()>& request)
{
    // The request runs on a thread of its own, while the loop below keeps serving events so that
    // the program can answer it. If 10 s pass first, get() still blocks until the request itself
    // ends.
    auto answer = std::async(std::launch::async, request);
    WaitUntil([&] { return answer.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; }, 10000);
    return answer.get();
}

} // namespace

std::optional<tarnwick::InstanceAnswer> AskPosition(float latitude, float longitude)
{
    return AskRunningProgram([=] { return tarnwick::SingleInstance::SendPosition(latitude, longitude, 5000); });
}

std::optional<tarnwick::InstanceAnswer> AskClose()
{
    return AskRunningProgram([] { return tarnwick::SingleInstance::SendClose(5000); });
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // A condition that already holds returns at once, without serving any events. The clock is
    // checked only after a failed check, so the wait can overrun by one round of at most about 21
    // ms.
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

bool MapOpened(const CQuillonView& view)
{
    // An empty view rect means the map is loaded but not yet laid out in the window.
    return view.IsMapLoaded() && view.GetViewPort() && !view.GetViewPort()->GetViewRect().isEmpty();
}

std::optional<QPoint> FirstDifference(const QImage& a, const QImage& b)
{
    // The images are assumed to be the same size. They are scanned row by row from the top left,
    // and the first mismatch is returned.
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return QPoint(x, y);
    return std::nullopt;
}

std::vector<uint8_t> StoredRecord(const std::string& name)
{
    CAppStateData state;
    LoadStoredState(state);
    CByteStream* record = state.GetStream(name);
    // A missing record and an empty record both give an empty vector.
    if (!record)
        return {};
    return std::vector<uint8_t>(record->GetData(), record->GetData() + record->GetSize());
}

void StoreRecords(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& records)
{
    CAppStateData state;
    // The state starts fresh, so any records stored before are dropped when the blob replaces the
    // setting.
    for (const auto& [name, bytes] : records) {
        CByteStream record = StreamOf(bytes);
        state.SetStream(name, record);
    }
    CByteStream blob;
    state.Save(blob);
    tarnwick::WriteSettingsBytes("TarnwickData", blob.GetData(), static_cast<size_t>(blob.GetSize()));
}

std::vector<uint8_t> UIntBlock(const std::vector<std::pair<std::string, uint32_t>>& values)
{
    return Block([&](CParameterStreamer& block) {
        for (const auto& [name, value] : values)
            block.PutUInt(name, value);
    });
}

std::vector<uint8_t> TextBlock(const std::vector<std::pair<std::string, std::string>>& values)
{
    return Block([&](CParameterStreamer& block) {
        for (const auto& [name, value] : values)
            block.PutString(name, value);
    });
}

uint32_t BlockUInt(const std::vector<uint8_t>& block, const std::string& name)
{
    CByteStream stream = StreamOf(block);
    CParameterStreamer reader(stream, CParameterStreamer::modeRead);
    return reader.GetUInt(name);
}

std::string BlockText(const std::vector<uint8_t>& block, const std::string& name)
{
    CByteStream stream = StreamOf(block);
    CParameterStreamer reader(stream, CParameterStreamer::modeRead);
    return reader.GetString(name);
}

std::vector<uint8_t> CentreBlock(double latitude, double longitude)
{
    // Converting the signed semicircles to uint32_t keeps their bit pattern modulo 2^32, so
    // southern (negative) latitudes survive a round trip through the unsigned block.
    int lat = 0;
    int lon = 0;
    tarnwick::DegreesToSemicircles(latitude, longitude, &lat, &lon);
    return UIntBlock({{"WLongitude", static_cast<uint32_t>(lon)}, {"WLatitude", static_cast<uint32_t>(lat)}});
}
