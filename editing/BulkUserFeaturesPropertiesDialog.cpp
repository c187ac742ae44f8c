/*
 * Loads the values that the chosen features share into one dialog and, on OK, turns the fields
 * back into one set of changes applied to every feature. UpdateData(false) fills the symbol list,
 * restores the position, collects the common values and then fills the type list, the other lists,
 * the checks and the edits in that order, because each step reads m_common or adds the "**don't
 * change**" entry after the entries filled before it. UpdateData(true) only checks the fields and
 * builds m_changes. ApplyChanges then changes features without an id in place and the stored ones
 * inside one undo step from the host.
 */
#include "editing/BulkUserFeaturesPropertiesDialog.h"

#include "ui_BulkUserFeaturesProperties.h"

#include "editing/DialogText.h"
#include "editing/FeatureDialogHost.h"
#include "editing/FeatureGroupLists.h"
#include "editing/FeatureTypeLists.h"
#include "editing/SymbolPreviewLink.h"
#include "editing/UserFeaturePropertiesDialog.h"
#include "foundation/DatabaseObjectCollection.h"
#include "foundation/DialogPrompts.h"
#include "foundation/NameCodeVector.h"
#include "foundation/QuillonOptions.h"
#include "foundation/WinAppX.h"
#include "geodata/features/GarminSymbols.h"
#include "geodata/features/UserFeature.h"
#include "geodata/features/UserFeatureTypes.h"
#include "platform/MessageBox.h"

using tarnwick::FromQString;
using tarnwick::ToQString;

namespace {

using tarnwick::kDontChangeText;
using tarnwick::kDontChangeValue;

// The bulk dialog offers the colours "Black" to "Cyan", not "White" and "Transparent".
constexpr int kOfferedGpsColours = 15;


// Built once from kDontChangeText and shared by every list that ends with the "**don't change**"
// entry.
const QString& DontChange()
{
    static const QString text = QString::fromLatin1(kDontChangeText);
    return text;
}

// Default-constructed options, used for the name limits and formats whenever no host has been set.
const CQuillonOptions& BulkDefaultOptions()
{
    static const CQuillonOptions options;
    return options;
}

// Any value other than kFlagOn or kFlagMixed shows as an empty box, so an unknown flag reads as
// off.
Qt::CheckState CheckStateOf(int state)
{
    switch (state) {
    case tarnwick::kFlagOn:
        return Qt::Checked;
    case tarnwick::kFlagMixed:
        return Qt::PartiallyChecked;
    default:
        return Qt::Unchecked;
    }
}

// The reverse of CheckStateOf: a half-ticked box gives kFlagMixed, which ApplyBulkChanges takes as
// "leave it".
int FlagOf(const QCheckBox& check)
{
    switch (check.checkState()) {
    case Qt::Checked:
        return tarnwick::kFlagOn;
    case Qt::PartiallyChecked:
        return tarnwick::kFlagMixed;
    default:
        return tarnwick::kFlagOff;
    }
}

// A field the features differ on shows as empty text; a shared font size of 12 shows as "12".
QString ValueText(int32_t value)
{
    return value == kDontChangeValue ? QString() : QString::number(value);
}

// The distinct group texts of the column come first and "**don't change**" last; without a table
// the list holds that entry alone.
void AddGroupList(QComboBox& combo, const CMemoryTable* table, const char* column)
{
    if (table)
        combo.addItems(tarnwick::DistinctGroupTexts(*table, column));
    combo.addItem(DontChange(), kDontChangeValue);
}

} // namespace

