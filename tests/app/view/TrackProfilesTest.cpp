// Track profiles from the view: the window's tabs for timed and untimed
// tracks, the series each feature gives, and a split from a graph rebuilding
// that track in every tab.
#include "FeatureEditFixture.h"
#include "ScriptedBoxes.h"

#include "app/commands/CommandRouter.h"
#include "app/shell/MainFrame.h"
#include "foundation/CommandTarget.h"
#include "foundation/CommandUpdate.h"
#include "render/BaseQuillonViewPort.h"
#include "tools/graphs/Graph.h"
#include "tools/graphs/GraphWnd.h"
#include "tools/graphs/TrackProfileDialog.h"
#include "tools/graphs/TrackProfileTabCtrl.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <list>

namespace track_profiles_test {

using namespace featuretest;
using namespace tarnwick;

namespace {

constexpr int kTrackProfilesCommand = 187;
constexpr int kDeleteCommand = 31807;

class TrackProfiles : public FeatureEditTest {
protected:
    CTrackProfileDialog* Show(const std::vector<CUserFeature*>& features)
    {
        auto* dialog = qobject_cast<CTrackProfileDialog*>(View().ShowTrackProfiles(features));
        windows.emplace_back(dialog);
        return dialog;
    }
    std::vector<std::string> Tabs(CTrackProfileDialog* dialog)
    {
        std::vector<std::string> tabs;
        for (int i = 0; i < dialog->GetTabCtrl().count(); ++i)
            tabs.push_back(dialog->GetTabCtrl().tabText(i).toStdString());
        return tabs;
    }
    void TearDown() override
    {
        for (const QPointer<CTrackProfileDialog>& window : windows)
            delete window.data();
    }
    std::vector<QPointer<CTrackProfileDialog>> windows;
};

TEST_F(TrackProfiles, TimedTracksGetFiveGraphsUntimedOnlyOne)
{
    FeatureRef timed(TimedTrack("Timed"));
    FeatureRef plain(MakeTrack("Plain", Line({5457000, 1743000}, 10, 100)));
    Start({timed.get(), plain.get()});
    CUserFeature* liveTimed = Hold(timed->GetId());
    CUserFeature* livePlain = Hold(plain->GetId());
    View().SetContextFeature(plain->GetId());
    QAction action;
    CommandUpdate update(&action, 187);
    ASSERT_TRUE(View().RunUpdate(update));
    EXPECT_TRUE(action.isEnabled());

    CTrackProfileDialog* untimed = Show({livePlain});
    ASSERT_NE(untimed, nullptr);
    EXPECT_EQ(Tabs(untimed), std::vector<std::string>{"Altitude-Distance"});
    CTrackProfileDialog* both = Show({liveTimed, livePlain});
    EXPECT_EQ(Tabs(both), (std::vector<std::string>{"Altitude-Distance", "Altitude-Time", "Distance-Time",
                                                    "Speed-Time", "Speed-Distance"}));
    EXPECT_EQ(both->GetTabCtrl().currentIndex(), 0) << "the first graph shown";
    const CGraph& byDistance = both->GetTabCtrl().GetGraphWnd(0)->GetGraph();
    ASSERT_EQ(byDistance.GetSeries().size(), 2u);
    EXPECT_EQ(byDistance.GetSeries()[0]->m_nKey, int32_t(liveTimed->GetId()));
    EXPECT_EQ(byDistance.GetSeries()[0]->m_strName.substr(0, 6), "Timed\n");
    EXPECT_EQ(byDistance.m_strYTitle, "Altitude");
    // Below 10 km the axis ends 100 m past the longest track (about 1950 m,
    // measured on the program's sphere).
    const double longest = std::max(liveTimed->GetPathLength(), livePlain->GetPathLength());
    EXPECT_NEAR(byDistance.m_dXMax, longest + 100, 1);
    const CGraph& distanceByTime = both->GetTabCtrl().GetGraphWnd(2)->GetGraph();
    ASSERT_EQ(distanceByTime.GetSeries().size(), 1u) << "only the timed track";
    EXPECT_EQ(distanceByTime.m_strYTitle, "Distance");
    EXPECT_EQ(distanceByTime.m_dYMax, 2000) << "the longest length rounded up to a kilometre";
    const std::vector<CGraphPoint>& points = distanceByTime.GetSeries()[0]->m_Points;
    ASSERT_FALSE(points.empty());
    EXPECT_NEAR(points.back().x, 39 / 1440.0 + 0.25, 1e-6) << "days since the first point";
}

// The rise and fall in the legend of the profile that a track's context
// command opens, counted from the smoothed altitudes. A hike sampled every
// 200 m climbing 300 -> 700 -> 1100 -> 1400 m and down to 900 m: no two
// points lie within the 80 m the smoothing averages over, so the climb and
// the descent as recorded, 1100 m and 500 m. Five points 10 m apart at 0, 0,
// 100, 0 and 0 m all lie within 40 m: each smooths to their mean, 20 m, and
// the spike neither rises nor falls.
TEST_F(TrackProfiles, TheLegendGivesTheRiseAndFallOfTheSmoothedAltitudes)
{
    struct Case {
        const char* name;
        int spacing;
        std::vector<int> altitudes;
        const char* riseFall;
    };
    const Case cases[] = {
        {"Hike", 200, {300, 700, 1100, 1400, 900}, "Rise/Fall 1100/500 m"},
        {"Spike", 10, {0, 0, 100, 0, 0}, "Rise/Fall 0/0 m"},
    };
    std::list<FeatureRef> tracks;
    std::vector<CUserFeature*> stored;
    for (const Case& c : cases) {
        tracks.emplace_back(MakeTrack(c.name, Line({5457000, 1743000}, 5, c.spacing)));
        for (int i = 0; i < 5; ++i)
            tracks.back()->GetPath().GetAt(i).altitude = c.altitudes[static_cast<size_t>(i)];
        stored.push_back(tracks.back().get());
    }
    Start(stored);
    CommandRouter& router = *world.Frame().GetRouter();
    QAction* profiles = router.GetAction(kTrackProfilesCommand);
    ASSERT_NE(profiles, nullptr);
    auto track = tracks.begin();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        View().SetContextFeature((track++)->get()->GetId());
        router.UpdateAction(profiles);
        ASSERT_TRUE(profiles->isEnabled());
        profiles->trigger();
        CTrackProfileDialog* dialog = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* shown = qobject_cast<CTrackProfileDialog*>(window);
                shown && std::find(windows.begin(), windows.end(), shown) == windows.end())
                dialog = shown;
        ASSERT_NE(dialog, nullptr);
        windows.emplace_back(dialog);
        const CGraph& graph = dialog->GetTabCtrl().GetGraphWnd(0)->GetGraph();
        ASSERT_EQ(graph.GetSeries().size(), 1u);
        const std::string legend = graph.GetSeries()[0]->m_strName;
        EXPECT_TRUE(legend.ends_with(std::string("\n") + c.riseFall)) << legend;
    }
}

