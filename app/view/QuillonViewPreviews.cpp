// The view's print previews and page navigator: opening and refreshing them,
// and what they ask of the view (its commands, pages of the navigator
// printed or previewed in their own orientation).
#include "app/view/QuillonView.h"

#include "app/commands/CommandRouter.h"
#include "app/shell/MainFrame.h"

#include <QApplication>
#include "platform/MessageBox.h"
#include "render/3d/3DQuillonBitmapViewPort.h"
#include "render/BaseQuillonViewPort.h"
#include "tools/print/3DPrintPreviewDialog.h"
#include "tools/print/AltPrintPreviewDialog.h"
#include "tools/print/PrintPreviewDialog.h"

using namespace tarnwick;

namespace {

constexpr const char* kNoPreviewMessage = "Could not preview map printout - possibly due to incorrect or missing "
                                          "printer setup\nUse 'File/Map printer setup' to set up map printer";
constexpr const char* k3DNoPreviewMessage = "Could not preview 3D map printout - possibly due to incorrect or "
                                            "missing printer setup\nUse 'File/Map printer setup' to set up map printer";
constexpr const char* kNavigatorIn3DMessage = "Preview navigator not available for 3D";
constexpr const char* kNavigatorScaleMessage = "Scale must be at least 75% for preview navigator";
// The navigator needs at least the 75 % zoom step.
constexpr int kNavigatorMinZoomIndex = 2;

// Every 2D failure to build a page ends here, whether it comes from OnPrintPreview,
// OnPrintPreviewNavigator or OnNavigatorPreview; the 3D preview uses its own message.
void ReportNoPreview()
{
    ShowMessageBox(kNoPreviewMessage, "Tarnwick", MessageButtons::Ok, MessageIcon::Warning);
}

// The map printer in a page's orientation for as long as it lives.
class PageOrientationScope {
public:
    // The printer's current orientation is saved before it is overridden. UpdateMetrics recomputes
    // the page, so a viewport built while the scope lives is laid out in the requested
    // orientation.
    PageOrientationScope(CPrinter& printer, bool landscape) : m_printer(printer), m_landscape(printer.m_landscape)
    {
        m_printer.m_landscape = landscape;
        m_printer.UpdateMetrics();
    }
    ~PageOrientationScope()
    {
        // Every way out of the owning block, including an early return, puts the saved orientation
        // back and recomputes the metrics again. Copying is deleted so that this restore runs only
        // once.
        m_printer.m_landscape = m_landscape;
        m_printer.UpdateMetrics();
    }
    PageOrientationScope(const PageOrientationScope&) = delete;
    PageOrientationScope& operator=(const PageOrientationScope&) = delete;

private:
    // This is held by reference, so the printer must outlive the scope.
    CPrinter& m_printer;
    bool m_landscape;
};

} // namespace

// The page is built before any window exists, so a failed page opens nothing. The dialog is
// created only on the first call and kept in m_pPreview. Later calls, including refreshes from
// RefreshPrintWindow, hand the open dialog a new page at the current screen centre.
void CQuillonView::OnPrintPreview()
{
    if (m_b3DMode) {
        On3DPrintPreview();
        return;
    }
    std::unique_ptr<CBaseQuillonViewPort> page = CreatePrintViewport(GetCentre());
    if (!page) {
        ReportNoPreview();
        return;
    }
    if (!m_pPreview) {
        auto* preview = new CPrintPreviewDialog(window());
        preview->SetCaption("Print preview screen centered");
        preview->SetPrinter(&m_MapPrinter);
        preview->SetLandscape(m_MapPrinter.m_landscape);
        preview->SetLink(this);
        // Id 1 comes back through OnPreviewClosed(1), which clears m_pPreview so that the next
        // call opens a new window.
        preview->SetPreviewId(1);
        preview->show();
        m_pPreview = preview;
    }
    static_cast<CPrintPreviewDialog*>(m_pPreview.data())->SetViewPort(*page);
}

// The navigator is refused in 3D, and when the zoom index is below kNavigatorMinZoomIndex: index 0
// or 1 shows the scale message, while 2 and above go on.
void CQuillonView::OnPrintPreviewNavigator()
{
    if (m_b3DMode) {
        ShowMessageBox(kNavigatorIn3DMessage, "Tarnwick", MessageButtons::Ok, MessageIcon::Warning);
        return;
    }
    if (m_nZoomIndex < kNavigatorMinZoomIndex) {
        ShowMessageBox(kNavigatorScaleMessage, "Tarnwick", MessageButtons::Ok, MessageIcon::Warning);
        return;
    }
    std::unique_ptr<CBaseQuillonViewPort> page = CreatePrintViewport(GetCentre());
    if (!page) {
        ReportNoPreview();
        return;
    }
    if (!m_pNavigator) {
        auto* navigator = new CAltPrintPreviewDialog(window());
        // The navigator starts from m_PreviewRects, the pages already printed; PrintMap adds each
        // page it sends.
        navigator->SetRectangles(m_PreviewRects);
        navigator->SetPrinter(&m_MapPrinter);
        navigator->SetLandscape(m_MapPrinter.m_landscape);
        navigator->SetLink(this);
        navigator->show();
        m_pNavigator = navigator;
    }
    // Unlike the centred preview, the navigator takes ownership of the page.
    static_cast<CAltPrintPreviewDialog*>(m_pNavigator.data())->SetViewPort(std::move(page));
}

