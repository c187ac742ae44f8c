// What hangs on the place the map showed is put right whenever the map moves,
// zooms or changes series, however that comes about: the description popup
// of the feature under the mouse goes, and the status line describes the
// ground now under the mouse (or the place a go-to went to).
#include "FeatureEditFixture.h"

#include "app/view/StatusText.h"
#include "app/windows/OverviewDialog.h"
#include "render/BaseQuillonViewPort.h"
#include "support/MessageBoxRecorder.h"
#include "tools/search/SearchLocator.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <cstdio>
#include <functional>
#include <optional>
#include <tuple>
#include <gtest/gtest.h>

namespace view_moves_test {

using namespace featuretest;
using namespace tarnwick;

namespace {

constexpr int kZoomInCommand = 171;
constexpr int kBackCommand = 31892;
constexpr int kOverviewCommand = 31780;
constexpr int kFirstMapCommand = 45056;
// The lookout, and the place the map is centred on: 1 km west of it, so that
// the mouse over the lookout is 100 pixels right of the centre at 100 %.
constexpr CGroundPoint kLookout{5453500, 1748500};
constexpr CGroundPoint kCentre{5453500, 1747500};
// Another place of the series, for the back history.
constexpr CGroundPoint kElsewhere{5456500, 1744500};
// kLookout on NZMG, from PROJ (northing first):
//   echo "5453500 1748500" | cs2cs -f "%.3f" EPSG:2193 EPSG:27200
//   2658519.052	6015213.581
constexpr double kLookoutNzmgEast = 2658519.052;
constexpr double kLookoutNzmgNorth = 6015213.581;

// Where the map is: its series, top-left corner and scale.
using Place = std::tuple<std::string, double, double, double>;

Place PlaceOf(const CQuillonView& view)
{
    const CBaseQuillonViewPort& port = *view.GetViewPort();
    return {std::string(view.GetCurrentMap()), port.GetTopNorthing(), port.GetLeftEasting(), port.GetXScale()};
}

// The place the view was last painted at, counting only paints of a map that
// has finished opening: a new series is loaded first and placed later from
// the event loop, and a paint in between shows no place yet.
class PaintedPlace : public QObject {
public:
    explicit PaintedPlace(CQuillonView& view) : m_view(view) { view.installEventFilter(this); }
    ~PaintedPlace() override { m_view.removeEventFilter(this); }
    const std::optional<Place>& Last() const { return m_last; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_view && event->type() == QEvent::Paint && MapOpened(m_view))
            m_last = PlaceOf(m_view);
        return false;
    }

private:
    CQuillonView& m_view;
    std::optional<Place> m_last;
};

std::string GridRefText(CGroundPoint point)
{
    char text[48];
    std::snprintf(text, sizeof text, "NZTM E%.7d N%.7d   ", point.east, point.north);
    return text;
}

class ViewMoves : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartWithStoredFeatures(world, {lookout.get()}, path));
        Router().UpdateTimedActions();
    }
    CQuillonView& View() { return world.View(); }
    CommandRouter& Router() { return *world.Frame().GetRouter(); }
    // Runs the command as its menu item does.
    void Trigger(int command) { TriggerMenuCommand(world.Frame(), command); }
    // The map at kCentre, with kElsewhere before it in the back history, and
    // the mouse over the lookout with its popup shown.
    void HoverOverTheLookout()
    {
        View().GoToPosition(kElsewhere.north, kElsewhere.east, true);
        View().GoToPosition(kCentre.north, kCentre.east, true);
        View().MoveMarker(0, 0);
        mouse = View().GetViewPort()->ProjectToScreen(kLookout.north, kLookout.east);
        QMouseEvent move(QEvent::MouseMove, mouse, View().mapToGlobal(mouse), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&View(), &move);
        QCoreApplication::processEvents();
    }
    std::string Pane(int pane) { return world.Frame().GetStatusText(pane).toStdString(); }

    MessageBoxRecorder boxes;
    ViewWorld world;
    FeatureRef lookout{MakePoint("Mt Victoria lookout", kLookout, uftPlace)};
    std::string path;
    QPoint mouse;
};

} // namespace

