/*
 * Edits a CPrinter's margins, orientation, printer, caption font, colour and driver settings.
 * UpdateData(false) loads the printer into the member fields and fills the controls.
 * UpdateData(true) validates the controls, stores them in the members, warns about margins outside
 * the printable area, and only then writes the printer. Margins are whole millimetres here and
 * tenths of a millimetre in the printer. Driver settings stay unset until the properties dialog is
 * accepted, and choosing another printer drops them.
 */
#include "tools/print/PrinterSetupDialog.h"

#include "ui_PrinterSetupDialog.h"

#include "foundation/AppStateData.h"
#include "foundation/ByteStream.h"
#include "foundation/DialogPrompts.h"
#include "foundation/ParameterStreamer.h"
#include "editing/ColourSwatchButton.h"
#include "platform/MessageBox.h"
#include "platform/Printers.h"

#include <QFontDatabase>
#include <QPageSetupDialog>
#include <QPrinter>

#include <limits>

namespace {

// Margins are kept in tenths of a millimetre in 32 bits: typed millimetres must fit ten times over.
constexpr int32_t kLargestMargin = std::numeric_limits<int32_t>::max() / 10;
// Both bounds keep ten times a margin within int32: 214748364 * 10 = 2147483640.
constexpr int32_t kSmallestMargin = std::numeric_limits<int32_t>::min() / 10;

QString ToQString(const CStringX& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The least margin in whole millimetres, half up, of an unprintable edge in device pixels.
int LeastMargin(int offset, double pixelsPerTenth)
{
    // For example, an offset of 120 pixels at 600 dpi is about 2.362 pixels a tenth, so 120 /
    // 2.362 = 50.8 tenths; divided by 10 that is 5.08 mm, plus 0.5 gives 5.58, which truncates to
    // 5.
    return static_cast<int>(offset / pixelsPerTenth / 10 + 0.5);
}

} // namespace

CPrinterSetupDialog::CPrinterSetupDialog(QWidget* parent)
    : CDialogFX(kTemplateId, parent), m_ui(std::make_unique<Ui::PrinterSetupDialog>())
{
    m_ui->setupUi(this);
    connect(m_ui->printerCombo, &QComboBox::activated, this, [this] { OnSelChangePrinter(); });
    connect(m_ui->propertiesButton, &QPushButton::clicked, this, [this] { OnProperties(); });
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &CPrinterSetupDialog::accept);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &CPrinterSetupDialog::reject);
    m_ui->colourButton->SetGeometry({1, SwatchRect, false});
}

QRect CPrinterSetupDialog::SwatchRect(const QRect& button)
{
    const int height = button.height();
    // A button 30 high gives an inset of 5 and a 20x20 swatch at its left end.
    const int inset = height / 6;
    QRect swatch = button.adjusted(inset, inset, -inset, -inset);
    swatch.setWidth(height * 2 / 3);
    return swatch;
}

CPrinterSetupDialog::~CPrinterSetupDialog() = default;

void CPrinterSetupDialog::LoadFromPrinter(const CPrinter& printer)
{
    // Dividing by 10 truncates, so a margin of 57 tenths shows as 5 mm and is written back as 50.
    m_nLeft = printer.m_leftMargin / 10;
    m_nRight = printer.m_rightMargin / 10;
    m_nTop = printer.m_topMargin / 10;
    m_nBottom = printer.m_bottomMargin / 10;
    m_bLandscape = printer.m_landscape;
    // With none chosen, the printer that prints: OK makes it the chosen one.
    m_strPrinterName = printer.GetPrinterName();
    // An empty name is replaced by the default printer choice, which OK then stores.
    if (m_strPrinterName.IsEmpty())
        m_strPrinterName = tarnwick::DefaultPrinterChoice();
    m_bBold = printer.m_bold;
    m_bItalic = printer.m_italic;
    m_bUnderline = printer.m_underline;
    m_strFaceName = printer.GetFaceName();
    m_nFontSize = printer.m_fontHeight;
    m_Colour = printer.m_colour;
    // The reset comes first, so a printer without driver settings leaves none over from an earlier
    // load.
    m_DevMode.reset();
    if (const PrinterDriverSettings* driver = printer.GetDevMode())
        m_DevMode = *driver;
}

