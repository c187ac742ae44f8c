// CPrintPreviewWindow: what the map and 3D print previews share: the view's
// link, the preview's id, the "Rebuild" slot the view calls by name, and a
// closing the view hears of once.
#pragma once

#include "foundation/DialogFX.h"

#include <string_view>

namespace tarnwick {
class IPrintViewLink;
} // namespace tarnwick

class CPrintPreviewWindow : public CDialogFX {
    Q_OBJECT
public:
    void SetLink(tarnwick::IPrintViewLink* link) { m_pLink = link; }
    void SetPreviewId(int id) { m_nPreviewId = id; }
    int GetPreviewId() const { return m_nPreviewId; }

    // Its size when nothing of its own is stored: a quarter of the screen
    // wide (the least a stored placement is given), at the page's shape.
    QSize sizeHint() const override;
    // Escape closes the window as its close button does.
    void OnCancel() override;

public slots:
    // The view's word that the printer or the map changed: built again.
    void Rebuild();

protected:
    CPrintPreviewWindow(uint32_t templateId, int previewId, QWidget* parent);

    tarnwick::IPrintViewLink* Link() const { return m_pLink; }
    // Page height / page width of what the window shows (1 before it knows).
    virtual double GetPageAspect() const = 0;
    // Keeps the window's placement under the name for its page.
    virtual void StorePlacement() = 0;
    // As the window opens: the placement stored under the name, or, with none,
    // the window's default size centred on the main window.
    void RestoreOpeningPlacement(std::string_view name);
    void closeEvent(QCloseEvent* event) override;

private:
    tarnwick::IPrintViewLink* m_pLink = nullptr;
    int m_nPreviewId;
    bool m_bClosed = false;
};