TEST_F(TrackProfiles, SplitFromAGraphRebuildsThatTrackInEveryTab)
{
    FeatureRef timed(TimedTrack("Timed"));
    Start({timed.get()});
    CUserFeature* live = Hold(timed->GetId());
    CTrackProfileDialog* dialog = Show({live});
    ASSERT_NE(dialog, nullptr);
    dialog->resize(800, 600);
    CTrackProfileTabCtrl& tabs = dialog->GetTabCtrl();
    std::vector<size_t> before;
    for (int i = 0; i < tabs.count(); ++i) {
        tabs.GetGraphWnd(i)->resize(700, 500);
        tabs.GetGraphWnd(i)->Render();
        before.push_back(tabs.GetGraphWnd(i)->GetGraph().GetSeries()[0]->m_Points.size());
    }
    CGraphWnd* window = tabs.GetGraphWnd(0);
    const CGraph& graph = window->GetGraph();
    const CGraphPoint& middle = graph.GetSeries()[0]->m_Points[graph.GetSeries()[0]->m_Points.size() / 2];
    window->SetMenuRunner([](QMenu&, QPoint) { return int(CGraphWnd::kSplitCommand); });
    ASSERT_TRUE(window->OnContextMenu(graph.MapPoint(middle), {}));
    for (int i = 0; i < tabs.count(); ++i)
        EXPECT_LT(tabs.GetGraphWnd(i)->GetGraph().GetSeries()[0]->m_Points.size(), before[size_t(i)])
            << tabs.tabText(i).toStdString();
}

