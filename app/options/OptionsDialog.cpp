/*
 * The general options page moves CQuillonOptions into its controls and back. LoadControls fills
 * the controls, building the font and scale combos afresh each time. SaveControls checks the text
 * height first and then writes every field. Combo indexes stand for stored numbers directly, so
 * the static_asserts below keep each offered list as long as the range a stored choice is brought
 * into. The three Browse buttons put a chosen folder into their edits.
 */
#include "app/options/OptionsDialog.h"

#include "ui_OptionsDialog.h"

#include "editing/BaseUserFeaturePropertiesDialog.h"
#include "editing/ColourSwatchButton.h"
#include "editing/DialogText.h"
#include "foundation/DialogPrompts.h"
#include "foundation/Utilities.h"
#include "geodata/features/UserFeatureTypes.h"

#include <QFontDatabase>

using tarnwick::ColourSwatchButton;

namespace {

// The stored ScaleMethod values, one for each radio button; a stored value outside them shows as
// don't change.
constexpr int kScaleDontChange = 0;
constexpr int kScaleMatch = 1;
constexpr int kScaleUse = 2;
constexpr int kScaleRemember = 3;
// Font style bits; their combination is also the style combo's index, 0 to 3.
constexpr int kBold = 1;
constexpr int kItalic = 2;

// The lists a load brings the stored choices into are the ones offered here.
static_assert(std::size(COptionsDialog::kUserScales) == CQuillonOptions::kUserScaleChoices.maximum + 1);
static_assert(CQuillonOptions::kUserScaleChoices.Contains(COptionsDialog::kDefaultUserScale));
static_assert(kLineStyleCount == CQuillonOptions::kLineStyleChoices.maximum + 1);
static_assert((kBold | kItalic) == CQuillonOptions::kFeatureFontStyleChoices.maximum);

// An index the combo has, else none.
void SelectIndex(QComboBox* combo, int index)
{
    // An index out of range, such as 5 in a four-item combo or -1, leaves nothing chosen.
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

} // namespace

COptionsDialog::COptionsDialog(QWidget* parent)
    : DialogPage(kTemplate, parent), m_ui(std::make_unique<Ui::OptionsDialog>())
{
    m_ui->setupUi(this);
    for (ColourSwatchButton* button :
         {m_ui->textColourButton, m_ui->trackColourButton, m_ui->routeColourButton, m_ui->pointColourButton})
        button->SetGeometry(ColourSwatchButton::kCaptionedSquareGeometry);
    connect(m_ui->mapPathBrowse, &QPushButton::clicked, this,
            [this] { Browse(m_ui->mapPathEdit, "Browse for map root folder"); });
    connect(m_ui->secondaryMapPathBrowse, &QPushButton::clicked, this,
            [this] { Browse(m_ui->secondaryMapPathEdit, "Browse for secondary map root folder"); });
    connect(m_ui->databasePathBrowse, &QPushButton::clicked, this,
            [this] { Browse(m_ui->databasePathEdit, "Browse for user feature database folder"); });
}

COptionsDialog::~COptionsDialog() = default;

QWidget* COptionsDialog::FirstField() const
{
    return m_ui->mapPathEdit;
}

QString COptionsDialog::UserScaleText(int percent)
{
    // The percent is right-aligned in four places: 50 gives "  50 %".
    return QStringLiteral("%1 %").arg(percent, 4);
}

bool COptionsDialog::UpdateData(bool saveAndValidate)
{
    if (!m_pOptions)
        return true;
    if (!saveAndValidate) {
        LoadControls();
        return true;
    }
    return SaveControls();
}

void COptionsDialog::LoadControls()
{
    const CQuillonOptions& options = *m_pOptions;
    m_ui->mapPathEdit->setText(tarnwick::ToQString(options.GetMapPath()));
    m_ui->secondaryMapPathEdit->setText(tarnwick::ToQString(options.GetSecondaryMapPath()));
    m_ui->databasePathEdit->setText(tarnwick::ToQString(options.DatabasePath));
    m_ui->fontHeightEdit->setText(QString::number(options.FeatureFontHeight));
    SelectIndex(m_ui->latLonFormatCombo, options.LatLonFormat);
    FillFontCombo(options.GetFeatureFontName());
    // Only the two style bits pick the index, so a stored 7 shows as 3, bold italic.
    SelectIndex(m_ui->fontStyleCombo, options.FeatureFontStyle & (kBold | kItalic));
    m_ui->printoutFeaturesCheck->setChecked(options.ShowUserFeaturesOnPrintout);
    m_ui->screenFeaturesCheck->setChecked(options.ShowUserFeaturesOnScreen);
    m_ui->popupDescriptionCheck->setChecked(options.ShowDescriptionOnPopups);
    m_ui->ticksCheck->setChecked(options.TicksOnPrintout);
    m_ui->dontAlignCheck->setChecked(options.DontAlignPrintoutOnGrid);
    m_ui->addGridCheck->setChecked(options.AddGrid);
    m_ui->addOverlayCheck->setChecked(options.AddOverlay);
    switch (options.ScaleMethod) {
    case kScaleMatch:
        m_ui->scaleMatchRadio->setChecked(true);
        break;
    case kScaleUse:
        m_ui->scaleUseRadio->setChecked(true);
        break;
    case kScaleRemember:
        m_ui->scaleRememberRadio->setChecked(true);
        break;
    default:
        m_ui->scaleDontChangeRadio->setChecked(true);
        break;
    }
    FillScaleCombo(options.UserScale);
    // Chosen by name: a style whose name the combo lacks gives -1, and nothing is chosen.
    m_ui->lineStyleCombo->setCurrentIndex(m_ui->lineStyleCombo->findText(LineStyleName(options.LineStyle)));
    SelectIndex(m_ui->altitudeUnitsCombo, options.AltitudeUnits);
    SelectIndex(m_ui->distanceUnitsCombo, options.DistanceUnits);
    m_ui->textColourButton->SetColour(options.FeatureFontColor);
    m_ui->trackColourButton->SetColour(options.TrackColor);
    m_ui->routeColourButton->SetColour(options.RouteColor);
    m_ui->pointColourButton->SetColour(options.PointColor);
}

bool COptionsDialog::SaveControls()
{
    // New features take the height: what their dialogs would refuse is refused here.
    const std::optional<int32_t> height = CBaseUserFeaturePropertiesDialog::CheckTextHeight(m_ui->fontHeightEdit);
    // A refused height stops the save before any option is written.
    if (!height)
        return false;
    CQuillonOptions& options = *m_pOptions;
    options.SetMapPath(tarnwick::FromQString(m_ui->mapPathEdit->text()));
    options.SecondaryMapPath = tarnwick::FromQString(m_ui->secondaryMapPathEdit->text());
    options.DatabasePath = tarnwick::FromQString(m_ui->databasePathEdit->text());
    options.FeatureFontHeight = *height;
    // A combo with nothing chosen gives -1, which is stored as 0; the same holds for the combos
    // below.
    options.LatLonFormat = std::max(0, m_ui->latLonFormatCombo->currentIndex());
    options.FeatureFontName = tarnwick::FromQString(m_ui->fontCombo->currentText());
    options.FeatureFontStyle = std::max(0, m_ui->fontStyleCombo->currentIndex());
    options.ShowUserFeaturesOnPrintout = m_ui->printoutFeaturesCheck->isChecked();
    options.ShowUserFeaturesOnScreen = m_ui->screenFeaturesCheck->isChecked();
    options.ShowDescriptionOnPopups = m_ui->popupDescriptionCheck->isChecked();
    options.TicksOnPrintout = m_ui->ticksCheck->isChecked();
    options.DontAlignPrintoutOnGrid = m_ui->dontAlignCheck->isChecked();
    options.AddGrid = m_ui->addGridCheck->isChecked();
    options.AddOverlay = m_ui->addOverlayCheck->isChecked();
    // With no radio checked, don't change is stored.
    if (m_ui->scaleRememberRadio->isChecked())
        options.ScaleMethod = kScaleRemember;
    else if (m_ui->scaleMatchRadio->isChecked())
        options.ScaleMethod = kScaleMatch;
    else if (m_ui->scaleUseRadio->isChecked())
        options.ScaleMethod = kScaleUse;
    else
        options.ScaleMethod = kScaleDontChange;
    // The item data is an index into kUserScales, not the percent, so UserScale stores the index;
    // with nothing chosen, the data is invalid and the default is stored.
    const QVariant scale = m_ui->userScaleCombo->currentData();
    options.UserScale = scale.isValid() ? scale.toInt() : kDefaultUserScale;
    options.LineStyle = std::max(0, LineStyleFromName(m_ui->lineStyleCombo->currentText().toStdString()));
    options.AltitudeUnits = std::max(0, m_ui->altitudeUnitsCombo->currentIndex());
    options.DistanceUnits = std::max(0, m_ui->distanceUnitsCombo->currentIndex());
    options.FeatureFontColor = m_ui->textColourButton->GetColour();
    options.TrackColor = m_ui->trackColourButton->GetColour();
    options.RouteColor = m_ui->routeColourButton->GetColour();
    options.PointColor = m_ui->pointColourButton->GetColour();
    return true;
}

void COptionsDialog::FillFontCombo(const CStringX& face)
{
    m_ui->fontCombo->clear();
    const QStringList families = QFontDatabase::families();
    const QString current = tarnwick::ToQString(face);
    // A stored face this machine lacks (the default "Arial" on most Linux
    // desktops) stays chosen, so that saving keeps it.
    if (!current.isEmpty() && !families.contains(current))
        m_ui->fontCombo->addItem(current);
    // A family already listed is not added again.
    for (const QString& family : families)
        if (m_ui->fontCombo->findText(family, Qt::MatchExactly) < 0)
            m_ui->fontCombo->addItem(family);
    // The exact match picks the stored face, whether it was added above or is one of the machine's
    // families.
    m_ui->fontCombo->setCurrentIndex(m_ui->fontCombo->findText(current, Qt::MatchExactly));
}

void COptionsDialog::FillScaleCombo(int userScale)
{
    m_ui->userScaleCombo->clear();
    for (int i = 0; i < static_cast<int>(std::size(kUserScales)); ++i)
        m_ui->userScaleCombo->addItem(UserScaleText(kUserScales[i]), i);
    SelectIndex(m_ui->userScaleCombo, m_ui->userScaleCombo->findData(userScale));
}

void COptionsDialog::Browse(QLineEdit* edit, const char* title)
{
    const CStringX folder = BrowseForFolder(this, title);
    // An empty folder from the browse leaves the edit as it was.
    if (!folder.IsEmpty())
        edit->setText(tarnwick::ToQString(folder));
}
