/*
 * Builds the criteria dialog in the constructor, then moves criteria between m_criteria and the
 * controls through UpdateData. The first load call restores the remembered criteria and fills the
 * lists once; every load call then shows the criteria. A save call checks the proximity and symbol
 * texts before copying any control back. SaveSettings stores the window position on every close
 * but the criteria only when the dialog was not cancelled, under the same keys LoadSettings reads.
 * SetContext must come before the first load, because FillCombos reads the table from the context,
 * and before SelectFeatures, which passes both the criteria and the context to the selection code.
 */
#include "editing/manage/SelectUserFeaturesDialog.h"

#include "editing/DialogText.h"
#include "editing/FeatureGroupLists.h"
#include "editing/FeatureTypeLists.h"
#include "editing/GarminSymbolComboBox.h"
#include "editing/GarminSymbolStatic.h"
#include "editing/SymbolPreviewLink.h"
#include "foundation/ByteStream.h"
#include "foundation/NameCodeVector.h"
#include "foundation/ParameterStreamer.h"
#include "foundation/WinAppX.h"
#include "geodata/features/GarminSymbols.h"
#include "geodata/features/UserFeatureTypes.h"
#include "geodata/tables/Query.h"
#include "platform/MessageBox.h"
#include "platform/WaitCursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

using tarnwick::FromQString;
using tarnwick::ToQString;

namespace {

// An editable combo accepts typed text. NoInsert stops Return from adding that text as a new
// entry, so the list holds only what FillCombos put there.
QComboBox* MakeCombo(QWidget* parent, bool editable)
{
    auto* combo = new QComboBox(parent);
    combo->setEditable(editable);
    combo->setInsertPolicy(QComboBox::NoInsert);
    return combo;
}

// An editable combo keeps a remembered text only when an entry holds it exactly.
void KeepListedText(const QComboBox& combo, CStringX& text)
{
    // MatchFixedString compares whole texts without regard to letter case, so a remembered "Hikes"
    // survives an entry "hikes" but "Hike" is cleared. An empty text is never looked up.
    if (!text.empty() && combo.findText(ToQString(text), Qt::MatchFixedString) < 0)
        text.clear();
}

// A drop-down list selects its first entry that begins with the text.
void SelectStartingWith(QComboBox& combo, const CStringX& text)
{
    // MatchStartsWith ignores letter case. When nothing matches, findText returns -1, and setting
    // index -1 leaves the list with no current entry.
    combo.setCurrentIndex(combo.findText(ToQString(text), Qt::MatchStartsWith));
}

// Returns false so that ReadControls can refuse and report in one statement. Focus goes to the
// control whose text was refused.
bool RefuseNumber(QWidget* control, const char* message)
{
    tarnwick::ShowMessageBox(message, "Error", tarnwick::MessageButtons::Ok, tarnwick::MessageIcon::Error);
    control->setFocus();
    return false;
}

} // namespace

// The controls exist from construction on, so the accessors in the header can reach them before
// UpdateData runs.
CSelectUserFeaturesDialog::CSelectUserFeaturesDialog(QWidget* parent) : CDialogFX(kTemplate, parent)
{
    setWindowTitle(tr("Select user features"));
    BuildControls();
}

CSelectUserFeaturesDialog::~CSelectUserFeaturesDialog() = default;

void CSelectUserFeaturesDialog::BuildControls()
{
    m_nameEdit = new QLineEdit(this);
    m_group1Combo = MakeCombo(this, true);
    m_group2Combo = MakeCombo(this, true);
    m_descriptionEdit = new QLineEdit(this);
    m_proximityEdit = new QLineEdit(this);
    m_typeCombo = MakeCombo(this, false);
    m_colourCombo = MakeCombo(this, false);
    m_symbolCombo = new CGarminSymbolComboBox(this);
    m_symbolPreview = new CGarminSymbolStatic(this);
    m_includeHidden = new QCheckBox(tr("Include hidden"), this);
    m_onlyHidden = new QCheckBox(tr("Only include hidden"), this);
    m_shortName = new QCheckBox(tr("Non default short name"), this);
    m_gpsProximity = new QCheckBox(tr("Only GPS proximity set"), this);
    m_flyParameters = new QCheckBox(tr("3D parameters set"), this);
    m_duplicates = new QCheckBox(tr("Duplicates only"), this);
    m_presentationPoints = new QCheckBox(tr("Only presentation points"), this);

    auto* form = new QFormLayout;
    form->addRow(tr("Name"), m_nameEdit);
    form->addRow(tr("Group 1"), m_group1Combo);
    form->addRow(tr("Group 2"), m_group2Combo);
    form->addRow(tr("Description"), m_descriptionEdit);
    form->addRow(tr("Proximity (km)"), m_proximityEdit);
    form->addRow(tr("Type"), m_typeCombo);
    form->addRow(tr("GPS colour"), m_colourCombo);
    auto* symbolRow = new QHBoxLayout;
    symbolRow->addWidget(m_symbolCombo, 1);
    symbolRow->addWidget(m_symbolPreview);
    form->addRow(tr("GPS symbol"), symbolRow);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    for (QCheckBox* check : {m_includeHidden, m_onlyHidden, m_shortName, m_gpsProximity, m_flyParameters,
                             m_duplicates, m_presentationPoints})
        layout->addWidget(check);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CSelectUserFeaturesDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CSelectUserFeaturesDialog::reject);
    layout->addWidget(buttons);

    // Typing and picking keep the preview in step; a blank text clears it.
    connect(m_symbolCombo, &QComboBox::editTextChanged, this,
            [this](const QString& text) { ShowSymbolPreview(text); });
    // activated gives the index of the picked entry, and its item text is previewed. A negative
    // index is ignored.
    connect(m_symbolCombo, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            ShowSymbolPreview(m_symbolCombo->itemText(index));
    });
}

