// The status line over the NZTM fixture: the grid reference with latitude
// and longitude of the ground point under the mouse, the map sheet, scale and
// zoom; the scale's thousands grouped; the housekeeping timer's retries.
#include "DialogDriving.h"
#include "ViewFixture.h"

#include "app/view/StatusText.h"
#include "editing/CoordSearchDialog.h"
#include "render/BaseQuillonViewPort.h"
#include "support/ImageJpeg.h"
#include "support/MessageBoxRecorder.h"
#include "support/RasterSegmentWriter.h"
#include "support/SeriesFolderWriter.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace status_line_test {

using namespace tarnwick;
namespace fs = std::filesystem;

namespace {

// kSavedPlace's longitude 174.718902379 and latitude -41.029905680 (PROJ, in
// the fixture): 0.718902379 × 60 = 43.134 minutes, 0.029905680 × 60 = 1.794.
constexpr CGroundPoint kPlace = kSavedPlace;

std::string Pane(ViewWorld& world, int pane)
{
    return world.Frame().GetStatusText(pane).toStdString();
}

// A series with heights in its segment files, in the program folder (the
// secondary maps folder while the options name none): each segment flat at
// its own height, the columns alternating between the two heights.
class ReliefWorld {
public:
    ReliefWorld(int16_t evenColumns, int16_t oddColumns) : m_world(ChangedTables([](auto& t) { t.series = {Row()}; }))
    {
        const SeriesFolderWriter writer(fs::path(m_world.ProgramFolder()) / "Relief", ".jpg");
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column) {
                ElevationGridData grid{3, 3, std::vector<int16_t>(9, column % 2 ? oddColumns : evenColumns)};
                const std::string jpeg = MakeFlatJpeg(kSegmentPixels, kSegmentPixels, SegmentColour(0, row, column));
                writer.Add(row * kSegmentPixels, column * kSegmentPixels, RasterSegmentBytes(jpeg, &grid));
            }
    }
    ViewWorld& World() { return m_world; }

private:
    static SeriesRow Row()
    {
        SeriesRow relief = FixtureSeriesRows()[kTopo1k];
        relief.sSeriesName = "Relief";
        relief.sSeriesPath = "Relief";
        relief.b3D = true;
        return relief;
    }
    ViewWorld m_world;
};

} // namespace

