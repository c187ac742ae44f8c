// The management window opened while the 3D view flies over the features it
// lists, short enough for the ThreadSanitizer run: the window measures the
// paths in the map's grid on the window's thread while the scene jobs
// project the same features and the loader threads drape them.
#include "render/3d/FeatureStrip.h"

#include "editing/manage/ManageUserFeaturesDialog.h"
#include "editing/manage/ManagedFeatureModel.h"
#include "foundation/DatabaseObjectCollection.h"
#include "geodata/tables/Query.h"

#include <QCoreApplication>
#include <QPointer>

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
    void SelectInRange(CQuery&, const CGeoPoint&, int) override {}
    void GoToPosition(int, int) override {}
    bool DeleteFeatures(QWidget*, CDatabaseObjectCollection&) override { return false; }
    bool JoinFeatures(QWidget*, CUserFeature*, CUserFeature*) override { return false; }
    bool SaveFeatures(CDatabaseObjectCollection&) override { return false; }
    bool ExportFeaturesToGps(QWidget*, CDatabaseObjectCollection&) override { return false; }
    std::unique_ptr<tarnwick::IImportStep> BeginFeatureStep(const CStringX&, int) override { return nullptr; }
    void ShowProperties(QWidget*, CDatabaseObjectCollection&) override {}

private:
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
        int nameColumn = 0;
        while (nameColumn < model.DistanceColumn() && model.headerData(nameColumn, Qt::Horizontal) != "Name")
            ++nameColumn;
        std::map<QString, QString> distances;
        for (int row = 0; row < model.rowCount(); ++row)
            distances[model.data(model.index(row, nameColumn)).toString()] =
                model.data(model.index(row, model.DistanceColumn())).toString();
        EXPECT_EQ(distances["Track"], "0.3");
        EXPECT_EQ(distances["Route"], "0.3");
        EXPECT_EQ(distances["Hut 10"], "0.6");
    }
}

} // namespace

} // namespace manage_window_flight_threads_test
