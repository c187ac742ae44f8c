// The map view as the user-feature management window sees it: its table,
// document and options, the map shown, its range selection and the feature
// operations it runs for the window.
#pragma once

#include "editing/manage/ManageFeaturesHost.h"

class CQuillonView;

namespace tarnwick {

class ViewManageFeaturesHost : public IManageFeaturesHost {
public:
    explicit ViewManageFeaturesHost(CQuillonView& view) : m_view(view) {}

    CMemoryTable& GetFeatureTable() override;
    CObjectManager* GetFeatureDocument() override;
    const CQuillonOptions& GetFeatureOptions() override;
    int GetGridKind() override;
    CGeoPoint GetMapCentre() override;
    void ProjectFeatures(CDatabaseObjectCollection& features) override;
    bool HasPhotos(uint32_t id) override;
    bool Is3DBusy() override;
    void SelectInRange(CQuery& query, const CGeoPoint& centre, int rangeKm) override;
    void GoToPosition(int north, int east) override;
    bool DeleteFeatures(QWidget* parent, CDatabaseObjectCollection& features) override;
    bool JoinFeatures(QWidget* parent, CUserFeature* first, CUserFeature* second) override;
    bool SaveFeatures(CDatabaseObjectCollection& features) override;
    bool ExportFeaturesToGps(QWidget* parent, CDatabaseObjectCollection& features) override;
    std::unique_ptr<IImportStep> BeginFeatureStep(const CStringX& description, int kind) override;
    void ShowProperties(QWidget* parent, CDatabaseObjectCollection& features) override;

private:
    CQuillonView& m_view;
};

} // namespace tarnwick