void CPrinterSetupDialog::ApplyToPrinter(CPrinter& printer) const
{
    printer.m_leftMargin = m_nLeft * 10;
    printer.m_rightMargin = m_nRight * 10;
    printer.m_topMargin = m_nTop * 10;
    printer.m_bottomMargin = m_nBottom * 10;
    printer.m_landscape = m_bLandscape;
    printer.SetPrinterName(m_strPrinterName);
    // Driver settings are cleared before the new name takes effect. Edited settings are then
    // copied in; otherwise LoadDevMode runs for the name just set.
    printer.SetDevMode(nullptr);
    printer.m_bold = m_bBold != 0;
    printer.m_italic = m_bItalic != 0;
    printer.m_underline = m_bUnderline != 0;
    printer.SetFaceName(m_strFaceName);
    printer.m_fontHeight = m_nFontSize;
    printer.m_colour = m_Colour;
    if (m_DevMode)
        printer.SetDevMode(&*m_DevMode);
    else
        printer.LoadDevMode();
}

void CPrinterSetupDialog::SelectString(QComboBox* combo, const CStringX& text)
{
    const QString prefix = ToQString(text);
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemText(i).startsWith(prefix, Qt::CaseInsensitive)) {
            combo->setCurrentIndex(i);
            return;
        }
}

void CPrinterSetupDialog::FillPrinterList()
{
    QComboBox* combo = m_ui->printerCombo;
    combo->clear();
    for (const std::string& name : tarnwick::ListPrinters())
        combo->addItem(QString::fromStdString(name));
    // Nothing chosen until the printer's name is looked for.
    combo->setCurrentIndex(-1);
    FillFontList();
}

void CPrinterSetupDialog::FillFontList()
{
    // The faces of a printer the system does not know cannot be had: the list stays as it is.
    if (!tarnwick::IsKnownPrinter(m_strPrinterName))
        return;
    QComboBox* combo = m_ui->fontCombo;
    combo->clear();
    for (const QString& family : QFontDatabase::families())
        if (combo->findText(family, Qt::MatchFixedString) < 0)
            combo->addItem(family);
    // Nothing is selected here, so SelectString decides, and a face not in the list leaves the
    // index at -1.
    combo->setCurrentIndex(-1);
}

bool CPrinterSetupDialog::UpdateData(bool save)
{
    if (!save) {
        // Reloading from the printer first means the controls show its current values, not ones
        // left from an earlier edit.
        if (m_pPrinter)
            LoadFromPrinter(*m_pPrinter);
        for (auto [edit, value] : {std::pair{m_ui->leftEdit, m_nLeft}, {m_ui->rightEdit, m_nRight},
                                   {m_ui->topEdit, m_nTop}, {m_ui->bottomEdit, m_nBottom},
                                   {m_ui->sizeEdit, m_nFontSize}})
            edit->setText(QString::number(value));
        m_ui->boldCheck->setChecked(m_bBold != 0);
        m_ui->italicCheck->setChecked(m_bItalic != 0);
        m_ui->underlineCheck->setChecked(m_bUnderline != 0);
        m_ui->colourButton->SetColour(static_cast<int32_t>(m_Colour));
        RestoreSettings();
        FillPrinterList();
        // The name comes from LoadFromPrinter above, so the printer list must be filled before it
        // is looked up.
        SelectString(m_ui->printerCombo, m_strPrinterName);
        FillFontList();
        SelectString(m_ui->fontCombo, m_strFaceName);
        (m_bLandscape ? m_ui->landscapeRadio : m_ui->portraitRadio)->setChecked(true);
        // The button is disabled without a name, matching OnProperties, which does nothing then.
        m_ui->propertiesButton->setEnabled(!m_strPrinterName.IsEmpty());
        return true;
    }

    // Margins are integers whose tenths fit in 32 bits; the font size any integer.
    int32_t margins[4] = {};
    QLineEdit* const marginEdits[4] = {m_ui->leftEdit, m_ui->rightEdit, m_ui->topEdit, m_ui->bottomEdit};
    for (int i = 0; i < 4; ++i) {
        // A field failing its check returns before any member changes, because members are
        // assigned only after all five pass.
        const std::optional<int32_t> margin = tarnwick::CheckIntegerField(marginEdits[i], kSmallestMargin, kLargestMargin);
        if (!margin)
            return false;
        margins[i] = *margin;
    }
    const std::optional<int32_t> size = tarnwick::CheckIntegerField(m_ui->sizeEdit);
    if (!size)
        return false;
    m_nLeft = margins[0];
    m_nRight = margins[1];
    m_nTop = margins[2];
    m_nBottom = margins[3];
    m_nFontSize = *size;
    m_bBold = m_ui->boldCheck->isChecked();
    m_bItalic = m_ui->italicCheck->isChecked();
    m_bUnderline = m_ui->underlineCheck->isChecked();
    // A combo at -1, where the stored name matched no entry, keeps the previous name rather than
    // emptying it.
    if (m_ui->printerCombo->currentIndex() >= 0)
        m_strPrinterName = m_ui->printerCombo->currentText().toStdString();
    if (m_ui->fontCombo->currentIndex() >= 0)
        m_strFaceName = m_ui->fontCombo->currentText().toStdString();
    m_bLandscape = m_ui->landscapeRadio->isChecked();
    m_Colour = static_cast<uint32_t>(m_ui->colourButton->GetColour());
    // By this point the members hold the new values; a "No" returns false with the printer left
    // unchanged.
    if (!CheckMargins())
        return false;
    if (m_pPrinter)
        ApplyToPrinter(*m_pPrinter);
    return true;
}

