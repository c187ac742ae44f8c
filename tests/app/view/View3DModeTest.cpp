// 3D mode of the map view on a real X display (Xvfb, Mesa's llvmpipe over
// GLX; the offscreen platform has no GL widgets, so these skip there), on a
// series of segments with odd-sized elevation grids and an altitude file:
// the terrain on screen, where leaving 3D leaves the map, the camera kept
// between runs, resizes, flights (stopped, closing during one, and the
// feature windows open during one), the print previews and the page
// navigator in 3D, and another program that asks for a position and leaves
// while the 3D view moves there.
// Run with the test view_3d_widget.
#include "DialogDriving.h"
#include "FeatureEditFixture.h"
#include "MenuWalk.h"
#include "ProgramLoop.h"

#include "app/commands/CommandRouter.h"
#include "app/view/3DViewWidget.h"
#include "editing/manage/ManageUserFeaturesDialog.h"
#include "editing/manage/ManagedFeatureModel.h"
#include "editing/manage/SelectUserFeaturesDialog.h"
#include "foundation/ByteStream.h"
#include "foundation/ParameterStreamer.h"
#include "foundation/QuillonOptions.h"
#include "foundation/WinAppX.h"
#include "geodata/coords/Projections.h"
#include "geodata/geometry/AltitudeGrid.h"
#include "platform/SettingsStore.h"
#include "render/3d/3DQuillonBitmapViewPort.h"
#include "render/3d/3DQuillonViewPort.h"
#include "render/3d/3DScene.h"
#include "render/3d/AnimationPump.h"
#include "render/3d/RecordingScreen.h"
#include "render/PrintPage.h"
#include "support/AltitudeFileWriter.h"
#include "support/FakePrinterSystem.h"
#include "support/ImageJpeg.h"
#include "support/MessageBoxRecorder.h"
#include "support/PdfPages.h"
#include "support/PlacementRecord.h"
#include "support/RasterSegmentWriter.h"
#include "support/SeriesFolderWriter.h"
#include "support/TempFolder.h"
#include "tools/graphs/GraphWnd.h"
#include "tools/graphs/TrackProfileDialog.h"
#include "tools/graphs/TrackProfileTabCtrl.h"
#include "tools/print/3DPrintPreviewDialog.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLocalSocket>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QTest>
#include <QTreeView>
#include <QtEndian>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <future>
#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace view3d_mode_test {

using namespace featuretest;
using namespace tarnwick;

namespace {

constexpr int kTerrainSegments = 6;
constexpr int kGridColumns = 5; // odd, and not square
constexpr int kGridRows = 7;
const QColor kGrey(200, 200, 200);

// A position request as another program sends it: the byte 2, then the
// latitude and the longitude, each a little-endian 32-bit float.
QByteArray PositionRequest(float latitude, float longitude)
{
    QByteArray request(1, '\x02');
    for (const float value : {latitude, longitude}) {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        char little[4];
        qToLittleEndian(bits, little);
        request.append(little, 4);
    }
    return request;
}

int Distance(QRgb pixel, QColor colour)
{
    return std::max({std::abs(qRed(pixel) - colour.red()), std::abs(qGreen(pixel) - colour.green()),
                     std::abs(qBlue(pixel) - colour.blue())});
}

// The eye vector as a unit vector.
Vector3 Direction(const Vector3& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / length, v.y / length, v.z / length};
}

void ExpectSameDirection(const Vector3& a, const Vector3& b)
{
    const Vector3 u = Direction(a);
    const Vector3 v = Direction(b);
    EXPECT_NEAR(u.x, v.x, 1e-3);
    EXPECT_NEAR(u.y, v.y, 1e-3);
    EXPECT_NEAR(u.z, v.z, 1e-3);
}

class View3DMode : public FeatureEditTest {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != "xcb")
            GTEST_SKIP() << "GL widgets need a display: run as the test view_3d_widget";
        SeriesRow row = FixtureSeriesRows()[kTopo1k];
        row.sSeriesPath = "Terrain3D";
        row.b3D = true;
        UseTables(ChangedTables([&](ViewWorld::Tables& tables) { tables.series = {row}; }));
        MakeTerrain();
    }

    // Segments of 1 km, each a flat colour over a grid rising to the east
    // (one plane: GroundAltitude), and an altitude file over the same ground.
    void MakeTerrain()
    {
        const SeriesFolderWriter writer(std::filesystem::path(maps.Path()) / "Terrain3D", ".jpg");
        for (int r = 0; r < kTerrainSegments; ++r)
            for (int c = 0; c < kTerrainSegments; ++c) {
                ElevationGridData grid;
                grid.columns = kGridColumns;
                grid.rows = kGridRows;
                for (int i = 0; i < kGridRows; ++i)
                    for (int j = 0; j < kGridColumns; ++j)
                        grid.heights.push_back(int16_t(100 + 20 * c + 5 * j));
                const QColor colour(60 + 30 * c, 80 + 25 * r, 90);
                writer.Add(r * kSegmentPixels, c * kSegmentPixels,
                           RasterSegmentBytes(MakeFlatJpeg(kSegmentPixels, kSegmentPixels, colour), &grid));
            }
        WriteSettingsText("AutoLoadPath", maps.Path().string(), "Machine");
        CGeoPoint southWest;
        CGeoPoint northEast;
        ASSERT_TRUE(southWest.SetFromGrid(kViewEastOrigin - 2000, kViewNorthOrigin - 8000, 0, 0, csNZTM));
        ASSERT_TRUE(northEast.SetFromGrid(kViewEastOrigin + 8000, kViewNorthOrigin + 2000, 0, 0, csNZTM));
        std::ofstream(world.ProgramFolder() + "/" + CAltitudeGrid::FileName, std::ios::binary)
            << FlatAltitudeFileBytes(southWest.latitude, southWest.longitude, northEast.latitude, northEast.longitude,
                                     5, 9, 150);
    }

    // Every frame is drawn in software: a small window keeps the tests short.
    void Shrink()
    {
        if (View().window()->width() > 480) {
            View().window()->resize(480, 360);
            ASSERT_TRUE(WaitUntil([&] { return View().IsInSizeMove(); }, 2000));
            ASSERT_TRUE(WaitUntil([&] { return !View().IsInSizeMove(); }, 3000));
        }
    }
    // "3D", then the first frames.
    void Enter()
    {
        Shrink();
        View().On3DMode();
        ASSERT_TRUE(View().Is3DMode());
        WaitForFirstFrames();
    }
    // The window may make its surface anew for GL when the 3D surface first
    // joins it, which the view takes for a lost context and answers with a reset.
    void WaitForFirstFrames()
    {
        ASSERT_TRUE(WaitUntil(
            [&] {
                QTest::qWait(50);
                C3DViewWidget* widget = View().Get3DWidget();
                return widget && widget->isVisible() && widget->context() &&
                       widget->RepaintNow() == C3DQuillonViewPort::kFrameDrawn && View().Get3DWidget() == widget;
            },
            10000));
        QTest::qWait(100);
        ASSERT_TRUE(View().Is3DMode());
        ASSERT_TRUE(View().Get3DViewPort());
        ASSERT_TRUE(View().Get3DWidget());
    }
    // "Print preview" in 3D, the map printer a PDF file at 600 dpi: the 3D
    // preview window, or null.
    C3DPrintPreviewDialog* Open3DPreview()
    {
        UsePdfPrinter();
        if (!world.Frame().GetRouter()->Execute(31814))
            return nullptr;
        return Find3DPreview();
    }
    void UsePdfPrinter()
    {
        CPrinter& printer = View().GetMapPrinter();
        printer.SetPrinterName("PDF file");
        PrinterDriverSettings driver = A4AtSixHundred();
        printer.SetDevMode(&driver);
    }
    // The shown window of that title, or null.
    static QWidget* FindShown(const QString& title)
    {
        for (QWidget* shown : QApplication::topLevelWidgets())
            if (shown->isVisible() && shown->windowTitle() == title)
                return shown;
        return nullptr;
    }
    static C3DPrintPreviewDialog* Find3DPreview()
    {
        return qobject_cast<C3DPrintPreviewDialog*>(FindShown("3D print preview screen centered"));
    }
    // Runs the command as its menu item does.
    void Trigger(int command) { TriggerMenuCommand(world.Frame(), command); }
    C3DQuillonViewPort& Viewport() { return *View().Get3DViewPort(); }
    Vector3 Eye() { return *Viewport().GetEyeVector(); }
    // The terrain's grids make one plane: 100 m at the series' west edge,
    // rising 20 m a kilometre to the east (5 m between grid columns 250 m apart).
    static double GroundAltitude(double east) { return 100.0 + 0.02 * (east - kViewEastOrigin); }
    // Where the ray through the middle pixel of the 3D view meets that plane,
    // worked from the current scene's camera (right, up and viewing rows, the
    // eye) and projection as the ray of a screen point is defined.
    CGroundPoint PlaneUnderTheMiddle()
    {
        const C3DScene& scene = *Viewport().GetScene();
        const QSize size = Viewport().GetViewSize();
        const Matrix4& camera = scene.GetCamera();
        const Matrix4& projection = scene.GetProjection();
        const double nx = ((size.width() / 2) * 2.0 / size.width() - 1.0) / projection(0, 0);
        const double ny = -((size.height() / 2) * 2.0 / size.height() - 1.0) / projection(1, 1);
        double d[3];
        for (int i = 0; i < 3; ++i)
            d[i] = camera(0, i) * nx + camera(1, i) * ny + camera(2, i);
        const double ex = camera(3, 0), ey = camera(3, 1), ez = camera(3, 2);
        // ey + t d.y = 100 + 0.02 (ex + t d.x - origin)
        const double t = (GroundAltitude(ex) - ey) / (d[1] - 0.02 * d[0]);
        return {int(std::lround(ez + t * d[2])), int(std::lround(ex + t * d[0]))};
    }
    CByteStream* Stored3DState() { return CWinAppX::GetApp()->GetStream("3DState"); }

    TempFolder maps;
};

