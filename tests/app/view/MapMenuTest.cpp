// The Map menu: series found on disk by the housekeeping timer (and the map
// of one that comes back drawn again), its 256 commands, and switching series
// with the zoom step the options ask for.
#include "ViewFixture.h"

#include "app/commands/CommandTable.h"
#include "foundation/AppStateData.h"
#include "foundation/ByteStream.h"
#include "render/BaseQuillonViewPort.h"
#include "support/ImageJpeg.h"
#include "support/MessageBoxRecorder.h"
#include "support/SeriesFolderWriter.h"
#include "support/TableFileWriter.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

#include <filesystem>
#include <optional>
#include <gtest/gtest.h>

namespace map_menu_test {

using namespace tarnwick;
namespace fs = std::filesystem;

namespace {


std::vector<uint8_t> OptionsRecord(int scaleMethod, int userScale)
{
    CQuillonOptions options;
    options.ScaleMethod = scaleMethod;
    options.UserScale = userScale;
    CByteStream record;
    options.Save(record);
    return std::vector<uint8_t>(record.GetData(), record.GetData() + record.GetSize());
}

// Chooses the series of the Map menu and waits for "New" to reopen the map.
void Choose(ViewWorld& world, int series)
{
    world.Frame().GetRouter()->Execute(kFirstMapCommand + series);
    WaitUntil([&] { return world.View().GetViewPort() && !world.View().GetViewPort()->GetViewRect().isEmpty(); });
}

} // namespace

TEST(MapMenu, SeriesFolderMadeDuringTheRunIsListedAfterATick)
{
    ViewWorld world;
    world.Start();
    ASSERT_FALSE(MapMenuItems(world.Frame()).contains("Later series"));
    // Found in the secondary maps folder, which is the program folder while the options name none.
    fs::create_directories(world.ProgramFolder() + "/Later");
    world.View().OnTimer(CQuillonView::kHousekeepingTimer);
    EXPECT_TRUE(MapMenuItems(world.Frame()).contains("Later series"));
    fs::remove_all(world.ProgramFolder() + "/Later");
    world.View().OnTimer(CQuillonView::kHousekeepingTimer);
    EXPECT_FALSE(MapMenuItems(world.Frame()).contains("Later series"));
}

// The folder of the series shown goes (a disc taken out) while the map is
// zoomed, so that the map is white, and comes back: after the next tick the
// window shows the map again whole, as a full repaint shows it.
TEST(MapMenu, TheMapOfASeriesWhoseFolderComesBackIsShownWhole)
{
    ViewWorld world;
    world.Start();
    CQuillonView& view = world.View();
    const fs::path later = fs::path(world.ProgramFolder()) / "Later";
    const fs::path away = fs::path(world.ProgramFolder()) / "Later-away";
    const SeriesFolderWriter writer(later, ".jpg");
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            writer.Add(r * kSegmentPixels, c * kSegmentPixels,
                       MakeFlatJpeg(kSegmentPixels, kSegmentPixels, SegmentColour(kLater, r, c)));
    view.OnTimer(CQuillonView::kHousekeepingTimer);
    // The hidden series is not among the series the menu counts.
    Choose(world, kLater - 1);
    ASSERT_EQ(view.GetCurrentMap(), "Later series");
    const CGroundPoint middle = SegmentCentre(2, 2, 1000);
    view.GoToPosition(middle.north, middle.east, true);
    view.MoveMarker(0, 0);
    const auto grab = [&] { return view.grab().toImage().convertToFormat(QImage::Format_RGB32); };
    const QImage shown = grab();
    const QPoint centre = view.rect().center();
    ASSERT_NE(shown.pixel(centre), qRgb(255, 255, 255));

    fs::rename(later, away);
    view.OnTimer(CQuillonView::kHousekeepingTimer);
    QAction* zoom = world.Frame().GetRouter()->GetAction(31773); // "Zoom 75%"
    world.Frame().GetRouter()->UpdateAction(zoom);
    zoom->trigger();
    ASSERT_EQ(grab().pixel(centre), qRgb(255, 255, 255)) << "the map went with its folder";

    fs::rename(away, later);
    view.OnTimer(CQuillonView::kHousekeepingTimer);
    ASSERT_TRUE(MapMenuItems(world.Frame()).contains("Later series"));
    const QImage back = grab();
    view.SetZoom(view.GetZoomIndex()); // the whole window drawn again
    const QImage full = grab();
    EXPECT_NE(full.pixel(centre), qRgb(255, 255, 255));
    const std::optional<QPoint> difference = FirstDifference(back, full);
    EXPECT_FALSE(difference) << "first at " << difference->x() << "," << difference->y();
}

TEST(MapMenu, ListsAtMost256Series)
{
    ViewWorld::Tables tables;
    tables.series.clear();
    for (int i = 0; i < 300; ++i) {
        SeriesRow row = FixtureSeriesRows()[kTopo1k];
        row.sSeriesName = "Series " + std::to_string(i);
        tables.series.push_back(row);
    }
    ViewWorld world(tables);
    world.Start();
    const QStringList items = MapMenuItems(world.Frame());
    ASSERT_EQ(items.size(), 256);
    EXPECT_EQ(items.first(), "Series 0");
    EXPECT_EQ(items.last(), "Series 255");
    EXPECT_EQ(world.Frame().GetRouter()->GetAction(kLastMapCommand)->text(), "Series 255");
}

TEST(MapMenu, ItemOfTheMapShownIsCheckedAndItemsFollowTheModes)
{
    ViewWorld world;
    world.Start();
    CommandRouter& router = *world.Frame().GetRouter();
    QMenu* menu = router.FindMenu("Map");
    emit menu->aboutToShow();
    EXPECT_TRUE(router.GetAction(kFirstMapCommand + kTopo1k)->isChecked());
    EXPECT_FALSE(router.GetAction(kFirstMapCommand + kTopo500)->isChecked());
    EXPECT_TRUE(router.GetAction(kFirstMapCommand + kTopo500)->isEnabled());
    world.Access().Drawing() = true;
    emit menu->aboutToShow();
    EXPECT_FALSE(router.GetAction(kFirstMapCommand + kTopo500)->isEnabled());
    // Disabled, the command changes nothing.
    router.Execute(kFirstMapCommand + kTopo500);
    QCoreApplication::processEvents();
    EXPECT_EQ(world.View().GetCurrentMap(), "Topo 1km");
}

TEST(MapMenu, SwitchingChoosesTheStepByTheScaleMethod)
{
    struct Case {
        const char* name;
        int scaleMethod;
        int userScale;
        int series;
        int step;
    } cases[] = {
        {"0: the current step", 0, 0, kTopo500, 5},
        {"1: the same ground scale, 1:50,000 at 200 % to 1:25,000", 1, 0, kTopo500, 3},
        {"1: 1:50,000 at 200 % to 1:10,000", 1, 0, kAerial, 0},
        {"2: the user's step", 2, 6, kTopo500, 6},
        // A stored user step outside the options' list of scales loads as its default, "100 %".
        {"2: a negative user step", 2, -2, kTopo500, 3},
        {"2: a user step beyond the options' list", 2, 12, kTopo500, 3},
        {"3: the step remembered for the series", 3, 0, kTopo500, 8},
        {"4, outside the list: the current step", 4, 0, kAerial, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageBoxRecorder boxes;
        ViewWorld world;
        StoreRecords({{"Options", OptionsRecord(c.scaleMethod, c.userScale)},
                      {"Topo 500m", UIntBlock({{"MapScale", 8}})}});
        world.Start();
        world.View().SetZoom(5);
        Choose(world, c.series);
        CQuillonView& view = world.View();
        ASSERT_TRUE(view.IsMapLoaded());
        EXPECT_EQ(view.GetCurrentMap(), FixtureSeriesRows()[static_cast<size_t>(c.series)].sSeriesName);
        EXPECT_EQ(view.GetZoomIndex(), c.step);
        EXPECT_DOUBLE_EQ(view.GetViewPort()->GetZoomPercentShown(), CBaseQuillonViewPort::GetZoomPercent(c.step));
        EXPECT_EQ(boxes.Count(), 0u);
    }
}

TEST(MapMenu, SameClassKeepsThePlaceAndAnotherClassEmptiesTheHistories)
{
    ViewWorld world;
    StoreRecords({{"MapCenterTopo", CentreBlock(kSavedLatitude, kSavedLongitude)}});
    world.Start();
    CQuillonView& view = world.View();
    ASSERT_TRUE(NearGround(view.GetCentre(), kSavedPlace, 2));
    const CGroundPoint elsewhere = SegmentCentre(9, 12, 1000);
    view.GoToPosition(elsewhere.north, elsewhere.east, true);
    ASSERT_EQ(view.GetBackHistory().GetCount(), 2);

    // Topo 500m is of the same class: the place and the histories stay.
    Choose(world, kTopo500);
    EXPECT_EQ(view.GetCurrentMap(), "Topo 500m");
    EXPECT_TRUE(NearGround(view.GetCentre(), elsewhere, 5));
    EXPECT_EQ(view.GetBackHistory().GetCount(), 2);
    EXPECT_EQ(view.GetBackHistory().GetGridKind(), 2);
    // The records of the map left were written on the way.
    CByteStream* viewRecord = world.App().GetStream("QuillonView");
    ASSERT_NE(viewRecord, nullptr);
    EXPECT_EQ(BlockText(std::vector<uint8_t>(viewRecord->GetData(), viewRecord->GetData() + viewRecord->GetSize()),
                        "CurrentMap"),
              "Topo 500m");

    // Aerial is another class: its own (here unknown) place, histories anew.
    Choose(world, kAerial);
    EXPECT_EQ(view.GetCurrentMap(), "Aerial");
    EXPECT_TRUE(NearGround(view.GetCentre(), view.GetCurrentSourceMap()->GetSampleSegmentCentre(), 5));
    EXPECT_EQ(view.GetBackHistory().GetCount(), 1);
    EXPECT_TRUE(view.GetForwardHistory().IsEmpty());

    // Back to the topographic class: its place was kept.
    Choose(world, kTopo1k);
    EXPECT_TRUE(NearGround(view.GetCentre(), elsewhere, 5));
}

TEST(MapMenu, ReloadReopensTheSameMapWhereItWas)
{
    ViewWorld world;
    world.Start();
    CQuillonView& view = world.View();
    const CGroundPoint place = SegmentCentre(4, 5, 1000);
    view.GoToPosition(place.north, place.east, true);
    view.SetZoom(6);
    // A gazetteer table a search loaded goes with the map.
    TableFileWriter places({{1, "Name"}});
    places.Text("Upper Hutt");
    places.Save(world.ProgramFolder() + "/Places.dat");
    ASSERT_TRUE(view.GetPlacesTable().LoadFromFile(world.ProgramFolder() + "/Places.dat", "Name"));
    view.ReloadMaps();
    EXPECT_EQ(view.GetPlacesTable().GetColumnCount(), 0);
    // Until "New" has run from the event loop there is no map.
    EXPECT_FALSE(view.IsMapLoaded());
    EXPECT_EQ(view.GetViewPort(), nullptr);
    EXPECT_EQ(view.GetSeriesTable().GetColumnCount(), 0);
    WaitUntil([&] { return view.GetViewPort() && !view.GetViewPort()->GetViewRect().isEmpty(); });
    ASSERT_TRUE(view.IsMapLoaded());
    EXPECT_EQ(view.GetCurrentMap(), "Topo 1km");
    EXPECT_EQ(view.GetZoomIndex(), 6);
    EXPECT_TRUE(NearGround(view.GetCentre(), place, 5));
}

} // namespace map_menu_test
