// CUserFeaturePropertiesDialog: the properties of a point feature (every type
// but tracks, routes and navigation routes): to the common fields it adds the
// point type, the altitude in the user's unit, the Garmin symbol with its
// picture, the GPS proximity, the presentation flag, and Position, which
// moves the point through the coordinate entry dialog. The position and
// every field reach the feature only when the dialog is saved.
#pragma once

#include "editing/BaseUserFeaturePropertiesDialog.h"

#include <cstdint>
#include <memory>

namespace Ui {
class UserFeatureProperties;
}

class CUserFeaturePropertiesDialog : public CBaseUserFeaturePropertiesDialog {
    Q_OBJECT
public:
    static constexpr int32_t kMaxProximity = 65635;
    // Altitudes in feet when the options' AltitudeUnits is not 0.
    static constexpr double kFeetPerMetre = 3.281;

    explicit CUserFeaturePropertiesDialog(QWidget* parent = nullptr);
    ~CUserFeaturePropertiesDialog() override;

    // Load: the feature's point values, then the common ones, then the lists.
    // Save: the common checks, then the proximity, the altitude and the symbol.
    bool UpdateData(bool saveAndValidate) override;

    // The point types, each with its number; the list sorts them.
    void FillTypeCombo();
    // The entry that begins with the type's name; none for a type not listed.
    void SelectType(int type);
    // The selected type; Place when nothing is selected.
    int GetSelectedType() const;
    // The coordinate entry dialog on the point, offering only the systems
    // whose area holds it; its OK moves the point shown (not yet the feature).
    void OnPosition();
    const CGeoPoint& GetPosition() const { return m_StartPoint; }

    // The altitude as shown and back, rounded half away from zero.
    static int32_t AltitudeShown(int32_t metres, bool feet);
    static int32_t AltitudeStored(int32_t shown, bool feet);

protected:
    void WriteFeature() override;

private:
    bool InFeet() const;
    // "Numeric value required" in an "Error" box unless the text is digits (or empty).
    bool CheckSymbolText(const CStringX& text);
    void LoadPointControls();

    std::unique_ptr<Ui::UserFeatureProperties> m_form;
    int32_t m_nGpsProximity = 0;
    int32_t m_nAltitude = 0;
    bool m_bPresentPoint = false;
    // The values the save's checks kept, written by WriteFeature.
    struct Checked {
        int32_t proximity = 0;
        int32_t altitude = 0;
        bool presentPoint = false;
        CStringX symbolText;
        int type = 0;
    } m_checkedPoint;
};
