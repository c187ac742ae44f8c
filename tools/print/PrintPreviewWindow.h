// CPrintPreviewWindow: what the map and 3D print previews share: the view's
// link, the preview's id, the "Rebuild" slot the view calls by name, and a
// closing the view hears of once.
#pragma once

#include "foundation/DialogFX.h"

namespace tarnwick {
class IPrintViewLink;
} // namespace tarnwick

class CPrintPreviewWindow : public CDialogFX {
    Q_OBJECT
public:
    void SetLink(tarnwick::IPrintViewLink* link) { m_pLink = link; }
    void SetPreviewId(int id) { m_nPreviewId = id; }
    int GetPreviewId() const { return m_nPreviewId; }

public slots:
    // The view's word that the printer or the map changed: built again.
    void Rebuild();

protected:
    CPrintPreviewWindow(uint32_t templateId, int previewId, QWidget* parent);

    tarnwick::IPrintViewLink* Link() const { return m_pLink; }
    // Keeps the window's placement under the name for its page.
    virtual void StorePlacement() = 0;
    void closeEvent(QCloseEvent* event) override;

private:
    tarnwick::IPrintViewLink* m_pLink = nullptr;
    int m_nPreviewId;
    bool m_bClosed = false;
};
