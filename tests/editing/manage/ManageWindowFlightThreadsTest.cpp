// The management window opened while the 3D view flies over the features it
// lists, short enough for the ThreadSanitizer run: the window measures the
// paths in the map's grid on the window's thread while the scene jobs
// project the same features and the loader threads drape them. A window
// opened before a flight deletes and joins nothing until the flight ends.
#include "render/3d/FeatureStrip.h"

#include "editing/manage/ManageUserFeaturesDialog.h"
#include "editing/manage/ManagedFeatureModel.h"
#include "foundation/CommandTarget.h"
#include "foundation/DatabaseObjectCollection.h"
#include "geodata/tables/Query.h"
#include "support/MessageBoxRecorder.h"

#include <QAction>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPointer>
#include <QTreeView>

#include <algorithm>
#include <map>
#include <vector>

namespace manage_window_flight_threads_test {

using namespace terrain_test;

namespace {

// The map view's side of the window, over the flight's series, table and document.
class StripHost : public tarnwick::IManageFeaturesHost {
public:
    StripHost(CMemoryTable& table, CObjectManager& document, const CQuillonOptions& options,
              C3DQuillonViewPort& viewport, CGeoPoint centre)
        : m_table(table), m_document(document), m_options(options), m_viewport(viewport), m_centre(centre)
    {
    }
    CMemoryTable& GetFeatureTable() override { return m_table; }
    CObjectManager* GetFeatureDocument() override { return &m_document; }
    const CQuillonOptions& GetFeatureOptions() override { return m_options; }
    int GetGridKind() override { return m_centre.gridKind; }
    CGeoPoint GetMapCentre() override { return m_centre; }
    void ProjectFeatures(CDatabaseObjectCollection& features) override { m_viewport.ProjectFeatures(&features); }
    bool HasPhotos(uint32_t) override { return false; }
    // As the view answers it: frames playing or queued.
    bool Is3DBusy() override { return m_viewport.IsAnimating() || !m_viewport.GetFrames().empty(); }
    void SelectInRange(CQuery&, const CGeoPoint&, int) override {}
    void GoToPosition(int, int) override {}
    // The view's delete and join where they meet the 3D view: the rows of the
    // deleted features leave the table that the scene jobs read, and the
    // second path is appended to the first, which the loaders drape.
    bool DeleteFeatures(QWidget*, CDatabaseObjectCollection& features) override
    {
        ++deletes;
        for (int i = 0; i < features.GetCount(); ++i)
            RemoveRow(features.GetIdAt(i));
        return true;
    }
    bool JoinFeatures(QWidget*, CUserFeature* first, CUserFeature* second) override
    {
        ++joins;
        first->GetPath().Append(second->GetPath());
        RemoveRow(second->GetId());
        return true;
    }
    bool SaveFeatures(CDatabaseObjectCollection&) override { return false; }
    bool ExportFeaturesToGps(QWidget*, CDatabaseObjectCollection&) override { return false; }
    std::unique_ptr<tarnwick::IImportStep> BeginFeatureStep(const CStringX&, int) override { return nullptr; }
    void ShowProperties(QWidget*, CDatabaseObjectCollection&) override {}

    int deletes = 0;
    int joins = 0;

private:
    void RemoveRow(uint32_t id)
    {
        for (int row = 0; row < m_table.GetRowCount(); ++row)
            if (uint32_t(m_table.GetIntByName(row, "Id")) == id)
                m_table.DeleteRow(row--);
    }

    CMemoryTable& m_table;
    CObjectManager& m_document;
    const CQuillonOptions& m_options;
    C3DQuillonViewPort& m_viewport;
    CGeoPoint m_centre;
};

class ManageWindowFlightThreads : public FeatureStrip {
protected:
    void TearDown() override
    {
        for (QPointer<CManageUserFeaturesDialog>& window : windows)
            if (window)
                window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FeatureStrip::TearDown();
    }

