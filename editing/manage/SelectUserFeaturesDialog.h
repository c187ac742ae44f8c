// CSelectUserFeaturesDialog: "Select user features", the criteria that choose
// a set of user features for the management window, remembered between runs;
// it builds the query of the rows that meet them.
#pragma once

#include "editing/manage/FeatureSelection.h"
#include "foundation/DialogFX.h"

#include <memory>

class CGarminSymbolComboBox;
class CGarminSymbolStatic;
class QCheckBox;
class QComboBox;
class QLineEdit;

class CSelectUserFeaturesDialog : public CDialogFX {
    Q_OBJECT
public:
    static constexpr uint32_t kTemplate = 163;
    static constexpr const char* kPositionRecord = "SelectUserFeaturesDialog";
    static constexpr const char* kCriteriaRecord = "SelectUserFeaturesData";

    explicit CSelectUserFeaturesDialog(QWidget* parent = nullptr);
    ~CSelectUserFeaturesDialog() override;

    // Set by the caller before the dialog runs: the table, the document,
    // options and range selection of the view, and the centre of the
    // proximity criterion (the map centre).
    void SetContext(tarnwick::FeatureSelectionContext context) { m_context = std::move(context); }

    // After OK: a new query over the table, not registered, that the caller owns.
    std::unique_ptr<CQuery> SelectFeatures();

    const tarnwick::FeatureCriteria& GetCriteria() const { return m_criteria; }

    bool UpdateData(bool saveAndValidate) override;
    void SaveSettings() override;

    // The controls, for the tests.
    QLineEdit* NameEdit() const { return m_nameEdit; }
    QLineEdit* DescriptionEdit() const { return m_descriptionEdit; }
    QLineEdit* ProximityEdit() const { return m_proximityEdit; }
    QComboBox* Group1Combo() const { return m_group1Combo; }
    QComboBox* Group2Combo() const { return m_group2Combo; }
    QComboBox* TypeCombo() const { return m_typeCombo; }
    QComboBox* ColourCombo() const { return m_colourCombo; }
    CGarminSymbolComboBox* SymbolCombo() const { return m_symbolCombo; }
    CGarminSymbolStatic* SymbolPreview() const { return m_symbolPreview; }
    QCheckBox* IncludeHiddenCheck() const { return m_includeHidden; }
    QCheckBox* OnlyHiddenCheck() const { return m_onlyHidden; }
    QCheckBox* ShortNameCheck() const { return m_shortName; }
    QCheckBox* GpsProximityCheck() const { return m_gpsProximity; }
    QCheckBox* FlyParametersCheck() const { return m_flyParameters; }
    QCheckBox* DuplicatesCheck() const { return m_duplicates; }
    QCheckBox* PresentationPointsCheck() const { return m_presentationPoints; }

private:
    void BuildControls();
    void LoadSettings();
    void FillCombos();
    void ShowControls();
    bool ReadControls();
    void ShowSymbolPreview(const QString& text);

    tarnwick::FeatureCriteria m_criteria;
    tarnwick::FeatureSelectionContext m_context;
    bool m_filled = false;

    QLineEdit* m_nameEdit = nullptr;
    QComboBox* m_group1Combo = nullptr;
    QComboBox* m_group2Combo = nullptr;
    QLineEdit* m_descriptionEdit = nullptr;
    QLineEdit* m_proximityEdit = nullptr;
    QComboBox* m_typeCombo = nullptr;
    QComboBox* m_colourCombo = nullptr;
    CGarminSymbolComboBox* m_symbolCombo = nullptr;
    CGarminSymbolStatic* m_symbolPreview = nullptr;
    QCheckBox* m_includeHidden = nullptr;
    QCheckBox* m_onlyHidden = nullptr;
    QCheckBox* m_shortName = nullptr;
    QCheckBox* m_gpsProximity = nullptr;
    QCheckBox* m_flyParameters = nullptr;
    QCheckBox* m_duplicates = nullptr;
    QCheckBox* m_presentationPoints = nullptr;
};
