// COptionsDialog: the "General" page of the options dialog: the map and
// database folders, the defaults of new user features (label font, height,
// style, colours, line style), display and printout switches, the scaling
// rule when the series changes, and the units.
#pragma once

#include "foundation/DialogPage.h"
#include "foundation/QuillonOptions.h"

#include <memory>

namespace Ui {
class OptionsDialog;
}

class QLineEdit;

class COptionsDialog : public tarnwick::DialogPage {
    Q_OBJECT
public:
    static constexpr uint32_t kTemplate = 155;
    // The user scales offered for "Use this scale", in percent; "UserScale" is the index.
    static constexpr int kUserScales[] = {33, 50, 75, 100, 150, 200, 300, 400};
    static constexpr int kDefaultUserScale = 3;

    explicit COptionsDialog(QWidget* parent = nullptr);
    ~COptionsDialog() override;

    // The record the page edits; it must outlive the page.
    void SetOptions(CQuillonOptions* options) { m_pOptions = options; }

    // Load: the record into the controls. Save: the controls into the record;
    // a font height that a feature's dialog would refuse keeps the page open.
    bool UpdateData(bool saveAndValidate) override;
    // The field that gets the focus when the page is shown.
    QWidget* FirstField() const;

    // "  33 %" .. " 400 %": the scale right-aligned in four characters.
    static QString UserScaleText(int percent);

private:
    void LoadControls();
    bool SaveControls();
    void FillFontCombo(const CStringX& face);
    void FillScaleCombo(int userScale);
    void Browse(QLineEdit* edit, const char* title);

    std::unique_ptr<Ui::OptionsDialog> m_ui;
    CQuillonOptions* m_pOptions = nullptr;
};
