// CBulkUserFeaturesPropertiesDialog: chosen properties set on many user
// features at once. Every field opens with the value the features share, or
// where they differ "**don't change**", an empty text, a third check state or
// a cross; a field left so is not applied. OK checks every field first; then
// one undo step holds the stored features as they were, the changes are made
// and the features stored, all in one operation. Features without an id (the
// waypoints a navigation route holds in memory) are changed in place, for
// their owner to keep.
#pragma once

#include "editing/BulkFeatureValues.h"
#include "foundation/DialogFX.h"

#include <cstdint>
#include <memory>
#include <optional>

class CDatabaseObjectCollection;
class QLineEdit;

namespace Ui {
class BulkUserFeaturesProperties;
}

namespace tarnwick {
class IFeatureDialogHost;
}

class CBulkUserFeaturesPropertiesDialog : public CDialogFX {
    Q_OBJECT
public:
    static constexpr uint32_t kTemplate = 183;
    static constexpr const char* kPositionRecord = "BulkUserFeaturePropertiesDialog";
    // The undo step's text and kind: an edit of features.
    static constexpr const char* kStepDescription = "features";
    static constexpr int kStepKind = 4;

    explicit CBulkUserFeaturesPropertiesDialog(QWidget* parent = nullptr);
    ~CBulkUserFeaturesPropertiesDialog() override;

    // The window that opened the dialog: options, the feature table, the step.
    void SetHost(tarnwick::IFeatureDialogHost* host) { m_pHost = host; }
    // The features to edit, at least one; the caller keeps the collection.
    void SetFeatures(CDatabaseObjectCollection* features) { m_pFeatures = features; }

    // Load: the common values into the fields. Save: the checks only.
    bool UpdateData(bool saveAndValidate) override;
    // The checks, then the changes applied and stored, then the end.
    void OnOK() override;
    void SaveSettings() override;
    void LoadSettings();

    void CollectCommonValues();
    const tarnwick::BulkCommonValues& GetCommonValues() const { return m_common; }
    bool AllTracks() const { return m_common.allTracks; }
    bool AllPoints() const { return m_common.allPoints; }
    // The track types for tracks, the point types for points, else none;
    // then "**don't change**".
    void FillTypeCombo();
    void FillCombos();
    void SetCheckStates();
    // "**don't change**" for a negative index.
    void SelectGpsColour(int index);
    // -1 for "**don't change**" and for no selection.
    int GetGpsColour() const;
    void SelectLineStyle(int index);
    int GetLineStyle() const;

    // The changes the fields hold; valid after a successful save exchange.
    const tarnwick::BulkChanges& GetChanges() const { return m_changes; }
    // Applies the changes: the stored features in one step of their own,
    // the others in place. False when the store refused the step.
    bool ApplyChanges(const tarnwick::BulkChanges& changes);

private:
    // The field's value; "don't change" when it is empty; after the prompt, nothing.
    std::optional<int32_t> CheckOptionalInteger(QLineEdit* edit, int32_t minimum, int32_t maximum);
    void ShowEdits();

    std::unique_ptr<Ui::BulkUserFeaturesProperties> m_ui;
    tarnwick::IFeatureDialogHost* m_pHost = nullptr;
    CDatabaseObjectCollection* m_pFeatures = nullptr;
    tarnwick::BulkCommonValues m_common;
    tarnwick::BulkChanges m_changes;
};
