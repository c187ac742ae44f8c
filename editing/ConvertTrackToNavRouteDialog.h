// CConvertTrackToNavRouteDialog: how a track or route becomes a navigation
// route: the most waypoints it may have, the largest distance by which it
// may depart from the track, and whether its waypoints show their names.
#pragma once

#include "foundation/DialogFX.h"
#include "foundation/QuillonOptions.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace Ui {
class ConvertTrackToNavRouteDialog;
}

class QLineEdit;

class CConvertTrackToNavRouteDialog : public CDialogFX {
    Q_OBJECT
public:
    static constexpr uint32_t kTemplate = 236;
    static constexpr const char* kPositionRecord = "ConvertTrack";
    // The options hold the points a conversion starts from.
    static constexpr uint32_t kMinNavPoints = CQuillonOptions::kTrackConvertMaxPointsRange.minimum;
    static constexpr uint32_t kMaxNavPoints = CQuillonOptions::kTrackConvertMaxPointsRange.maximum;

    explicit CConvertTrackToNavRouteDialog(QWidget* parent = nullptr);

    // The numbers typed into the fields: the waypoints within
    // kMinNavPoints..kMaxNavPoints, the deviation an unsigned integer up to
    // maximum (here any of 32 bits; the options' signed field holds less);
    // after the prompt, nothing. The options' defaults are held to them too.
    static std::optional<uint32_t> CheckMaxNavPoints(QLineEdit* edit);
    static std::optional<uint32_t> CheckTargetDeviation(QLineEdit* edit, uint32_t maximum);
    ~CConvertTrackToNavRouteDialog() override;

    // Set by the caller before the dialog runs; the user's values after OK.
    uint32_t m_nMaxNavPoints = 0;
    uint32_t m_nTargetMaxDeviation = 0; // metres
    bool m_bShowPointNames = false;

    // Both numbers are unsigned 32-bit integers, the points within 2..1000.
    bool UpdateData(bool saveAndValidate) override;
    // The position, on OK and on Cancel.
    void SaveSettings() override;

private:
    std::unique_ptr<Ui::ConvertTrackToNavRouteDialog> m_ui;
};
