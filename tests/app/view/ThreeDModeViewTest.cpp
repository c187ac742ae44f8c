// 3D mode and presentations of the map view without a display: a machine
// whose OpenGL cannot carry the 3D view keeps every 3D command in 2D, and
// presentations walk their stops on the 2D map with a fake photo viewer.
#include "FeatureEditFixture.h"
#include "ProgramLoop.h"

#include "app/view/GLProbe.h"
#include "foundation/CommandUpdate.h"
#include "support/MessageBoxRecorder.h"

#include <QAction>
#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace threed_mode_view_test {

using namespace featuretest;
using namespace tarnwick;

namespace {

// The fixture series "Topo 1km" with an altitude grid.
ViewWorld::Tables Tables3D()
{
    return ChangedTables([](ViewWorld::Tables& tables) { tables.series[kTopo1k].b3D = true; });
}

GLProbeFacts Card(int maxTexture)
{
    GLProbeFacts facts;
    facts.context = true;
    facts.majorVersion = 3;
    facts.minorVersion = 0;
    facts.framebufferObjects = true;
    facts.maxTextureSize = maxTexture;
    facts.npotTextures = true;
    return facts;
}

class ThreeDModeView : public FeatureEditTest {
protected:
    bool Enabled(int command)
    {
        QAction action;
        CommandUpdate update(&action, command);
        EXPECT_TRUE(View().RunUpdate(update)) << command;
        return action.isEnabled();
    }
};

TEST_F(ThreeDModeView, ACardWithSmallTexturesKeepsEveryEntryIn2D)
{
    UseTables(Tables3D());
    FeatureRef track(MakeTrack("Ridge", Line({5455000, 1742000}, 6, 500)));
    Start({track.get()});
    View().SetGLProbeSource([] { return Card(256); });
    View().SetContextFeature(track->GetId());
    EXPECT_TRUE(Enabled(31991));
    EXPECT_TRUE(Enabled(31994));
    EXPECT_TRUE(Enabled(32019));
    const CGroundPoint centre = View().GetCentre();
    const std::pair<const char*, std::function<void()>> entries[] = {
        {"3D", [this] { View().On3DMode(); }},
        {"Fly 3D", [this] { EXPECT_FALSE(View().OnFly3DMessage()); }},
        {"Present 3D", [this] { EXPECT_FALSE(View().OnPresent3DMessage()); }},
    };
    for (const auto& [name, enter] : entries) {
        SCOPED_TRACE(name);
        MessageBoxRecorder boxes;
        enter();
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Requests()[0].text, "3D initialization failed - maximum texture size 256 below 512\n"
                                            "Probably due to incompatible graphics card.");
        EXPECT_EQ(boxes.Requests()[0].caption, "Error");
        EXPECT_FALSE(View().Is3DMode());
        EXPECT_EQ(View().Get3DViewPort(), nullptr);
        EXPECT_EQ(View().Get3DWidget(), nullptr);
        EXPECT_FALSE(View().IsPresenting());
        EXPECT_TRUE(NearGround(View().GetCentre(), centre, 1));
    }
}

TEST_F(ThreeDModeView, TheCommandsNeedASeriesWithAltitudes)
{
    FeatureRef track(MakeTrack("Ridge", Line({5455000, 1742000}, 6, 500)));
    Start({track.get()});
    View().SetContextFeature(track->GetId());
    for (int command : {31991, 31992, 31994, 32019})
        EXPECT_FALSE(Enabled(command)) << command;
    EXPECT_FALSE(Enabled(31989)); // Fly: in 3D mode only
    EXPECT_FALSE(Enabled(31958)); // no presentation runs
    EXPECT_TRUE(Enabled(32021));
}

// ---- Presentations on the 2D map ----

