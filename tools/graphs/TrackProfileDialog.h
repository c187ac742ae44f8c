// CTrackProfileDialog: the modeless "Track profiles" window: the graph tabs
// under an Action menu that copies or saves the graph shown.
#pragma once

#include "foundation/DialogFX.h"

class CTrackProfileTabCtrl;

class CTrackProfileDialog : public CDialogFX {
    Q_OBJECT
public:
    static constexpr uint32_t kTemplateId = 185;
    static constexpr const char* kPlacementName = "TrackProfilesDialog";
    enum Command : int { kCopyCommand = 192, kSaveAsCommand = 193 };

    // The window deletes itself once it is closed.
    explicit CTrackProfileDialog(QWidget* parent = nullptr);
    ~CTrackProfileDialog() override;

    CTrackProfileTabCtrl& GetTabCtrl() { return *m_pTabCtrl; }
    void ShowGraph(int index);
    bool OnInitDialog() override;

protected:
    void SaveSettings() override;

private:
    CTrackProfileTabCtrl* m_pTabCtrl = nullptr;
    bool m_bFirstTime = true;
};