// The colour buttons start as unset, drawn as a cross, until ShowEdits gives them the common
// colours.
CBulkUserFeaturesPropertiesDialog::CBulkUserFeaturesPropertiesDialog(QWidget* parent)
    : CDialogFX(kTemplate, parent), m_ui(std::make_unique<Ui::BulkUserFeaturesProperties>())
{
    m_ui->setupUi(this);
    // Typed groups stay as typed.
    m_ui->group1Combo->setCompleter(nullptr);
    m_ui->group2Combo->setCompleter(nullptr);
    for (tarnwick::ColourSwatchButton* button : {m_ui->trackColourButton, m_ui->textColourButton}) {
        button->SetGeometry(tarnwick::ColourSwatchButton::kSixthInsetGeometry);
        button->AllowUnset(true);
        button->SetColour(tarnwick::ColourSwatchButton::kUnsetColour);
    }
    tarnwick::FillLineStyleCombo(*m_ui->lineStyleCombo);
    tarnwick::KeepSymbolPreviewInStep(*m_ui->symbolCombo, *m_ui->symbolPreview);
    connect(m_ui->saveButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

CBulkUserFeaturesPropertiesDialog::~CBulkUserFeaturesPropertiesDialog() = default;

// ---- Loading ----------------------------------------------------------------

bool CBulkUserFeaturesPropertiesDialog::UpdateData(bool saveAndValidate)
{
    // Every field is checked before any value goes into changes, so a refused field returns false
    // and leaves m_changes as it was.
    if (saveAndValidate) {
        tarnwick::BulkChanges changes;
        // The single dialogs' checks, an empty field leaving each feature's value.
        std::optional<int32_t> textHeight = CheckOptionalInteger(
            m_ui->textHeightEdit, CBaseUserFeaturePropertiesDialog::kMinTextHeight,
            CBaseUserFeaturePropertiesDialog::kMaxTextHeight);
        if (!textHeight)
            return false;
        std::optional<int32_t> alpha =
            CheckOptionalInteger(m_ui->alphaEdit, 0, CBaseUserFeaturePropertiesDialog::kMaxAlpha);
        if (!alpha)
            return false;
        std::optional<int32_t> proximity =
            CheckOptionalInteger(m_ui->proximityEdit, 0, CUserFeaturePropertiesDialog::kMaxProximity);
        if (!proximity)
            return false;
        // The symbol is typed text, not a list index: "**don't change**" passes, any other text
        // must be numeric.
        const CStringX symbol = tarnwick::FromQString(m_ui->symbolCombo->currentText());
        if (symbol != kDontChangeText && !symbol.IsNumeric(false, false)) {
            tarnwick::ShowMessageBox("Numeric value required", "Error", tarnwick::MessageButtons::Ok,
                                     tarnwick::MessageIcon::Error);
            return false;
        }
        // The fly group checks its three texts together and gives kDontChangeValue for each it
        // leaves unset.
        std::optional<tarnwick::FlyParametersGroup::Values> fly = m_ui->flyGroup->Check(kDontChangeValue);
        if (!fly)
            return false;
        changes.fontSize = *textHeight;
        changes.alpha = *alpha;
        changes.gpsProximity = *proximity;
        // "**don't change**" keeps each feature's symbol, an empty text that passed the check
        // gives 0, and "12" gives 12.
        changes.symbol = symbol == kDontChangeText ? kDontChangeValue : (symbol.empty() ? 0 : symbol.ToInt());
        changes.pitch = fly->pitch;
        changes.clearance = fly->clearance;
        changes.speed = fly->speed;
        changes.group1 = FromQString(m_ui->group1Combo->currentText());
        changes.group2 = FromQString(m_ui->group2Combo->currentText());
        // The entry's value is used, so the "**don't change**" entry added last yields
        // kDontChangeValue.
        changes.type = tarnwick::SelectedEntryValue(*m_ui->typeCombo, kDontChangeValue);
        changes.dontShowName = FlagOf(*m_ui->dontShowNameCheck);
        changes.hideOnPrintout = FlagOf(*m_ui->hideOnPrintoutCheck);
        changes.hideOnScreen = FlagOf(*m_ui->hideOnScreenCheck);
        changes.presentPoint = FlagOf(*m_ui->presentPointCheck);
        changes.trackColour = m_ui->trackColourButton->GetColour();
        changes.textColour = m_ui->textColourButton->GetColour();
        changes.gpsColour = GetGpsColour();
        changes.lineStyle = GetLineStyle();
        changes.clearDescriptions = m_ui->clearDescriptionsCheck->isChecked();
        // Only a full tick: the third state says that some names are not automatic.
        changes.remakeShortNames = m_ui->remakeShortNameCheck->checkState() == Qt::Checked;
        m_changes = changes;
        return true;
    }
    // The symbol list is filled from the feature table here, before FillCombos adds "**don't
    // change**" after its entries.
    if (m_pHost)
        m_ui->symbolCombo->Fill(m_pHost->GetFeatureTable());
    LoadSettings();
    // Must come before FillTypeCombo, which chooses the type list from allTracks and allPoints in
    // m_common.
    CollectCommonValues();
    FillTypeCombo();
    FillCombos();
    SetCheckStates();
    ShowEdits();
    return true;
}

// Text of spaces only counts as empty and keeps each feature's value; otherwise the range check
// runs and gives nothing after its prompt.
std::optional<int32_t> CBulkUserFeaturesPropertiesDialog::CheckOptionalInteger(QLineEdit* edit, int32_t minimum,
                                                                              int32_t maximum)
{
    if (edit->text().trimmed().isEmpty())
        return kDontChangeValue;
    return tarnwick::CheckIntegerField(edit, minimum, maximum);
}

void CBulkUserFeaturesPropertiesDialog::CollectCommonValues()
{
    // Without a host the default options are used; without features m_common keeps its starting
    // values.
    const CQuillonOptions& options = m_pHost ? m_pHost->GetFeatureOptions() : BulkDefaultOptions();
    if (m_pFeatures)
        m_common = tarnwick::CollectCommonValues(*m_pFeatures, options);
}

void CBulkUserFeaturesPropertiesDialog::FillTypeCombo()
{
    CNameCodeVector types;
    // Features mixing tracks and points get an empty type list, leaving "**don't change**" as the
    // only choice.
    if (AllTracks())
        FillTrackTypeList(types);
    else if (AllPoints())
        FillPointTypeList(types);
    tarnwick::FillTypeCombo(*m_ui->typeCombo, types);
    m_ui->typeCombo->addItem(DontChange(), kDontChangeValue);
    // The "**don't change**" entry was just added last, so count() - 1 selects it.
    if (m_common.type == kDontChangeValue)
        m_ui->typeCombo->setCurrentIndex(m_ui->typeCombo->count() - 1);
    else
        tarnwick::SelectTypeEntry(*m_ui->typeCombo, m_common.type);
}

void CBulkUserFeaturesPropertiesDialog::FillCombos()
{
    // Without a host there is no table, and the group lists hold only "**don't change**".
    const CMemoryTable* table = m_pHost ? &m_pHost->GetFeatureTable() : nullptr;
    AddGroupList(*m_ui->group1Combo, table, "Group 1");
    AddGroupList(*m_ui->group2Combo, table, "Group 2");
    m_ui->gpsColourCombo->Fill(kOfferedGpsColours, true);
    m_ui->symbolCombo->addItem(DontChange());
    // The shared text as it is: "Hut" stays "Hut" beside "Hutt Valley".
    m_ui->group1Combo->setEditText(ToQString(m_common.group1));
    m_ui->group2Combo->setEditText(ToQString(m_common.group2));
    SelectGpsColour(m_common.gpsColour);
    if (m_common.symbol == kDontChangeValue) {
        m_ui->symbolCombo->setEditText(DontChange());
    } else {
        m_ui->symbolCombo->setEditText(QString::number(m_common.symbol));
        // The preview row follows the shared symbol's code, so the preview matches the text set
        // above.
        m_ui->symbolPreview->SetPreviewRow(GarminSymbolIndexFromCode(m_common.symbol));
    }
    m_ui->lineStyleCombo->addItem(DontChange(), kDontChangeValue);
    SelectLineStyle(m_common.lineStyle);
}

void CBulkUserFeaturesPropertiesDialog::SetCheckStates()
{
    // Each flag shows as off, on or half ticked; only remakeShortName's third state is read
    // differently on save.
    m_ui->dontShowNameCheck->setCheckState(CheckStateOf(m_common.dontShowName));
    m_ui->hideOnPrintoutCheck->setCheckState(CheckStateOf(m_common.hideOnPrintout));
    m_ui->hideOnScreenCheck->setCheckState(CheckStateOf(m_common.hideOnScreen));
    m_ui->remakeShortNameCheck->setCheckState(CheckStateOf(m_common.remakeShortName));
    m_ui->presentPointCheck->setCheckState(CheckStateOf(m_common.presentPoint));
}

void CBulkUserFeaturesPropertiesDialog::ShowEdits()
{
    m_ui->textHeightEdit->setText(ValueText(m_common.fontSize));
    m_ui->proximityEdit->setText(ValueText(m_common.gpsProximity));
    m_ui->alphaEdit->setText(ValueText(m_common.alpha));
    // The fly texts are already decimal text in m_common, empty where the features differ or hold
    // 0.
    m_ui->flyGroup->SetTexts(m_common.pitchText, m_common.clearanceText, m_common.speedText);
    m_ui->trackColourButton->SetColour(m_common.trackColour);
    m_ui->textColourButton->SetColour(m_common.textColour);
}

void CBulkUserFeaturesPropertiesDialog::SelectGpsColour(int index)
{
    // Any negative index selects the "**don't change**" entry, so -5 behaves like
    // kDontChangeValue.
    m_ui->gpsColourCombo->SelectColour(index < 0 ? kDontChangeValue : index);
}

int CBulkUserFeaturesPropertiesDialog::GetGpsColour() const
{
    // The list gives kDontChangeValue when its "**don't change**" entry or nothing is selected.
    return m_ui->gpsColourCombo->GetColour(kDontChangeValue);
}

void CBulkUserFeaturesPropertiesDialog::SelectLineStyle(int index)
{
    // "**don't change**" follows the eight styles; a style without a name selects nothing.
    if (index == kDontChangeValue)
        m_ui->lineStyleCombo->setCurrentIndex(kLineStyleCount);
    else
        m_ui->lineStyleCombo->setCurrentIndex(index >= 0 && index < kLineStyleCount ? index : -1);
}

// Index 3 gives style 3; the "**don't change**" entry at kLineStyleCount and no selection (-1)
// both give kDontChangeValue.
int CBulkUserFeaturesPropertiesDialog::GetLineStyle() const
{
    const int index = m_ui->lineStyleCombo->currentIndex();
    return index >= 0 && index < kLineStyleCount ? index : kDontChangeValue;
}

// ---- OK -----------------------------------------------------------------------

void CBulkUserFeaturesPropertiesDialog::OnOK()
{
    // Every check first: a refusal leaves the features and both stacks alone.
    if (!UpdateData(true))
        return;
    // The changes are applied even when ApplyChanges returns false, and the dialog still ends with
    // OK.
    ApplyChanges(m_changes);
    EndDialogOK();
}

bool CBulkUserFeaturesPropertiesDialog::ApplyChanges(const tarnwick::BulkChanges& changes)
{
    // Without features nothing is changed and false is returned.
    if (!m_pFeatures)
        return false;
    const CQuillonOptions& options = m_pHost ? m_pHost->GetFeatureOptions() : BulkDefaultOptions();
    // A collection of the same element class and manager, so the host can redraw and store it as a
    // whole.
    CDatabaseObjectCollection stored(m_pFeatures->GetElementClass(), m_pFeatures->GetManager());
    for (int i = 0; i < m_pFeatures->GetCount(); ++i) {
        auto* feature = dynamic_cast<CUserFeature*>(m_pFeatures->GetAt(i));
        if (!feature)
            continue;
        // Only features with an id go into the undo step; those without one are changed here and
        // now, with no copy kept.
        if (feature->GetId() != 0)
            stored.Add(feature);
        else
            ApplyBulkChanges(*feature, changes, options);
    }
    // When no feature has an id the in-place changes are the whole job and no step is begun.
    if (stored.IsEmpty())
        return true;
    std::unique_ptr<tarnwick::IImportStep> step =
        m_pHost ? m_pHost->BeginFeatureStep(kStepDescription, kStepKind) : nullptr;
    // Without a host or a step the stored features stay unchanged, but the in-place changes above
    // are already made.
    if (!step)
        return false;
    // Where the features are drawn now: a change may move their labels.
    m_pHost->RedrawFeatures(stored);
    for (int i = 0; i < stored.GetCount(); ++i) {
        // Only features that passed the dynamic_cast above were added to stored.
        auto* feature = static_cast<CUserFeature*>(stored.GetAt(i));
        // The copy is taken before the change so that the step holds the feature as it was.
        step->AddChangedCopy(*feature);
        ApplyBulkChanges(*feature, changes, options);
    }
    // The changed features are stored through the step, and its commit decides the result.
    step->SaveFeatures(stored);
    return step->Commit();
}

// ---- Settings -------------------------------------------------------------------

void CBulkUserFeaturesPropertiesDialog::LoadSettings()
{
    // Without an application object the dialog keeps the place its widgets give it.
    if (CWinAppX* app = CWinAppX::GetApp())
        app->RestoreDialogPosition(kPositionRecord, this);
}

// Saves the dialog position under the same record that LoadSettings restores.
void CBulkUserFeaturesPropertiesDialog::SaveSettings()
{
    if (CWinAppX* app = CWinAppX::GetApp())
        app->SaveDialogPosition(kPositionRecord, this);
}
