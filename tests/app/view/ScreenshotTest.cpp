// The map on a real X display (xvfb-run, platform xcb) over the sample New
// Zealand data: the real program's first screen shows map colours, and a
// position request brings land near Upper Hutt and sea in Cook Strait to the
// middle of the window. CTest runs these under xvfb-run with the sample data
// named by TARNWICK_SAMPLE_DATA_DIR; elsewhere they are skipped.
//
// The colours are those the sample data tool paints land and sea with.
#include "ViewFixture.h"

#include "app/commands/CommandTable.h"
#include "render/BaseQuillonViewPort.h"
#include "support/MessageBoxRecorder.h"

#include <QGuiApplication>
#include <QImage>
#include <QLocalSocket>
#include <QPixmap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace screenshot_test {

using namespace tarnwick;
using tarnwick::kFirstMapCommand;
namespace fs = std::filesystem;

namespace {

constexpr QRgb kSeaColour = 0xA8D0F0;
constexpr QRgb kLandColour = 0xE8F0D0;
constexpr int kTolerance = 12;
constexpr int kStartMs = 30000;

std::string Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool Near(QRgb colour, QRgb expected)
{
    return std::abs(qRed(colour) - qRed(expected)) <= kTolerance &&
           std::abs(qGreen(colour) - qGreen(expected)) <= kTolerance &&
           std::abs(qBlue(colour) - qBlue(expected)) <= kTolerance;
}

int CountNear(const QImage& image, QRgb expected)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += Near(image.pixel(x, y), expected);
    return count;
}

// Pixels of the 9 × 9 block at the image's centre that are not the colour.
int BlockOffColour(const QImage& image, QRgb expected, std::string& seen)
{
    const int cx = image.width() / 2;
    const int cy = image.height() / 2;
    int off = 0;
    for (int y = cy - 4; y <= cy + 4; ++y)
        for (int x = cx - 4; x <= cx + 4; ++x)
            if (!Near(image.pixel(x, y), expected)) {
                ++off;
                seen = QString::number(image.pixel(x, y) & 0xFFFFFF, 16).toStdString();
            }
    return off;
}

std::string ScreenshotFolder()
{
    std::string folder = Variable("TARNWICK_SCREENSHOT_DIR");
    if (folder.empty())
        folder = (fs::temp_directory_path() / "tarnwick-screenshots").string();
    fs::create_directories(folder);
    return folder;
}

class ViewScreenshot : public ::testing::Test {
protected:
    void SetUp() override
    {
        sampleFolder = Variable("TARNWICK_SAMPLE_DATA_DIR");
        if (sampleFolder.empty() || QGuiApplication::platformName() != "xcb")
            GTEST_SKIP() << "runs under xvfb-run on the sample data (CTest's view_screenshot)";
        ASSERT_TRUE(fs::is_regular_file(sampleFolder + "/Series.dat")) << sampleFolder;
    }
    // The program in this process on the sample data, its map shown on the display.
    bool StartOnSampleData()
    {
        world = std::make_unique<ViewWorld>(ChangedTables([](auto& t) { t.writeSeries = t.writeSheets = false; }),
                                            sampleFolder);
        world->Start();
        return world->View().IsMapLoaded() && QTest::qWaitForWindowExposed(&world->Frame());
    }
    std::string sampleFolder;
    MessageBoxRecorder boxes;
    std::unique_ptr<ViewWorld> world;
};

} // namespace

TEST_F(ViewScreenshot, RealProgramShowsTheMap)
{
    ShellEnvironment environment(sampleFolder);
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    variables.insert("HOME", QString::fromStdString(environment.Home()));
    variables.insert("XDG_RUNTIME_DIR", QString::fromStdString(environment.Runtime()));
    variables.insert("XDG_CONFIG_HOME", QString::fromStdString(environment.SettingsFolder() + "/program"));
    variables.insert("XDG_DATA_HOME", QString::fromStdString((environment.Root() / "data-home").string()));
    variables.insert("QT_QPA_PLATFORM", "xcb");
    // The program finds its data folder beside itself, as a user starts it.
    variables.remove("TARNWICK_DATA_DIR");
    QProcess program;
    program.setProcessEnvironment(variables);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QString::fromUtf8(TARNWICK_PROGRAM), {});
    ASSERT_TRUE(program.waitForStarted(kStartMs));

    // Grabbed until the map is there (or the time is up), then kept for a person.
    QImage screen;
    bool mapShown = false;
    for (int waited = 0; waited < kStartMs && program.state() == QProcess::Running && !mapShown; waited += 250) {
        program.waitForFinished(250);
        screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
        // Land and sea fill most of the screen: the window is as large as the screen.
        const int land = CountNear(screen, kLandColour);
        const int sea = CountNear(screen, kSeaColour);
        mapShown = land > 10000 && sea > 10000 && land + sea > screen.width() * screen.height() / 2;
    }
    const std::string png = ScreenshotFolder() + "/tarnwick-first-screen.png";
    screen.save(QString::fromStdString(png));
    EXPECT_TRUE(mapShown) << "see " << png << "\n" << program.readAll().toStdString();

    EXPECT_EQ(SingleInstance::SendClose(5000), InstanceAnswer::Done);
    if (!program.waitForFinished(kStartMs))
        program.kill();
    EXPECT_EQ(program.exitCode(), 0) << program.readAll().toStdString();
}

