// CLegendDialog: the legend of the current map series, drawn from its legend
// series by a viewport of its own whose one segment fills the window's width.
// The window keeps its height at 1.8 times its width: a drag of its edges is
// answered once the drag has settled.
#pragma once

#include "foundation/DialogFX.h"
#include "foundation/QuillonOptions.h"
#include "foundation/StringX.h"
#include "render/BackBufferWindow.h"

#include <memory>

class CQuillonViewPort;
class CSourceMap;

namespace tarnwick {
class SizeMoveWatch;
}

class CLegendDialog : public CDialogFX {
    Q_OBJECT
public:
    static constexpr uint32_t kTemplateId = 290;
    // Where the window's placement is kept.
    static constexpr const char* kPlacementRecord = "Legend";
    // Height = width × 18 / 10.
    static constexpr int kHeightTenths = 18;

    explicit CLegendDialog(QWidget* parent = nullptr);
    ~CLegendDialog() override;

    // The display options the legend is drawn with (a copy: the window may outlive the view).
    void SetOptions(const CQuillonOptions& options) { m_Options = options; }
    // The window's title (the legend series' display name; empty keeps the default).
    void SetTitle(const CStringX& title);
    // Draws this series, which the window keeps, from its origin.
    void SetLegendMap(std::unique_ptr<CSourceMap> series);
    // Makes the height 1.8 times the width, scales the viewport to the width,
    // redraws and keeps the placement.
    void FitToWindow();

    CQuillonViewPort* GetViewPort() const { return m_pViewPort.get(); }
    const CSourceMap* GetLegendMap() const { return m_pSeries.get(); }
    bool IsSizing() const { return m_bSizing; }
    const tarnwick::BackBufferWindow& GetBackBuffer() const { return m_buffer; }

    bool OnInitDialog() override;
    void SaveSettings() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Widened for its title, the legend keeps its proportions and fills the width.
    void OnWidenedForTitle() override { FitToWindow(); }

private:
    void OnSizeMoveStarted();
    void OnSizeMoveSettled();

    std::unique_ptr<CSourceMap> m_pSeries;
    std::unique_ptr<CQuillonViewPort> m_pViewPort;
    tarnwick::BackBufferWindow m_buffer;
    tarnwick::SizeMoveWatch* m_watch;
    bool m_bSizing = false;
    bool m_bPainting = false;
    CQuillonOptions m_Options;
    CStringX m_strTitle;
};
