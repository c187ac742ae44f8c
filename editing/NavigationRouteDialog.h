// CNavigationRouteDialog: the "General" page of the navigation route window:
// the common feature fields with the GPS colour and the 3D fly parameters.
// It lives inside the window as a child widget; Enter and Escape in it are
// the window's OK and Cancel, and it records no undo step of its own: the
// window records one for the whole route.
#pragma once

#include "editing/BaseUserFeaturePropertiesDialog.h"
#include "editing/FlyParametersGroup.h"

#include <memory>

namespace Ui {
class NavigationRoute;
}

class CNavigationRouteDialog : public CBaseUserFeaturePropertiesDialog {
    Q_OBJECT
public:
    explicit CNavigationRouteDialog(QWidget* parent = nullptr);
    ~CNavigationRouteDialog() override;

    // The window the page belongs to.
    void SetOwnerDialog(CDialogF* owner) { m_pOwner = owner; }

    // Load: the path's ends, the fly texts, the common fields, the colours.
    // Save: the common checks, then clearance, pitch and speed.
    bool UpdateData(bool saveAndValidate) override;
    void OnOK() override;
    void OnCancel() override;
    // Lets the feature go and keeps the groups and symbol of a new route; no position.
    void SaveSettings() override;
    // No position of its own; a new route's groups and symbol.
    void LoadSettings() override;

    // The index's colour; colour 0 for an index outside 0..16.
    void SelectGpsColour(int index);
    // The selected colour; 0 when nothing is selected.
    int GetGpsColour() const;
    // Writes what the last save exchange checked into the route.
    void WriteChecked() { WriteFeature(); }
    // The focus on the name, as the page shows.
    void FocusName();

protected:
    void WriteFeature() override;
    // Enter in the page is the window's OK (the page has no default button of its own).
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::unique_ptr<Ui::NavigationRoute> m_form;
    CDialogF* m_pOwner = nullptr;
    CStringX m_strPitch;
    CStringX m_strClearance;
    CStringX m_strSpeed;
    struct Checked {
        tarnwick::FlyParametersGroup::Values fly;
        int gpsColour = 0;
    } m_checkedRoute;
};