// A blank text shows the row GarminSymbolIndexFromCode gives for code -1; any other text goes to
// ShowSymbolPreviewForText.
void CSelectUserFeaturesDialog::ShowSymbolPreview(const QString& text)
{
    if (text.isEmpty())
        m_symbolPreview->SetPreviewRow(GarminSymbolIndexFromCode(-1));
    else
        tarnwick::ShowSymbolPreviewForText(*m_symbolPreview, text);
}

// The save direction returns ReadControls' result, so a refused number yields false. In the load
// direction, settings and lists are set up only on the first call, because FillCombos appends
// entries and a second fill would repeat every one.
bool CSelectUserFeaturesDialog::UpdateData(bool saveAndValidate)
{
    if (saveAndValidate)
        return ReadControls();
    if (!m_filled) {
        LoadSettings();
        FillCombos();
        m_filled = true;
    }
    ShowControls();
    return true;
}

// Without an application object, neither the position nor the criteria are restored. An empty
// record leaves the default criteria. The keys must match those SaveSettings writes; colourIndex
// is not stored, since ReadControls derives it again from the colour list.
void CSelectUserFeaturesDialog::LoadSettings()
{
    CWinAppX* app = CWinAppX::GetApp();
    if (!app)
        return;
    app->RestoreDialogPosition(kPositionRecord, this);
    CByteStream record;
    CWinAppX::ReadSettingsBlob(kCriteriaRecord, record);
    if (record.GetSize() == 0)
        return;
    const CParameterStreamer block(record, CParameterStreamer::modeRead);
    tarnwick::FeatureCriteria& c = m_criteria;
    c.group1 = block.GetString("Group1");
    c.group2 = block.GetString("Group2");
    c.name = block.GetString("Name");
    c.type = block.GetString("Type");
    c.proximity = block.GetString("Proximity");
    c.includeHidden = block.GetBool("ShowHidden");
    c.onlyHidden = block.GetBool("OnlyShowHidden");
    c.nonDefaultShortName = block.GetBool("NonDefaultShortName");
    c.onlyGpsProximity = block.GetBool("OnlyGPSProximity");
    c.flyParametersSet = block.GetBool("3DParametersSet");
    c.colourText = block.GetString("GPSColor");
    c.symbol = block.GetString("GPSSymbol");
    c.description = block.GetString("Description");
    c.duplicatesOnly = block.GetBool("DuplicatesOnly");
    c.onlyPresentationPoints = block.GetBool("PresentationPoints");
}

// The position is saved even on Cancel. The criteria are written only after OK, and the streamer's
// block is closed before WriteSettingsBlob takes the record.
void CSelectUserFeaturesDialog::SaveSettings()
{
    CWinAppX* app = CWinAppX::GetApp();
    if (!app)
        return;
    app->SaveDialogPosition(kPositionRecord, this);
    if (IsCancelled())
        return;
    const tarnwick::FeatureCriteria& c = m_criteria;
    CByteStream record;
    {
        CParameterStreamer block(record, CParameterStreamer::modeWrite);
        block.PutString("Group1", c.group1);
        block.PutString("Group2", c.group2);
        block.PutString("Name", c.name);
        block.PutString("Type", c.type);
        block.PutString("Proximity", c.proximity);
        block.PutBool("ShowHidden", c.includeHidden);
        block.PutBool("OnlyShowHidden", c.onlyHidden);
        block.PutBool("NonDefaultShortName", c.nonDefaultShortName);
        block.PutBool("OnlyGPSProximity", c.onlyGpsProximity);
        block.PutBool("3DParametersSet", c.flyParametersSet);
        block.PutString("GPSColor", c.colourText);
        block.PutString("GPSSymbol", c.symbol);
        block.PutString("Description", c.description);
        block.PutBool("DuplicatesOnly", c.duplicatesOnly);
        block.PutBool("PresentationPoints", c.onlyPresentationPoints);
    }
    CWinAppX::WriteSettingsBlob(kCriteriaRecord, record);
}

