// The map view as the user-feature dialogs see it: its options, its "User
// features" table, its undo stack, the map it shows and its commit operations.
#pragma once

#include "editing/FeatureDialogHost.h"

class CQuillonView;

namespace tarnwick {

class ViewFeatureDialogHost : public IFeatureDialogHost {
public:
    explicit ViewFeatureDialogHost(CQuillonView& view) : m_view(view) {}

    const CQuillonOptions& GetFeatureOptions() override;
    const CMemoryTable& GetFeatureTable() override;
    // A step of the kind on the view's undo stack holding the copy as changed.
    void PushFeatureUndo(CUserFeature& feature, int kind, std::unique_ptr<CUserFeature> before) override;
    const CSourceMap* GetCurrentSeries() override;
    CGeoPoint GetViewportCentre() override;
    const CMemoryTable& GetSheetsTable() override;
    void GoToPosition(int north, int east, bool force) override;
    std::unique_ptr<IImportStep> BeginFeatureStep(const CStringX& description, int kind) override;
    void RedrawFeatures(CDatabaseObjectCollection& features) override;

private:
    CQuillonView& m_view;
};

} // namespace tarnwick
