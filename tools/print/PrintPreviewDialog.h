// CPrintPreviewDialog: a modeless window showing a map page as the map
// printer would print it, scaled into the window at the page's shape. The
// view opens it for the screen centre and for a page of the page navigator;
// its right-click menu saves the page at the printer's resolution.
#pragma once

#include "foundation/StringX.h"
#include "tools/print/PrintPreviewWindow.h"
#include "tools/print/WidgetViewWindow.h"

#include <QImage>

#include <memory>
#include <optional>

class CBaseQuillonViewPort;
class CPrinter;

namespace tarnwick {
class SizeMoveWatch;
} // namespace tarnwick

class CPrintPreviewDialog : public CPrintPreviewWindow {
    Q_OBJECT
public:
    static constexpr uint32_t kTemplateId = 156;
    static constexpr int kSaveHighQualityCommand = 116;
    static constexpr int kToggleOrientationCommand = 31886;
    static constexpr int kPrintMapCommand = 31785;

    explicit CPrintPreviewDialog(QWidget* parent = nullptr);
    ~CPrintPreviewDialog() override;

    // Set by the caller before the window shows.
    void SetCaption(const CStringX& caption) { m_strCaption = caption; }
    void SetPrinter(CPrinter* printer) { m_pPrinter = printer; }
    // The orientation the placement was last restored for.
    void SetLandscape(bool landscape) { m_bLandscape = landscape; }

    // Shows the page of the source, a print viewport the caller keeps: the
    // window takes the page's shape and the placement of its orientation.
    void SetViewPort(const CBaseQuillonViewPort& source);
    // Moves the shown page to the source's centre.
    void SetCentre(const CBaseQuillonViewPort& source);

    // The page as printed, drawn at the printer's resolution into an image;
    // none without a page.
    std::optional<QImage> RenderPage();
    void OnSaveHighQuality();

    const CBaseQuillonViewPort* GetScreenViewPort() const { return m_pScreenViewPort.get(); }
    const CBaseQuillonViewPort* GetPageViewPort() const { return m_pPageViewPort.get(); }
    static const char* PlacementName(bool landscape) { return landscape ? "PrintPreviewL" : "PrintPreviewP"; }

protected:
    bool OnInitDialog() override;
    double GetPageAspect() const override;
    void paintEvent(QPaintEvent* event) override;
    void StorePlacement() override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void BuildViewPorts(const CBaseQuillonViewPort& source);
    void OnSizeMoveSettled();
    // Gives the window the page's shape at its width and lays the page out in it.
    void KeepPageAspect();
    void RestorePlacement(bool landscape);
    // Client height for a width at the page's shape.
    static int HeightForWidth(int width, QSize page);

    bool m_bLandscape = false;
    // What the screen viewport draws on, destroyed after the viewports.
    tarnwick::WidgetViewWindow m_viewWindow{this};
    std::unique_ptr<CBaseQuillonViewPort> m_pScreenViewPort;
    std::unique_ptr<CBaseQuillonViewPort> m_pPageViewPort;
    CPrinter* m_pPrinter = nullptr;
    CStringX m_strCaption;
    tarnwick::SizeMoveWatch* m_pWatch;
    // The window's size when the page was last laid out in it.
    QSize m_laidOutSize;
};