TEST_F(View3DMode, ShowsTheTerrainOverTheWholeViewAndLeavesTheMapWhereItWas)
{
    Start();
    Shrink();
    const CGroundPoint start = View().GetCentre();
    Enter();
    C3DViewWidget* widget = View().Get3DWidget();
    EXPECT_EQ(widget->geometry(), View().rect());
    EXPECT_EQ(widget->RepaintNow(), C3DQuillonViewPort::kFrameDrawn);
    const QImage frame = widget->GrabFrame();
    ASSERT_FALSE(frame.isNull());
    // The terrain's segments where they are seen, in their colours; grey beyond the series.
    int seen = 0;
    for (int r = 0; r < kTerrainSegments; ++r)
        for (int c = 0; c < kTerrainSegments; ++c) {
            const QPoint at = Viewport().ProjectToScreen(kViewNorthOrigin - 1000 * r - 500, kViewEastOrigin + 1000 * c + 500);
            if (!QRect(4, 4, frame.width() - 8, frame.height() - 8).contains(at))
                continue;
            ++seen;
            EXPECT_LE(Distance(frame.pixel(at), QColor(60 + 30 * c, 80 + 25 * r, 90)), 40) << r << "," << c;
        }
    EXPECT_GT(seen, 0);
    EXPECT_LE(Distance(frame.pixel(frame.width() - 3, 3), kGrey), 2);
    EXPECT_FALSE(View().IsMapReady() && View().Is3DBusy());

    View().On3DMode(); // "Normal"
    EXPECT_FALSE(View().Is3DMode());
    EXPECT_EQ(View().Get3DViewPort(), nullptr);
    EXPECT_EQ(View().Get3DWidget(), nullptr);
    EXPECT_TRUE(NearGround(View().GetCentre(), start, 1)) << DescribeGround(View().GetCentre());
    ASSERT_TRUE(Stored3DState());
    EXPECT_GT(Stored3DState()->GetSize(), 0);
}

// Three trips by the View menu's "3D" and "Normal", with nothing moved in
// between, leave the map exactly where it was (the ground there 190 m up), on
// a map an odd number of pixels wide and high, whose middle lies between pixels.
TEST_F(View3DMode, RoundTripsWithoutInputLeaveTheMapWhereItWas)
{
    Start();
    Shrink();
    QWidget* window = View().window();
    window->resize(window->size() + QSize(1 - View().width() % 2, 1 - View().height() % 2));
    ASSERT_TRUE(WaitUntil([&] { return View().width() % 2 == 1 && View().height() % 2 == 1 && !View().IsInSizeMove(); },
                          3000));
    View().GoToPosition(kViewNorthOrigin - 3500, kViewEastOrigin + 4500, true);
    const CGroundPoint start = View().GetCentre();
    const double top = View().GetViewPort()->GetTopNorthing();
    const double left = View().GetViewPort()->GetLeftEasting();
    for (int trip = 1; trip <= 3; ++trip) {
        Trigger(31991); // "3D"
        ASSERT_TRUE(View().Is3DMode());
        WaitForFirstFrames();
        Trigger(31991); // "Normal"
        ASSERT_FALSE(View().Is3DMode());
        EXPECT_EQ(View().GetCentre(), start)
            << DescribeGround(start) << ", trip " << trip << ": " << DescribeGround(View().GetCentre());
        EXPECT_EQ(View().GetViewPort()->GetTopNorthing(), top) << "trip " << trip;
        EXPECT_EQ(View().GetViewPort()->GetLeftEasting(), left) << "trip " << trip;
    }
}

