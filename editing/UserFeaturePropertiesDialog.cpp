/*
 * Edits a point feature on top of the common property dialog. On load, UpdateData copies the
 * feature's root, symbol, altitude, proximity and presentation flag into members and converts the
 * altitude to the shown unit. It then runs the common load, and LoadPointControls fills the
 * widgets. On save it runs the common checks and then validates its own fields into
 * m_checkedPoint, which WriteFeature writes after the common fields. OnPosition changes only
 * m_StartPoint until then.
 */
#include "editing/UserFeaturePropertiesDialog.h"

#include "ui_BaseUserFeatureProperties.h"
#include "ui_UserFeatureProperties.h"

#include "editing/CoordSearchDialog.h"
#include "editing/DialogText.h"
#include "editing/FeatureDialogHost.h"
#include "editing/FeatureTypeLists.h"
#include "editing/SymbolPreviewLink.h"
#include "foundation/DialogPrompts.h"
#include "foundation/NameCodeVector.h"
#include "foundation/QuillonOptions.h"
#include "geodata/features/GarminSymbols.h"
#include "geodata/features/UserFeature.h"
#include "geodata/features/UserFeatureTypes.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <cmath>
#include <limits>

using tarnwick::FromQString;
using tarnwick::ToQString;

namespace {

// Half away from zero, both ways: an altitude shown and saved untouched comes back as it was.
int32_t RoundToInt32(double value)
{
    // std::lround rounds half away from zero and returns a long, which is clamped to the int32_t
    // range before the cast; for example -0.5 becomes -1.
    return static_cast<int32_t>(std::clamp<long>(std::lround(value), std::numeric_limits<int32_t>::min(),
                                                 std::numeric_limits<int32_t>::max()));
}

} // namespace

CUserFeaturePropertiesDialog::CUserFeaturePropertiesDialog(QWidget* parent)
    : CBaseUserFeaturePropertiesDialog(kPointTemplate, parent), m_form(std::make_unique<Ui::UserFeatureProperties>())
{
    m_form->setupUi(AddDerivedForm());
    // Places the point fields in the tab chain between the common URL edit and the text colour
    // button.
    setTabOrder(Form().urlEdit, m_form->typeCombo);
    setTabOrder(m_form->positionButton, Form().textColourButton);
    tarnwick::KeepSymbolPreviewInStep(*m_form->symbolCombo, *m_form->symbolPreview);
    connect(m_form->positionButton, &QPushButton::clicked, this, [this] { OnPosition(); });
}

CUserFeaturePropertiesDialog::~CUserFeaturePropertiesDialog() = default;

int32_t CUserFeaturePropertiesDialog::AltitudeShown(int32_t metres, bool feet)
{
    // In feet, 100 m shows as 328.1 rounded to 328, and 328 ft stores as 99.97 rounded to 100, so
    // an unchanged field returns the metres it started with.
    return feet ? RoundToInt32(metres * kFeetPerMetre) : metres;
}

int32_t CUserFeaturePropertiesDialog::AltitudeStored(int32_t shown, bool feet)
{
    return feet ? RoundToInt32(shown / kFeetPerMetre) : shown;
}

bool CUserFeaturePropertiesDialog::InFeet() const
{
    // Any nonzero AltitudeUnits means feet.
    return Options().AltitudeUnits != 0;
}

// ---- Loading ----------------------------------------------------------------

bool CUserFeaturePropertiesDialog::UpdateData(bool saveAndValidate)
{
    if (saveAndValidate) {
        // Each failed check returns before m_checkedPoint is assigned, so WriteFeature only sees a
        // set in which every field passed.
        if (!CBaseUserFeaturePropertiesDialog::UpdateData(true))
            return false;
        Checked checked;
        // The proximity must be an integer from 0 to kMaxProximity. The altitude is checked only
        // as an integer and stays in the shown unit until WriteFeature converts it.
        std::optional<int32_t> proximity = tarnwick::CheckIntegerField(m_form->proximityEdit, 0, kMaxProximity);
        if (!proximity)
            return false;
        checked.proximity = *proximity;
        std::optional<int32_t> altitude = tarnwick::CheckIntegerField(m_form->altitudeEdit);
        if (!altitude)
            return false;
        checked.altitude = *altitude;
        checked.presentPoint = m_form->presentPointCheck->isChecked();
        checked.symbolText = FromQString(m_form->symbolCombo->currentText());
        if (!CheckSymbolText(checked.symbolText))
            return false;
        checked.type = GetSelectedType();
        m_checkedPoint = checked;
        return true;
    }
    if (CUserFeature* feature = GetFeature()) {
        // A point's start and end are both its root. Without a feature, the members keep their
        // current values.
        m_StartPoint = m_EndPoint = feature->GetRoot();
        m_gpsSymbolText = CStringX(std::to_string(feature->GetSymbol()));
        m_nAltitude = feature->RootRef().altitude;
        m_nGpsProximity = feature->GetGpsProximity();
        m_bPresentPoint = feature->GetPresentPoint();
    }
    m_nAltitude = AltitudeShown(m_nAltitude, InFeet());
    m_form->altitudeLabel->setText(InFeet() ? tr("Altitude(ft)") : tr("Altitude(m)"));
    // The common loading, which gives a new feature the symbol last chosen.
    CBaseUserFeaturePropertiesDialog::UpdateData(false);
    LoadPointControls();
    return true;
}

