// CAltPrintPreviewDialog: the print page navigator, a modeless window with a
// small map around the current print page on which the user lays out pages
// (green frames) beside the pages printed so far (yellow): drags them, adds,
// turns and deletes them, previews one, and prints one or all through the view.
#pragma once

#include "foundation/DialogFX.h"
#include "geodata/geometry/Geometry.h"
#include "geodata/geometry/MapRect.h"
#include "tools/print/PreviewRectangles.h"
#include "tools/print/WidgetViewWindow.h"

#include <QPoint>
#include <QRect>

#include <memory>

class CBaseQuillonViewPort;
class CPrinter;

namespace tarnwick {
class IPrintViewLink;
class SizeMoveWatch;
} // namespace tarnwick

class CAltPrintPreviewDialog : public CDialogFX {
    Q_OBJECT
public:
    static constexpr uint32_t kTemplateId = 258;
    static constexpr const char* kSettingsName = "AltPrintPreview";
    static constexpr int kPrintPageCommand = 31929;
    static constexpr int kPrintAllCommand = 31930;
    static constexpr int kToggleOrientationCommand = 31931;
    static constexpr int kNewPageCommand = 31933;
    static constexpr int kPrintAllOffPageCommand = 31934;
    static constexpr int kDeletePageCommand = 31935;
    static constexpr int kPreviewPageCommand = 31937;
    static constexpr QRgb kPlannedColour = 0xFF00FF00;
    static constexpr QRgb kPrintedColour = 0xFFFFFF00;

    explicit CAltPrintPreviewDialog(QWidget* parent = nullptr);
    ~CAltPrintPreviewDialog() override;

    // Set by the caller before the window shows (the printed pages again later).
    void SetRectangles(const CPreviewRectangles& printed);
    void SetPrinter(CPrinter* printer) { m_pPrinter = printer; }
    void SetLandscape(bool landscape) { m_bLandscape = landscape; }
    void SetLink(tarnwick::IPrintViewLink* link) { m_pLink = link; }

    // The print viewport of the current page, owned from now on; lays the
    // window out around it (and the first time adds it as the first page).
    void SetViewPort(std::unique_ptr<CBaseQuillonViewPort> source);
    // The map moved: the navigator centres on the new page.
    void RecentreOnViewPort(std::unique_ptr<CBaseQuillonViewPort> source);
    // Moves every planned page by the offsets (metres).
    void OffsetPages(int dx, int dy);
    // Scales every planned page about its centre.
    void ScalePages(double x, double y);

    const CPreviewRectangles& GetPlannedPages() const { return m_PlannedPages; }
    CPreviewRectangles& GetPlannedPages() { return m_PlannedPages; }
    const CPreviewRectangles& GetPrintedPages() const { return m_PrintedPages; }
    const CBaseQuillonViewPort* GetNavigatorViewPort() const { return m_pViewPort.get(); }
    int GetSelectedPage() const { return m_nSelected; }
    void SelectPage(int index) { m_nSelected = index; }
    double GetPageWidth() const { return m_dPageWidth; }
    double GetPageHeight() const { return m_dPageHeight; }
    // The page's frame on the navigator.
    QRect PageScreenRect(const CMapRect& rect) const;
    // Remembers the ground point under the client point, as a right-click does.
    void SetClickPoint(QPoint client);
    // The right-click menu for the client point: the page menu on a page, else the other.
    std::unique_ptr<QMenu> MakeContextMenu(QPoint client);

    void OnNewPage();
    void OnTogglePageOrientation();
    void OnDeletePage();
    void OnPreviewPage();
    void OnPrintPage();
    void OnPrintAllPages();

public slots:
    // A page the view printed while the navigator is open.
    void AddPrintedPage(int left, int top, int right, int bottom, bool landscape);
    // The view's word that the printer or the map changed.
    void Rebuild();

protected:
    bool OnInitDialog() override;
    void SaveSettings() override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void Layout();
    void OnSizeMoveSettled();
    CMapRect SnapPage(const CMapRect& rect) const;
    void InvalidatePageFrame(const CMapRect& rect);
    void DrawFrames(QPainter& painter, const CPreviewRectangles& pages, QColor colour) const;
    // The view asks again for the preview of a page that has one open.
    void RefreshPreviewOf(CPreviewRectangle& page);
    bool CanPrint() const;
    void RestoreSettings();

    bool m_bSuspended = false;
    bool m_bLandscape = false;
    // What the navigator viewport draws on, destroyed after the viewports.
    tarnwick::WidgetViewWindow m_viewWindow{this};
    std::unique_ptr<CBaseQuillonViewPort> m_pViewPort;
    std::unique_ptr<CBaseQuillonViewPort> m_pSource;
    CPrinter* m_pPrinter = nullptr;
    tarnwick::IPrintViewLink* m_pLink = nullptr;
    QRect m_DragRect;
    QRect m_DragStartRect;
    QPoint m_DragStart;
    QPoint m_DragLast;
    bool m_bDragging = false;
    int m_nSelected = -1;
    CPreviewRectangles m_PlannedPages;
    CPreviewRectangles m_PrintedPages;
    double m_dPageWidth = 0;
    double m_dPageHeight = 0;
    bool m_bAddFirstPage = true;
    CGroundPoint m_ClickPoint;
    tarnwick::SizeMoveWatch* m_pWatch;
    // The window's size when the map was last laid out in it.
    QSize m_laidOutSize;
    bool m_bClosed = false;
};
