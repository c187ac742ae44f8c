// CTabbedOptionsDialog: "Edit map options", the program options on three
// pages ("General", "GPS", "3D"). The pages edit the dialog's own copy of the
// options, so Cancel, also after a page refused a value, leaves the caller's
// record as it was; after Save the caller takes the copy.
#pragma once

#include "foundation/DialogFX.h"
#include "foundation/QuillonOptions.h"
#include "gps/GPSOptionsDialog.h"

#include <array>
#include <memory>

namespace Ui {
class TabbedOptionsDialog;
}

class COptionsDialog;
class C3DOptionsDialog;

class CTabbedOptionsDialog : public CDialogFX {
    Q_OBJECT
public:
    static constexpr uint32_t kTemplate = 284;
    // The dialog's settings blob: its position and the page last shown ("Tab").
    static constexpr const char* kSettingsRecord = "Options";
    enum Page { kGeneralPage, kGpsPage, k3DPage, kPageCount };

    explicit CTabbedOptionsDialog(QWidget* parent = nullptr);
    ~CTabbedOptionsDialog() override;

    void SetOptions(const CQuillonOptions& options) { m_options = options; }
    // The options as the pages left them; after Save, the ones to keep.
    const CQuillonOptions& GetOptions() const { return m_options; }
    void SetGpsHost(GpsOptionsHost host);

    // Load: the settings blob, then every page. Save: the pages in the order
    // General, GPS, 3D; the first that refuses a value is shown and keeps the
    // dialog open.
    bool UpdateData(bool saveAndValidate) override;
    bool OnInitDialog() override;
    // Position and "Tab", on Save and on Cancel.
    void SaveSettings() override;

    // Selects the tab, and focuses the page and its first field.
    void ShowPage(int page);
    int GetCurrentPage() const;

    COptionsDialog& GeneralPage() const { return *m_general; }
    CGPSOptionsDialog& GpsPage() const { return *m_gps; }
    C3DOptionsDialog& ThreeDPage() const { return *m_3d; }

private:
    tarnwick::DialogPage* PageAt(int page) const;
    QWidget* FirstFieldOf(int page) const;

    std::unique_ptr<Ui::TabbedOptionsDialog> m_ui;
    CQuillonOptions m_options;
    COptionsDialog* m_general = nullptr;
    CGPSOptionsDialog* m_gps = nullptr;
    C3DOptionsDialog* m_3d = nullptr;
    int m_nTab = 0;
};