void CUserFeaturePropertiesDialog::LoadPointControls()
{
    if (GetHost())
        m_form->symbolCombo->Fill(GetHost()->GetFeatureTable());
    // After the list: adding entries to an empty list would show the first.
    m_form->symbolCombo->setEditText(ToQString(m_gpsSymbolText));
    m_form->proximityEdit->setText(QString::number(m_nGpsProximity));
    m_form->altitudeEdit->setText(QString::number(m_nAltitude));
    m_form->presentPointCheck->setChecked(m_bPresentPoint);
    // Runs the numeric check on the loaded symbol text too, so a text that is not numeric shows
    // the error box already on load.
    CheckSymbolText(m_gpsSymbolText);
    FillTypeCombo();
    SelectType(m_nType);
    // The picture row comes from the symbol number the text holds.
    m_form->symbolPreview->SetPreviewRow(GarminSymbolIndexFromCode(m_gpsSymbolText.ToInt()));
}

bool CUserFeaturePropertiesDialog::CheckSymbolText(const CStringX& text)
{
    if (text.IsNumeric(false, false))
        return true;
    tarnwick::ShowMessageBox("Numeric value required", "Error", tarnwick::MessageButtons::Ok,
                             tarnwick::MessageIcon::Error);
    return false;
}

// ---- Types --------------------------------------------------------------------

void CUserFeaturePropertiesDialog::FillTypeCombo()
{
    CNameCodeVector types;
    FillPointTypeList(types);
    tarnwick::FillTypeCombo(*m_form->typeCombo, types);
}

void CUserFeaturePropertiesDialog::SelectType(int type)
{
    tarnwick::SelectTypeEntry(*m_form->typeCombo, type);
}

int CUserFeaturePropertiesDialog::GetSelectedType() const
{
    return tarnwick::SelectedEntryValue(*m_form->typeCombo, uftPlace);
}

// ---- Position -----------------------------------------------------------------

void CUserFeaturePropertiesDialog::OnPosition()
{
    CCoordSearchDialog dialog(this);
    dialog.SetHost(GetHost());
    dialog.SetPoint(m_StartPoint);
    dialog.SetPointGiven(true);
    dialog.SetPointEntry(true);
    // Cancel leaves the point as it was.
    if (dialog.exec() != QDialog::Accepted)
        return;
    // A typed position carries no time: the point keeps its own.
    CGeoPoint position = dialog.GetPoint();
    // The altitude is kept as well, and ShowInfo refreshes what the dialog shows of the point.
    position.altitude = m_StartPoint.altitude;
    position.time = m_StartPoint.time;
    m_StartPoint = m_EndPoint = position;
    ShowInfo();
}

// ---- Saving -------------------------------------------------------------------

void CUserFeaturePropertiesDialog::WriteFeature()
{
    // The common fields are written first; without a feature, nothing more is written.
    CBaseUserFeaturePropertiesDialog::WriteFeature();
    CUserFeature* feature = GetFeature();
    if (!feature)
        return;
    const Checked& checked = m_checkedPoint;
    m_gpsSymbolText = checked.symbolText;
    CGeoPoint root = m_StartPoint;
    // The checked altitude is in the shown unit, so it goes back to metres here.
    root.altitude = AltitudeStored(checked.altitude, InFeet());
    feature->SetRoot(root);
    // Bounds are invalidated because the root may have moved.
    feature->InvalidateBounds();
    // An empty symbol text stores symbol 0.
    feature->SetSymbol(checked.symbolText.empty() ? 0 : checked.symbolText.ToInt());
    feature->SetType(checked.type);
    feature->SetPresentPoint(checked.presentPoint);
    feature->SetGpsProximity(checked.proximity);
}
