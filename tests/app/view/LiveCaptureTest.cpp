// Live GPS capture on a running program: the live-position handler fed as a
// source feeds it while a capture runs on a fake location sensor (tracks 40 m
// apart, averaging, position only, the speed), every fifth point read back
// by a connection of the test's own, and every way a capture ends: Cancel,
// the sensor failing, the program closing, a store the database refuses.
#include "FeatureEditFixture.h"
#include "ViewFixture.h"

#include "app/commands/CommandRouter.h"
#include "app/shell/QuillonApp.h"
#include "geodata/features/UserFeature.h"
#include "geodata/coords/Projections.h"
#include "gps/LocationCommunicatorDialog.h"
#include "render/BaseQuillonViewPort.h"
#include "support/FakeLocationSensor.h"
#include "support/MessageBoxRecorder.h"

#include <QAbstractButton>
#include <QAction>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace live_capture_test {

using namespace tarnwick;
using namespace tarnwick::test;
using namespace featuretest;

namespace {

// Command ids handed to Router().Execute and Router().GetAction: a track capture, a point capture
// by averaging, and showing the live position without capturing.
constexpr int kCaptureTrack = 31881;
constexpr int kCapturePoint = 31882;
constexpr int kTrackPosition = 31967;
// Compared against a message box's caption joined to its text by ": ", so "Error" is the caption
// and the rest is the text.
const std::string kNoGps = "Error: Could not find GPS after searching all ports\nCheck GPS connected and turned on";

class LiveCapture : public FeatureEditTest {
protected:
    // Start comes first because View() and its options exist only afterwards; choosing "Internal"
    // routes every capture to the fake sensor held in the fixture.
    void SetUp() override
    {
        Start();
        View().GetOptions().GPS = "Internal";
        // Every fed fix is placed relative to this starting centre, so the map-follow checks can
        // tell whether the view moved.
        centre = View().GetViewPort()->GetCenter();
    }

    tarnwick::CommandRouter& Router() { return *world.Frame().GetRouter(); }
    bool Enabled(int command)
    {
        QAction* action = Router().GetAction(command);
        // The action's enabled state is read only after UpdateAction recomputes it from the view's
        // current flags; without this step isEnabled would give a state left over from earlier.
        Router().UpdateAction(action);
        return action->isEnabled();
    }

    // A fix at a ground place of the NZTM grid, as a source hands it over.
    static CGeoPoint FixAt(CGroundPoint at, int altitude = 0)
    {
        CGeoPoint fix;
        // A failed conversion is recorded as a test failure, but the fix is still returned.
        EXPECT_TRUE(fix.SetFromGrid(at.east, at.north, altitude, 45000.5, 2));
        // The grid fields are cleared so the fix carries only latitude, longitude and altitude.
        fix.north = fix.east = fix.gridKind = 0;
        return fix;
    }
    void Feed(CGroundPoint at, int heading = 90, double speed = 0, int altitude = 0)
    {
        // Calls the live-position handler directly with the view as its context, bypassing the
        // sensor, so each call adds at most one fix at once and synchronously.
        CQuillonView::OnLivePosition(&View(), FixAt(at, altitude), speed, heading);
    }

    // Runs the command; the script runs once the source runs, then Cancel
    // is pressed unless the script ended the capture itself.
    void Run(int command, const std::function<void()>& script)
    {
        bool ran = false;
        // A zero timer fires from the event loop that Execute runs while the capture is open, so
        // the script sees the running capture; if the dialog is not open, the script is skipped
        // and ran stays false.
        QTimer::singleShot(0, [&] {
            ran = View().IsCaptureDialogOpen();
            if (ran)
                script();
            // Cancel is pressed even after a script that ended the capture itself; PressCancel
            // then finds no dialog and does nothing.
            PressCancel();
        });
        Router().Execute(command);
        EXPECT_TRUE(ran) << "the capture's source never ran";
    }
    void PressCancel()
    {
        // The Cancel button is found by its object name "32002"; if there is no dialog or no such
        // button, nothing is clicked.
        if (QWidget* dialog = View().GetGpsDialog())
            if (auto* cancel = dialog->findChild<QAbstractButton*>(QStringLiteral("32002")))
                cancel->click();
    }

