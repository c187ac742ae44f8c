// The legend window over the printing tests' legend series: opened by the
// View menu's "Legend" for a series that names a legend, drawn by a viewport
// of its own whose one segment fills the width, 1.8 times as high as wide
// after every drag, and its placement kept. Without a legend name the
// command is disabled; the legend picture of a series without a legend
// series is found whatever the case of its name.
#include "../view/PrintFixture.h"

#include "app/windows/LegendDialog.h"
#include "editing/photos/PictureDialog.h"
#include "platform/SettingsStore.h"
#include "render/QuillonViewPort.h"
#include "support/ControlImage.h"
#include "support/MessageBoxRecorder.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QScreen>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace legend_test {

using namespace tarnwick;
namespace fs = std::filesystem;

namespace {

constexpr int kLegendCommand = 31863;

std::vector<CLegendDialog*> LegendWindows()
{
    std::vector<CLegendDialog*> found;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* legend = qobject_cast<CLegendDialog*>(widget); legend && legend->isVisible())
            found.push_back(legend);
    return found;
}

// Waits until the drag of the window's edges counts as ended and the window answered it.
bool Settled(CLegendDialog& legend)
{
    return WaitUntil([&] { return !legend.IsSizing(); }, 3000);
}

bool Near(QColor a, QColor b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

TEST(Legend, CommandOpensAWindowOfTheLegendSeries)
{
    PrintWorld world(Marks50k());
    CommandRouter& router = *world.Frame().GetRouter();
    QAction* action = router.GetAction(kLegendCommand);
    router.UpdateAction(action);
    ASSERT_TRUE(action->isEnabled());
    EXPECT_FALSE(action->isChecked());
    ASSERT_TRUE(world.Execute(kLegendCommand));
    std::vector<CLegendDialog*> legends = LegendWindows();
    ASSERT_EQ(legends.size(), 1u);
    CLegendDialog& legend = *legends.front();
    EXPECT_EQ(legend.windowTitle(), kLegendDisplayName);
    ASSERT_NE(legend.GetLegendMap(), nullptr);
    EXPECT_EQ(legend.GetLegendMap()->GetSeriesName(), kLegendName);
    EXPECT_NE(legend.GetLegendMap(), world.View().GetLegendMaps().FindAvailable(kLegendName)) << "a series of its own";
    // Each command opens one more; they are not remembered.
    ASSERT_TRUE(world.Execute(kLegendCommand));
    EXPECT_EQ(LegendWindows().size(), 2u);
    for (CLegendDialog* window : LegendWindows())
        window->close();
}

TEST(Legend, KeepsItsHeightAtOnePointEightTimesItsWidthAfterEveryDrag)
{
    PrintWorld world(Marks50k());
    ASSERT_TRUE(world.Execute(kLegendCommand));
    CLegendDialog& legend = *LegendWindows().front();
    ASSERT_TRUE(Settled(legend));
    for (QSize dragged : {QSize(300, 100), QSize(250, 900), QSize(171, 171)}) {
        SCOPED_TRACE(dragged.width());
        legend.resize(dragged);
        EXPECT_TRUE(legend.IsSizing()) << "a drag is under way";
        ASSERT_TRUE(Settled(legend));
        EXPECT_EQ(legend.width(), dragged.width());
        EXPECT_EQ(legend.height(), dragged.width() * 18 / 10);
        // The legend's segment fills the width.
        const CQuillonViewPort* port = legend.GetViewPort();
        EXPECT_DOUBLE_EQ(port->GetXScale(), static_cast<double>(dragged.width()) / port->GetSourceMap()->iSegmentGroundWidth);
        EXPECT_EQ(port->GetViewRect(), QRect(0, 0, dragged.width(), dragged.width() * 18 / 10));
    }
    // Never taller than the screen: narrower instead.
    const int tallest = legend.screen()->availableGeometry().height() - (legend.frameGeometry().height() - legend.height());
    legend.resize(tallest, 100);
    ASSERT_TRUE(Settled(legend));
    EXPECT_LE(legend.height(), tallest);
    EXPECT_EQ(legend.height(), legend.width() * 18 / 10);
    EXPECT_GE(legend.height(), tallest - 2);
    // The placement is kept under "Legend".
    EXPECT_FALSE(ReadSettingsBytes(CLegendDialog::kPlacementRecord).empty());
    legend.close();
}

TEST(Legend, DrawsTheLegendSeriesFromItsOriginAtTheWindowsWidth)
{
    PrintWorld world(Marks50k());
    ASSERT_TRUE(world.Execute(kLegendCommand));
    CLegendDialog& legend = *LegendWindows().front();
    legend.resize(200, 100);
    ASSERT_TRUE(Settled(legend));
    ASSERT_EQ(legend.size(), QSize(200, 360));
    QCoreApplication::processEvents();
    const QImage shown = legend.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The key square of the upper segment, half the width down, a quarter of the width wide.
    EXPECT_TRUE(Near(shown.pixelColor(100, 100), Qt::black, 24));
    EXPECT_TRUE(Near(shown.pixelColor(100, 100 - 30), QColor(90, 90, 90), 12));
    EXPECT_TRUE(Near(shown.pixelColor(20, 300), QColor(90, 90, 90), 12)) << "the lower segment";
    EXPECT_TRUE(CompareWithControlImage(shown.copy(0, 0, 180, 340), "tests/app/data", "legend_window", 12).empty());
    legend.close();
}

TEST(Legend, PlacementComesBackWithTheNextWindow)
{
    PrintWorld world(Marks50k());
    ASSERT_TRUE(world.Execute(kLegendCommand));
    CLegendDialog* first = LegendWindows().front();
    // Wider than its title needs: a narrower one is widened as it opens.
    first->resize(300, 100);
    ASSERT_TRUE(Settled(*first));
    first->close();
    ASSERT_TRUE(WaitUntil([] { return LegendWindows().empty(); }));
    ASSERT_TRUE(world.Execute(kLegendCommand));
    CLegendDialog& second = *LegendWindows().front();
    EXPECT_EQ(second.width(), 300);
    second.close();
}

TEST(Legend, SeriesWithoutALegendNameHasTheCommandDisabled)
{
    PrintWorld world(Marks250k(), true);
    CommandRouter& router = *world.Frame().GetRouter();
    QAction* action = router.GetAction(kLegendCommand);
    router.UpdateAction(action);
    EXPECT_FALSE(action->isEnabled());
    EXPECT_FALSE(world.Execute(kLegendCommand));
    EXPECT_TRUE(LegendWindows().empty());
}

TEST(Legend, WithoutItsSeriesTheLegendPictureOpensInAPictureWindow)
{
    PrintWorld world(Marks50k(), false);
    CommandRouter& router = *world.Frame().GetRouter();
    QAction* action = router.GetAction(kLegendCommand);
    router.UpdateAction(action);
    EXPECT_TRUE(action->isEnabled());
    ASSERT_TRUE(world.Execute(kLegendCommand));
    EXPECT_TRUE(LegendWindows().empty()) << "no legend series window";
    QPointer<CPictureDialog> picture;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<CPictureDialog*>(widget); found && found->isVisible())
            picture = found;
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetFilePath(), world.View().GetLegendBitmapPath());
    EXPECT_EQ(picture->GetPlacementRecord(), kLegendName) << "placed under the legend's name";
    EXPECT_TRUE(picture->IsMissing()) << "the file is not there: a white window";
    router.UpdateAction(action);
    EXPECT_TRUE(action->isChecked());
    ASSERT_TRUE(world.Execute(kLegendCommand)) << "the second command closes it";
    EXPECT_TRUE(WaitUntil([&] { return picture.isNull(); }));
}

TEST(Legend, PicturePathIsTheLegendsFolderMatchedWithoutRegardToCase)
{
    PrintWorld world(Marks50k(), false);
    const std::string folder = world.World().ProgramFolder() + "/Legends";
    EXPECT_EQ(world.View().GetLegendBitmapPath(), folder + "/" + kLegendName + ".BMP") << "as written when missing";
    fs::create_directories(folder);
    std::ofstream(folder + "/MARKS Legend.bmp") << "BM";
    EXPECT_EQ(world.View().GetLegendBitmapPath(), folder + "/MARKS Legend.bmp");
}

} // namespace legend_test