// A move in 3D (an arrow key), then "Normal": the map is centred on the
// ground the middle of the 3D view showed.
TEST_F(View3DMode, LeavingAfterAMoveCentresTheMapOnTheGroundUnderTheMiddleOfThe3DView)
{
    Start();
    Shrink();
    View().GoToPosition(kViewNorthOrigin - 3500, kViewEastOrigin + 2500, true);
    Enter();
    const CGroundPoint before = Viewport().GetTargetPoint();
    QTest::keyClick(&View(), Qt::Key_Right);
    ASSERT_TRUE(WaitUntil([&] { return !View().Is3DBusy(); }, 10000));
    ASSERT_FALSE(NearGround(Viewport().GetTargetPoint(), before, 100)) << "the key moved the camera";
    ASSERT_EQ(View().Get3DWidget()->RepaintNow(), C3DQuillonViewPort::kFrameDrawn);
    const CGroundPoint middle = PlaneUnderTheMiddle();
    ASSERT_GT(middle.east, kViewEastOrigin + 500) << "on the terrain";
    Trigger(31991); // "Normal"
    ASSERT_FALSE(View().Is3DMode());
    EXPECT_TRUE(NearGround(View().GetCentre(), middle, 10))
        << DescribeGround(middle) << " shown, " << DescribeGround(View().GetCentre()) << " centred";
}

TEST_F(View3DMode, TheCameraComesBackAfterARestartAndADamagedRecordGivesTheDefault)
{
    Start();
    Enter();
    const Vector3 chosen{300.0f, 500.0f, -600.0f};
    Viewport().SetEye(View().GetCentre(), 2500, chosen, nullptr);
    View().On3DMode();
    world.Stop();

    world.Start();
    Enter();
    ExpectSameDirection(Eye(), chosen);
    EXPECT_EQ(Viewport().GetClearance(), 2500);
    View().On3DMode();

    CByteStream damaged;
    damaged.WriteInt32(3);
    damaged.WriteInt32(-1);
    CWinAppX::GetApp()->SetStream("3DState", damaged);
    Enter();
    ExpectSameDirection(Eye(), {0.0f, 400.0f, -1000.0f});
    EXPECT_EQ(Viewport().GetClearance(), 3000);
}

TEST_F(View3DMode, AResizeKeepsTheCameraAndFillsTheNewSize)
{
    Start();
    Enter();
    const Vector3 eye = Eye();
    const int clearance = Viewport().GetClearance();
    QWidget* frame = View().window();
    frame->resize(frame->width() - 120, frame->height() - 90);
    ASSERT_TRUE(WaitUntil([&] { return View().IsInSizeMove(); }, 2000));
    ASSERT_TRUE(WaitUntil([&] { return !View().IsInSizeMove(); }, 3000));
    ASSERT_TRUE(View().Is3DMode());
    ASSERT_TRUE(View().Get3DWidget());
    EXPECT_EQ(View().Get3DWidget()->geometry(), View().rect());
    EXPECT_EQ(Viewport().GetViewSize(), View().size());
    ExpectSameDirection(Eye(), eye);
    EXPECT_EQ(Viewport().GetClearance(), clearance);
}

TEST_F(View3DMode, PrintsThePictureAtThePageCornerTitledIn3D)
{
    Start();
    Enter();
    CPrinter& printer = View().GetMapPrinter();
    printer.SetPrinterName("PDF file");
    printer.SetFaceName("DejaVu Sans");
    printer.m_leftMargin = printer.m_rightMargin = printer.m_topMargin = printer.m_bottomMargin = 100;
    printer.m_fontHeight = 10;
    printer.m_landscape = true;
    // At 150 dpi the page renders in a sixteenth of the time of 600.
    PrinterDriverSettings driver = A4AtSixHundred();
    driver.resolution = 150;
    printer.SetDevMode(&driver);
    printer.Open();
    ASSERT_TRUE(printer.IsOpen());
    const QRect page = PrinterPageMetrics::Of(printer).pageRect;
    printer.Close();

    TempFolder files;
    const std::string pdf = files.File("page3d.pdf");
    PdfFileAnswer answer(pdf);
    MessageBoxRecorder boxes;
    ASSERT_TRUE(world.Frame().GetRouter()->Execute(31785)); // Print map
    ASSERT_EQ(boxes.Count(), 0u) << boxes.Requests()[0].text;
    ASSERT_TRUE(std::filesystem::exists(pdf));
    const CGroundPoint look = Viewport().GetLookAtPoint();
    EXPECT_EQ(PdfTitle(PdfInfo(pdf)).toStdString(), View().GetSheetDescription(look.north, look.east) + " 3D");

    // Around the page's top-left corner: paper white outside, the picture from the corner on.
    const QRect region(page.left() - 20, page.top() - 20, 60, 60);
    const QImage corner = RenderPageRegion(files, pdf, 150, region, true);
    ASSERT_FALSE(corner.isNull());
    int left = -1;
    int top = -1;
    for (int x = 0; x < corner.width() && left < 0; ++x)
        if (qGray(corner.pixel(x, 40)) < 245)
            left = x;
    for (int y = 0; y < corner.height() && top < 0; ++y)
        if (qGray(corner.pixel(40, y)) < 245)
            top = y;
    EXPECT_NEAR(left, 20, 1);
    EXPECT_NEAR(top, 20, 1);
}

class View3DFlight : public View3DMode {
protected:
    // A track heading north from the middle of the terrain, its points
    // (north, east) metres from there.
    void StartWithTrack(const std::vector<std::pair<int, int>>& offsets)
    {
        std::vector<CGroundPoint> points;
        for (const auto& [north, east] : offsets)
            points.push_back({kViewNorthOrigin - 4500 + north, kViewEastOrigin + 2500 + east});
        track = MakeTrack("Track", points);
        track->SetFlySpeed(10000);
        std::vector<CUserFeature*> stored = extraFeatures;
        stored.push_back(track);
        Start(stored);
        // A small window: every frame of the flights is drawn.
        View().window()->resize(360, 300);
        ASSERT_TRUE(WaitUntil([&] { return View().IsInSizeMove(); }, 2000));
        ASSERT_TRUE(WaitUntil([&] { return !View().IsInSizeMove(); }, 3000));
        Enter();
        View().SetContextFeature(track->GetId());
        auto pump = std::make_unique<terrain_test::FakePump>();
        pump_ = pump.get();
        Viewport().SetAnimationPump(std::move(pump));
        trackPoints = points;
    }
    ~View3DFlight() override
    {
        if (track)
            track->Release();
    }
    // The focus of each scene shown while the flight plays, once each.
    void RecordFoci()
    {
        pump_->onPump = [this] {
            const C3DScene* scene = View().Get3DViewPort() ? View().Get3DViewPort()->GetScene() : nullptr;
            if (scene && scene->HasFocus() && (foci.empty() || !NearGround(foci.back(), scene->GetFocusPoint(), 0)))
                foci.push_back(scene->GetFocusPoint());
        };
    }
    // A zig-zag of 400 m chords, corners 250 m off: flown as the legs (0, 2) and (2, 4).
    void StartWithZigZag() { StartWithTrack({{0, 0}, {200, 250}, {400, 0}, {600, 250}, {800, 0}}); }
    // The zig-zag with a presentation point beside its point 2, the photo
    // viewer left with Right, and the camera near the start: the flight to
    // the first stop is short.
    void StartWithLookout()
    {
        lookout = std::make_unique<FeatureRef>(
            MakePoint("Lookout", {kViewNorthOrigin - 4500 + 410, kViewEastOrigin + 2500}));
        (*lookout)->SetPresentPoint(true);
        extraFeatures = {lookout->get()};
        StartWithZigZag();
        View().SetPhotoViewer([](CUserFeature*, bool) { return Qt::Key_Right; });
        View().GoToPosition(trackPoints[0].north, trackPoints[0].east, true);
    }

