// The View menu the view builds for each series, the feature menu of a right
// click with its greyed items, the display toggles with their redraw and
// their options as the next run reads them, and the description popup and
// distance display over the map.
#include "FeatureEditFixture.h"

#include "app/commands/CommandTable.h"
#include "foundation/ByteStream.h"
#include "foundation/QuillonOptions.h"
#include "platform/Mail.h"
#include "render/BaseQuillonViewPort.h"
#include "support/ChildTestRun.h"
#include "support/MessageBoxRecorder.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>

namespace view_menus_test {

using namespace featuretest;
using namespace tarnwick;

namespace {

// Command ids of the four display toggles, run through the router and found again in the expected
// View menu layouts below as 31813, 204, 31914 and 31938.
constexpr int kUserFeaturesOnScreen = 31813;
constexpr int kDubiousSpacing = 204;
constexpr int kHiddenFeatures = 31914;
constexpr int kDescriptionOnPopups = 31938;
// Set only in the child process's environment, and its presence is the only thing that lets
// ChildReadsTheSettings run instead of skipping.
constexpr const char* kChildVariable = "TARNWICK_TOGGLES_CHILD";

// Collects the command id of each action in menu order, separators included, so that a whole
// layout can be compared with one vector.
std::vector<int> MenuCommands(QMenu* menu)
{
    std::vector<int> ids;
    for (QAction* action : menu->actions())
        ids.push_back(CommandTarget::CommandIdOf(action));
    return ids;
}

// Asks the frame's router for the menu every time, using its title with the mnemonic ampersand,
// instead of keeping a pointer across a series change.
QMenu* ViewMenu(ViewWorld& world)
{
    return world.Frame().GetRouter()->FindMenu("&View");
}

QImage Shown(CQuillonView& view)
{
    // Handles pending events first, so that a repaint queued by a toggle is in the grab.
    // Converting to RGB32 gives both pictures one format for pixelColor.
    QCoreApplication::processEvents();
    return view.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Pixels of the box around the point that differ between two pictures of the view.
int ChangedAround(const QImage& before, const QImage& after, QPoint at, int reach)
{
    // Counts pixels in the square of side 2*reach+1 whose summed channel difference is above 30.
    // For example, reach 8 covers at most 17x17 = 289 pixels. Points outside the picture are
    // skipped, and both pictures are taken to be the same size.
    int changed = 0;
    for (int y = at.y() - reach; y <= at.y() + reach; ++y)
        for (int x = at.x() - reach; x <= at.x() + reach; ++x)
            if (before.rect().contains(x, y)) {
                const QColor a = before.pixelColor(x, y);
                const QColor b = after.pixelColor(x, y);
                // The comparison yields 0 or 1 per pixel, so a summed difference of exactly 30
                // does not count and 31 does.
                changed += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                               std::abs(a.blue() - b.blue()) > 30;
            }
    return changed;
}

// The program over one stored hut at the saved place, the map centred there
// and the mouse moved onto the hut.
class HutWorld {
public:
    // The hut is made in the constructor so that Start can hand it to the stored feature table.
    HutWorld() : m_hut(MakePoint("Pukeko Hut", kSavedPlace, uftHut)) {}
    // False when the program did not start with its feature table.
    bool Start()
    {
        std::string path;
        // The file path it fills is not used afterwards.
        if (!StartWithStoredFeatures(m_world, {m_hut.get()}, path))
            return false;
        View().GoToPosition(kSavedPlace.north, kSavedPlace.east, true);
        View().MoveMarker(0, 0);
        // The hut's screen point is taken after centring, because both the hover and RightClick
        // use it.
        m_at = View().GetViewPort()->ProjectToScreen(kSavedPlace.north, kSavedPlace.east);
        // The tests built on HutWorld expect a context feature and a shown popup right after
        // Start, and they come from this hover.
        MoveMouse(m_at);
        return true;
    }
    void MoveMouse(QPoint at)
    {
        // The move has no buttons and is sent synchronously, with the global position mapped from
        // the same view point so the two coordinates agree.
        QMouseEvent move(QEvent::MouseMove, at, View().mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&View(), &move);
    }
    // A right click on the hut; the menu is handed to the function once it is up, then closed.
    void RightClick(const std::function<void(QMenu&)>& whileOpen)
    {
        // The timer is armed before the event is sent, so that it can fire even if opening the
        // menu blocks inside sendEvent. The lambda captures whileOpen by reference, so it must run
        // before RightClick returns.
        QTimer::singleShot(50, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            // If no popup is up when the timer fires, whileOpen is never called and nothing is
            // closed, so the caller's collected results stay empty.
            if (!menu)
                return;
            whileOpen(*menu);
            menu->close();
        });
        // The click uses the mouse reason at the hut's point, mapped to global coordinates in the
        // same way as the hover.
        QContextMenuEvent click(QContextMenuEvent::Mouse, m_at, View().mapToGlobal(m_at));
        QApplication::sendEvent(&View(), &click);
    }
    CQuillonView& View() { return m_world.View(); }
    ViewWorld& World() { return m_world; }
    QPoint HutAt() const { return m_at; }

private:
    // Declared first, so it is constructed before the world and destroyed after it, and it records
    // every message box the world raises.
    MessageBoxRecorder m_boxes;
    ViewWorld m_world;
    FeatureRef m_hut;
    // Stays (0,0) until Start has projected the hut.
    QPoint m_at;
};

} // namespace

TEST(ViewMenu, ListsTheSeriesZoomStepsAndTheToggles)
{
    ViewWorld world;
    world.Start();
    // "Topo 1km": 33 % to 400 %.
    const std::vector<int> expected = {31781, 31772, 31773, 31774, 31775, 31776, 31946, 31947, ID_ZOOM_IN, ID_ZOOM_OUT,
                                       0,     31780, 31863, 0,     31813, 31909, 31914, 31938, 0,          204,
                                       0,     ID_VIEW_STATUS_BAR, ID_VIEW_TOOLBAR};
    // The whole layout is compared, so any added, removed or reordered item fails here.
    EXPECT_EQ(MenuCommands(ViewMenu(world)), expected);
    // Labels are compared as stored, mnemonic ampersand included.
    EXPECT_EQ(ViewMenu(world)->actions().at(0)->text(), "Zoom 33%");
    EXPECT_EQ(ViewMenu(world)->actions().at(2)->text(), "Zoom &75%");
}

TEST(ViewMenu, NarrowSeriesKeepsTheFourFixedStepsAndThreeDimensionalSeriesOffer3D)
{
    // The series is narrowed to 75–200 % and marked 3D before start, so the menu is built from
    // these limits.
    ViewWorld world(ChangedTables([](ViewWorld::Tables& tables) {
        SeriesRow& row = tables.series[kTopo1k];
        row.iMinScale = 75;
        row.iMaxScale = 200;
        row.b3D = true;
    }));
    world.Start();
    // Compared with the default layout, the first four ids and 31946/31947 are gone, and a
    // trailing 0, 31991 pair appears.
    const std::vector<int> expected = {31773, 31774, 31775, 31776, ID_ZOOM_IN, ID_ZOOM_OUT, 0, 31780, 31863, 0,
                                       31813, 31909, 31914, 31938, 0, 204, 0, ID_VIEW_STATUS_BAR, ID_VIEW_TOOLBAR,
                                       0, 31991};
    EXPECT_EQ(MenuCommands(ViewMenu(world)), expected);
    // The series has altitudes and a map is shown: "3D" is offered.
    world.Frame().GetRouter()->UpdateMenu(ViewMenu(world));
    // The enabled state is read only after the router's update pass over the menu, which is where
    // the conditions named in the comment above are applied.
    EXPECT_TRUE(ViewMenu(world)->actions().last()->isEnabled());
    EXPECT_EQ(ViewMenu(world)->actions().last()->text(), "3D");
    // Index 7 is 31780: after the four steps, zoom in, zoom out and a 0 entry at indexes 0–6.
    EXPECT_TRUE(ViewMenu(world)->actions().at(7)->isEnabled()) << "Overview";
}

TEST(ViewMenu, FollowsTheSeriesAtEveryFirstUpdate)
{
    MessageBoxRecorder boxes;
    ViewWorld world(ChangedTables([](ViewWorld::Tables& tables) {
        tables.series[kTopo1k].iMinScale = 75;
        tables.series[kTopo1k].iMaxScale = 200;
    }));
    world.Start();
    // ASSERT stops the test if the starting layout is wrong, before the series switch could hide
    // the cause.
    ASSERT_EQ(MenuCommands(ViewMenu(world)).front(), 31773);
    // "Aerial": 2 % to 1,200 %, all sixteen steps.
    world.Frame().GetRouter()->Execute(kFirstMapCommand + kAerial);
    // The series switch completes asynchronously, so the menu is read only once Aerial is current
    // and loaded.
    ASSERT_TRUE(WaitUntil([&] { return world.View().GetCurrentMap() == "Aerial" && world.View().IsMapLoaded(); }));
    const std::vector<int> ids = MenuCommands(ViewMenu(world));
    EXPECT_EQ(ids.front(), 32031);
    // All sixteen leading entries must be non-zero, one per zoom step. They run from 32031 at
    // index 0 to 32046 at index 15, which is 32031 + 15.
    EXPECT_EQ(std::count_if(ids.begin(), ids.begin() + 16, [](int id) { return id != 0; }), 16);
    EXPECT_EQ(ids.at(15), 32046);
}

TEST(ViewToggles, EachSwitchesItsOptionAndTheirUpdatesFollow)
{
    ViewWorld world;
    world.Start();
    CQuillonView& view = world.View();
    CommandRouter& router = *world.Frame().GetRouter();
    // The options are copied before toggling, so that each flag can be compared with its own
    // negation afterwards.
    const CQuillonOptions before = view.GetOptions();
    ASSERT_TRUE(router.Execute(kUserFeaturesOnScreen));
    ASSERT_TRUE(router.Execute(kDubiousSpacing));
    ASSERT_TRUE(router.Execute(kDescriptionOnPopups));
    ASSERT_TRUE(router.Execute(kHiddenFeatures));
    EXPECT_EQ(view.GetOptions().ShowUserFeaturesOnScreen, !before.ShowUserFeaturesOnScreen);
    EXPECT_EQ(view.GetOptions().ShowDubiousSpacing, !before.ShowDubiousSpacing);
    EXPECT_EQ(view.GetOptions().ShowDescriptionOnPopups, !before.ShowDescriptionOnPopups);
    // The hidden switch is kept by the view and passed on to its viewport, not held in the
    // options.
    EXPECT_TRUE(view.IsShowingHiddenFeatures());
    EXPECT_TRUE(view.GetViewPort()->GetShowHidden());
    for (int id : {kUserFeaturesOnScreen, kDubiousSpacing, kDescriptionOnPopups, kHiddenFeatures}) {
        QAction* action = router.GetAction(id);
        // The update pass runs before the checkable and enabled states are read.
        router.UpdateAction(action);
        EXPECT_TRUE(action->isCheckable()) << id;
        EXPECT_TRUE(action->isEnabled()) << id;
    }
    EXPECT_EQ(router.GetAction(kHiddenFeatures)->isChecked(), true);
    EXPECT_EQ(router.GetAction(kUserFeaturesOnScreen)->isChecked(), view.GetOptions().ShowUserFeaturesOnScreen);
    // The options are in the state store at once; the hidden switch is not an option.
    CQuillonOptions stored;
    CByteStream* record = world.App().GetStream("Options");
    ASSERT_NE(record, nullptr);
    // The stream is rewound because Load reads from its current position.
    record->SetPosition(0);
    stored.Load(*record);
    EXPECT_EQ(stored.ShowUserFeaturesOnScreen, view.GetOptions().ShowUserFeaturesOnScreen);
    EXPECT_EQ(stored.ShowDubiousSpacing, view.GetOptions().ShowDubiousSpacing);
    EXPECT_EQ(stored.ShowDescriptionOnPopups, view.GetOptions().ShowDescriptionOnPopups);
    // "Description on popups" waits while the management window is open.
    QWidget manage;
    // The pointer is set to a local widget and cleared again before that widget is destroyed at
    // the end of the test.
    world.Access().ManageFeaturesWindow() = &manage;
    router.UpdateAction(router.GetAction(kDescriptionOnPopups));
    EXPECT_FALSE(router.GetAction(kDescriptionOnPopups)->isEnabled());
    world.Access().ManageFeaturesWindow() = nullptr;
}

TEST(ViewToggles, UserFeaturesOnScreenAndHiddenFeaturesRedrawTheMap)
{
    ViewWorld world;
    std::string path;
    FeatureRef hut(MakePoint("Pukeko Hut", kSavedPlace, uftHut));
    // Marked hidden before the start, so it is left off the map until the hidden toggle is turned
    // on.
    FeatureRef hidden(MakePoint("Secret Hut", {kSavedPlace.north, kSavedPlace.east + 300}, uftHut));
    hidden->SetHideOnScreen(true);
    ASSERT_TRUE(StartWithStoredFeatures(world, {hut.get(), hidden.get()}, path));
    CQuillonView& view = world.View();
    view.GoToPosition(kSavedPlace.north, kSavedPlace.east, true);
    view.MoveMarker(0, 0);
    CommandRouter& router = *world.Frame().GetRouter();
    const QPoint hutAt = view.GetViewPort()->ProjectToScreen(kSavedPlace.north, kSavedPlace.east);
    const QPoint hiddenAt = view.GetViewPort()->ProjectToScreen(kSavedPlace.north, kSavedPlace.east + 300);
    // This baseline is taken with the defaults, and every later picture is compared against it.
    const QImage shown = Shown(view);

    ASSERT_TRUE(router.Execute(kUserFeaturesOnScreen));
    const QImage off = Shown(view);
    // More than 10 of the at most 289 pixels around the hut must change once user features are
    // turned off.
    EXPECT_GT(ChangedAround(shown, off, hutAt, 8), 10) << "features off the map";
    ASSERT_TRUE(router.Execute(kUserFeaturesOnScreen));
    // Turning the toggle back must restore every pixel in a wider 81x81 box.
    EXPECT_EQ(ChangedAround(shown, Shown(view), hutAt, 40), 0) << "and back";

    ASSERT_TRUE(router.Execute(kHiddenFeatures));
    const QImage withHidden = Shown(view);
    // More than 4 of the 81 pixels around the hidden hut change, while the visible hut's box stays
    // the same.
    EXPECT_GT(ChangedAround(shown, withHidden, hiddenAt, 4), 4) << "the hidden one shows";
    EXPECT_EQ(ChangedAround(shown, withHidden, hutAt, 4), 0);
    ASSERT_TRUE(router.Execute(kHiddenFeatures));
    EXPECT_EQ(ChangedAround(shown, Shown(view), hiddenAt, 40), 0);
}

// The next run, in a process of its own, over the settings the first left.
TEST(ViewToggles, ChildReadsTheSettings)
{
    if (!std::getenv(kChildVariable))
        GTEST_SKIP() << "runs as the second process of the test below";
    // Picks up the environment the parent passed in, so this process reads the state the parent
    // left.
    ShellEnvironment::AdoptInChild();
    MessageBoxRecorder boxes;
    auto app = StartShell();
    CQuillonView* view = app->GetView();
    ASSERT_NE(view, nullptr);
    const CQuillonOptions& options = view->GetOptions();
    // The values are printed as integers on one line, so the parent can look for a single exact
    // string in the output.
    std::printf("SCREEN %d DUBIOUS %d POPUPS %d HIDDEN %d\n", options.ShowUserFeaturesOnScreen,
                options.ShowDubiousSpacing, options.ShowDescriptionOnPopups, view->IsShowingHiddenFeatures());
    // Flushed before shutdown, so the line is in the captured output whatever StopShell does.
    std::fflush(stdout);
    StopShell(*app);
}

TEST(ViewToggles, OptionsOutliveTheRunAndHiddenFeaturesStartOff)
{
    ViewWorld world;
    world.Start();
    CommandRouter& router = *world.Frame().GetRouter();
    // From the defaults: on screen, no dubious spacing, no description.
    for (int id : {kUserFeaturesOnScreen, kDubiousSpacing, kDescriptionOnPopups, kHiddenFeatures})
        ASSERT_TRUE(router.Execute(id));
    // The world is stopped before the child starts, so the child sees what this run left behind.
    world.Stop();
    std::map<std::string, std::string> variables = world.Environment().ChildVariables();
    variables[kChildVariable] = "1";
    // Only ChildReadsTheSettings runs in the child, and it gets the parent's variables plus the
    // marker.
    const ChildTestResult child = RunTestInChild("ViewToggles.ChildReadsTheSettings", variables);
    ASSERT_TRUE(child.started);
    EXPECT_EQ(child.exitCode, 0) << child.output;
    // Each toggle is flipped once from the defaults: on screen becomes 0, dubious 1 and popups 1.
    // Hidden was turned on yet reads 0, because it is not kept between runs.
    EXPECT_NE(child.output.find("SCREEN 0 DUBIOUS 1 POPUPS 1 HIDDEN 0"), std::string::npos) << child.output;
}

TEST(FeatureContextMenu, RightClickOnAPointOffersItsMenuWithGreyedItemsInsideSubMenus)
{
    HutWorld world;
    ASSERT_TRUE(world.Start());
    // The hover in Start is what set the context feature the right click acts on.
    ASSERT_NE(world.View().GetContextFeature(), nullptr);
    QStringList top;
    std::map<QString, std::vector<std::pair<QString, bool>>> subs;
    world.RightClick([&](QMenu& menu) {
        for (QAction* action : menu.actions()) {
            // Separators are recorded as "-" so that the expected list shows where they fall.
            top << (action->isSeparator() ? QString("-") : action->text());
            // Items of each submenu are collected under their parent's text, together with their
            // enabled state.
            if (QMenu* sub = action->menu())
                for (QAction* item : sub->actions())
                    subs[action->text()].push_back({item->text(), item->isEnabled()});
        }
    });
    EXPECT_EQ(top, (QStringList{"Export", "-", "Properties", "-", "Delete", "-", "Measure distance", "New",
                                "Advanced"}));
    ASSERT_EQ(subs["Export"].size(), 6u);
    EXPECT_EQ(subs["Export"][0].first, "Pukeko Hut to GPS");
    EXPECT_EQ(subs["Export"][1].first, "Pukeko Hut to XML/GPX file");
    EXPECT_TRUE(subs["Export"][1].second);
    // Mail is offered only where a mail program can be started.
    EXPECT_EQ(subs["Export"][2].second, tarnwick::IsMailAvailable());
    ASSERT_EQ(subs["New"].size(), 3u);
    EXPECT_EQ(subs["New"][2].first, "Nav route from point");
    ASSERT_EQ(subs["Advanced"].size(), 2u);
    EXPECT_EQ(subs["Advanced"][0], (std::pair<QString, bool>{"Move", true}));
    EXPECT_EQ(subs["Advanced"][1], (std::pair<QString, bool>{"Manage nearby features", true}));
    // Once the menu has closed, the view no longer reports it open.
    EXPECT_FALSE(world.View().IsContextMenuOpen());
}

TEST(FeatureContextMenu, ItemChosenInASubMenuRunsInTheView)
{
    HutWorld world;
    ASSERT_TRUE(world.Start());
    world.RightClick([](QMenu& menu) {
        for (QAction* action : menu.actions())
            if (action->text() == "Advanced")
                action->menu()->actions().front()->trigger(); // Move
    });
    EXPECT_TRUE(world.View().IsMoving());
}

TEST(ViewPopups, HoverShowsTheDescriptionPopupBesideTheCursorInHalfTheWindow)
{
    HutWorld world;
    ASSERT_TRUE(world.Start());
    CQuillonView& view = world.View();
    const QPoint at = world.HutAt();
    CPopupWnd& popup = view.GetPopupWnd();
    ASSERT_TRUE(popup.IsShown());
    EXPECT_TRUE(popup.isVisible());
    EXPECT_EQ(popup.GetText(), view.GetPopupText());
    EXPECT_NE(popup.GetText().find("Pukeko Hut"), std::string::npos);
    // The popup may be at most half the view's width.
    EXPECT_LE(popup.width(), view.width() / 2);
    // The popup sits to the right of and below the cursor point.
    EXPECT_GE(popup.x(), at.x());
    EXPECT_GE(popup.y(), at.y());

    // A scroll hides it for the moment and brings it back.
    view.HidePopups();
    EXPECT_FALSE(popup.isVisible());
    view.AfterScroll();
    EXPECT_TRUE(popup.isVisible());
    // Away from the feature it goes.
    world.MoveMouse(at + QPoint(150, 120));
    EXPECT_FALSE(popup.IsShown());
    EXPECT_FALSE(popup.isVisible());
}

TEST(ViewPopups, DrawingShowsTheLengthAtTheTopCentreInTheOptionsUnits)
{
    ViewWorld world;
    std::string path;
    // The track runs 2000 m east to the saved place.
    FeatureRef track(MakeTrack("Walk", {{kSavedPlace.north, kSavedPlace.east - 2000}, kSavedPlace}));
    ASSERT_TRUE(StartWithStoredFeatures(world, {track.get()}, path));
    CQuillonView& view = world.View();
    view.GoToPosition(kSavedPlace.north, kSavedPlace.east, true);
    view.GetOptions().DistanceUnits = 2;
    view.SetContextFeature(track->GetId());
    ASSERT_TRUE(world.Frame().GetRouter()->Execute(31794)); // Draw
    CDistanceWnd& distance = view.GetDistanceWnd();
    ASSERT_TRUE(distance.IsShown());
    // 2000 m divided by 1609.344 m to the mile is 1.2427, shown to two decimals as 1.24 mi.
    EXPECT_EQ(distance.GetText(), "Tot  1.24 mi");
    EXPECT_EQ(view.GetDistanceText(), "Tot  1.24 mi");
    EXPECT_EQ(distance.geometry().top(), 0);
    // Centred horizontally within one pixel, to allow for rounding an odd width.
    EXPECT_LE(std::abs(distance.geometry().center().x() - view.width() / 2), 1);
    // Wherever the mouse is, it stays where it is; a resize centres it again.
    world.Frame().resize(world.Frame().width() - 100, world.Frame().height());
    QCoreApplication::processEvents();
    EXPECT_LE(std::abs(distance.geometry().center().x() - view.width() / 2), 1);
    // Stopping drawing hides the window and also clears its shown state.
    view.OnStopDrawing();
    EXPECT_FALSE(distance.IsShown());
    EXPECT_FALSE(distance.isVisible());
}

} // namespace view_menus_test
