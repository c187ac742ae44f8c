/*
 * Loads one user feature into the dialog's controls and writes the edited values back in two
 * passes. For a load, UpdateData(false) runs LoadControls: the feature's values go into m_values,
 * the saved position and any new-feature defaults are applied, the group lists are filled, and
 * then the widgets, photos and coordinate text are shown. For a save, OnOK first copies a stored
 * feature for undo. It then runs UpdateData(true), which checks every field into m_checked and
 * leaves the feature alone. Only after that does it push the undo step and call WriteFeature,
 * which copies m_checked into m_values and the feature. SaveSettings drops the held reference and
 * keeps the position and the groups and symbol for the next new feature; edits to the name rebuild
 * the short GPS name, which is then cut to the type's limit.
 */
#include "editing/BaseUserFeaturePropertiesDialog.h"

#include "ui_BaseUserFeatureProperties.h"

#include "editing/DialogText.h"
#include "editing/UndoItem.h"
#include "editing/FeatureDialogHost.h"
#include "editing/FeatureGroupLists.h"
#include "editing/NewFeatureData.h"
#include "editing/photos/ChoosePhotosDialog.h"
#include "foundation/DialogPrompts.h"
#include "foundation/QuillonOptions.h"
#include "foundation/Utilities.h"
#include "foundation/WinAppX.h"
#include "geodata/features/UserFeature.h"
#include "geodata/features/UserFeatureTypes.h"

#include <QSignalBlocker>
#include <algorithm>
#include <vector>

using tarnwick::FromQString;
using tarnwick::ToQString;

namespace {


// The label positions in the order of the dialog's list: sorted by name in
// the point and navigation-route dialogs, in layout order in the track dialog.
std::vector<QString> PositionNames(uint32_t templateId)
{
    std::vector<QString> names;
    for (int layout = 0; layout < kLabelLayoutCount; ++layout)
        names.push_back(QString::fromLatin1(LabelLayoutName(layout)));
    // Sorting by text means a list index no longer equals a layout number, so ShowValues and
    // CheckFields match positions by their text (findText, LabelLayoutFromName) and never by
    // index.
    if (templateId != CBaseUserFeaturePropertiesDialog::kTrackTemplate)
        std::sort(names.begin(), names.end());
    return names;
}

// A function-local static built once on first use and kept for the program's life, so Options can
// return a reference to it when there is no host.
const CQuillonOptions& DefaultOptions()
{
    static const CQuillonOptions options;
    return options;
}

} // namespace