// Right-click track A › Track profiles; the pointer moves on inside the
// profile window, over where route B lies beneath it; Esc closes the window;
// a right-click where the pointer is, with no move in between, opens B's
// menu, and its Delete asks about B.
TEST_F(TrackProfiles, TheRightClickAfterTheProfileWindowClosesIsForTheFeatureUnderThePointer)
{
    FeatureRef a(MakeTrack("Track A", Line({5456500, 1744000}, 11, 100)));
    FeatureRef b(MakeTrack("Route B", Line({5457000, 1744000}, 11, 100), uftRoute));
    Start({a.get(), b.get()});
    View().GoToPosition(5456750, 1744500, true);
    QWindow* frame = world.Frame().windowHandle();
    ASSERT_NE(frame, nullptr);
    // Window places of the middles of the two lines.
    auto inFrame = [&](CGroundPoint at) {
        return frame->mapFromGlobal(View().mapToGlobal(View().GetViewPort()->ProjectToScreen(at.north, at.east)));
    };
    const QPoint overA = inFrame({5456500, 1744500});
    const QPoint overB = inFrame({5457000, 1744500});
    ASSERT_NE(overA, overB);

    // The menu that opens on a right click there: its items' texts, then the command chosen.
    auto rightClick = [&](QPoint at, int command) {
        QStringList texts;
        QTimer::singleShot(30, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            QAction* chosen = nullptr;
            for (QAction* action : menu->actions()) {
                texts << action->text();
                if (CommandTarget::CommandIdOf(action) == command)
                    chosen = action;
            }
            menu->close();
            if (chosen)
                chosen->trigger();
        });
        QTest::mouseClick(frame, Qt::RightButton, {}, at);
        return texts;
    };

    QTest::mouseMove(frame, overA);
    ASSERT_NE(View().GetContextFeature(), nullptr);
    ASSERT_EQ(View().GetContextFeature()->GetId(), a->GetId());
    const QStringList menuOfA = rightClick(overA, kTrackProfilesCommand);
    EXPECT_TRUE(menuOfA.contains("Draw")) << menuOfA.join('|').toStdString();
    CTrackProfileDialog* profiles = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<CTrackProfileDialog*>(window); dialog && dialog->isVisible())
            profiles = dialog;
    ASSERT_NE(profiles, nullptr);
    windows.emplace_back(profiles);

    // The profile window over route B; the pointer moves inside it.
    const QPoint globalB = frame->mapToGlobal(overB);
    profiles->setGeometry(QRect(globalB - QPoint(100, 100), QSize(300, 250)));
    QTest::mouseMove(profiles->windowHandle(), profiles->windowHandle()->mapFromGlobal(globalB));
    QTest::keyClick(profiles, Qt::Key_Escape);
    ASSERT_TRUE(WaitUntil([&] { return !profiles->isVisible(); }));

    ScriptedBoxes boxes({MessageAnswer::No});
    rightClick(overB, kDeleteCommand);
    ASSERT_EQ(boxes.Requests().size(), 1u);
    EXPECT_EQ(boxes.Requests()[0].text, "Do you really want to delete Route:\nRoute B ?");
    EXPECT_EQ(StoredRecords(path).size(), 2u);
}

} // namespace

} // namespace track_profiles_test