class PresentationView : public ThreeDModeView {
protected:
    // A track heading east, a point every 500 m from (5455000, 1742000).
    void StartWithPoints(const std::vector<CUserFeature*>& points)
    {
        track = MakeTrack("Ridge", Line({5455000, 1742000}, 6, 500));
        std::vector<CUserFeature*> stored = points;
        stored.push_back(track);
        Start(stored);
        View().SetContextFeature(track->GetId());
        View().SetPhotoViewer([this](CUserFeature* feature, bool fromLast) {
            shown.push_back(feature->GetName() + (fromLast ? " from last" : ""));
            return Qt::Key_Right;
        });
    }
    ~PresentationView() override
    {
        if (track)
            track->Release();
    }
    static CUserFeature* Present(const std::string& name, CGroundPoint at, int photos)
    {
        CUserFeature* point = MakePoint(name, at);
        point->SetPresentPoint(true);
        CStringXVector paths;
        for (int i = 0; i < photos; ++i)
            paths.push_back("photo" + std::to_string(i) + ".jpg");
        point->SetPhotoPaths(paths);
        return point;
    }
    // Presses each key once the presentation runs, noting where the map is
    // centred after it; ends the presentation after the last.
    void PressLater(std::vector<int> keys)
    {
        QTimer::singleShot(0, [this, keys] {
            if (keys.empty()) {
                View().OnStopPresentation();
                return;
            }
            presentingAtKeys = presentingAtKeys && View().IsPresenting();
            const bool ctrl = keys.front() < 0;
            QTest::keyClick(&View(), Qt::Key(std::abs(keys.front())), ctrl ? Qt::ControlModifier : Qt::NoModifier);
            centres.push_back(View().GetCentre());
            PressLater(std::vector<int>(keys.begin() + 1, keys.end()));
        });
    }

    CUserFeature* track = nullptr;
    std::vector<std::string> shown;
    std::vector<CGroundPoint> centres;
    bool presentingAtKeys = true;
};

TEST_F(PresentationView, WithoutPresentationPointsNearbyNothingChanges)
{
    FeatureRef far(Present("Far", {5450000, 1750000}, 1));
    FeatureRef unmarked(MakePoint("Unmarked", {5455010, 1743000}));
    StartWithPoints({far.get(), unmarked.get()});
    const CGroundPoint centre = View().GetCentre();
    MessageBoxRecorder boxes;
    View().OnPresent();
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Requests()[0].text, "Track must have one or more nearby presentation points");
    EXPECT_EQ(boxes.Requests()[0].caption, "Error");
    EXPECT_FALSE(View().IsPresenting());
    EXPECT_EQ(View().GetPresentFeature(), nullptr);
    EXPECT_TRUE(NearGround(View().GetCentre(), centre, 1));
}

