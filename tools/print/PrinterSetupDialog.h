// CPrinterSetupDialog: edits one printer's settings: which printer, the
// orientation, the margins in whole millimetres, the report font and the
// driver's own settings; it warns before accepting margins narrower than the
// edge the printer cannot reach.
#pragma once

#include "foundation/DialogFX.h"
#include "foundation/Printer.h"
#include "foundation/StringX.h"

#include <QRect>

#include <memory>
#include <optional>

class CAppStateData;
class QComboBox;

namespace Ui {
class PrinterSetupDialog;
}

class CPrinterSetupDialog : public CDialogFX {
    Q_OBJECT
public:
    static constexpr uint32_t kTemplateId = 32000;
    // The record of the application-state store that keeps the dialog's position.
    static constexpr const char* kSettingsName = "PrinterSetupDialog";

    explicit CPrinterSetupDialog(QWidget* parent = nullptr);
    ~CPrinterSetupDialog() override;

    // Set by the caller before the dialog runs; neither is owned.
    void SetAppState(CAppStateData* appState) { m_pAppState = appState; }
    void SetPrinter(CPrinter* printer) { m_pPrinter = printer; }

    void LoadFromPrinter(const CPrinter& printer);
    void ApplyToPrinter(CPrinter& printer) const;

    void OnSelChangePrinter();
    // The driver's page settings for the chosen printer; OK there replaces
    // the settings being edited, Cancel keeps them.
    void OnProperties();
    void FillPrinterList();
    void FillFontList();

    bool UpdateData(bool saveAndValidate) override;
    void SaveSettings() override;
    void RestoreSettings();

    // The driver settings being edited (none: the chosen printer's own).
    const std::optional<PrinterDriverSettings>& GetDriverSettings() const { return m_DevMode; }

    // The colour button's swatch: the button shrunk by a sixth of its height
    // on every side, two thirds of its height wide.
    static QRect SwatchRect(const QRect& button);

    // Selects the first item that begins with the text, ignoring case, as a
    // list's select-string does; the selection stays when none does.
    static void SelectString(QComboBox* combo, const CStringX& text);

private:
    // Margins narrower than the printer's unprintable edges ask whether to
    // go on; false when the user says no.
    bool CheckMargins() const;

    std::unique_ptr<Ui::PrinterSetupDialog> m_ui;
    CAppStateData* m_pAppState = nullptr;
    CPrinter* m_pPrinter = nullptr;
    CStringX m_strPrinterName;
    CStringX m_strFaceName;
    std::optional<PrinterDriverSettings> m_DevMode;
    bool m_bLandscape = false;
    int32_t m_nBottom = 0;
    int32_t m_nLeft = 0;
    int32_t m_nRight = 0;
    int32_t m_nTop = 0;
    int32_t m_nFontSize = 0;
    int32_t m_bBold = 0;
    int32_t m_bItalic = 0;
    int32_t m_bUnderline = 0;
    uint32_t m_Colour = 0;
};
