// Small windows show their titles whole: each opens at least as wide as its
// title bar needs for its title (the title's text in the title-bar font and
// room for the icon and the buttons), and a legend is titled by its series.
#include "DialogDriving.h"
#include "FeatureEditFixture.h"
#include "PrintFixture.h"

#include "app/windows/LegendDialog.h"
#include "editing/CoordSearchDialog.h"
#include "editing/photos/PictureDialog.h"
#include "foundation/DefaultPlacement.h"
#include "support/MessageBoxRecorder.h"
#include "support/TempFolder.h"
#include "tools/search/ProximityDialog.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QTest>
#include <QTimer>

#include <functional>
#include <gtest/gtest.h>

namespace window_titles_test {

using namespace featuretest;
using namespace tarnwick;

namespace {

// Menu command numbers, sent either through RunCommandDialog or through the world's Execute, as
// the menu items send them.
constexpr int kCoordsCommand = 31777;
constexpr int kManageNearbyCommand = 32003;
constexpr int kLegendCommand = 31863;
// The least a title bar holds beside its title: an icon and three buttons of 16 pixels.
constexpr int kLeastBesideTheTitle = 4 * 16;

// The text must match exactly. The width needed is the title's advance in the bold title-bar font
// plus 64 for the icon and buttons. For example, a title 120 pixels wide needs a title bar of at
// least 184. The window itself must then be at least as wide as its title bar.
void ExpectTitleShownWhole(QWidget* window, const QString& title)
{
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), title);
    // The font is asked for by the title bar's class name so the measure follows the platform's
    // title-bar font.
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    EXPECT_GE(TitleBarWidth(window), QFontMetrics(font).horizontalAdvance(title) + kLeastBesideTheTitle);
    EXPECT_GE(window->width(), TitleBarWidth(window)) << "the title bar would cut \"" << title.toStdString() << "\"";
}

// Returns the first visible top-level window of that type, or null when none is up.
// ExpectTitleShownWhole asserts on the null.
template <typename Window> Window* ShownWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<Window*>(widget); window && window->isVisible())
            return window;
    return nullptr;
}

// The display name is preferred, and the series name stands in when it is empty. This gives the
// title expected for the picture window.
CStringX TitleOfSeries(const CSourceMap& series)
{
    return series.GetDisplayName().IsEmpty() ? series.GetSeriesName() : series.GetDisplayName();
}

} // namespace

// Each case builds and tears down its own world inside its lambda, so no window from one case is
// still open in the next.
TEST(WindowTitles, SmallWindowsAreAsWideAsTheirTitlesNeed)
{
    MessageBoxRecorder boxes;
    const struct Case {
        const char* name;
        std::function<void()> openAndCheck;
    } cases[] = {
        {"the proximity prompt",
         [] {
             ViewWorld world;
             world.Start();
             // The proximity prompt is opened for a point set on the view beforehand.
             world.View().SetContextPoint(kSavedPlace);
             RunCommandDialog<CProximityDialog>(world.View(), kManageNearbyCommand, [](CProximityDialog* dialog) {
                 ExpectTitleShownWhole(dialog, "Enter proximity");
                 dialog->OnCancel();
             });
         }},
        {"the coordinate prompt",
         [] {
             ViewWorld world;
             world.Start();
             RunCommandDialog<CCoordSearchDialog>(world.View(), kCoordsCommand, [](CCoordSearchDialog* dialog) {
                 ExpectTitleShownWhole(dialog, "Enter map coordinates");
                 ClickButton(dialog, "cancelButton");
             });
         }},
        {"the legend of a legend series",
         [] {
             PrintWorld world(Marks50k());
             ASSERT_TRUE(world.Execute(kLegendCommand));
             auto* legend = ShownWindow<CLegendDialog>();
             ExpectTitleShownWhole(legend, kLegendDisplayName);
             // Widened, it keeps its proportions.
             EXPECT_EQ(legend->height(), legend->width() * 18 / 10);
             legend->close();
         }},
        {"the legend picture of a series without a legend series",
         [] {
             // With the second argument false, the legend command opens a picture window rather
             // than a legend window.
             PrintWorld world(Marks50k(), false);
             ASSERT_TRUE(world.Execute(kLegendCommand));
             auto* picture = ShownWindow<CPictureDialog>();
             ExpectTitleShownWhole(picture, QString::fromStdString(TitleOfSeries(*world.View().GetCurrentSourceMap())));
             picture->close();
         }},
    };
    // SCOPED_TRACE tags any failure inside the case with its name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.openAndCheck();
    }
}

} // namespace window_titles_test