TEST_F(PresentationView, KeysWalkTheStopsShowingPhotosOnTheWay)
{
    // Near track points 2 and 4 (within 50 m); the second has no photos.
    FeatureRef first(Present("First", {5455030, 1743000}, 2));
    FeatureRef second(Present("Second", {5454980, 1744000}, 0));
    StartWithPoints({first.get(), second.get()});
    // Right: to point 2; Right: its photos; Right: to point 4; Right: to the
    // last point 5; Right: stays; Home: back to 0; Ctrl+Right: point 2
    // without its photos; End: the last point.
    PressLater({Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Home,
                -Qt::Key_Right, -Qt::Key_Right, Qt::Key_End});
    View().OnPresent();
    EXPECT_TRUE(presentingAtKeys);
    EXPECT_FALSE(View().IsPresenting());
    EXPECT_EQ(View().GetPresentFeature(), nullptr);
    EXPECT_EQ(shown, std::vector<std::string>{"First"});
    const std::vector<CGroundPoint> expected = {
        {5455000, 1743000}, {5455000, 1743000}, {5455000, 1744000}, {5455000, 1744500}, {5455000, 1744500},
        {5455000, 1742000}, {5455000, 1743000}, {5455000, 1744000}, {5455000, 1744500}};
    ASSERT_EQ(centres.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(NearGround(centres[i], expected[i], 10)) << i << ": " << DescribeGround(centres[i]);
}

TEST_F(PresentationView, WhilePresentingOnlyStopPresentationIsOffered)
{
    FeatureRef first(Present("First", {5455030, 1743000}, 0));
    StartWithPoints({first.get()});
    bool presentEnabled = true;
    bool stopEnabled = false;
    QTimer::singleShot(0, [&] {
        presentEnabled = Enabled(32021);
        stopEnabled = Enabled(31958);
        View().OnStopPresentation();
    });
    View().OnPresent();
    EXPECT_FALSE(presentEnabled);
    EXPECT_TRUE(stopEnabled);
    EXPECT_FALSE(View().IsPresenting());
}

// The program told to quit (QCoreApplication::exit) while a presentation
// started from its event loop waits for keys: the presentation's own loop
// ends with the application's, and the view is left as before it.
TEST_F(PresentationView, AQuitOfTheProgramEndsThePresentationAndRestoresTheView)
{
    FeatureRef first(Present("First", {5455030, 1743000}, 0));
    StartWithPoints({first.get()});
    const int references = track->GetRefCount();
    bool presentingAtQuit = false;
    bool returned = false;
    CGroundPoint centreAtQuit;
    const int code = RunFromTheProgramLoop(
        [&] {
            View().OnPresent();
            returned = true;
        },
        [&] {
            QTest::keyClick(&View(), Qt::Key_Right); // to track point 2
            presentingAtQuit = View().IsPresenting();
            centreAtQuit = View().GetCentre();
            QCoreApplication::exit(0);
        });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(returned);
    EXPECT_TRUE(presentingAtQuit);
    EXPECT_TRUE(NearGround(centreAtQuit, {5455000, 1743000}, 10)) << DescribeGround(centreAtQuit);
    EXPECT_FALSE(View().IsPresenting());
    EXPECT_EQ(View().GetPresentFeature(), nullptr);
    EXPECT_EQ(track->GetRefCount(), references);
    EXPECT_TRUE(Enabled(32021));
    EXPECT_FALSE(Enabled(31958));
    // The arrow keys are the map's again: Right pans it by a third of the view.
    const CGroundPoint before = View().GetCentre();
    QTest::keyClick(&View(), Qt::Key_Right);
    EXPECT_GT(std::abs(View().GetCentre().east - before.east), 1000);
    // And a new presentation runs as ever.
    PressLater({Qt::Key_Right});
    View().OnPresent();
    ASSERT_EQ(centres.size(), 1u);
    EXPECT_TRUE(NearGround(centres[0], {5455000, 1743000}, 10)) << DescribeGround(centres[0]);
    EXPECT_FALSE(View().IsPresenting());
}

TEST_F(PresentationView, ARouteStopsAtEachWaypointAndItsPhotos)
{
    FeatureRef first(MakePoint("First", {5455000, 1742000}));
    FeatureRef second(Present("Second", {5455500, 1743000}, 2));
    FeatureRef third(MakePoint("Third", {5456000, 1744000}));
    FeatureRef route(MakeNavRoute("Route", {first.get(), second.get(), third.get()}));
    Start({first.get(), second.get(), third.get(), route.get()});
    View().SetContextFeature(route->GetId());
    View().SetPhotoViewer([this](CUserFeature* feature, bool fromLast) {
        shown.push_back(feature->GetName() + (fromLast ? " from last" : ""));
        return Qt::Key_Right;
    });
    // Right: waypoint 2; Right: its photos; Right: waypoint 3; Right: stays; Left: back to 2.
    PressLater({Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Left});
    View().OnPresent();
    EXPECT_TRUE(presentingAtKeys);
    EXPECT_EQ(shown, std::vector<std::string>{"Second"});
    const std::vector<CGroundPoint> expected = {
        {5455500, 1743000}, {5455500, 1743000}, {5456000, 1744000}, {5456000, 1744000}, {5455500, 1743000}};
    ASSERT_EQ(centres.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(NearGround(centres[i], expected[i], 10)) << i << ": " << DescribeGround(centres[i]);
    EXPECT_FALSE(View().IsPresenting());
}

} // namespace

} // namespace threed_mode_view_test