    CUserFeature* track = nullptr;
    // Stored with the track.
    std::vector<CUserFeature*> extraFeatures;
    std::unique_ptr<FeatureRef> lookout;
    terrain_test::FakePump* pump_ = nullptr;
    std::vector<CGroundPoint> trackPoints;
    std::vector<CGroundPoint> foci;
};

TEST_F(View3DFlight, FliesTheLegsInOrder)
{
    StartWithZigZag();
    RecordFoci();
    View().OnFly();
    // The last leg's end shows after the last pump.
    pump_->onPump();
    // Every leg's end was looked at, in order.
    size_t next = 0;
    for (const CGroundPoint& focus : foci)
        if (next < 2 && NearGround(focus, trackPoints[2 * (next + 1)], 2))
            ++next;
    EXPECT_EQ(next, 2u);
    EXPECT_FALSE(View().IsFlightPlaying());
}

TEST_F(View3DFlight, RestoreStateAfterFlyBringsTheCameraBack)
{
    StartWithTrack({{0, 0}, {150, 0}});
    View().GetOptions().RestoreStateAfterFly = true;
    // A camera near the flight's own (unit eye vector at the options' pitch
    // and clearance): the flight back is short.
    Viewport().SetEye(View().GetCentre(), 2000, {0.0f, 0.616f, -0.788f}, nullptr);
    const Vector3 eye = Eye();
    const int clearance = Viewport().GetClearance();
    View().OnFly();
    ExpectSameDirection(Eye(), eye);
    EXPECT_EQ(Viewport().GetClearance(), clearance);
}

// "Stop play" from the flight's right-button menu ends the playing: with
// "RestoreStateAfterFly" the camera is back at its saved eye at once, with no
// flight back that would keep "Normal" and the rest off. "Normal" is looked
// at as the View menu shows it in every frame after "Stop play", and after.
TEST_F(View3DFlight, StopPlayEndsThePlayingAndGivesTheCommandsBack)
{
    StartWithZigZag();
    View().GetOptions().RestoreStateAfterFly = true;
    const Vector3 eye = Eye();
    const int clearance = Viewport().GetClearance();
    CommandRouter& router = *world.Frame().GetRouter();
    QMenu* viewMenu = router.FindMenu("&View");
    QMenu* fileMenu = router.FindMenu("&File");
    ASSERT_TRUE(viewMenu && fileMenu);
    const auto normalShown = [&] {
        emit viewMenu->aboutToShow();
        return router.GetAction(31991)->isEnabled();
    };
    bool stopped = false;
    int pumpsAfterStop = 0;
    int normalOffAfterStop = 0;
    pump_->onPump = [&] {
        if (stopped) {
            ++pumpsAfterStop;
            normalOffAfterStop += normalShown() ? 0 : 1;
            return;
        }
        menuwalk::RightClick(&View(), [&] { return QPoint(View().width() / 2, View().height() / 2); })(
            [&](QMenu& menu) { stopped = menuwalk::ChooseItem(menu, 31990); });
    };
    QAction* fly = router.GetAction(31989);
    router.UpdateAction(fly);
    ASSERT_TRUE(fly->isEnabled());
    fly->trigger();
    ASSERT_TRUE(stopped);
    EXPECT_EQ(normalOffAfterStop, 0) << "\"Normal\" off in frames after \"Stop play\"";
    EXPECT_EQ(pumpsAfterStop, 0) << "frames played after the stop";
    EXPECT_FALSE(View().IsFlightPlaying());
    ExpectSameDirection(Eye(), eye);
    EXPECT_EQ(Viewport().GetClearance(), clearance);
    EXPECT_TRUE(normalShown()) << "Normal";
    emit fileMenu->aboutToShow();
    const std::pair<int, const char*> enabled[] = {
        {31992, "the 3D button"}, {232, "Manage map images"}, {31811, "Options"}};
    for (const auto& [id, name] : enabled) {
        QAction* action = router.GetAction(id);
        router.UpdateAction(action);
        EXPECT_TRUE(action->isEnabled()) << name;
    }
    QAction* stop = router.GetAction(31990);
    router.UpdateAction(stop);
    EXPECT_FALSE(stop->isEnabled());
}

TEST_F(View3DFlight, EscapeEndsTheWalk)
{
    StartWithZigZag();
    RecordFoci();
    int pumps = 0;
    pump_->onPump = [&] {
        if (++pumps == 1)
            QTest::keyClick(&View(), Qt::Key_Escape);
    };
    View().OnFly();
    // Stopped in the first leg: the second was never flown.
    EXPECT_LT(pumps, 5);
    EXPECT_FALSE(NearGround(Viewport().GetTargetPoint(), trackPoints[4], 100));
    EXPECT_FALSE(View().IsFlightPlaying());
}

TEST_F(View3DFlight, ClosingDuringAFlightStopsItAndClosesAtTheRetry)
{
    StartWithZigZag();
    bool asked = false;
    bool refused = false;
    pump_->onPump = [&] {
        if (asked)
            return;
        asked = true;
        // The first request stops the flight and is refused.
        refused = !View().window()->close();
    };
    View().OnFly();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(refused);
    EXPECT_FALSE(View().IsFlightPlaying());
    // The request posted again closes the window.
    EXPECT_TRUE(WaitUntil([&] { return !world.IsRunning() || !View().window()->isVisible(); }, 5000));
}

// A new start's request during a flight stops it, and is answered that the
// program closes, as it does once the flight has stopped: the new start
// waits for the name rather than give up on a refusal and leave nobody.
TEST_F(View3DFlight, ANewStartDuringAFlightIsToldThatTheProgramCloses)
{
    StartWithZigZag();
    std::optional<tarnwick::InstanceAnswer> answer;
    bool asked = false;
    pump_->onPump = [&] {
        if (asked)
            return;
        asked = true;
        answer = AskClose();
    };
    CommandRouter& router = *world.Frame().GetRouter();
    QAction* fly = router.GetAction(31989); // "Fly"
    router.UpdateAction(fly);
    ASSERT_TRUE(fly->isEnabled());
    fly->trigger();
    EXPECT_TRUE(asked);
    EXPECT_EQ(answer, tarnwick::InstanceAnswer::Done);
    EXPECT_FALSE(View().IsFlightPlaying());
    EXPECT_TRUE(WaitUntil([&] { return !world.IsRunning() || !View().window()->isVisible(); }, 5000));
}

