// CTrackPropertiesDialog: the properties of a track or a drawn route: to the
// common fields it adds the choice of Track or Route, the Garmin display
// colour, the line style, the 3D fly parameters and Reverse, which turns the
// path round when the dialog is saved (pressed twice, it does nothing).
#pragma once

#include "editing/BaseUserFeaturePropertiesDialog.h"
#include "editing/FlyParametersGroup.h"

#include <memory>

namespace Ui {
class TrackProperties;
}

class CTrackPropertiesDialog : public CBaseUserFeaturePropertiesDialog {
    Q_OBJECT
public:
    explicit CTrackPropertiesDialog(QWidget* parent = nullptr);
    ~CTrackPropertiesDialog() override;

    // Load: the path's ends, the fly parameters and line style, the common
    // fields, then the lists. Save: the common checks, then the fly checks.
    bool UpdateData(bool saveAndValidate) override;

    // The track types and the GPS colours, each with its number.
    void FillCombos();
    void SelectType(int type);
    // The selected type; Place when nothing is selected.
    int GetSelectedType() const;
    // Black for an index outside the colours.
    void SelectGpsColour(int index);
    // The selected colour; Black when nothing is selected.
    int GetGpsColour() const;
    // Turns the ends shown round; the path follows on Save.
    void OnReverse();
    bool IsReversed() const { return m_bReversed; }

protected:
    void WriteFeature() override;

private:
    std::unique_ptr<Ui::TrackProperties> m_form;
    CStringX m_strPitch;
    CStringX m_strClearance;
    CStringX m_strSpeed;
    CStringX m_strLineStyle;
    bool m_bReversed = false;
    struct Checked {
        tarnwick::FlyParametersGroup::Values fly;
        CStringX lineStyle;
        int type = 0;
        int gpsColour = 0;
    } m_checkedTrack;
};