bool CPrinterSetupDialog::CheckMargins() const
{
    // The printer as it would be, read for the chosen printer and orientation.
    CPrinter chosen;
    // A throwaway printer gets the values about to be saved, so its resolution and offsets belong
    // to the chosen printer and orientation.
    ApplyToPrinter(chosen);
    const double pxX = chosen.GetHorizontalResolution();
    const double pxY = chosen.GetVerticalResolution();
    // A printer whose metrics cannot be read has no edge to compare with.
    if (pxX <= 0 || pxY <= 0)
        return true;
    const int horizontal = LeastMargin(chosen.GetHorizontalOffset(), pxX);
    const int vertical = LeastMargin(chosen.GetVerticalOffset(), pxY);
    // Left and right margins are compared with the horizontal edge, top and bottom with the
    // vertical one; with an edge of 5, a left margin of 4 brings up the question.
    if (m_nLeft >= horizontal && m_nRight >= horizontal && m_nTop >= vertical && m_nBottom >= vertical)
        return true;
    const std::string question = "Margins are outside the printable area (" + std::to_string(horizontal) + ", " +
                                 std::to_string(vertical) + ")\nContinue?";
    return tarnwick::ShowMessageBox(question, "Warning", tarnwick::MessageButtons::YesNo,
                                    tarnwick::MessageIcon::Warning) == tarnwick::MessageAnswer::Yes;
}

void CPrinterSetupDialog::OnSelChangePrinter()
{
    if (m_ui->printerCombo->currentIndex() < 0)
        return;
    m_strPrinterName = m_ui->printerCombo->currentText().toStdString();
    FillFontList();
    SelectString(m_ui->fontCombo, m_strFaceName);
    m_ui->propertiesButton->setEnabled(true);
    // The new printer starts from its own driver's settings.
    m_DevMode.reset();
}

void CPrinterSetupDialog::OnProperties()
{
    if (m_strPrinterName.IsEmpty())
        return;
    // Editing starts from earlier edits, or else from the printer's defaults. If those cannot be
    // loaded, or no device is made, no dialog opens.
    std::optional<PrinterDriverSettings> start = m_DevMode;
    if (!start) {
        CPrinter defaults;
        defaults.SetPrinterName(m_strPrinterName);
        if (!defaults.LoadDevMode())
            return;
        start = *defaults.GetDevMode();
    }
    std::unique_ptr<QPrinter> device = tarnwick::MakePrinterDevice(m_strPrinterName);
    if (!device)
        return;
    start->ApplyTo(m_strPrinterName, *device);
    QPageSetupDialog dialog(device.get(), this);
    // Only an accepted dialog replaces the settings; Cancel keeps the earlier ones, or none.
    if (dialog.exec() == QDialog::Accepted)
        m_DevMode = PrinterDriverSettings::FromDevice(*device);
}

void CPrinterSetupDialog::SaveSettings()
{
    if (!m_pAppState)
        return;
    CByteStream record;
    {
        CParameterStreamer block(record, CParameterStreamer::modeWrite);
        SavePosition(block);
    }
    m_pAppState->SetStream(kSettingsName, record);
}

void CPrinterSetupDialog::RestoreSettings()
{
    // With no app state or no stored record, the dialog keeps its current placement.
    CByteStream* record = m_pAppState ? m_pAppState->GetStream(kSettingsName) : nullptr;
    if (!record)
        return;
    // Reading rewinds to the start, whatever position earlier reads left.
    record->SetPosition(0);
    CParameterStreamer block(*record, CParameterStreamer::modeRead);
    RestorePosition(block);
}