// "Manage map images" and "Options" end in a reload of the maps, which a
// flight still reads: they are off while it plays. A reload that comes
// anyway stops the flight, whose way back (the camera restored) still reads
// the old series, and the maps come back in 3D.
TEST_F(View3DFlight, CommandsThatReloadTheMapsAreOffDuringAFlightAndAReloadWaitsForIt)
{
    StartWithZigZag();
    View().GetOptions().RestoreStateAfterFly = true;
    CommandRouter& router = *world.Frame().GetRouter();
    QMenu* fileMenu = router.FindMenu("&File");
    ASSERT_NE(fileMenu, nullptr);
    const std::pair<int, const char*> commands[] = {{232, "Manage map images"}, {31811, "Options"}};
    // As the File menu shows them when it opens.
    const auto enabled = [&](int id) {
        emit fileMenu->aboutToShow();
        return router.GetAction(id)->isEnabled();
    };
    for (const auto& [id, name] : commands)
        EXPECT_TRUE(enabled(id)) << name << " before the flight";
    bool reloaded = false;
    pump_->onPump = [&] {
        if (reloaded)
            return;
        for (const auto& [id, name] : commands)
            EXPECT_FALSE(enabled(id)) << name << " during the flight";
        reloaded = true;
        View().ReloadMaps();
    };
    QAction* fly = router.GetAction(31989);
    router.UpdateAction(fly);
    ASSERT_TRUE(fly->isEnabled());
    fly->trigger();
    ASSERT_TRUE(reloaded);
    EXPECT_FALSE(View().IsFlightPlaying());
    ASSERT_TRUE(WaitUntil([&] { return View().IsMapLoaded() && View().Is3DMode() && View().Get3DViewPort(); }, 10000));
    for (const auto& [id, name] : commands)
        EXPECT_TRUE(enabled(id)) << name << " after the reload";
}

// User features › Manage in bulk and the track's profiles, opened before
// Fly: while the flight plays, which the 3D loaders drape the features for,
// the window's Delete, Join and Properties and the graph's New point feature
// and Split are off, as Edit › Undo is; chosen then, they change nothing.
// Once the flight has ended (Stop play) they are offered again, and Delete
// deletes.
TEST_F(View3DFlight, WindowsOpenedBeforeAFlightChangeNoFeatureWhileItPlays)
{
    using Window = CManageUserFeaturesDialog;
    FeatureRef second(MakeTrack("Second", {{kViewNorthOrigin - 3000, kViewEastOrigin + 3000},
                                           {kViewNorthOrigin - 2800, kViewEastOrigin + 3000}}));
    extraFeatures = {second.get()};
    // The profile's curve has a middle point to split at.
    StartWithTrack({{0, 0}, {40, 0}, {80, 0}, {120, 0}, {160, 0}});
    MessageBoxRecorder boxes(MessageAnswer::Yes);
    CommandRouter& router = *world.Frame().GetRouter();
    const auto trigger = [&](int command) {
        QAction* action = router.GetAction(command);
        router.UpdateAction(action);
        ASSERT_TRUE(action->isEnabled()) << command;
        action->trigger();
    };
    // Manage in bulk, the selection dialog's OK: every feature.
    WithDialog<CSelectUserFeaturesDialog>([&] { trigger(31823); },
                                          [](CSelectUserFeaturesDialog* dialog) { dialog->OnOK(); });
    auto* window = static_cast<Window*>(View().GetManageFeaturesWindow());
    ASSERT_NE(window, nullptr);
    const auto select = [&](const std::vector<QString>& names) {
        const tarnwick::ManagedFeatureModel& model = *window->Model();
        window->List()->selectionModel()->clear();
        for (int row = 0; row < model.rowCount(); ++row)
            if (std::find(names.begin(), names.end(), model.data(model.index(row, 1)).toString()) != names.end())
                window->List()->selectionModel()->select(model.index(row, 0), QItemSelectionModel::Select |
                                                                                  QItemSelectionModel::Rows);
    };
    const auto offered = [&](int command) {
        window->UpdateMenu(window->ActionMenu());
        for (QAction* action : window->ActionMenu()->actions())
            if (CDialogF::CommandIdOf(action) == command)
                return action->isEnabled();
        return false;
    };
    const auto choose = [&](int command) { return menuwalk::ChooseFromMenuBar(*window->GetDialogMenu(), command); };
    select({"Track"});
    ASSERT_TRUE(choose(Window::kTrackProfiles));
    CTrackProfileDialog* profiles = nullptr;
    for (QWidget* shown : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<CTrackProfileDialog*>(shown))
            profiles = dialog;
    ASSERT_NE(profiles, nullptr);
    const std::unique_ptr<QWidget> closing(profiles);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(profiles));
    CGraphWnd* graph = profiles->GetTabCtrl().GetGraphWnd(0);
    graph->Render();
    const std::vector<CGraphPoint>& curve = graph->GetGraph().GetSeries()[0]->m_Points;
    const QPoint middle = graph->GetGraph().MapPoint(curve[curve.size() / 2]);
    // The graph's item, chosen when asked and enabled.
    const auto graphItem = [&](int command, bool chosen) {
        bool enabled = false;
        menuwalk::RightClick(graph, [&] { return middle; })([&](QMenu& menu) {
            for (const menuwalk::Item& item : menuwalk::CommandItems(menu))
                enabled = enabled || (item.command == command && item.action->isEnabled());
            if (chosen)
                menuwalk::ChooseItem(menu, command);
        });
        return enabled;
    };

    const std::map<uint32_t, std::string> stored = StoredRecords(path);
    std::vector<std::string> offeredInFlight;
    bool played = false;
    pump_->onPump = [&] {
        if (played)
            return;
        played = View().IsFlightPlaying();
        select({"Track", "Second"});
        // Properties would open its dialog: only looked at.
        if (offered(Window::kProperties))
            offeredInFlight.push_back("Properties");
        if (choose(Window::kJoin))
            offeredInFlight.push_back("Join");
        select({"Second"});
        if (choose(Window::kDelete))
            offeredInFlight.push_back("Delete");
        for (const auto& [command, name] : {std::pair{int(CGraphWnd::kNewPointFeatureCommand), "New point feature"},
                                           {int(CGraphWnd::kSplitCommand), "Split"}})
            if (graphItem(command, command == CGraphWnd::kSplitCommand))
                offeredInFlight.push_back(name);
        // The rest of the flight would show no more.
        trigger(31990); // Stop play
    };
    trigger(31989); // Fly
    ASSERT_TRUE(played);
    EXPECT_EQ(offeredInFlight, std::vector<std::string>{});
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_TRUE(StoredRecords(path) == stored) << "a feature written during the flight";

    select({"Track", "Second"});
    EXPECT_TRUE(offered(Window::kJoin));
    EXPECT_TRUE(offered(Window::kProperties));
    EXPECT_TRUE(graphItem(CGraphWnd::kNewPointFeatureCommand, false));
    EXPECT_TRUE(graphItem(CGraphWnd::kSplitCommand, false));
    select({"Second"});
    EXPECT_TRUE(choose(Window::kDelete));
    EXPECT_EQ(StoredRecords(path).count(second->GetId()), 0u);
    EXPECT_EQ(StoredRecords(path).count(track->GetId()), 1u);
}