// A second preview window with id 2 is kept apart from the centred one, so both can be open at
// once. It is created once and then reused. It returns the window, which stays open between calls.
QWidget* CQuillonView::ShowNavigatorPreview(const CBaseQuillonViewPort& page)
{
    if (!m_pPreview2) {
        auto* preview = new CPrintPreviewDialog(window());
        preview->SetCaption("Print preview from navigator");
        preview->SetPrinter(&m_MapPrinter);
        preview->SetLandscape(m_MapPrinter.m_landscape);
        preview->SetLink(this);
        preview->SetPreviewId(2);
        preview->show();
        m_pPreview2 = preview;
    }
    static_cast<CPrintPreviewDialog*>(m_pPreview2.data())->SetViewPort(page);
    return m_pPreview2;
}

// Returns null without an open navigator. The scope lays the page out in the rectangle's own
// orientation. The printer is restored only when the scope ends on return, after
// ShowNavigatorPreview has taken the page.
QWidget* CQuillonView::OnNavigatorPreview(const CPreviewRectangle& page)
{
    if (!m_pNavigator)
        return nullptr;
    PageOrientationScope orientation(m_MapPrinter, page.IsLandscape());
    std::unique_ptr<CBaseQuillonViewPort> viewport = CreatePrintViewport(page.GetRect().GetCenter());
    if (!viewport) {
        ReportNoPreview();
        return nullptr;
    }
    return ShowNavigatorPreview(*viewport);
}

// The printer's orientation stays unchanged and no failure message is shown. It returns
// m_pPreview2 even when nothing was updated, and null when no navigator preview is open.
QWidget* CQuillonView::OnNavigatorRefresh(const CPreviewRectangle& page)
{
    std::unique_ptr<CBaseQuillonViewPort> viewport = CreatePrintViewport(page.GetRect().GetCenter());
    if (viewport && m_pPreview2)
        static_cast<CPrintPreviewDialog*>(m_pPreview2.data())->SetCentre(*viewport);
    return m_pPreview2;
}

void CQuillonView::PostViewCommand(int command)
{
    // Nothing is posted when there is no main frame or no router.
    if (CMainFrame* frame = GetMainFrame())
        if (CommandRouter* router = frame->GetRouter())
            router->PostCommand(command);
}

// In 2D, the asking window is rebuilt by calling its own open command again; that command reuses
// the open dialog. Any other window, such as the navigator's preview, is left as it is.
void CQuillonView::RefreshPrintWindow(QWidget* window)
{
    if (!window)
        return;
    if (m_b3DMode) {
        // The navigator lays out flat pages: in 3D it closes, saying why once.
        if (window == m_pNavigator) {
            m_pNavigator->close();
            ShowMessageBox(kNavigatorIn3DMessage, "Tarnwick", MessageButtons::Ok, MessageIcon::Warning);
        } else if (window == m_pPreview || window == m_p3DPreview) {
            // The 3D page is rendered once the camera has settled (timer 77),
            // not at every move on the way.
            m_b3DPreviewStale = true;
        }
        return;
    }
    if (window == m_pPreview)
        OnPrintPreview();
    else if (window == m_pNavigator)
        OnPrintPreviewNavigator();
}

// The wait cursor covers only the building of the page.
void CQuillonView::On3DPrintPreview()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::unique_ptr<C3DQuillonBitmapViewPort> page = Create3DPrintViewport();
    QApplication::restoreOverrideCursor();
    // The flag is cleared even when the page could not be built.
    m_b3DPreviewStale = false;
    // An open preview shows the new picture in place.
    if (page && m_p3DPreview) {
        if (static_cast<C3DPrintPreviewDialog*>(m_p3DPreview.data())->SetViewPort(std::move(page)))
            return;
        // If the open preview rejected the page, a null page goes on. Open3DPrintPreview then
        // closes that window and shows the failure message.
        page.reset();
    }
    Open3DPrintPreview(std::move(page));
}

// Any open 3D preview is closed first, so at most one is kept in m_p3DPreview.
void CQuillonView::Open3DPrintPreview(std::unique_ptr<C3DQuillonBitmapViewPort> page)
{
    if (m_p3DPreview)
        m_p3DPreview->close();
    if (!page) {
        ShowMessageBox(k3DNoPreviewMessage, "Tarnwick", MessageButtons::Ok, MessageIcon::Warning);
        return;
    }
    auto* preview = new C3DPrintPreviewDialog(window());
    preview->setWindowTitle("3D print preview screen centered");
    // The page first: its shape chooses the placement the window opens at.
    // A picture that does not render is no preview.
    if (!preview->SetViewPort(std::move(page))) {
        delete preview;
        ShowMessageBox(k3DNoPreviewMessage, "Tarnwick", MessageButtons::Ok, MessageIcon::Warning);
        return;
    }
    preview->SetLink(this);
    preview->SetPreviewId(3);
    preview->show();
    // The pointer is stored only after the page rendered and the window was shown.
    m_p3DPreview = preview;
}
