// The map stays where the user leaves it, on a real desktop: an X display
// with the openbox window manager (CTest's desktop_main_window, run through
// tests/desktop_session.sh on a 1600 x 1000 screen), on the xcb platform,
// over the sample data. Each start shows the centre the last File › Exit
// saved and the next exit saves it again unchanged, on raster and packed
// series, at several zoom steps, maximised and in windows whose map is an
// odd and an even number of pixels wide and high; zooming out and back in,
// reloading after File › Options and switching series and back leave it too.
// Elsewhere these are skipped: the offscreen platform has no window manager.
#include "DesktopFrames.h"
#include "DesktopSession.h"
#include "view/ViewFixture.h"

#include "app/commands/CommandRouter.h"
#include "app/commands/CommandTable.h"
#include "app/shell/MainFrame.h"
#include "app/view/QuillonView.h"
#include "app/view/ZoomSteps.h"
#include "render/BaseQuillonViewPort.h"
#include "support/MessageBoxRecorder.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace desktop_map_centre_test {

using namespace tarnwick;

namespace {

constexpr int kFrameWaitMs = 5000;
constexpr int kOptions = 31811;
// Every sample series is of this class: they share one saved centre.
constexpr const char* kCentreRecord = "MapCenterNZSample";
constexpr const char* kRaster1M = "NZ sample 1:1,000,000";
constexpr const char* kRaster4M = "NZ sample 1:4,000,000";
constexpr const char* kPacked = "NZ sample vector 1:500,000";

// Where the map is: its centre, and the corner and scale it is drawn from.
using Place = std::tuple<CGroundPoint, double, double, double>;

class DesktopMapCentre : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string sampleFolder = Variable("TARNWICK_SAMPLE_DATA_DIR");
        if (sampleFolder.empty() || !OnWindowManagerDesktop())
            GTEST_SKIP() << "runs on a desktop with a window manager (CTest's desktop_main_window)";
        world = std::make_unique<ViewWorld>(ChangedTables([](auto& t) { t.writeSeries = t.writeSheets = false; }),
                                            sampleFolder);
    }

    // The program started on the settings the last run left, its window
    // framed and its map placed.
    void Start()
    {
        world->Start();
        ASSERT_TRUE(world->IsRunning() && world->App().GetMainFrame());
        ASSERT_TRUE(WaitUntilFramed(Frame(), kFrameWaitMs)) << "no window manager frames the windows";
        ASSERT_TRUE(WaitUntil([&] { return MapOpened(View()); }));
        Settle();
    }
    // File › Exit, and the run ended.
    void Exit()
    {
        Trigger(ID_APP_EXIT);
        world->Stop();
    }

    CMainFrame& Frame() { return world->Frame(); }
    CQuillonView& View() { return world->View(); }
    CommandRouter& Router() { return *Frame().GetRouter(); }

    // A command as its menu item runs it, its state brought up to date first.
    void Trigger(int command)
    {
        QAction* action = Router().GetAction(command);
        ASSERT_NE(action, nullptr) << command;
        Router().UpdateAction(action);
        ASSERT_TRUE(action->isEnabled()) << command;
        action->trigger();
    }
    // The series chosen from the Map menu, once it is shown.
    void ShowSeries(const std::string& name)
    {
        if (View().GetCurrentMap() == name)
            return;
        const CSourceMaps& series = View().GetSourceMaps();
        for (size_t i = 0; i < series.size(); ++i)
            if (series[i]->GetSeriesName() == name) {
                Trigger(kFirstMapCommand + static_cast<int>(i));
                ASSERT_TRUE(WaitUntil([&] { return View().GetCurrentMap() == name && MapOpened(View()); }))
                    << name;
                Settle();
                return;
            }
        FAIL() << "no series " << name;
    }
    // "Zoom n%" from the View menu.
    void ZoomTo(int step)
    {
        for (const ZoomStep& zoom : ZoomSteps())
            if (zoom.step == step)
                Trigger(zoom.command);
        ASSERT_EQ(View().GetZoomIndex(), step);
    }
    // The window restored from maximised and sized so that the map has the
    // size; none: maximised.
    void SizeMap(std::optional<QSize> size)
    {
        if (!size) {
            Frame().showMaximized();
            ASSERT_TRUE(WaitUntil([&] { return Frame().isMaximized(); }, kFrameWaitMs));
            Settle();
            return;
        }
        if (Frame().isMaximized()) {
            Frame().showNormal();
            ASSERT_TRUE(WaitUntil([&] { return !Frame().isMaximized(); }, kFrameWaitMs));
            Settle();
        }
        Frame().resize(Frame().size() - View().size() + *size);
        ASSERT_TRUE(WaitUntil([&] { return View().size() == *size; }, kFrameWaitMs))
            << View().width() << " x " << View().height();
        Settle();
    }
    // The window manager's last word on the window's size has come.
    void Settle() { QTest::qWait(300); }

    Place PlaceNow()
    {
        const CBaseQuillonViewPort& port = *View().GetViewPort();
        return {View().GetCentre(), port.GetTopNorthing(), port.GetLeftEasting(), port.GetXScale()};
    }

    MessageBoxRecorder boxes;
    std::unique_ptr<ViewWorld> world;
};

} // namespace