    // The features of the table whose name starts "LiveCapture".
    std::vector<uint32_t> CaptureIds()
    {
        std::vector<uint32_t> ids;
        CMemoryTable& table = View().GetUserFeaturesTable();
        // Reads the in-memory features table, not the file, and matches the prefix only (Find
        // returns 0), so "LiveCapture1" and "LiveCapture2" both count.
        for (int row = 0; row < table.GetRowCount(); ++row)
            if (table.GetString(row, "Name").Find(std::string_view("LiveCapture")) == 0)
                ids.push_back(static_cast<uint32_t>(table.GetInt(row, table.GetColumnIndex("Id"))));
        return ids;
    }

    void ExpectIdle()
    {
        EXPECT_FALSE(View().IsGpsBusy());
        EXPECT_FALSE(View().IsCaptureDialogOpen());
        EXPECT_TRUE(world.Frame().IsCloseAllowed());
        EXPECT_EQ(View().GetGpsDialog(), nullptr);
        EXPECT_EQ(View().GetCaptureFeature(), nullptr);
        // An east of 0 means the live marker has been cleared.
        EXPECT_EQ(world.Access().LivePoint().east, 0);
    }

    FakeLocationSensor sensor;
    MessageBoxRecorder boxes;
    CGroundPoint centre;
};

TEST_F(LiveCapture, ATrackKeepsFixesFortyMetresApartAndStoresEveryFifthPoint)
{
    uint32_t id = 0;
    std::vector<std::string> records;
    Run(kCaptureTrack, [&] {
        CUserFeature* feature = View().GetCaptureFeature();
        ASSERT_NE(feature, nullptr);
        id = feature->GetId();
        EXPECT_EQ(feature->GetName(), "LiveCapture1");
        EXPECT_EQ(feature->GetType(), uftRoute);
        EXPECT_EQ(StoredRecords(path).count(id), 1u) << "stored at once";
        // The first fix is the root and the first point.
        Feed(centre);
        EXPECT_EQ(feature->PathRef().GetCount(), 1);
        EXPECT_EQ(feature->GetRoot().latitude, FixAt(centre).latitude);
        // Fixes 11 m apart on the grid: every fourth is 40 m from the last kept
        // (a metre of the grid is a little less than a metre on the ground here).
        for (int step = 1; step <= 16; ++step)
            Feed({centre.north, centre.east + 11 * step});
        EXPECT_EQ(feature->PathRef().GetCount(), 5);
        // Reaching the fifth point triggers a store, so the file now matches the live feature.
        EXPECT_EQ(StoredRecords(path)[id], RecordOf(*feature)) << "the fifth point is stored";
        // One 50 m from the last is added at once.
        Feed({centre.north, centre.east + 226});
        EXPECT_EQ(feature->PathRef().GetCount(), 6);
        EXPECT_NE(StoredRecords(path)[id], RecordOf(*feature)) << "the sixth is not stored yet";
        EXPECT_EQ(View().GetUserFeaturesTable().GetString(View().FindFeatureRow(id), "Name"), "LiveCapture1");
        for (int step = 1; step <= 4; ++step)
            Feed({centre.north, centre.east + 226 + 50 * step});
        EXPECT_EQ(feature->PathRef().GetCount(), 10);
        EXPECT_EQ(StoredRecords(path)[id], RecordOf(*feature));
        // 520 is 94 m past 426, an eleventh point that is stored only when Cancel ends the
        // capture.
        Feed({centre.north, centre.east + 520});
    });
    ExpectIdle();
    FeatureRef stored(Live(id));
    ASSERT_NE(stored.get(), nullptr);
    EXPECT_EQ(stored->PathRef().GetCount(), 11) << "every point taken is stored at the end";
    EXPECT_EQ(StoredRecords(path)[id], RecordOf(*stored.get()));
    EXPECT_EQ(stored->GetType(), uftRoute);
    EXPECT_TRUE(boxes.Requests().empty());
}

TEST_F(LiveCapture, AveragingGivesOnePlaceAtTheMeanOfTheFixes)
{
    View().GetOptions().PointColor = 0x123456;
    // The fixes lie a few metres apart and are all kept, because averaging has no 40 m rule.
    const CGroundPoint places[] = {centre, {centre.north + 3, centre.east - 4}, {centre.north - 9, centre.east + 2}};
    const int altitudes[] = {10, 20, 31};
    Run(kCapturePoint, [&] {
        for (int i = 0; i < 3; ++i)
            Feed(places[i], 0, 0, altitudes[i]);
        EXPECT_EQ(View().GetCaptureFeature()->PathRef().GetCount(), 3) << "averaging keeps every fix";
    });
    ExpectIdle();
    const std::vector<uint32_t> ids = CaptureIds();
    ASSERT_EQ(ids.size(), 1u);
    FeatureRef place(Live(ids[0]));
    ASSERT_NE(place.get(), nullptr);
    EXPECT_EQ(place->GetType(), uftPlace);
    EXPECT_EQ(place->PathRef().GetCount(), 0);
    EXPECT_EQ(place->GetTrackColor(), 0x123456);
    double latitude = 0, longitude = 0;
    for (const CGroundPoint& at : places) {
        latitude += FixAt(at).latitude;
        longitude += FixAt(at).longitude;
    }
    EXPECT_EQ(place->GetRoot().latitude, static_cast<int>(latitude / 3));
    EXPECT_EQ(place->GetRoot().longitude, static_cast<int>(longitude / 3));
    // The mean of 10, 20 and 31 is 20.33, which is truncated to 20; the latitude and longitude
    // above are truncated the same way by static_cast<int>.
    EXPECT_EQ(place->GetRoot().altitude, 20);
    EXPECT_EQ(place->GetRoot().time, 0);
    EXPECT_EQ(StoredRecords(path)[ids[0]], RecordOf(*place.get()));
}

TEST_F(LiveCapture, ACaptureWithoutFixesLeavesNoFeatureAndFreesItsName)
{
    std::string name;
    // Cancel with no fix deletes the empty feature, so the second run below gets the same name
    // again.
    Run(kCaptureTrack, [&] { name = View().GetCaptureFeature()->GetName(); });
    EXPECT_EQ(name, "LiveCapture1");
    ExpectIdle();
    EXPECT_TRUE(CaptureIds().empty());
    EXPECT_TRUE(StoredRecords(path).empty());
    Run(kCaptureTrack, [&] { name = View().GetCaptureFeature()->GetName(); });
    EXPECT_EQ(name, "LiveCapture1");
}

TEST_F(LiveCapture, TrackPositionMovesTheMarkerAndTheMapOnly)
{
    // Position only: there is no capture feature, and only the marker and the map respond to
    // fixes.
    Run(kTrackPosition, [&] {
        EXPECT_EQ(View().GetCaptureFeature(), nullptr);
        const CGroundPoint near{centre.north, centre.east + 400};
        Feed(near, 90);
        EXPECT_EQ(world.Access().LivePoint().east, near.east) << "no position shown: it always moves";
        EXPECT_TRUE(NearGround(View().GetViewPort()->GetCenter(), centre, 1)) << "400 m away: the map stays";
        Feed({near.north, near.east + 30}, 90);
        EXPECT_EQ(world.Access().LivePoint().east, near.east) << "30 m on, same heading: the marker stays";
        // The same place with the heading turned by 10 degrees, above the 5 degree limit, moves
        // the marker.
        Feed({near.north, near.east + 30}, 100);
        EXPECT_EQ(world.Access().LivePoint().east, near.east + 30) << "turned more than 5 degrees";
        EXPECT_EQ(world.Access().LiveHeading(), 100);
        const CGroundPoint far{centre.north + 600, centre.east};
        Feed(far, 100);
        EXPECT_TRUE(NearGround(View().GetViewPort()->GetCenter(), far, 1)) << "600 m away: the map follows";
    });
    ExpectIdle();
    EXPECT_TRUE(CaptureIds().empty());
}

TEST_F(LiveCapture, ATrackFollowsAFixThreeHundredMetresFromTheCentre)
{
    Run(kCaptureTrack, [&] {
        // 290 m from the centre leaves the map where it is; 320 m makes it follow, so the
        // threshold lies between them.
        Feed({centre.north, centre.east + 290});
        EXPECT_TRUE(NearGround(View().GetViewPort()->GetCenter(), centre, 1));
        Feed({centre.north, centre.east + 320});
        EXPECT_TRUE(NearGround(View().GetViewPort()->GetCenter(), {centre.north, centre.east + 320}, 1));
    });
}

TEST_F(LiveCapture, TheSpeedInTheOptionsUnits)
{
    struct Case {
        int units;
        std::string text;
    };
    // 10 m/s is 36 km/h.
    const Case cases[] = {{0, " 36.0 km/h"}, {1, " 19.4 kt"}, {2, " 22.4 mph"}, {7, ""}};
    for (const Case& c : cases) {
        View().GetOptions().DistanceUnits = c.units;
        std::string shown = "unset";
        Run(kCaptureTrack, [&] {
            EXPECT_EQ(View().GetDistanceWnd().GetText(), " ") << "a single blank until the first fix";
            Feed(centre, 90, 10.0);
            shown = View().GetDistanceWnd().GetText();
        });
        EXPECT_EQ(shown, c.text) << "units " << c.units;
    }
}

TEST_F(LiveCapture, NmeaOnUsbOrTheAutomaticPortFindsNoGpsAtOnce)
{
    View().GetOptions().GPS = "NMEA";
    // For NMEA, both of these port values give the error box at once, without a capture starting.
    for (int port : {-2, -1}) {
        boxes.SetAnswer(MessageAnswer::Ok);
        const size_t before = boxes.Count();
        View().GetOptions().GPSComPort = port;
        Router().Execute(kCaptureTrack);
        ASSERT_EQ(boxes.Count(), before + 1);
        EXPECT_EQ(boxes.Requests().back().caption + ": " + boxes.Requests().back().text, kNoGps);
        ExpectIdle();
    }
    EXPECT_TRUE(CaptureIds().empty());
    EXPECT_TRUE(StoredRecords(path).empty());
}

TEST_F(LiveCapture, TheCommandsWaitForAFreeView)
{
    const auto enabled = [&] { return Enabled(kCaptureTrack); };
    EXPECT_TRUE(enabled());
    // Drawing and moving disable the capture commands, and GPS busy disables all three; each flag
    // is reset before the next check.
    world.Access().Drawing() = true;
    EXPECT_FALSE(enabled());
    world.Access().Drawing() = false;
    world.Access().Moving() = true;
    EXPECT_FALSE(enabled());
    world.Access().Moving() = false;
    world.Access().GpsBusy() = true;
    EXPECT_FALSE(Enabled(kCapturePoint));
    EXPECT_FALSE(Enabled(kTrackPosition));
    world.Access().GpsBusy() = false;
    Run(kCaptureTrack, [&] { EXPECT_FALSE(enabled()) << "one capture at a time"; });
    EXPECT_TRUE(enabled());
}

TEST_F(LiveCapture, TheSensorFailingThenCancelKeepsEveryPoint)
{
    Run(kCaptureTrack, [&] {
        for (int step = 0; step < 3; ++step)
            Feed({centre.north, centre.east + 50 * step});
        // startError is set together with the failure and cleared before the next capture, so that
        // capture can start again.
        sensor.startError = LocationError::Closed;
        sensor.current->Fail(LocationError::Closed);
        QTest::qWait(50);
        // The failure neither stores nor closes the capture; the three points are stored when
        // Cancel is pressed.
        EXPECT_TRUE(View().IsCaptureDialogOpen()) << "only Cancel ends the run";
    });
    ExpectIdle();
    const std::vector<uint32_t> ids = CaptureIds();
    ASSERT_EQ(ids.size(), 1u);
    FeatureRef track(Live(ids[0]));
    EXPECT_EQ(track->PathRef().GetCount(), 3);
    EXPECT_EQ(StoredRecords(path)[ids[0]], RecordOf(*track.get()));
    EXPECT_TRUE(boxes.Requests().empty());
    // A new capture works.
    sensor.startError = LocationError::None;
    Run(kCaptureTrack, [&] { Feed(centre); });
    EXPECT_EQ(CaptureIds().size(), 2u);
}

TEST_F(LiveCapture, TheProgramClosingEndsTheCaptureWithItsPointsStored)
{
    bool closeRefused = false;
    QTimer::singleShot(0, [&] {
        for (int step = 0; step < 7; ++step)
            Feed({centre.north, centre.east + 50 * step});
        // Closing is refused while a capture runs; setting the app's closing flag ends the
        // capture, and it is reset after Execute returns so the later checks run as usual.
        closeRefused = !world.Frame().IsCloseAllowed();
        world.App().SetClosing(true);
    });
    Router().Execute(kCaptureTrack);
    world.App().SetClosing(false);
    EXPECT_TRUE(closeRefused);
    ExpectIdle();
    const std::vector<uint32_t> ids = CaptureIds();
    ASSERT_EQ(ids.size(), 1u);
    FeatureRef track(Live(ids[0]));
    // Seven points are stored even though seven is not a multiple of five: ending the capture
    // stores whatever was taken.
    EXPECT_EQ(track->PathRef().GetCount(), 7);
    EXPECT_EQ(StoredRecords(path)[ids[0]], RecordOf(*track.get()));
}

TEST_F(LiveCapture, AFullDatabaseEndsTheCaptureWithTheFeatureAsLastStored)
{
    uint32_t id = 0;
    int fed = 0;
    QTimer::singleShot(0, [&] {
        id = View().GetCaptureFeature()->GetId();
        for (int step = 0; step < 5; ++step)
            Feed({centre.north, centre.east + 50 * step});
        // No new page: the growing path outgrows its pages at some fifth point.
        Sql("VACUUM; PRAGMA max_page_count = 1;");
        for (fed = 5; fed < 2000 && boxes.Count() == 0; ++fed)
            Feed({centre.north + (fed % 2) * 50, centre.east + 50 * (fed % 200)});
        // The capture has ended: later fixes are not taken.
        for (int step = 0; step < 10; ++step)
            Feed({centre.north - 500, centre.east + 50 * step});
    });
    Router().Execute(kCaptureTrack);
    // Lifts the cap again before the checks and the next capture write to the file.
    Sql("PRAGMA max_page_count = 1000000;");
    ExpectIdle();
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Requests()[0].caption, "Error");
    EXPECT_LT(fed, 2000) << "the store never failed";
    FeatureRef track(Live(id));
    ASSERT_NE(track.get(), nullptr);
    EXPECT_EQ(StoredRecords(path)[id], RecordOf(*track.get())) << "the live feature as last stored";
    EXPECT_GE(track->PathRef().GetCount(), 5);
    // The feature rolls back to its last successful store, which happens at every fifth point, so
    // the count is a multiple of five.
    EXPECT_EQ(track->PathRef().GetCount() % 5, 0);
    // A new capture works.
    Run(kCaptureTrack, [&] { Feed(centre); });
    EXPECT_EQ(CaptureIds().size(), 2u);
}

TEST_F(LiveCapture, AboutConnectedGpsWithTheSensor)
{
    // About connected GPS reports the sensor as present; with present cleared, it gives the same
    // no-GPS error as a port search.
    Router().Execute(31854);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Requests()[0].caption + ": " + boxes.Requests()[0].text,
              "Connection via Location interface: Internal GPS supported");
    sensor.present = false;
    Router().Execute(31854);
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Requests()[1].caption + ": " + boxes.Requests()[1].text, kNoGps);
}

} // namespace

} // namespace live_capture_test
