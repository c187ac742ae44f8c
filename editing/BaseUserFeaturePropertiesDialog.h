// CBaseUserFeaturePropertiesDialog: what the properties dialogs of points,
// tracks and routes, and navigation routes share: the name with its
// automatic GPS name, the groups with pick lists of those in use, the
// description, link and photos, the label's colours, height, transparency
// and position, the print order and display flags, and the coordinates and
// length. It edits one feature in place; its caller stores it after OK. OK
// checks every field first and writes nothing into the feature until all
// checks, the base's and a derived dialog's, have passed; then it records
// the undo step and writes. Cancel leaves the feature as it was.
#pragma once

#include "editing/NewFeatureData.h"
#include "foundation/DialogFX.h"
#include "foundation/QuillonOptions.h"
#include "foundation/StringX.h"
#include "foundation/StringXVector.h"
#include "geodata/geometry/GeoPoint.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

class QLineEdit;
class CUserFeature;

namespace Ui {
class BaseUserFeatureProperties;
}

namespace tarnwick {
class IFeatureDialogHost;
}

class CBaseUserFeaturePropertiesDialog : public CDialogFX {
    Q_OBJECT
public:
    // The dialogs built on this one.
    static constexpr uint32_t kPointTemplate = 140;
    static constexpr uint32_t kTrackTemplate = 289;
    static constexpr uint32_t kNavigationRouteTemplate = 166;
    // Typing stops the name here; OK refuses a longer one.
    static constexpr int kMaxNameLength = 49;
    // A new feature's text height is the options' default font height.
    static constexpr int kMinTextHeight = CQuillonOptions::kFeatureFontHeightRange.minimum;
    static constexpr int kMaxTextHeight = CQuillonOptions::kFeatureFontHeightRange.maximum;
    static constexpr int kMaxAlpha = 255;
    // The undo kind of an edit.
    static constexpr int kEditUndoKind = 4;
    // The dialog's position, and the groups and symbol a new feature starts with.
    static constexpr const char* kPositionRecord = "UserFeaturePropertiesDialog";
    static constexpr const char* kNewFeatureRecord = tarnwick::NewFeatureData::kRecord;

    CBaseUserFeaturePropertiesDialog(uint32_t templateId, QWidget* parent = nullptr);

    // The text height typed into the field, within kMinTextHeight..kMaxTextHeight;
    // after the prompt, nothing. The default of new features is held to it too.
    static std::optional<int32_t> CheckTextHeight(QLineEdit* edit);
    ~CBaseUserFeaturePropertiesDialog() override;

    // The feature edited; the dialog holds one reference until it closes.
    void SetFeature(CUserFeature* feature);
    CUserFeature* GetFeature() const { return m_pFeature; }
    // A waypoint a navigation route holds as a record of its own has no id
    // but is no new feature: it keeps its own groups and symbol, and leaves
    // those kept for the next new feature alone.
    void SetHeldByRoute(bool held) { m_bHeldByRoute = held; }
    // The window that opened the dialog: options, the feature table and the undo steps.
    void SetHost(tarnwick::IFeatureDialogHost* host) { m_pHost = host; }
    tarnwick::IFeatureDialogHost* GetHost() const { return m_pHost; }

    // Load (run once as the dialog first shows): the feature's values into
    // the controls. Save: reads and checks every field, keeping what they
    // hold; false, after the prompt, at the first that fails. Nothing is
    // written into the feature here.
    bool UpdateData(bool saveAndValidate) override;
    // Checks, then the undo step (a stored feature), then the writes.
    void OnOK() override;
    // Lets the feature go and keeps the position and, for the next new
    // feature, the groups and the GPS symbol.
    void SaveSettings() override;
    // The group pick lists: the groups of the feature table.
    virtual void FillGroupCombos();
    // The position, and for a new feature the groups and symbol last kept.
    virtual void LoadSettings();

    // The values as loaded, or as saved by OK.
    const CStringX& GetGroup1() const { return m_values.group1; }
    const CStringX& GetGroup2() const { return m_values.group2; }
    const CStringX& GetGpsSymbolText() const { return m_gpsSymbolText; }

protected:
    // The values the base exchanges with its controls.
    struct Values {
        CStringX name;
        CStringX description;
        bool dontShowName = false;
        CStringX group1;
        CStringX group2;
        CStringX shortName;
        bool hideOnScreen = false;
        bool hideOnPrintout = false;
        int32_t textColour = 0;
        int32_t trackColour = 0;
        int32_t textHeight = 100;
        int32_t printOrder = 0;
        CStringX namePosition;
        CStringX url;
        int32_t alpha = 0;
        CStringXVector photos;
    };

    // For a new feature (id 0): the groups and GPS symbol last kept.
    void LoadNewFeatureData();
    // Keeps the groups and the GPS symbol for the next new feature.
    void SaveNewFeatureData();
    // The second pass of a save: the values the checks kept go into the
    // feature. A derived dialog writes its own after calling this.
    virtual void WriteFeature();
    // Shows the coordinates of the start and end points again.
    void ShowInfo();
    // The limit of the GPS name: the options' track limit for tracks and
    // routes, the point limit for every other type.
    int GpsNameLimit() const;
    const CQuillonOptions& Options() const;
    Ui::BaseUserFeatureProperties& Form() { return *m_ui; }
    // A new widget in the area where a derived dialog puts its own controls,
    // for the derived dialog's form.
    QWidget* AddDerivedForm();

    // The points whose coordinates the dialog shows; a derived dialog sets them before loading.
    CGeoPoint m_StartPoint;
    CGeoPoint m_EndPoint;
    // The feature's type as loaded; the GPS name limit follows it.
    int m_nType = 0;
    // The GPS symbol code in decimal, or empty.
    CStringX m_gpsSymbolText;
    Values m_values;

private:
    void LoadControls();
    void ReadFeatureValues();
    void ShowValues();
    void ShowPhotos();
    bool CheckFields(Values& checked);
    void OnChoosePhotos();
    void OnNameChanged(const QString& text);
    void OnShortNameChanged(const QString& text);

    std::unique_ptr<Ui::BaseUserFeatureProperties> m_ui;
    CUserFeature* m_pFeature = nullptr;
    bool m_bHeldByRoute = false;
    tarnwick::IFeatureDialogHost* m_pHost = nullptr;
    // Filled by the checks of a save, taken by WriteFeature.
    Values m_checked;
    // The description as the edit showed it after loading.
    QString m_shownDescription;
};