TEST_F(ViewScreenshot, PositionRequestsBringLandAndSeaToTheMiddle)
{
    ASSERT_TRUE(StartOnSampleData());
    CQuillonView& view = world->View();
    // The first start shows the 250 m series; at 1,000 m the block would reach the harbour.
    ASSERT_EQ(view.GetCurrentSourceMap()->iSegmentGroundWidth, 250 * 400);

    struct Case {
        const char* name;
        float latitude;
        float longitude;
        QRgb colour;
    } cases[] = {
        {"Upper Hutt, 12 km inland", -41.15f, 175.05f, kLandColour},
        {"Cook Strait, 15 km from land", -41.40f, 174.45f, kSeaColour},
    };
    for (int step : {3, 1}) {
        view.SetZoom(step);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at step " + std::to_string(step));
            EXPECT_EQ(AskPosition(c.latitude, c.longitude), InstanceAnswer::Done);
            view.repaint();
            QCoreApplication::processEvents();
            const QImage shot =
                view.screen()->grabWindow(view.winId()).toImage().convertToFormat(QImage::Format_RGB32);
            ASSERT_EQ(shot.size(), view.size() * view.devicePixelRatio());
            std::string seen;
            EXPECT_EQ(BlockOffColour(shot, c.colour, seen), 0) << "last colour off: " << seen;
            shot.save(QString::fromStdString(ScreenshotFolder() + "/view-step" + std::to_string(step) + "-" +
                                             (c.colour == kLandColour ? "land" : "sea") + ".png"));
        }
    }
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(ViewScreenshot, PackedVectorSeriesShowsLandAndSeaApart)
{
    ASSERT_TRUE(StartOnSampleData());
    CQuillonView& view = world->View();
    int packed = -1;
    for (size_t i = 0; i < view.GetSourceMaps().size(); ++i)
        if (view.GetSourceMaps()[i]->bPacked)
            packed = static_cast<int>(i);
    ASSERT_GE(packed, 0);
    world->Frame().GetRouter()->Execute(kFirstMapCommand + packed);
    WaitUntil([&] { return view.GetViewPort() && !view.GetViewPort()->GetViewRect().isEmpty(); });
    ASSERT_TRUE(view.GetCurrentSourceMap()->bPacked);

    QRgb centre[2] = {};
    const struct {
        float latitude;
        float longitude;
        const char* name;
    } places[] = {{-41.15f, 175.05f, "land"}, {-41.40f, 174.45f, "sea"}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(places[i].name);
        EXPECT_EQ(AskPosition(places[i].latitude, places[i].longitude), InstanceAnswer::Done);
        view.repaint();
        QCoreApplication::processEvents();
        const QImage shot = view.screen()->grabWindow(view.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        shot.save(QString::fromStdString(ScreenshotFolder() + "/view-packed-" + places[i].name + ".png"));
        centre[i] = shot.pixel(shot.width() / 2, shot.height() / 2);
        std::string seen;
        EXPECT_EQ(BlockOffColour(shot, centre[i], seen), 0) << "last colour off: " << seen;
    }
    // Land and sea are painted apart, neither white nor the black of nothing drawn.
    EXPECT_NE(centre[0] & 0xFFFFFF, centre[1] & 0xFFFFFF);
    for (QRgb colour : centre) {
        EXPECT_NE(colour & 0xFFFFFF, 0xFFFFFFu);
        EXPECT_NE(colour & 0xFFFFFF, 0u);
    }
    EXPECT_EQ(boxes.Count(), 0u);
}

// The overview window beside the map and the legend of the series shown, each
// kept for a person to look at. The packed vector series' legend picture is
// only checked to be there.
TEST_F(ViewScreenshot, OverviewAndLegendWindows)
{
    ASSERT_TRUE(StartOnSampleData());
    CQuillonView& view = world->View();
    CommandRouter& router = *world->Frame().GetRouter();

    ASSERT_TRUE(router.Execute(31780)); // Overview
    QWidget* overview = view.GetOverviewWindow();
    ASSERT_NE(overview, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(overview));
    EXPECT_EQ(AskPosition(-41.15f, 175.05f), InstanceAnswer::Done);
    overview->repaint();
    QCoreApplication::processEvents();
    const QImage overviewShot =
        overview->screen()->grabWindow(overview->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    overviewShot.save(QString::fromStdString(ScreenshotFolder() + "/overview.png"));
    // The sample picture's land and sea, and the red marker.
    EXPECT_GT(CountNear(overviewShot, kLandColour), 100);
    EXPECT_GT(CountNear(overviewShot, kSeaColour), 100);
    EXPECT_GT(CountNear(overviewShot, 0xFF0000), 4);

    ASSERT_TRUE(router.Execute(31863)); // Legend of the raster series shown
    QWidget* legend = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->inherits("CLegendDialog") && widget->isVisible())
            legend = widget;
    ASSERT_NE(legend, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(legend));
    WaitUntil([&] { return legend->height() == legend->width() * 18 / 10; }, 2000);
    QTest::qWait(300); // the window's first drag settles
    legend->repaint();
    QCoreApplication::processEvents();
    const QImage legendShot =
        legend->screen()->grabWindow(legend->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    legendShot.save(QString::fromStdString(ScreenshotFolder() + "/legend.png"));
    EXPECT_GT(CountNear(legendShot, kSeaColour), 200) << "the sea swatch";
    EXPECT_TRUE(fs::is_regular_file(sampleFolder + "/Legends/NZSampleVector.BMP"));
    EXPECT_EQ(boxes.Count(), 0u);
}

} // namespace screenshot_test