TEST(StatusLine, PanesShowThePointUnderTheMouse)
{
    ViewWorld world;
    world.Start();
    CQuillonView& view = world.View();
    struct Case {
        const char* name;
        int latLonFormat;
        CGroundPoint cursor;
        const char* pane0;
        const char* pane1;
    } cases[] = {
        {"degrees and minutes, on sheet BQ31", 0, kPlace,
         "NZTM E1744500 N5456500   NZGD2000 E174\u00b043.134' S41\u00b01.794'",
         "BQ31 Upper Hutt Topo 1km map 2 2009 1:50,000(100%)"},
        {"decimal degrees", 1, kPlace, "NZTM E1744500 N5456500   NZGD2000 E174.71890\u00b0 S41.02991\u00b0",
         "BQ31 Upper Hutt Topo 1km map 2 2009 1:50,000(100%)"},
        {"a segment of the series on no sheet of it", 0, SegmentCentre(2, 10, 1000), nullptr,
         "     1:50,000(100%)"},
        {"no segment of the series there", 0, {5440000, 1790000}, nullptr, "Map not available 1:50,000(100%)"},
        {"outside the series' grid", 0, {0, 0}, "", "Map not available 1:50,000(100%)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.GetOptions().LatLonFormat = c.latLonFormat;
        world.Access().CursorMap() = c.cursor;
        view.UpdateScaleStatus();
        if (c.pane0)
            EXPECT_EQ(Pane(world, 0), c.pane0);
        else
            EXPECT_EQ(Pane(world, 0).rfind("NZTM E", 0), 0u) << Pane(world, 0);
        EXPECT_EQ(Pane(world, 1), c.pane1);
    }
    world.Access().CursorMap() = SegmentCentre(2, 10, 1000);
    view.SetZoom(0);
    EXPECT_EQ(Pane(world, 1), "     1:50,000(33%)");
}

TEST(StatusLine, MouseMovesAreFollowed)
{
    ViewWorld world;
    world.Start();
    CQuillonView& view = world.View();
    view.GoToPosition(kPlace.north, kPlace.east, true);
    const QPoint at(view.width() / 2 + 37, view.height() / 2 - 21);
    QMouseEvent move(QEvent::MouseMove, at, view.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &move);
    const CGroundPoint ground = view.GetViewPort()->ScreenToGround(at.x(), at.y());
    EXPECT_EQ(view.GetCursorMap(), ground);
    char expected[64];
    std::snprintf(expected, sizeof expected, "NZTM E%.7d N%.7d   ", ground.east, ground.north);
    EXPECT_EQ(Pane(world, 0).rfind(expected, 0), 0u) << Pane(world, 0);
    // 37 pixels east and 21 north of the place, at 10 m a pixel.
    EXPECT_NEAR(ground.east, kPlace.east + 370, 10);
    EXPECT_NEAR(ground.north, kPlace.north + 210, 10);
}

TEST(StatusLine, SeriesWithHeightsAddsTheAltitudeInTheOptionsUnits)
{
    ReliefWorld relief(123, -5);
    ViewWorld& world = relief.World();
    world.Start();
    CQuillonView& view = world.View();
    ASSERT_EQ(view.GetCurrentMap(), "Relief");
    const CGroundPoint middle = SegmentCentre(1, 1, 1000);
    view.GoToPosition(middle.north, middle.east, true);
    view.repaint(); // the heights come with the segments on screen

    struct Case {
        int units;
        int column;
        const char* ending;
    } cases[] = {
        {0, 2, "(~123m)"},
        {1, 2, "(~403ft)"}, // 123 × 3.281 = 403.563
        {0, 1, "(~-5m)"},
        {1, 1, "(~-16ft)"}, // -5 × 3.281 = -16.405, toward zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ending);
        view.GetOptions().AltitudeUnits = c.units;
        // The middle of a segment: a node of its grid, where the height is exact.
        world.Access().CursorMap() = SegmentCentre(1, c.column, 1000);
        view.UpdateScaleStatus();
        const std::string pane = Pane(world, 0);
        EXPECT_EQ(pane.rfind("NZTM E", 0), 0u) << pane;
        ASSERT_GE(pane.size(), std::strlen(c.ending));
        EXPECT_EQ(pane.substr(pane.size() - std::strlen(c.ending)), c.ending) << pane;
    }
}

// Search/Coords goes to the typed place before the segments there have been
// read: once the map there is drawn, the status line gives the height of
// the place's segment, not the 0 of one not yet read.
TEST(StatusLine, AfterACoordinateSearchTheAltitudeIsTheGridsThere)
{
    MessageBoxRecorder boxes;
    ReliefWorld relief(123, 1865);
    ViewWorld& world = relief.World();
    world.Start();
    CQuillonView& view = world.View();
    view.GetOptions().AltitudeUnits = 0;
    // Zoomed in over the first segment, the map has not read the far ones.
    const CGroundPoint start = SegmentCentre(0, 0, 1000);
    view.GoToPosition(start.north, start.east, true);
    view.SetZoom(7);
    view.repaint();
    const CGroundPoint place = SegmentCentre(2, 1, 1000); // a node of a 1865 m segment's grid
    ASSERT_FALSE(view.GetViewPort()->IsGroundPointInView(place.north, place.east));
    featuretest::RunCommandDialog<CCoordSearchDialog>(view, 31777, [&](CCoordSearchDialog* dialog) {
        ASSERT_TRUE(featuretest::ChooseEntry(dialog->findChild<QComboBox*>("systemCombo"), "NZTM"));
        featuretest::Retype(dialog->findChild<QLineEdit*>("eastEdit"), QString::number(place.east));
        featuretest::Retype(dialog->findChild<QLineEdit*>("northEdit"), QString::number(place.north));
        featuretest::ClickButton(dialog, "okButton");
    });
    ASSERT_EQ(boxes.Count(), 0u);
    ASSERT_EQ(view.GetCursorMap(), place);
    EXPECT_TRUE(WaitUntil([&] { return Pane(world, 0).ends_with("(~1865m)"); }, 2000)) << Pane(world, 0);
}

TEST(StatusText, ThousandsAreGroupedEveryThreeDigits)
{
    struct Case {
        int64_t value;
        const char* text;
    } cases[] = {{0, "0"},           {999, "999"},           {1000, "1,000"},
                 {50000, "50,000"},  {250000, "250,000"},    {1000000, "1,000,000"},
                 {-1234567, "-1,234,567"}, {INT64_MIN, "-9,223,372,036,854,775,808"}};
    for (const Case& c : cases)
        EXPECT_EQ(GroupThousands(c.value), c.text);
}

TEST(HousekeepingTimer, TenTicksWithoutMapsRetryEachTick)
{
    MessageBoxRecorder boxes;
    ViewWorld world(ChangedTables([](auto& t) { t.writeSeries = false; }));
    world.Start();
    CQuillonView& view = world.View();
    ASSERT_FALSE(view.IsMapLoaded());
    for (int tick = 1; tick <= 10; ++tick) {
        view.OnTimer(CQuillonView::kHousekeepingTimer);
        EXPECT_EQ(view.GetInitTicks(), tick);
        EXPECT_FALSE(view.IsInitialising());
    }
    // Another timer's id is not the view's.
    view.OnTimer(77);
    EXPECT_EQ(view.GetInitTicks(), 10);
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST(HousekeepingTimer, TickWhileAFirstUpdateBoxIsOpenDoesNothing)
{
    // The database path of the options cannot be made: the first update says
    // so in a box, and a tick arrives while that box is open.
    ViewWorld world(ChangedTables([](auto& t) { t.writeSeries = false; }));
    world.Start();
    CQuillonView& view = world.View();
    ASSERT_FALSE(view.IsMapLoaded());
    const std::string blocker = world.ProgramFolder() + "/not-a-folder";
    std::ofstream(blocker) << "x";
    view.GetOptions().DatabasePath = blocker + "/db";
    view.SaveOptions();

    int ticksInsideBox = 0;
    int ticksBefore = -1;
    bool initialisingInsideBox = false;
    MessageBoxHook previous = SetMessageBoxHook([&](const MessageBoxRequest& request) {
        initialisingInsideBox = view.IsInitialising();
        ticksBefore = view.GetInitTicks();
        view.OnTimer(CQuillonView::kHousekeepingTimer);
        ticksInsideBox = view.GetInitTicks();
        return DefaultAnswer(request.buttons);
    });
    view.OnTimer(CQuillonView::kHousekeepingTimer);
    SetMessageBoxHook(previous);
    EXPECT_TRUE(initialisingInsideBox);
    EXPECT_EQ(ticksInsideBox, ticksBefore);
    EXPECT_EQ(view.GetInitTicks(), 1);
    EXPECT_FALSE(view.IsInitialising());
}

} // namespace status_line_test
