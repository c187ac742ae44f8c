// C3DPrintPreviewDialog: the 3D view as it would print, rendered once into a
// bitmap 2048 pixels wide at the page's shape and stretched over the window.
#pragma once

#include "foundation/DIBSection.h"
#include "tools/print/PrintPreviewWindow.h"

#include <memory>

class C3DQuillonBitmapViewPort;

namespace tarnwick {
class SizeMoveWatch;
} // namespace tarnwick

class C3DPrintPreviewDialog : public CPrintPreviewWindow {
    Q_OBJECT
public:
    static constexpr uint32_t kTemplateId = 291;
    // The width of the rendered picture.
    static constexpr int kBitmapWidth = 2048;

    explicit C3DPrintPreviewDialog(QWidget* parent = nullptr);
    ~C3DPrintPreviewDialog() override;

    // Takes the page's 3D viewport (its view rectangle the page in printer
    // pixels) and renders the picture from (0, 0) at the page's shape; the
    // arrow keeps its share of the picture's width. False, and no picture,
    // when the rendering fails. Given before the window shows, the page
    // chooses the placement the window opens at.
    bool SetViewPort(std::unique_ptr<C3DQuillonBitmapViewPort> viewport);

    // Page height / page width; 1 until a viewport is set.
    double GetAspect() const { return m_dAspect; }
    const DIBSection& GetBitmap() const { return m_Bitmap; }
    const C3DQuillonBitmapViewPort* GetViewPort() const { return m_pViewPort.get(); }
    const char* PlacementName() const { return m_dAspect < 1 ? "3DPrintPreviewL" : "3DPrintPreviewP"; }

protected:
    bool OnInitDialog() override;
    double GetPageAspect() const override { return m_dAspect; }
    void paintEvent(QPaintEvent* event) override;
    void StorePlacement() override;

private:
    void KeepAspect();

    std::unique_ptr<C3DQuillonBitmapViewPort> m_pViewPort;
    DIBSection m_Bitmap;
    double m_dAspect = 1.0;
    tarnwick::SizeMoveWatch* m_pWatch;
};
