// The map view as the import selection's host: its options, grid, matchers,
// document and store.
#pragma once

#include "editing/ImportHost.h"

class CQuillonView;

namespace tarnwick {

// Holds only a reference to the view, so the view must outlive the host.
class ViewImportHost : public IImportHost {
public:
    explicit ViewImportHost(CQuillonView& view) : m_view(view) {}

    const CQuillonOptions& GetImportOptions() override;
    CGeoPoint GetMapCentrePosition() override;
    int GetMapGridKind() override;
    // Each Find call passes the accept test to the view unchanged; the view decides what counts as
    // a match.
    CUserFeature* FindExistingPoint(CUserFeature& candidate, const StoredFeatureTest& accept) override;
    CUserFeature* FindExistingRoutePoint(CUserFeature& waypoint, const StoredFeatureTest& accept) override;
    CUserFeature* FindExistingNavRoute(CUserFeature& candidate, const StoredFeatureTest& accept) override;
    CUserFeature* FindExistingTrack(CUserFeature& candidate, const StoredFeatureTest& accept) override;
    CUserFeature* GetStoredFeature(uint32_t id) override;
    void GoToPosition(int north, int east) override;
    CObjectManager* GetFeatureManager() override;
    // Null when the map is not ready or the view has no document; otherwise the caller owns the
    // step.
    std::unique_ptr<IImportStep> BeginImportStep() override;
    std::unique_ptr<IImportWait> BeginImportWait(QWidget* window) override;
    bool ShowFeatureProperties(CUserFeature& stored, QWidget* parent) override;

private:
    CQuillonView& m_view;
};

} // namespace tarnwick