// Group and symbol lists come from the table only when the context has one. The remembered group
// and symbol texts are checked only after the lists are filled, so a value the table no longer
// lists is dropped. The type list joins the track, point and route lists in that order and ends
// with a blank entry of code 0. The colour list ends with a blank entry of code -1, the same
// default ReadControls uses.
void CSelectUserFeaturesDialog::FillCombos()
{
    if (m_context.table) {
        tarnwick::AddGroupTexts(*m_group1Combo, *m_context.table, "Group 1");
        tarnwick::AddGroupTexts(*m_group2Combo, *m_context.table, "Group 2");
        m_symbolCombo->Fill(*m_context.table);
    }
    m_symbolCombo->addItem(QString());
    KeepListedText(*m_symbolCombo, m_criteria.symbol);
    KeepListedText(*m_group1Combo, m_criteria.group1);
    KeepListedText(*m_group2Combo, m_criteria.group2);

    CNameCodeVector types;
    for (auto fill : {FillTrackTypeList, FillPointTypeList, FillNavRouteTypeList}) {
        CNameCodeVector list;
        fill(list);
        types.insert(types.end(), list.begin(), list.end());
    }
    types.Add(CStringX(), 0);
    tarnwick::FillTypeCombo(*m_typeCombo, types);

    CNameCodeVector colours;
    FillGarminColourList(colours);
    colours.Add(CStringX(), -1);
    tarnwick::FillTypeCombo(*m_colourCombo, colours);

    // ToInt reads the remembered symbol text as a code for the preview row; a blank symbol leaves
    // the preview as it was.
    if (!m_criteria.symbol.empty())
        m_symbolPreview->SetPreviewRow(GarminSymbolIndexFromCode(m_criteria.symbol.ToInt()));
}

// The editable group combos take the text directly. Type and colour, which cannot be typed in,
// select the first entry starting with the remembered text.
void CSelectUserFeaturesDialog::ShowControls()
{
    const tarnwick::FeatureCriteria& c = m_criteria;
    m_group1Combo->setEditText(ToQString(c.group1));
    m_group2Combo->setEditText(ToQString(c.group2));
    SelectStartingWith(*m_typeCombo, c.type);
    m_nameEdit->setText(ToQString(c.name));
    m_proximityEdit->setText(ToQString(c.proximity));
    m_includeHidden->setChecked(c.includeHidden);
    m_onlyHidden->setChecked(c.onlyHidden);
    m_shortName->setChecked(c.nonDefaultShortName);
    m_gpsProximity->setChecked(c.onlyGpsProximity);
    m_flyParameters->setChecked(c.flyParametersSet);
    m_duplicates->setChecked(c.duplicatesOnly);
    m_presentationPoints->setChecked(c.onlyPresentationPoints);
    SelectStartingWith(*m_colourCombo, c.colourText);
    m_descriptionEdit->setText(ToQString(c.description));
    // Setting the text would move the preview; it shows the remembered code.
    const QSignalBlocker quiet(m_symbolCombo);
    m_symbolCombo->setEditText(ToQString(c.symbol));
}

// Both number checks run before any field is assigned, so a refused entry leaves m_criteria
// unchanged. colourIndex is the selected colour entry's value, with -1 when none is selected;
// picking the blank colour also gives -1.
bool CSelectUserFeaturesDialog::ReadControls()
{
    const CStringX proximity = FromQString(m_proximityEdit->text());
    if (!proximity.IsNumeric(false, false))
        return RefuseNumber(m_proximityEdit, "Numeric or blank value expected");
    const CStringX symbol = FromQString(m_symbolCombo->currentText());
    if (!symbol.IsNumeric(false, false))
        return RefuseNumber(m_symbolCombo, "Numeric value required");
    tarnwick::FeatureCriteria& c = m_criteria;
    c.group1 = FromQString(m_group1Combo->currentText());
    c.group2 = FromQString(m_group2Combo->currentText());
    c.type = FromQString(m_typeCombo->currentText());
    c.name = FromQString(m_nameEdit->text());
    c.proximity = proximity;
    c.includeHidden = m_includeHidden->isChecked();
    c.onlyHidden = m_onlyHidden->isChecked();
    c.nonDefaultShortName = m_shortName->isChecked();
    c.onlyGpsProximity = m_gpsProximity->isChecked();
    c.flyParametersSet = m_flyParameters->isChecked();
    c.duplicatesOnly = m_duplicates->isChecked();
    c.onlyPresentationPoints = m_presentationPoints->isChecked();
    c.colourText = FromQString(m_colourCombo->currentText());
    c.description = FromQString(m_descriptionEdit->text());
    c.colourIndex = tarnwick::SelectedEntryValue(*m_colourCombo, -1);
    c.symbol = symbol;
    return true;
}

// Returns null without a table. The wait cursor lasts until the query is returned.
std::unique_ptr<CQuery> CSelectUserFeaturesDialog::SelectFeatures()
{
    if (!m_context.table)
        return nullptr;
    const tarnwick::WaitCursor wait;
    return tarnwick::SelectFeatureRows(m_criteria, m_context);
}