TEST_F(ViewMoves, PopupGoesAndStatusLineFollowsWhateverMovesTheMap)
{
    const struct Move {
        const char* name;
        std::function<void()> run;
        // The status line describes the place gone to rather than the ground under the mouse.
        bool describesPlaceGoneTo;
    } moves[] = {
        {"an arrow key", [this] { QTest::keyClick(&View(), Qt::Key_Right); }, false},
        {"Zoom in", [this] { Trigger(kZoomInCommand); }, false},
        {"Back (Ctrl+B)", [this] { Trigger(kBackCommand); }, false},
        {"a click in the overview window",
         [this] {
             Trigger(kOverviewCommand);
             auto* overview = qobject_cast<COverviewDialog*>(View().GetOverviewWindow());
             ASSERT_NE(overview, nullptr);
             // A pixel of the overview is a kilometre: the click lands within one of the lookout.
             overview->resize(1040, 1500);
             const QPoint at = SearchLocator::PixelOf(kLookoutNzmgEast, kLookoutNzmgNorth, overview->size());
             QTest::mouseClick(overview, Qt::LeftButton, Qt::NoModifier, at);
             overview->close();
         },
         true},
        {"another series from the Map menu",
         [this] {
             Trigger(kFirstMapCommand + kTopo500);
             ASSERT_TRUE(WaitUntil([&] { return View().GetCurrentMap() == "Topo 500m" && MapOpened(View()); }));
         },
         false},
    };
    for (const Move& move : moves) {
        SCOPED_TRACE(move.name);
        HoverOverTheLookout();
        CPopupWnd& popup = View().GetPopupWnd();
        ASSERT_TRUE(popup.isVisible());
        ASSERT_NE(popup.GetText().find("Mt Victoria lookout"), std::string::npos);
        const Place before = PlaceOf(View());
        std::optional<PaintedPlace> painted(std::in_place, View());
        move.run();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_NE(PlaceOf(View()), before) << "the map did not move";
        const CBaseQuillonViewPort& now = *View().GetViewPort();

        // Once the view has been painted at its new place.
        ASSERT_TRUE(WaitUntil([&] { return painted->Last() == PlaceOf(View()); })) << "not painted at its new place";
        painted.reset();
        EXPECT_FALSE(popup.isVisible()) << "the popup stayed";
        EXPECT_FALSE(popup.IsShown());
        const CGroundPoint expected = move.describesPlaceGoneTo ? View().GetCentre()
                                                                : now.ScreenToGround(mouse.x(), mouse.y());
        EXPECT_TRUE(NearGround(View().GetCursorMap(), expected, 2))
            << DescribeGround(View().GetCursorMap()) << " not " << DescribeGround(expected);
        EXPECT_EQ(Pane(0).rfind(GridRefText(View().GetCursorMap()), 0), 0u) << Pane(0);
        const CSourceMap& series = *View().GetCurrentSourceMap();
        const CGroundPoint cursor = View().GetCursorMap();
        EXPECT_EQ(Pane(1), std::string(View().GetSheetDescription(cursor.north, cursor.east)) + " 1:" +
                               GroupThousands(series.fScale) + "(" + std::string(now.FormatZoomPercent()) + ")");
    }
}

// A mouse move after a move shows the popup of what is under the mouse now.
TEST_F(ViewMoves, TheMouseBringsThePopupBackOverTheFeature)
{
    HoverOverTheLookout();
    QTest::keyClick(&View(), Qt::Key_Right);
    ASSERT_TRUE(WaitUntil([&] { return !View().GetPopupWnd().isVisible(); }, 1000));
    const QPoint lookoutNow = View().GetViewPort()->ProjectToScreen(kLookout.north, kLookout.east);
    QMouseEvent move(QEvent::MouseMove, lookoutNow, View().mapToGlobal(lookoutNow), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&View(), &move);
    QCoreApplication::processEvents();
    EXPECT_TRUE(View().GetPopupWnd().isVisible());
    EXPECT_NE(View().GetPopupWnd().GetText().find("Mt Victoria lookout"), std::string::npos);
}

} // namespace view_moves_test