TEST_F(View3DFlight, APresentationFliesToEachStopAndLooksAtIt)
{
    StartWithLookout();
    std::vector<CGroundPoint> focus;
    std::vector<CGroundPoint> centres;
    const auto note = [&] {
        const C3DScene* scene = Viewport().GetScene();
        focus.push_back(scene && scene->HasFocus() ? scene->GetFocusPoint() : CGroundPoint{});
        centres.push_back(View().GetCentre());
    };
    QTimer::singleShot(0, [&] {
        note(); // the first stop: the track's first point
        QTest::keyClick(&View(), Qt::Key_Right);
        note(); // flown to the lookout's point
        QTest::keyClick(&View(), Qt::Key_End);
        note(); // the last point, looked at
        View().OnStopPresentation();
    });
    View().OnPresent();
    ASSERT_EQ(focus.size(), 3u);
    const CGroundPoint expected[] = {trackPoints[0], trackPoints[2], trackPoints[4]};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(NearGround(focus[i], expected[i], 2)) << i << ": " << DescribeGround(focus[i]);
        EXPECT_TRUE(NearGround(centres[i], expected[i], 10)) << i << ": " << DescribeGround(centres[i]);
    }
    EXPECT_FALSE(View().IsPresenting());
}

// Route › Advanced › Present 3D, Right, then Esc as the camera flies to the
// next stop. While a presentation runs, Esc is the shortcut of "Stop current
// operation": that one Esc stops the flight with the presentation, and no
// frame plays after it. With "RestoreStateAfterFly" the camera is back at
// once at the eye the presentation saved at its first stop, as after a
// stopped flight; without it, it stays where the flight stopped, short of
// the next stop.
TEST_F(View3DFlight, OneEscapeStopsAPresentationInFlight)
{
    StartWithLookout();
    // The keys of a window the user works in.
    View().window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(View().window()));
    QAction* stopOperation = world.Frame().GetRouter()->GetAction(32016);
    ASSERT_NE(stopOperation, nullptr);
    for (bool restore : {false, true}) {
        SCOPED_TRACE(restore ? "RestoreStateAfterFly" : "without RestoreStateAfterFly");
        View().GetOptions().RestoreStateAfterFly = restore;
        View().GoToPosition(trackPoints[0].north, trackPoints[0].east, true);
        bool onTheWay = false;
        bool escaped = false;
        int pumpsAfterEscape = 0;
        pump_->onPump = [&] {
            if (!onTheWay)
                return;
            if (escaped) {
                ++pumpsAfterEscape;
                return;
            }
            escaped = true;
            QTest::keyClick(&View(), Qt::Key_Escape);
        };
        Vector3 savedEye;
        int savedClearance = 0;
        bool keysDone = false;
        Trigger(32019); // Present 3D
        QTimer::singleShot(0, [&] {
            // At the first stop, with Esc's command on as the program's timer turns it on.
            const bool waiting = WaitUntil([&] { return View().IsPresenting() && stopOperation->isEnabled(); });
            EXPECT_TRUE(waiting);
            if (waiting) {
                savedEye = Eye();
                savedClearance = Viewport().GetClearance();
                onTheWay = true;
                QTest::keyClick(&View(), Qt::Key_Right);
            }
            keysDone = true;
        });
        ASSERT_TRUE(WaitUntil([&] { return keysDone && !View().IsPresenting() && !View().IsFlightPlaying(); }, 20000));
        EXPECT_TRUE(escaped);
        EXPECT_EQ(pumpsAfterEscape, 0) << "frames played after Esc";
        ASSERT_TRUE(View().Is3DMode());
        if (restore) {
            ExpectSameDirection(Eye(), savedEye);
            EXPECT_EQ(Viewport().GetClearance(), savedClearance);
        } else {
            const CGroundPoint focus = Viewport().GetScene()->GetFocusPoint();
            EXPECT_FALSE(NearGround(focus, trackPoints[2], 2)) << DescribeGround(focus);
        }
        pump_->onPump = nullptr;
    }
}

// The program told to quit (QCoreApplication::exit) while a 3D presentation
// started from its event loop waits for keys: the presentation ends, the
// camera flies back to the eye it saved on the program's own pump, which
// no longer waits, and the view stays in 3D with nothing left playing.
TEST_F(View3DFlight, AQuitOfTheProgramEndsAPresentationAndBringsTheCameraBack)
{
    StartWithLookout();
    View().GetOptions().RestoreStateAfterFly = true;
    const int references = track->GetRefCount();
    Vector3 savedEye;
    int savedClearance = 0;
    CGroundPoint focusAtQuit;
    bool presentingAtQuit = false;
    bool returned = false;
    const int code = RunFromTheProgramLoop(
        [&] {
            View().OnPresent();
            returned = true;
        },
        [&] {
            // The camera the presentation saved at its first stop.
            savedEye = Eye();
            savedClearance = Viewport().GetClearance();
            QTest::keyClick(&View(), Qt::Key_Right); // flown to the lookout
            presentingAtQuit = View().IsPresenting();
            focusAtQuit = Viewport().GetScene()->GetFocusPoint();
            pump_ = nullptr;
            Viewport().SetAnimationPump(std::make_unique<EventLoopPump>());
            QCoreApplication::exit(0);
        });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(returned);
    EXPECT_TRUE(presentingAtQuit);
    EXPECT_TRUE(NearGround(focusAtQuit, trackPoints[2], 2)) << DescribeGround(focusAtQuit);
    EXPECT_FALSE(View().IsPresenting());
    EXPECT_EQ(View().GetPresentFeature(), nullptr);
    EXPECT_EQ(track->GetRefCount(), references);
    ASSERT_TRUE(View().Is3DMode());
    ASSERT_TRUE(View().Get3DViewPort());
    EXPECT_FALSE(View().IsFlightPlaying());
    EXPECT_TRUE(View().IsMapReady());
    ExpectSameDirection(Eye(), savedEye);
    EXPECT_EQ(Viewport().GetClearance(), savedClearance);
}

