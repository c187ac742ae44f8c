/*
 * Implements the track properties page. Loading fills the path ends, fly texts, line style, type
 * list and GPS colour from the track. Saving checks the common fields and the fly values into a
 * Checked snapshot. WriteFeature later applies that snapshot and any reversal the user asked for.
 * The Reverse button only swaps the shown ends and toggles a flag; the path itself changes in
 * WriteFeature, which clears the flag.
 */
#include "editing/TrackPropertiesDialog.h"

#include "ui_BaseUserFeatureProperties.h"
#include "ui_TrackProperties.h"

#include "editing/DialogText.h"
#include "editing/FeatureTypeLists.h"
#include "editing/GpsColourCombo.h"
#include "foundation/NameCodeVector.h"
#include "geodata/features/GarminSymbols.h"
#include "geodata/features/UserFeature.h"
#include "geodata/features/UserFeatureTypes.h"

#include <algorithm>

using tarnwick::FromQString;
using tarnwick::ToQString;

CTrackPropertiesDialog::CTrackPropertiesDialog(QWidget* parent)
    : CBaseUserFeaturePropertiesDialog(kTrackTemplate, parent), m_form(std::make_unique<Ui::TrackProperties>())
{
    setWindowTitle(tr("Edit track user feature"));
    m_form->setupUi(AddDerivedForm());
    // The line style list is filled once here; each load selects a style in it by name.
    tarnwick::FillLineStyleCombo(*m_form->lineStyleCombo);
    // Tab runs from the common URL field to the type list, from the reverse button into the fly
    // group, and from the fly speed edit on to the common text colour button.
    setTabOrder(Form().urlEdit, m_form->typeCombo);
    setTabOrder(m_form->reverseButton, m_form->flyGroup->PitchEdit());
    setTabOrder(m_form->flyGroup->SpeedEdit(), Form().textColourButton);
    connect(m_form->reverseButton, &QPushButton::clicked, this, [this] { OnReverse(); });
}

CTrackPropertiesDialog::~CTrackPropertiesDialog() = default;

bool CTrackPropertiesDialog::UpdateData(bool saveAndValidate)
{
    if (saveAndValidate) {
        if (!CBaseUserFeaturePropertiesDialog::UpdateData(true))
            return false;
        // A local snapshot is filled and assigned only when every check passes, so a failed save
        // leaves m_checkedTrack unchanged.
        Checked checked;
        std::optional<tarnwick::FlyParametersGroup::Values> fly = m_form->flyGroup->Check(0);
        if (!fly)
            return false;
        checked.fly = *fly;
        // The style is kept as its shown name and turned back into a value in WriteFeature.
        checked.lineStyle = FromQString(m_form->lineStyleCombo->currentText());
        checked.type = GetSelectedType();
        checked.gpsColour = GetGpsColour();
        m_checkedTrack = checked;
        return true;
    }
    if (CUserFeature* feature = GetFeature()) {
        m_StartPoint = feature->GetFirstPathPoint();
        m_EndPoint = feature->GetLastPathPoint();
        m_strPitch = tarnwick::FlyParametersGroup::TextOf(feature->GetFlyPitchAngle());
        m_strClearance = tarnwick::FlyParametersGroup::TextOf(feature->GetFlyClearance());
        m_strSpeed = tarnwick::FlyParametersGroup::TextOf(feature->GetFlySpeed());
        // A stored style out of range is clamped: -1 shows style 0, and kLineStyleCount shows the
        // last style.
        m_strLineStyle = LineStyleName(std::clamp(feature->GetLineStyle(), 0, kLineStyleCount - 1));
    }
    CBaseUserFeaturePropertiesDialog::UpdateData(false);
    m_form->flyGroup->SetTexts(m_strPitch, m_strClearance, m_strSpeed);
    // findText gives -1 for a name not in the list, which leaves the combo with no selection.
    m_form->lineStyleCombo->setCurrentIndex(m_form->lineStyleCombo->findText(ToQString(m_strLineStyle)));
    // The type and colour lists are refilled on every load, before the track's type and colour are
    // selected in them.
    FillCombos();
    if (CUserFeature* feature = GetFeature()) {
        SelectType(feature->GetType());
        SelectGpsColour(feature->GetGpsColor());
    }
    return true;
}

void CTrackPropertiesDialog::FillCombos()
{
    CNameCodeVector types;
    FillTrackTypeList(types);
    tarnwick::FillTypeCombo(*m_form->typeCombo, types);
    m_form->gpsColourCombo->Fill(kGarminColourCount, false);
}

void CTrackPropertiesDialog::SelectType(int type)
{
    tarnwick::SelectTypeEntry(*m_form->typeCombo, type);
}

int CTrackPropertiesDialog::GetSelectedType() const
{
    return tarnwick::SelectedEntryValue(*m_form->typeCombo, uftPlace);
}

void CTrackPropertiesDialog::SelectGpsColour(int index)
{
    // An out-of-range index such as -1 or kGarminColourCount selects colour 0.
    m_form->gpsColourCombo->SelectColour(index >= 0 && index < kGarminColourCount ? index : 0);
}

int CTrackPropertiesDialog::GetGpsColour() const
{
    return m_form->gpsColourCombo->GetColour(0);
}

void CTrackPropertiesDialog::OnReverse()
{
    // Compared with the path's points on Save, the ends of a closed loop
    // would always look unreversed; the flag says what the user asked.
    m_bReversed = !m_bReversed;
    // Pressing Reverse twice swaps the ends back and clears the flag again, so the two stay in
    // step.
    std::swap(m_StartPoint, m_EndPoint);
    ShowInfo();
}

void CTrackPropertiesDialog::WriteFeature()
{
    CBaseUserFeaturePropertiesDialog::WriteFeature();
    CUserFeature* feature = GetFeature();
    if (!feature)
        return;
    const Checked& checked = m_checkedTrack;
    // A path of one point or none is not reversed. The flag is cleared either way, so a second
    // write does not reverse the path again.
    if (m_bReversed && feature->PathRef().GetCount() > 1)
        feature->Reverse();
    m_bReversed = false;
    feature->SetType(checked.type);
    feature->SetGpsColor(checked.gpsColour);
    feature->SetFlyClearance(checked.fly.clearance);
    feature->SetFlyPitchAngle(checked.fly.pitch);
    feature->SetFlySpeed(checked.fly.speed);
    // Turns the checked style name back into the stored line style value.
    feature->SetLineStyle(LineStyleFromName(std::string_view(checked.lineStyle)));
}