    static int NameColumn(const tarnwick::ManagedFeatureModel& model)
    {
        int column = 0;
        while (column < model.DistanceColumn() && model.headerData(column, Qt::Horizontal) != "Name")
            ++column;
        return column;
    }
    // Selects the rows of the features named, as clicks with Ctrl held do.
    static void Select(CManageUserFeaturesDialog& window, const std::vector<QString>& names)
    {
        const tarnwick::ManagedFeatureModel& model = *window.Model();
        QItemSelectionModel& selection = *window.List()->selectionModel();
        selection.clear();
        for (int row = 0; row < model.rowCount(); ++row)
            if (std::find(names.begin(), names.end(), model.data(model.index(row, NameColumn(model))).toString()) !=
                names.end())
                selection.select(model.index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // The item of the window's right-click menu chosen: true when it was enabled.
    static bool Choose(CManageUserFeaturesDialog& window, int command)
    {
        QMenu& menu = *window.ActionMenu();
        emit menu.aboutToShow();
        for (QAction* action : menu.actions())
            if (tarnwick::CommandTarget::CommandIdOf(action) == command) {
                const bool enabled = action->isEnabled();
                action->trigger();
                return enabled;
            }
        return false;
    }

    std::vector<QPointer<CManageUserFeaturesDialog>> windows;
};

// A track, huts and a navigation route through the huts along the strip;
// a window opens on every feature at every frame of the flight.
TEST_F(ManageWindowFlightThreads, TheWindowMeasuresThePathsTheLoadersDrape)
{
    AddTrack(1)->SetName("Track");
    // A track of many points: each load draws it for a while, holding the drape lock.
    const CGroundPoint start = SegmentCentre(1, 0);
    CUserFeature* wiggle = AddPoint(2, start.north, start.east);
    wiggle->SetType(uftTrack);
    CGeoPath wiggles(csNZTM);
    constexpr int kWiggles = 3000;
    for (int i = 0; i <= kWiggles; ++i)
        wiggles.GetPoints().push_back(tarnwick::test::Ground(start.north + (i % 2) * 90 - 45,
                                                            start.east + i * kColumns * kSegmentMetres / kWiggles));
    wiggle->SetPath(wiggles);
    const size_t firstHut = features.size();
    AddHuts(10);
    CUserFeature* route = AddPoint(30, start.north + 80, start.east);
    route->SetName("Route");
    route->SetType(uftNavigationRoute);
    for (int column = 0; column < kColumns; ++column)
        route->AddChild(features[firstHut + size_t(column)]);
    StartOverTheStrip();
    const CGeoPoint centre = tarnwick::test::Ground(SegmentCentre(0, 2).north, SegmentCentre(0, 2).east);
    screen->afterFrame = [&](size_t) {
        auto host = std::make_unique<StripHost>(table, document, options, *viewport, centre);
        windows.emplace_back(CManageUserFeaturesDialog::OpenOnQuery(std::move(host), table.GetAllRows()->Clone()));
    };
    EXPECT_FALSE(FlyAlongTheStrip());
    ASSERT_GT(windows.size(), 4u);
    // Each window measured the track and the route by their paths from the
    // centre of the segment north of the strip's third: 250 m to the track,
    // which passes the third's centre, 290 m to the route through the huts
    // 40 m south of it; and the hut at the strip's start by its position,
    // sqrt(500^2 + 290^2) = 578 m away. The list shows kilometres + 0.05 to
    // one decimal: 0.30, 0.34 and 0.628 give 0.3, 0.3 and 0.6 (a feature not
    // loaded would give 0.1, one measured from its position 0.6).
    for (const QPointer<CManageUserFeaturesDialog>& window : windows) {
        ASSERT_TRUE(window);
        const tarnwick::ManagedFeatureModel& model = *window->Model();
        ASSERT_EQ(model.rowCount(), int(features.size()));
        const int nameColumn = NameColumn(model);
        std::map<QString, QString> distances;
        for (int row = 0; row < model.rowCount(); ++row)
            distances[model.data(model.index(row, nameColumn)).toString()] =
                model.data(model.index(row, model.DistanceColumn())).toString();
        EXPECT_EQ(distances["Track"], "0.3");
        EXPECT_EQ(distances["Route"], "0.3");
        EXPECT_EQ(distances["Hut 10"], "0.6");
    }
}

// The window opened before the flight, on two tracks along the strip and
// huts beside them. At every frame the user selects the two tracks and
// chooses Join, and selects a hut and chooses Delete, from the window's
// right-click menu: both are off while the frames play, and nothing is
// written that the scene jobs or the loaders read. Once the flight has ended
// both act: the list is sorted by name, so Track B joins Track A.
TEST_F(ManageWindowFlightThreads, DeleteAndJoinWaitForTheFlightToEnd)
{
    using Window = CManageUserFeaturesDialog;
    CUserFeature* joined = AddTrack(1);
    joined->SetName("Track A");
    AddTrack(2)->SetName("Track B");
    constexpr uint32_t kFirstHut = 10;
    AddHuts(kFirstHut);
    StartOverTheStrip();
    const CGroundPoint centre = SegmentCentre(1, 1);
    const CGeoPoint mapCentre = tarnwick::test::Ground(centre.north, centre.east);
    auto host = std::make_unique<StripHost>(table, document, options, *viewport, mapCentre);
    const StripHost& writes = *host;
    windows.emplace_back(Window::OpenOnQuery(std::move(host), table.GetAllRows()->Clone()));
    Window& window = *windows.back();
    MessageBoxRecorder boxes(tarnwick::MessageAnswer::Yes);
    const auto hut = [](size_t frame) { return "Hut " + QString::number(kFirstHut + frame % kColumns); };
    // AddTrack puts a point on each segment of the strip's middle row.
    const int trackPoints = kColumns;
    const int rows = table.GetRowCount();
    int frames = 0;
    int offered = 0;
    screen->afterFrame = [&](size_t frame) {
        // The frames the animation plays, between which it lets the user's
        // input in; its last scene is drawn once the animation has ended.
        if (!viewport->IsAnimating())
            return;
        ++frames;
        Select(window, {"Track A", "Track B"});
        offered += Choose(window, Window::kJoin) ? 1 : 0;
        Select(window, {hut(frame)});
        offered += Choose(window, Window::kDelete) ? 1 : 0;
    };
    EXPECT_FALSE(FlyAlongTheStrip());
    screen->afterFrame = nullptr;
    ASSERT_GT(frames, 4);
    EXPECT_EQ(offered, 0) << "Join or Delete offered during the flight";
    EXPECT_EQ(writes.joins + writes.deletes, 0);
    EXPECT_EQ(table.GetRowCount(), rows);
    EXPECT_EQ(joined->GetPath().GetCount(), trackPoints);

    // The segments the flight left loading are let go: a load still draping
    // the tracks would meet the join, as it would meet any edit made at once
    // after a flight, which is not what this test is about.
    viewport->GetLoader().Stop();
    Select(window, {"Track A", "Track B"});
    EXPECT_TRUE(Choose(window, Window::kJoin));
    Select(window, {hut(0)});
    EXPECT_TRUE(Choose(window, Window::kDelete));
    EXPECT_EQ(writes.joins, 1);
    EXPECT_EQ(writes.deletes, 1);
    EXPECT_EQ(joined->GetPath().GetCount(), 2 * trackPoints);
    // Track B's row and the hut's.
    EXPECT_EQ(table.GetRowCount(), rows - 2);
    EXPECT_EQ(window.Model()->rowCount(), rows - 2);
}

} // namespace

} // namespace manage_window_flight_threads_test