// Each case set up in one run and closed by File › Exit; then another run,
// started and ended with nothing touched: it shows the centre the exit
// before left, and saves it again to the last bit.
TEST_F(DesktopMapCentre, EachStartShowsWhatTheLastExitSavedAndSavesItUnchanged)
{
    const struct Case {
        const char* series;
        int step;
        std::optional<QSize> map; // none: maximised
    } cases[] = {
        {kRaster1M, 3, std::nullopt},      // 250 m a pixel, as the first start shows it
        {kRaster1M, 1, QSize(901, 601)},   // 500 m a pixel, an odd map
        {kPacked, 5, QSize(900, 600)},     // an even map
        {kPacked, 0, QSize(901, 601)},     // 375 m a pixel, odd
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.series << " at step " << c.step << ", "
                                        << (c.map ? std::to_string(c.map->width()) + " x " +
                                                        std::to_string(c.map->height())
                                                  : std::string("maximised")));
        Start();
        ShowSeries(c.series);
        ZoomTo(c.step);
        SizeMap(c.map);
        ASSERT_FALSE(HasFatalFailure());
        const CGroundPoint shown = View().GetCentre();
        Exit();
        const std::vector<uint8_t> saved = StoredRecord(kCentreRecord);
        ASSERT_FALSE(saved.empty());
        Start();
        ASSERT_EQ(View().GetCurrentMap(), c.series);
        if (c.map) {
            EXPECT_EQ(View().size(), *c.map);
        }
        EXPECT_EQ(View().GetCentre(), shown)
            << DescribeGround(View().GetCentre()) << " shown, " << DescribeGround(shown) << " left";
        Exit();
        const std::vector<uint8_t> again = StoredRecord(kCentreRecord);
        EXPECT_EQ(BlockUInt(again, "WLatitude"), BlockUInt(saved, "WLatitude"));
        EXPECT_EQ(BlockUInt(again, "WLongitude"), BlockUInt(saved, "WLongitude"));
    }
    EXPECT_EQ(boxes.Count(), 0u);
}

// On an odd map: "-" three times and "+" three times from the keyboard show
// the same ground as before; File › Options with OK reloads the map where it
// was; another series of the class from the Map menu and back again too.
TEST_F(DesktopMapCentre, ZoomingOutAndInReloadingAndSwitchingBackLeaveTheMap)
{
    Start();
    ShowSeries(kRaster1M);
    ZoomTo(3);
    SizeMap(QSize(901, 601));
    ASSERT_FALSE(HasFatalFailure());
    const Place before = PlaceNow();

    for (Qt::Key key : {Qt::Key_Minus, Qt::Key_Minus, Qt::Key_Minus, Qt::Key_Plus, Qt::Key_Plus, Qt::Key_Plus})
        QTest::keyClick(Frame().windowHandle(), key);
    ASSERT_EQ(View().GetZoomIndex(), 3);
    EXPECT_EQ(PlaceNow(), before) << DescribeGround(View().GetCentre()) << " after the zoom steps, "
                                  << DescribeGround(std::get<0>(before)) << " before";

    // The options window answered with OK as it opens.
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            answer.stop();
            dialog->accept();
        }
    });
    answer.start();
    Trigger(kOptions);
    ASSERT_TRUE(WaitUntil([&] { return MapOpened(View()); }));
    EXPECT_EQ(View().GetCentre(), std::get<0>(before)) << DescribeGround(View().GetCentre()) << " after the reload";

    ShowSeries(kRaster4M);
    EXPECT_EQ(View().GetCentre(), std::get<0>(before)) << DescribeGround(View().GetCentre()) << " on " << kRaster4M;
    ShowSeries(kRaster1M);
    EXPECT_EQ(View().GetCentre(), std::get<0>(before)) << DescribeGround(View().GetCentre()) << " back again";
    EXPECT_EQ(boxes.Count(), 0u);
    Exit();
}

} // namespace desktop_map_centre_test
