/*
 * Implements the General page of the navigation route window. Loading puts the route's path ends,
 * fly parameters and GPS colour into the form. Saving checks the fields into the m_checkedRoute
 * snapshot, and WriteFeature writes that snapshot into the route only when the window asks for it.
 * UpdateData(true) must succeed before WriteFeature runs, or stale values are written. The page's
 * own Save and Cancel buttons are hidden; OK, Cancel and Enter go to the owner set through
 * SetOwnerDialog.
 */
#include "editing/NavigationRouteDialog.h"

#include "ui_BaseUserFeatureProperties.h"
#include "ui_NavigationRoute.h"

#include "editing/GpsColourCombo.h"
#include "geodata/features/GarminSymbols.h"
#include "geodata/features/UserFeature.h"

#include <QKeyEvent>

CNavigationRouteDialog::CNavigationRouteDialog(QWidget* parent)
    : CBaseUserFeaturePropertiesDialog(kNavigationRouteTemplate, parent),
      m_form(std::make_unique<Ui::NavigationRoute>())
{
    // The route form is built into the area the base dialog sets aside for a derived page, and
    // Form() still reaches the common fields.
    m_form->setupUi(AddDerivedForm());
    // The window around the page has the buttons.
    Form().saveButton->hide();
    Form().cancelButton->hide();
    // Chains the common URL field to the colour combo and then to the fly group's first edit, so
    // Tab moves from the common fields into this page's own.
    setTabOrder(Form().urlEdit, m_form->gpsColourCombo);
    setTabOrder(m_form->gpsColourCombo, m_form->flyGroup->PitchEdit());
}

CNavigationRouteDialog::~CNavigationRouteDialog() = default;

bool CNavigationRouteDialog::UpdateData(bool saveAndValidate)
{
    if (saveAndValidate) {
        if (!CBaseUserFeaturePropertiesDialog::UpdateData(true))
            return false;
        // Check(0) yields nothing when a fly text fails its check; the save then fails and
        // m_checkedRoute keeps its earlier values.
        std::optional<tarnwick::FlyParametersGroup::Values> fly = m_form->flyGroup->Check(0);
        if (!fly)
            return false;
        m_checkedRoute.fly = *fly;
        m_checkedRoute.gpsColour = GetGpsColour();
        return true;
    }
    if (CUserFeature* route = GetFeature()) {
        const CGeoPath& path = route->GetPath();
        // An empty path leaves m_StartPoint and m_EndPoint as they were.
        if (path.GetCount() > 0) {
            m_StartPoint = path.GetAt(0);
            m_EndPoint = path.GetAt(path.GetCount() - 1);
        }
        m_strPitch = tarnwick::FlyParametersGroup::TextOf(route->GetFlyPitchAngle());
        m_strClearance = tarnwick::FlyParametersGroup::TextOf(route->GetFlyClearance());
        m_strSpeed = tarnwick::FlyParametersGroup::TextOf(route->GetFlySpeed());
    }
    CBaseUserFeaturePropertiesDialog::UpdateData(false);
    m_form->flyGroup->SetTexts(m_strPitch, m_strClearance, m_strSpeed);
    // The combo is refilled on every load, before the route's colour is selected in it.
    m_form->gpsColourCombo->Fill(kGarminColourCount, false);
    if (CUserFeature* route = GetFeature())
        SelectGpsColour(route->GetGpsColor());
    return true;
}

void CNavigationRouteDialog::LoadSettings()
{
    LoadNewFeatureData();
}

void CNavigationRouteDialog::SaveSettings()
{
    SetFeature(nullptr);
    SaveNewFeatureData();
}

void CNavigationRouteDialog::OnOK()
{
    // With no owner set, OK and Enter do nothing.
    if (m_pOwner)
        m_pOwner->OnOK();
}

void CNavigationRouteDialog::OnCancel()
{
    if (m_pOwner)
        m_pOwner->OnCancel();
}

void CNavigationRouteDialog::SelectGpsColour(int index)
{
    // An out-of-range index such as -1 or kGarminColourCount itself selects colour 0.
    m_form->gpsColourCombo->SelectColour(index >= 0 && index < kGarminColourCount ? index : 0);
}

int CNavigationRouteDialog::GetGpsColour() const
{
    return m_form->gpsColourCombo->GetColour(0);
}

void CNavigationRouteDialog::FocusName()
{
    Form().nameEdit->setFocus();
}

void CNavigationRouteDialog::WriteFeature()
{
    CBaseUserFeaturePropertiesDialog::WriteFeature();
    CUserFeature* route = GetFeature();
    if (!route)
        return;
    // Writes the snapshot from the last successful UpdateData(true), not the form's current
    // contents.
    route->SetGpsColor(m_checkedRoute.gpsColour);
    route->SetFlyClearance(m_checkedRoute.fly.clearance);
    route->SetFlyPitchAngle(m_checkedRoute.fly.pitch);
    route->SetFlySpeed(m_checkedRoute.fly.speed);
    // A root never set has no position at all; a grid easting of 0 only
    // says the point is off the grid shown, and such a root stays.
    const CGeoPoint root = route->GetRoot();
    // A root with a nonzero latitude or longitude is kept as it is.
    if (root.latitude != 0 || root.longitude != 0)
        return;
    const CGeoPath& path = route->GetPath();
    // A one-point path puts the root on that point. With two or more points, the root goes midway
    // between the first two points, and stays unset when SetMidpoint fails.
    if (path.GetCount() == 1) {
        route->SetRoot(path.GetAt(0));
    } else if (path.GetCount() >= 2) {
        CGeoPoint middle;
        if (middle.SetMidpoint(path.GetAt(0), path.GetAt(1)))
            route->SetRoot(middle);
    }
}

void CNavigationRouteDialog::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Only the keypad flag may come with Enter; Shift+Enter or Ctrl+Enter falls through to the
    // base handler.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        OnOK();
        return;
    }
    CDialogFX::keyPressEvent(event);
}