CBaseUserFeaturePropertiesDialog::CBaseUserFeaturePropertiesDialog(uint32_t templateId, QWidget* parent)
    : CDialogFX(templateId, parent), m_ui(std::make_unique<Ui::BaseUserFeatureProperties>())
{
    // setupUi has to run before anything touches the widgets in m_ui.
    m_ui->setupUi(this);
    // The group fields take what is typed as typed: no completion from the list.
    m_ui->group1Combo->setCompleter(nullptr);
    m_ui->group2Combo->setCompleter(nullptr);
    tarnwick::LimitTyping(m_ui->nameEdit, kMaxNameLength);
    for (const QString& name : PositionNames(templateId))
        m_ui->namePositionCombo->addItem(name);
    // The point dialog labels its colour button "Colour"; the track and navigation-route dialogs
    // label it "Track colour".
    m_ui->trackColourLabel->setText(templateId == kPointTemplate ? tr("Colour") : tr("Track colour"));

    // As the user types and as the dialog loads: the load sets the name and
    // then the stored short name, which the short name's rule then cuts.
    connect(m_ui->nameEdit, &QLineEdit::textChanged, this, [this](const QString& text) { OnNameChanged(text); });
    connect(m_ui->shortNameEdit, &QLineEdit::textChanged, this,
            [this](const QString& text) { OnShortNameChanged(text); });
    connect(m_ui->photosButton, &QPushButton::clicked, this, &CBaseUserFeaturePropertiesDialog::OnChoosePhotos);
    connect(m_ui->saveButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

// SaveSettings releases the feature and nulls the pointer, so this releases only a reference
// nothing else has let go of yet.
CBaseUserFeaturePropertiesDialog::~CBaseUserFeaturePropertiesDialog()
{
    // Closed without OK or Cancel: the reference still goes.
    if (m_pFeature)
        m_pFeature->Release();
}

// AddRef comes before Release, so passing the feature already held never drops its count to zero
// in between; passing null lets the current feature go and holds none.
void CBaseUserFeaturePropertiesDialog::SetFeature(CUserFeature* feature)
{
    if (feature)
        feature->AddRef();
    if (m_pFeature)
        m_pFeature->Release();
    m_pFeature = feature;
}

// The new widget is parented to derivedArea, so Qt deletes it along with the area; derivedArea
// must have a layout set in the form, or layout() returns null.
QWidget* CBaseUserFeaturePropertiesDialog::AddDerivedForm()
{
    auto* form = new QWidget(m_ui->derivedArea);
    m_ui->derivedArea->layout()->addWidget(form);
    return form;
}

std::optional<int32_t> CBaseUserFeaturePropertiesDialog::CheckTextHeight(QLineEdit* edit)
{
    return tarnwick::CheckIntegerField(edit, kMinTextHeight, kMaxTextHeight);
}

const CQuillonOptions& CBaseUserFeaturePropertiesDialog::Options() const
{
    return m_pHost ? m_pHost->GetFeatureOptions() : DefaultOptions();
}

// Follows m_nType, which stays 0 until ReadFeatureValues has run.
int CBaseUserFeaturePropertiesDialog::GpsNameLimit() const
{
    const CQuillonOptions& options = Options();
    return UserFeatureKind(m_nType) == 1 ? options.MaxTrackName : options.MaxPointName;
}

// ---- Loading ----------------------------------------------------------------

bool CBaseUserFeaturePropertiesDialog::UpdateData(bool saveAndValidate)
{
    // A load cannot fail.
    if (!saveAndValidate) {
        LoadControls();
        return true;
    }
    // Only m_checked is filled here; m_values and the feature stay as loaded until WriteFeature
    // runs.
    return CheckFields(m_checked);
}

void CBaseUserFeaturePropertiesDialog::LoadControls()
{
    // The order matters. The feature's type must be read before ShowValues sets the name, whose
    // handler calls GpsNameLimit. LoadSettings must follow the read so that kept groups replace
    // the feature's own, and ShowValues needs both in place.
    ReadFeatureValues();
    LoadSettings();
    FillGroupCombos();
    ShowValues();
    ShowPhotos();
    ShowInfo();
}

void CBaseUserFeaturePropertiesDialog::ReadFeatureValues()
{
    // With no feature, m_values keeps its defaults (for example a text height of 100) and the
    // window title is left as it is.
    const CUserFeature* feature = m_pFeature;
    if (!feature)
        return;
    Values& v = m_values;
    v.name = feature->GetName();
    v.group1 = feature->GetGroup1();
    v.group2 = feature->GetGroup2();
    v.shortName = feature->GetShortName();
    v.description = feature->GetDescription();
    v.dontShowName = feature->GetDontShowName();
    m_nType = feature->GetType();
    // A type no record should hold is titled as unassigned.
    const char* typeName = UserFeatureTypeName(m_nType);
    setWindowTitle(QString::fromLatin1(*typeName ? typeName : UserFeatureTypeName(uftUnassigned)));
    v.textColour = feature->GetFontColor();
    v.trackColour = feature->GetTrackColor();
    v.textHeight = feature->GetFontSize();
    v.printOrder = feature->GetReportPrintOrder();
    v.hideOnPrintout = feature->GetHideOnPrintout();
    v.hideOnScreen = feature->GetHideOnScreen();
    v.photos = feature->GetPhotoPaths();
    // A layout outside the list shows no position.
    v.namePosition = LabelLayoutName(feature->GetLayout());
    v.url = feature->GetLink();
    v.alpha = feature->GetAlpha();
}

void CBaseUserFeaturePropertiesDialog::LoadSettings()
{
    if (CWinAppX* app = CWinAppX::GetApp())
        app->RestoreDialogPosition(kPositionRecord, this);
    LoadNewFeatureData();
}

void CBaseUserFeaturePropertiesDialog::LoadNewFeatureData()
{
    // A null feature counts as new. For example, a feature with id 0 that is not held by a route
    // takes the kept groups and symbol in place of its own.
    if (m_bHeldByRoute || (m_pFeature && m_pFeature->GetId() != 0))
        return;
    const std::optional<tarnwick::NewFeatureData> data = tarnwick::NewFeatureData::Load();
    // With nothing kept, the loaded groups and symbol stay.
    if (!data)
        return;
    m_values.group1 = data->group1;
    m_values.group2 = data->group2;
    m_gpsSymbolText = data->symbolText;
}

void CBaseUserFeaturePropertiesDialog::FillGroupCombos()
{
    // With no host, the combos keep whatever items the form gave them.
    if (!m_pHost)
        return;
    const CMemoryTable& table = m_pHost->GetFeatureTable();
    tarnwick::AddGroupTexts(*m_ui->group1Combo, table, "Group 1");
    tarnwick::AddGroupTexts(*m_ui->group2Combo, table, "Group 2");
}

void CBaseUserFeaturePropertiesDialog::ShowValues()
{
    const Values& v = m_values;
    Ui::BaseUserFeatureProperties& ui = *m_ui;
    ui.nameEdit->setText(ToQString(v.name));
    ui.descriptionEdit->setPlainText(ToQString(v.description));
    // This is taken back from the edit rather than from v.description, so an untouched field
    // compares equal at save even where the edit changed the line ends.
    m_shownDescription = ui.descriptionEdit->toPlainText();
    ui.urlEdit->setText(ToQString(v.url));
    ui.dontShowNameCheck->setChecked(v.dontShowName);
    // The stored text exactly: an empty group stays empty, "Hut" stays "Hut"
    // even beside "Hutt Valley".
    ui.group1Combo->setEditText(ToQString(v.group1));
    ui.group2Combo->setEditText(ToQString(v.group2));
    // The name set above has already rebuilt the short name; this puts back the stored one, and
    // OnShortNameChanged then cuts it to the limit.
    ui.shortNameEdit->setText(ToQString(v.shortName));
    ui.textHeightEdit->setText(QString::number(v.textHeight));
    ui.alphaEdit->setText(QString::number(v.alpha));
    ui.hideOnScreenCheck->setChecked(v.hideOnScreen);
    ui.hideOnPrintoutCheck->setChecked(v.hideOnPrintout);
    ui.printOrderEdit->setText(QString::number(v.printOrder));
    // findText returns -1 when nothing matches exactly, and index -1 clears the selection.
    ui.namePositionCombo->setCurrentIndex(ui.namePositionCombo->findText(ToQString(v.namePosition), Qt::MatchExactly));
    ui.textColourButton->SetColour(v.textColour);
    ui.trackColourButton->SetColour(v.trackColour);
}

void CBaseUserFeaturePropertiesDialog::ShowPhotos()
{
    // File names only, joined as they are (no quoting: the field is for reading).
    CStringX names;
    // Each path contributes only the name part from SplitFilePath. For example, "/p/a.jpg" and
    // "/q/b.png" show as "a.jpg,b.png", and an empty list shows an empty field.
    for (const CStringX& path : m_values.photos) {
        CStringX folder;
        CStringX name;
        SplitFilePath(path, folder, name);
        if (!names.empty())
            names += ',';
        names += name;
    }
    m_ui->photosEdit->setText(ToQString(names));
}

void CBaseUserFeaturePropertiesDialog::OnChoosePhotos()
{
    // The feature gets the list only when this dialog is saved.
    CChoosePhotosDialog chooser(this);
    // The chooser starts from the current list, including any earlier choice made in this dialog;
    // cancelling it keeps that list.
    chooser.m_PhotoPaths = m_values.photos;
    if (chooser.exec() != QDialog::Accepted)
        return;
    m_values.photos = chooser.m_PhotoPaths;
    ShowPhotos();
}

void CBaseUserFeaturePropertiesDialog::ShowInfo()
{
    // With no feature, both labels keep the text the form gave them.
    if (!m_pFeature)
        return;
    const CQuillonOptions& options = Options();
    m_ui->coordinatesLabel->setText(
        ToQString(m_pFeature->GetCoordinateTextFor(m_StartPoint, m_EndPoint, true, options.LatLonFormat)));
    m_ui->lengthAreaLabel->setText(ToQString(m_pFeature->GetLengthAreaText(options)));
}

// ---- The short GPS name -------------------------------------------------------

void CBaseUserFeaturePropertiesDialog::OnNameChanged(const QString& text)
{
    // Every change of the name, typed or loaded, rebuilds the short name from scratch, so a short
    // name edited by hand is replaced when the name changes.
    const CQuillonOptions& options = Options();
    const CStringX gpsName = CUserFeature::MakeGpsName(FromQString(text), GpsNameLimit(), options.GPSExtendedCharSet);
    m_ui->shortNameEdit->setText(ToQString(gpsName));
}

void CBaseUserFeaturePropertiesDialog::OnShortNameChanged(const QString& text)
{
    // A limit below 1 means no cut at all.
    const int limit = GpsNameLimit();
    if (limit < 1 || tarnwick::FieldCharacterCount(text) <= limit)
        return;
    // Cutting by UCS-4 code points keeps a surrogate pair whole. For example, with a limit of 6,
    // "Summit Hut" becomes "Summit".
    const QString cut = QString::fromUcs4(reinterpret_cast<const char32_t*>(text.toUcs4().constData()), limit);
    // Setting the cut text must not come back here.
    const QSignalBlocker blocker(m_ui->shortNameEdit);
    m_ui->shortNameEdit->setText(cut);
    // setText moves the cursor; this puts it back at the end of the cut text.
    m_ui->shortNameEdit->setCursorPosition(static_cast<int>(cut.size()));
}

// ---- Saving -------------------------------------------------------------------

bool CBaseUserFeaturePropertiesDialog::CheckFields(Values& checked)
{
    Ui::BaseUserFeatureProperties& ui = *m_ui;
    // Starting from m_values carries over what this method never reads from a widget, such as the
    // photo list set by OnChoosePhotos and a description left unchanged.
    checked = m_values;
    // Each failed check returns at once, after its prompt. m_checked may be partly filled at that
    // point, but it is only taken after a full pass succeeds.
    if (!tarnwick::CheckFieldLength(ui.nameEdit, kMaxNameLength))
        return false;
    checked.name = FromQString(ui.nameEdit->text());
    // The edit shows CR LF line ends as plain ones; an untouched description keeps its own.
    const QString description = ui.descriptionEdit->toPlainText();
    if (description != m_shownDescription)
        checked.description = FromQString(description);
    checked.url = FromQString(ui.urlEdit->text());
    checked.dontShowName = ui.dontShowNameCheck->isChecked();
    checked.group1 = FromQString(ui.group1Combo->currentText());
    checked.group2 = FromQString(ui.group2Combo->currentText());
    checked.shortName = FromQString(ui.shortNameEdit->text());
    auto textHeight = CheckTextHeight(ui.textHeightEdit);
    if (!textHeight)
        return false;
    checked.textHeight = *textHeight;
    auto alpha = tarnwick::CheckIntegerField(ui.alphaEdit, 0, kMaxAlpha);
    if (!alpha)
        return false;
    checked.alpha = *alpha;
    checked.hideOnScreen = ui.hideOnScreenCheck->isChecked();
    checked.hideOnPrintout = ui.hideOnPrintoutCheck->isChecked();
    // The print order has no range, only a check that it is an integer.
    auto printOrder = tarnwick::CheckIntegerField(ui.printOrderEdit);
    if (!printOrder)
        return false;
    checked.printOrder = *printOrder;
    // This is empty when no position is selected.
    checked.namePosition = FromQString(ui.namePositionCombo->currentText());
    checked.textColour = ui.textColourButton->GetColour();
    checked.trackColour = ui.trackColourButton->GetColour();
    return true;
}

void CBaseUserFeaturePropertiesDialog::OnOK()
{
    // The feature as it is now, for the undo step of a stored feature.
    std::unique_ptr<CUserFeature> before;
    // Only a stored feature (id not 0) gets an undo step; a new one gets none.
    if (m_pFeature && m_pFeature->GetId() != 0)
        before = CUndoItem::MakeCopy(*m_pFeature);
    // Every check first, a derived dialog's too: a failure leaves the
    // feature, the undo stack and the redo stack as they were.
    if (!UpdateData(true))
        return;
    // With no host, no undo step is recorded, but the feature is still written.
    if (before && m_pHost)
        m_pHost->PushFeatureUndo(*m_pFeature, kEditUndoKind, std::move(before));
    WriteFeature();
    EndDialogOK();
}

void CBaseUserFeaturePropertiesDialog::WriteFeature()
{
    // m_values takes the saved values even when there is no feature, so GetGroup1 and
    // SaveNewFeatureData see what the user left.
    m_values = m_checked;
    CUserFeature* feature = m_pFeature;
    if (!feature)
        return;
    const Values& v = m_values;
    feature->SetName(v.name);
    feature->SetGroup1(v.group1);
    feature->SetGroup2(v.group2);
    feature->SetShortName(v.shortName);
    feature->SetDescription(v.description);
    feature->SetDontShowName(v.dontShowName);
    feature->SetFontColor(v.textColour);
    feature->SetTrackColor(v.trackColour);
    feature->SetFontSize(v.textHeight);
    feature->SetReportPrintOrder(v.printOrder);
    feature->SetHideOnPrintout(v.hideOnPrintout);
    feature->SetHideOnScreen(v.hideOnScreen);
    feature->SetPhotoPaths(v.photos);
    // No position picked (or a text that names none) is the first layout.
    feature->SetLayout(LabelLayoutFromName(v.namePosition));
    feature->SetLink(v.url);
    feature->SetAlpha(v.alpha);
}

void CBaseUserFeaturePropertiesDialog::SaveSettings()
{
    // Nulling the pointer here keeps the destructor from releasing the same reference a second
    // time.
    if (m_pFeature) {
        m_pFeature->Release();
        m_pFeature = nullptr;
    }
    if (CWinAppX* app = CWinAppX::GetApp())
        app->SaveDialogPosition(kPositionRecord, this);
    SaveNewFeatureData();
}

void CBaseUserFeaturePropertiesDialog::SaveNewFeatureData()
{
    if (m_bHeldByRoute)
        return;
    // On Cancel the groups as loaded; after OK those the user left.
    tarnwick::NewFeatureData{m_values.group1, m_values.group2, m_gpsSymbolText}.Save();
}