// The 3D page in its window at the page's shape; sized wider than the
// screen's height lets that shape be, or larger than the screen (1920 x 1080,
// the display view_3d_widget starts), the window stays on the screen at the
// page's shape with the picture over it.
TEST_F(View3DMode, ThePrintPreviewShowsThe3DPageAtEverySize)
{
    Start();
    Enter();
    MessageBoxRecorder boxes;
    C3DPrintPreviewDialog* preview = Open3DPreview();
    EXPECT_EQ(boxes.Count(), 0u);
    ASSERT_NE(preview, nullptr);
    const QRect screen(0, 0, 1920, 1080);
    ASSERT_EQ(preview->screen()->availableGeometry(), screen);
    const QSize picture(preview->GetBitmap().GetWidth(), preview->GetBitmap().GetHeight());
    ASSERT_GT(picture.height(), picture.width()) << "a portrait page";
    const QRgb grey = preview->palette().color(QPalette::Window).rgb();
    struct Case {
        const char* name;
        QSize size;
    };
    const Case cases[] = {{"848 wide", QSize(848, 600)}, {"larger than the screen", screen.size() * 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        preview->resize(c.size);
        // Settled: the same on a few looks in a row, the page's shape on the screen.
        int same = 0;
        QRect last;
        const auto settled = [&] {
            const QRect now = preview->frameGeometry();
            same = now == last ? same + 1 : 0;
            last = now;
            return same >= 3 && screen.contains(now) &&
                   std::abs(now.height() - now.width() * picture.height() / picture.width()) <= 1;
        };
        EXPECT_TRUE(QTest::qWaitFor(settled, 3000)) << preview->width() << " x " << preview->height();
        // What the X server shows: the picture, nowhere the window's grey.
        const QImage shown = preview->screen()->grabWindow(preview->winId()).toImage();
        int greyPixels = 0;
        for (int y = 0; y < shown.height(); y += 4)
            for (int x = 0; x < shown.width(); x += 4)
                greyPixels += (shown.pixel(x, y) & 0xffffff) == (grey & 0xffffff);
        EXPECT_LT(greyPixels, shown.width() * shown.height() / 16 / 100);
    }
    preview->close();
}

// Timer 77 rebuilds an open 3D preview once a drag of the 3D view has
// ended: not while the button is held, and not at the release itself.
TEST_F(View3DMode, TheTimerRebuildsThe3DPreviewAfterADrag)
{
    Start();
    Enter();
    C3DPrintPreviewDialog* preview = Open3DPreview();
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(preview->GetViewPort());
    const CGroundPoint printed = preview->GetViewPort()->GetTargetPoint();
    EXPECT_TRUE(NearGround(printed, Viewport().GetTargetPoint(), 0));
    const auto pageTarget = [&] { return preview->GetViewPort()->GetTargetPoint(); };

    // A drag of 60 pixels down in four steps, each step's frames played.
    const QPoint from(View().width() / 2, View().height() / 2);
    QTest::mousePress(&View(), Qt::LeftButton, {}, from);
    for (int i = 1; i <= 4; ++i) {
        const QPoint at = from + QPoint(0, 15 * i);
        QMouseEvent event(QEvent::MouseMove, at, View().mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(&View(), &event);
        ASSERT_TRUE(WaitUntil([&] { return View().IsMapReady(); }, 5000));
    }
    ASSERT_FALSE(NearGround(Viewport().GetTargetPoint(), printed, 10)) << "the drag moved the camera";
    // A tick of the timer while the button is still held changes nothing.
    QTest::qWait(1200);
    EXPECT_TRUE(NearGround(pageTarget(), printed, 0));
    QTest::mouseRelease(&View(), Qt::LeftButton, {}, from + QPoint(0, 60));
    EXPECT_TRUE(NearGround(pageTarget(), printed, 0)) << "the release leaves the rebuild to the timer";
    // The next tick makes the page anew from where the camera is now, in the same window.
    ASSERT_TRUE(WaitUntil([&] { return !NearGround(pageTarget(), printed, 0); }, 2500));
    EXPECT_TRUE(NearGround(pageTarget(), Viewport().GetTargetPoint(), 0));
    EXPECT_TRUE(preview->isVisible());
    // Once made, it is not made again at every tick.
    const C3DQuillonBitmapViewPort* rebuilt = preview->GetViewPort();
    QTest::qWait(1200);
    EXPECT_EQ(preview->GetViewPort(), rebuilt);
    preview->close();
}

// With the map preview or the page navigator open, entering 3D and moving in
// 3D render nothing at the move itself: the 3D page is made once the camera
// has settled, once; the navigator closes as 3D is entered, saying why once.
TEST_F(View3DMode, PreviewsAreMadeOnceTheCameraSettlesAndTheNavigatorClosesSayingSoOnce)
{
    constexpr int kPreview = 31814;
    constexpr int kNavigator = 31917;
    constexpr int k3DMode = 31991;
    struct Case {
        const char* name;
        int opened; // the command that opened the window in 2D
        bool navigator;
    };
    const Case cases[] = {{"map preview", kPreview, false}, {"page navigator", kNavigator, true}};
    Start();
    Shrink();
    UsePdfPrinter();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Trigger(c.opened);
        QPointer<QWidget> opened = c.navigator ? FindShown("Print map preview navigator")
                                               : FindShown("Print preview screen centered");
        ASSERT_TRUE(opened);
        MessageBoxRecorder boxes;
        Trigger(k3DMode);
        ASSERT_TRUE(View().Is3DMode());
        EXPECT_EQ(Find3DPreview(), nullptr) << "nothing rendered at the entry itself";
        EXPECT_EQ(opened.isNull() || !opened->isVisible(), c.navigator);
        ASSERT_EQ(boxes.Count(), c.navigator ? 1u : 0u);
        if (c.navigator)
            EXPECT_EQ(boxes.Requests()[0].text, "Preview navigator not available for 3D");
        WaitForFirstFrames();

        // The picture of a move is made once the camera has settled, and once.
        const auto settledPicture = [&]() -> const C3DQuillonBitmapViewPort* {
            if (!WaitUntil([&] { return Find3DPreview() != nullptr; }, 4000))
                return nullptr;
            EXPECT_TRUE(WaitUntil([&] { return !View().Is3DBusy(); }, 5000));
            const C3DQuillonBitmapViewPort* made = Find3DPreview()->GetViewPort();
            QTest::qWait(1300);
            EXPECT_EQ(Find3DPreview()->GetViewPort(), made) << "made again at a later tick";
            return made;
        };
        const C3DQuillonBitmapViewPort* picture = c.navigator ? nullptr : settledPicture();
        EXPECT_EQ(picture != nullptr, !c.navigator);
        // One move: every frame of it is drawn in software.
        QTest::keyClick(&View(), Qt::Key_Right);
        if (picture) {
            EXPECT_EQ(Find3DPreview()->GetViewPort(), picture) << "nothing rendered at the move itself";
            ASSERT_TRUE(WaitUntil([&] { return Find3DPreview()->GetViewPort() != picture; }, 5000));
            EXPECT_NE(settledPicture(), nullptr);
        } else {
            QTest::qWait(1300);
            EXPECT_EQ(Find3DPreview(), nullptr);
        }
        EXPECT_EQ(boxes.Count(), c.navigator ? 1u : 0u) << "said once";

        Trigger(k3DMode);
        ASSERT_FALSE(View().Is3DMode());
        for (QWidget* shown : QApplication::topLevelWidgets())
            if (shown->isVisible() && shown != View().window())
                shown->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The 3D preview opens at the placement kept for its page's shape, whichever
// shape the last one had; Escape keeps where the window was left, as closing does.
TEST_F(View3DMode, The3DPreviewOpensAtThePlacementOfItsPagesShape)
{
    struct Case {
        const char* name;
        bool landscape;
        const char* placement;
    };
    const Case cases[] = {
        {"portrait", false, "3DPrintPreviewP"},
        {"landscape", true, "3DPrintPreviewL"},
        {"portrait again", false, "3DPrintPreviewP"},
    };
    // Far apart, and wider than a quarter of the screen, which a restore would widen them to.
    std::map<std::string, QRect> kept = {{"3DPrintPreviewP", QRect(30, 20, 500, 700)},
                                         {"3DPrintPreviewL", QRect(300, 200, 700, 500)}};
    for (const auto& [name, rect] : kept)
        CWinAppX::WriteSettingsBlob(name, PlacementRecord(rect, 1));
    Start();
    Enter();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        View().GetMapPrinter().m_landscape = c.landscape;
        C3DPrintPreviewDialog* preview = Open3DPreview();
        ASSERT_NE(preview, nullptr);
        EXPECT_STREQ(preview->PlacementName(), c.placement);
        QRect& where = kept[c.placement];
        EXPECT_EQ(preview->geometry().topLeft(), where.topLeft());
        EXPECT_EQ(preview->width(), where.width());
        // Moved, then Escape: the placement of its shape is where it was left.
        preview->move(preview->pos() + QPoint(25, 15));
        where.moveTopLeft(preview->geometry().topLeft());
        QPointer<C3DPrintPreviewDialog> closing = preview;
        QTest::keyClick(preview, Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(closing.isNull());
        CByteStream stored;
        CWinAppX::ReadSettingsBlob(c.placement, stored);
        CParameterStreamer block(stored, CParameterStreamer::modeRead);
        EXPECT_EQ(QPoint(int32_t(block.GetUInt("L")), int32_t(block.GetUInt("T"))), where.topLeft());
    }
}

TEST_F(View3DMode, TheArrowOfALiveFixGoesOverThe3DView)
{
    Start();
    Enter();
    C3DViewWidget* widget = View().Get3DWidget();
    const CGroundPoint look = Viewport().GetLookAtPoint();
    ASSERT_EQ(widget->RepaintNow(), C3DQuillonViewPort::kFrameDrawn);
    const QImage before = widget->GrabFrame();
    CGeoPoint fix;
    ASSERT_TRUE(fix.SetFromGrid(look.east, look.north, 0, 0, csNZTM));
    View().SetGpsPosition(fix, 1.0, 90);
    ASSERT_EQ(widget->RepaintNow(), C3DQuillonViewPort::kFrameDrawn);
    const QImage after = widget->GrabFrame();
    const QPoint at = Viewport().ProjectToScreen(look.north, look.east);
    int changed = 0;
    for (int y = at.y() - 30; y <= at.y() + 30; ++y)
        for (int x = at.x() - 30; x <= at.x() + 30; ++x)
            if (before.rect().contains(x, y) && Distance(after.pixel(x, y), QColor(before.pixel(x, y))) > 40)
                ++changed;
    EXPECT_GT(changed, 10);
}

TEST_F(View3DMode, TheScreenImageIsTheFrameAsShown)
{
    Start();
    Enter();
    C3DViewWidget* widget = View().Get3DWidget();
    ASSERT_EQ(widget->RepaintNow(), C3DQuillonViewPort::kFrameDrawn);
    const QImage frame = widget->GrabFrame();
    const QImage image = View().RenderScreenImage();
    ASSERT_EQ(image.size(), frame.size());
    for (const QPoint at : {QPoint(5, 5), QPoint(frame.width() / 2, frame.height() / 2),
                            QPoint(frame.width() / 3, frame.height() * 2 / 3)})
        EXPECT_LE(Distance(image.pixel(at), QColor(frame.pixel(at))), 2) << at.x() << "," << at.y();
}

// Another program asks for a position on the map and stops waiting: in 3D
// the answer comes once the view has moved there, and the program leaves
// while it moves. The program goes on, in 3D, where it was asked to go, and
// answers the next request.
TEST_F(View3DMode, AProgramThatLeavesBeforeItsPositionIsShownLeavesTheProgramAnswering)
{
    Start();
    Shrink();
    View().GoToPosition(kViewNorthOrigin - 3500, kViewEastOrigin + 2500, true);
    Enter();
    // The view moves by the position's distance from the map's centre: the
    // ground the camera looks at goes 1500 m east.
    ASSERT_EQ(View().GetCentre(), (CGroundPoint{kViewNorthOrigin - 3500, kViewEastOrigin + 2500}));
    const CGroundPoint lookedAt = Viewport().GetTargetPoint();
    std::atomic<bool> leave{false};
    auto client = std::async(std::launch::async, [&leave] {
        QLocalSocket socket;
        socket.connectToServer(SingleInstance::SocketPath());
        if (!socket.waitForConnected(5000))
            return std::string("not connected");
        // 1500 m east of the centre, on the map shown (about 2.4 km either side):
        //   echo "5456500 1744000" | cs2cs -f "%.9f" EPSG:2193 EPSG:4167
        //   -41.029994216	174.712957164 0.000000000
        socket.write(PositionRequest(-41.029994216f, 174.712957164f));
        if (!socket.waitForBytesWritten(5000))
            return std::string("not sent");
        for (int waited = 0; !leave && waited < 30000; waited += 5)
            QThread::msleep(5);
        return std::string(leave ? "left" : "never told to leave");
    }); // the client's end closes as it leaves

    // Told to leave once the view moves; whether the program saw it gone
    // before the move ended, so that its answer would follow its leaving.
    bool goneWhileMoving = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!View().Get3DViewPort() || !Viewport().IsAnimating())
            return;
        leave = true;
        bool connected = false;
        for (const QLocalSocket* socket : world.App().GetSingleInstance().findChildren<QLocalSocket*>())
            connected = connected || socket->state() == QLocalSocket::ConnectedState;
        goneWhileMoving = goneWhileMoving || !connected;
    });
    watch.start(5);
    ASSERT_TRUE(WaitUntil([&] { return client.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                          60000));
    EXPECT_EQ(client.get(), "left");
    ASSERT_TRUE(WaitUntil([&] { return !Viewport().IsAnimating() && !View().Is3DBusy(); }, 60000));
    watch.stop();
    EXPECT_TRUE(goneWhileMoving) << "the move ended before the program saw the client leave";

    ASSERT_TRUE(View().Is3DMode());
    EXPECT_TRUE(NearGround(Viewport().GetTargetPoint(), {lookedAt.north, lookedAt.east + 1500}, 10))
        << DescribeGround(lookedAt) << " before, " << DescribeGround(Viewport().GetTargetPoint()) << " after";
    // The next request, back where the map was, waited for as long as the
    // move there takes:
    //   echo "5456500 1742500" | cs2cs -f "%.9f" EPSG:2193 EPSG:4167
    //   -41.030257988	174.695121360 0.000000000
    auto next = std::async(std::launch::async,
                           [] { return SingleInstance::SendPosition(-41.030257988f, 174.695121360f, 60000); });
    ASSERT_TRUE(WaitUntil([&] { return next.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                          60000));
    EXPECT_EQ(next.get(), InstanceAnswer::Done);
    EXPECT_TRUE(View().Is3DMode());
}

TEST_F(View3DMode, AReloadOfTheMapsComesBackIn3D)
{
    Start();
    Enter();
    View().ReloadMaps();
    EXPECT_FALSE(View().Is3DMode());
    EXPECT_TRUE(WaitUntil([&] { return View().Is3DMode() && View().Get3DWidget() && View().Get3DViewPort(); }, 10000));
}

} // namespace

} // namespace view3d_mode_test
