// CGPSOptionsDialog: the "GPS" page of the options dialog: the receiver's
// protocol, port and port settings, defaults of features from a receiver, the
// delete-warning margin, the capture pointer colour, the short-name lengths,
// the track-to-route limits and the dubious-spacing check. "Set from GPS"
// takes the name lengths from the unit connected.
#pragma once

#include "foundation/DialogPage.h"
#include "foundation/QuillonOptions.h"

#include <functional>
#include <memory>
#include <optional>

namespace Ui {
class GPSOptionsDialog;
}

class CGPS;

// What "Set from GPS" asks of the program: describe the unit the options
// name (false when none answers), and hold the main window open meanwhile.
struct GpsOptionsHost {
    std::function<bool(CGPS& unit, const CQuillonOptions& options)> describe;
    std::function<void(bool allow)> allowClose;
};

class CGPSOptionsDialog : public tarnwick::DialogPage {
    Q_OBJECT
public:
    static constexpr uint32_t kTemplate = 285;
    static constexpr int32_t kPortUsb = CQuillonOptions::kPortUsb;
    static constexpr int32_t kPortAuto = CQuillonOptions::kPortAutomatic;
    static constexpr int32_t kPortMass = CQuillonOptions::kPortMassStorage;
    static constexpr int kColourCount = CQuillonOptions::kGPSColorChoices.maximum + 1;

    explicit CGPSOptionsDialog(QWidget* parent = nullptr);
    ~CGPSOptionsDialog() override;

    void SetOptions(CQuillonOptions* options) { m_pOptions = options; }
    void SetHost(GpsOptionsHost host) { m_host = std::move(host); }

    // Load: the record into the controls. Save: the controls into the record;
    // a field that is not acceptable keeps the page open with its prompt.
    bool UpdateData(bool saveAndValidate) override;
    QWidget* FirstField() const;

    // The port text of "GPSComPort": "USB", "AUTO", "MASS" or the number.
    static QString PortText(int32_t port);
    // The port of a text: the three names exactly, or decimal digits only
    // within 32 bits; nothing for any other text.
    static std::optional<int32_t> PortFromText(const QString& text);

    // The "Set from GPS" button.
    void OnSetFromGps();

private:
    std::unique_ptr<Ui::GPSOptionsDialog> m_ui;
    CQuillonOptions* m_pOptions = nullptr;
    GpsOptionsHost m_host;
};
