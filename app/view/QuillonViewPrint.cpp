// The view's printing: the map page at the scale shown on screen, the
// legend page, the two printers' setup and orientation, and the user
// features' place on printouts. From a printout's start to its end every
// command waits (its tiles pump messages); the window refuses to close only
// while the pages are written (PrintingScope).
#include "app/view/QuillonView.h"

#include "app/commands/CommandTable.h"
#include "app/shell/MainFrame.h"
#include "app/shell/QuillonApp.h"
#include "app/shell/QuillonDoc.h"
#include "app/view/PrintingScope.h"
#include "geodata/series/SourceMap.h"
#include "foundation/DIBSection.h"
#include "platform/MessageBox.h"
#include "render/PrintPage.h"
#include "render/QuillonViewPort.h"
#include "render/VectorMapViewPort.h"
#include "render/3d/3DQuillonBitmapViewPort.h"
#include "tools/print/PrintMessages.h"
#include "tools/print/PrintProgressDialog.h"
#include "tools/print/PrinterSetupDialog.h"

#include <QApplication>
#include <QMetaObject>

#include <tuple>

using namespace tarnwick;

namespace {

// The command ids are bound in RegisterPrintCommands.
constexpr int kMapPrinterSetupCommand = 31782;
constexpr int kReportPrinterSetupCommand = 31852;
constexpr int kPrintMapCommand = 31785;
constexpr int kPrintLegendCommand = 32017;
constexpr int kToggleLandscapeCommand = 31886;
constexpr int kUserFeaturesOnPrintoutCommand = 31909;
constexpr int kPrintPreviewCommand = 31814;
constexpr int kPrintPreviewNavigatorCommand = 31917;

// This is the caption of this file's message boxes.
constexpr const char* kPrintProgramName = "Tarnwick";
constexpr const char* kNoMapPageMessage = "Could not print map - possibly due to incorrect or missing printer "
                                          "setup\nUse 'File/Map printer setup' to set up map printer";
constexpr const char* kNoPrinterMemoryMessage =
    "Could not print map - possibly due to insufficient printer memory\nTry a different scale or restart Tarnwick";
constexpr const char* kNoLegendPageMessage = "Could not print legend - possibly due to incorrect or missing printer "
                                             "setup\nUse 'File/Map printer setup' to set up map printer";
// OnPrintMap asks this only while the navigator is open.
constexpr const char* kNavigatorOpenQuestion =
    "Print map preview navigator is displayed\nThis print command will just print a normal screen centered "
    "printout\nregardless of any settings in the navigator\n\nContinue with a normal printout ?";

// Opens the printer and starts the document; false, after the failure
// message, when it cannot start, or (the document aborted) when the print
// progress window's Cancel or a PDF file not chosen set the printer's
// aborted flag: nothing is drawn then, and nothing sent.
bool StartMapDocument(CPrinter& printer, const CStringX& title)
{
    // Each failure after Open closes the printer again. For example, if the printer opens but
    // StartDocument fails, Close runs before the message is shown.
    printer.Open();
    if (!printer.IsOpen() || !printer.StartDocument(title)) {
        printer.Close();
        ShowMessageBox(kNoPrinterMemoryMessage, kPrintProgramName, MessageButtons::Ok, MessageIcon::Warning);
        return false;
    }
    // Abort is checked only after the document has started, so AbortDocument always has a document
    // to end.
    if (printer.IsAborted()) {
        printer.AbortDocument();
        return false;
    }
    return true;
}

} // namespace

// Printing, setup and preview commands are enabled only while IsFree holds. The orientation toggle
// also needs a ready map and a named printer. The user-features toggle shows its option as a check
// mark.
void CQuillonView::RegisterPrintCommands()
{
    const auto whenFree = [this](CommandUpdate& update) { update.Enable(IsFree()); };
    OnCommand(kMapPrinterSetupCommand, [this] { OnMapPrinterSetup(); });
    OnUpdateCommand(kMapPrinterSetupCommand, whenFree);
    OnCommand(kReportPrinterSetupCommand, [this] { OnReportPrinterSetup(); });
    OnUpdateCommand(kReportPrinterSetupCommand, whenFree);
    OnCommand(kPrintMapCommand, [this] { OnPrintMap(); });
    OnUpdateCommand(kPrintMapCommand, whenFree);
    OnCommand(kPrintLegendCommand, [this] { OnPrintLegend(); });
    OnUpdateCommand(kPrintLegendCommand, whenFree);
    OnCommand(kPrintPreviewCommand, [this] { OnPrintPreview(); });
    OnUpdateCommand(kPrintPreviewCommand, whenFree);
    OnCommand(kPrintPreviewNavigatorCommand, [this] { OnPrintPreviewNavigator(); });
    OnUpdateCommand(kPrintPreviewNavigatorCommand, whenFree);
    OnCommand(kToggleLandscapeCommand, [this] { OnToggleLandscapePortrait(); });
    OnUpdateCommand(kToggleLandscapeCommand, [this](CommandUpdate& update) {
        update.Enable(IsMapReady() && !m_MapPrinter.GetPrinterName().IsEmpty());
    });
    OnCommand(kUserFeaturesOnPrintoutCommand, [this] { OnUserFeaturesOnPrintout(); });
    OnUpdateCommand(kUserFeaturesOnPrintoutCommand, [this](CommandUpdate& update) {
        update.Enable(IsMapReady());
        update.SetCheck(m_Options.ShowUserFeaturesOnPrintout);
    });
}

// ---- Pages ----

std::unique_ptr<CBaseQuillonViewPort> CQuillonView::CreatePrintViewport(CGroundPoint centre)
{
    // Returns null when the current map has no available series, there is no screen viewport, the
    // map name is empty, the printer does not open, or ComputeMapPage finds no page. Each caller
    // turns a null into its own message.
    CSourceMap* series = m_SourceMaps.FindAvailable(m_strCurrentMap);
    if (!series || !m_pViewPort || m_strCurrentMap.IsEmpty())
        return nullptr;
    // A printer that did not open has only the metrics of an earlier one.
    m_MapPrinter.Open();
    if (!m_MapPrinter.IsOpen())
        return nullptr;
    // The request combines series scale, screen zoom factor, grid spacing, alignment and centre.
    // ComputeMapPage lays it onto the printer's page metrics, and the lambda describes the sheet
    // at a north/east point.
    MapPageRequest request;
    request.seriesScale = series->fScale;
    request.zoomFactor = CBaseQuillonViewPort::GetZoomFactor(m_nZoomIndex);
    std::tie(request.gridX, request.gridY) = series->GetGridSpacing();
    request.alignOnGrid = !m_Options.DontAlignPrintoutOnGrid;
    request.centre = centre;
    request.attribution = series->GetCopyright();
    const std::optional<MapPage> page =
        ComputeMapPage(PrinterPageMetrics::Of(m_MapPrinter), request,
                       [this](int north, int east) { return GetSheetDescription(north, east); });
    if (!page)
        return nullptr;

    std::unique_ptr<CBaseQuillonViewPort> viewport;
    // Packed series are drawn by the vector viewport; all others by CQuillonViewPort.
    if (series->bPacked)
        viewport = std::make_unique<CVectorMapViewPort>(series, nullptr);
    else
        viewport = std::make_unique<CQuillonViewPort>(series, nullptr);
    viewport->SetOptions(&m_Options);
    // Hidden features, detail level and zoom percent are copied from the screen viewport, so the
    // page matches what is shown.
    viewport->SetShowHidden(m_pViewPort->GetShowHidden());
    SetUpPageViewport(*viewport, *page, m_MapPrinter);
    viewport->SetDetailLevel(m_pViewPort->GetDetailLevel());
    viewport->SetZoomPercent(m_pViewPort->GetZoomPercentShown());
    viewport->SetFeatureTable(&m_UserFeaturesTable);
    viewport->SetDocument(m_pDocument);
    // Features are loaded last, after SetUpPageViewport has set the page's area and scale.
    viewport->LoadVisibleFeatures();
    return viewport;
}

std::unique_ptr<CBaseQuillonViewPort> CQuillonView::CreateLegendPrintViewport()
{
    // Null is returned when there is no series, the series names no legend, the legend is not
    // available, its segment width is zero or negative, the printer does not open, or no legend
    // box fits.
    const CSourceMap* series = GetCurrentSourceMap();
    if (!series || series->GetLegend().IsEmpty())
        return nullptr;
    CSourceMap* legend = m_LegendMaps.FindAvailable(series->GetLegend());
    // Rejecting a width of 0 or less also keeps the division for the scale below defined.
    if (!legend || legend->iSegmentGroundWidth <= 0)
        return nullptr;
    m_MapPrinter.Open();
    if (!m_MapPrinter.IsOpen())
        return nullptr;
    const std::optional<QRect> box = ComputeLegendBox(PrinterPageMetrics::Of(m_MapPrinter));
    if (!box)
        return nullptr;
    auto viewport = std::make_unique<CQuillonViewPort>(legend, nullptr);
    viewport->SetOptions(&m_Options);
    viewport->SetPrinting(true);
    viewport->SetCaching(false);
    viewport->SetPrinter(&m_MapPrinter);
    viewport->SetViewRect(*box);
    // One segment of the legend spans the box's width.
    const double scale = static_cast<double>(box->width()) / legend->iSegmentGroundWidth;
    viewport->SetScales(scale, scale);
    const CGroundPoint origin = legend->GetOrigin();
    viewport->SetTopLeft(origin.north, origin.east);
    return viewport;
}

// The PrintingScope lasts for the whole job. It returns true only when the document was sent. Only
// then is the page's ground rectangle recorded with its grid kind and orientation, so a page that
// failed never appears in the navigator.
bool CQuillonView::PrintMap(CBaseQuillonViewPort& page)
{
    PrintingScope printing(*this, m_MapPrinter);
    const CGroundPoint centre = page.GetCenter();
    if (!StartMapDocument(m_MapPrinter, GetSheetDescription(centre.north, centre.east)))
        return false;
    {
        // The progress window lives only in this block, so it is gone before EndDocument.
        PrintProgressScope progress(window(), m_MapPrinter);
        if (!DrawMapPage(page, m_MapPrinter)) {
            m_MapPrinter.AbortDocument();
            return false;
        }
    }
    const bool sent = m_MapPrinter.EndDocument();
    m_MapPrinter.Close();
    if (!sent) {
        ReportJobNotSent(m_MapPrinter);
        return false;
    }
    CMapRect ground;
    const QRect area = page.GetViewRect();
    page.ScreenRectToGround(&area, &ground);
    // A page without a source map is recorded with grid kind 0.
    const int gridKind = page.GetSourceMap() ? page.GetSourceMap()->GetCoordinateSystem() : 0;
    m_PreviewRects.Add(ground, gridKind, m_MapPrinter.m_landscape);
    // An open page navigator shows the page among those printed.
    if (m_pNavigator)
        QMetaObject::invokeMethod(m_pNavigator, "AddPrintedPage", Qt::DirectConnection, Q_ARG(int, ground.left),
                                  Q_ARG(int, ground.top), Q_ARG(int, ground.right), Q_ARG(int, ground.bottom),
                                  Q_ARG(bool, m_MapPrinter.m_landscape));
    return true;
}

// ---- The 3D page ----

std::unique_ptr<C3DQuillonBitmapViewPort> CQuillonView::Create3DPrintViewport()
{
    CSourceMap* series = m_SourceMaps.FindAvailable(m_strCurrentMap);
    // Returns null without a series, a screen viewport or a 3D eye vector, when the map name is
    // empty, when the printer does not open, or when the resolution or page size is zero or less.
    const Vector3* eye = m_p3DViewPort ? m_p3DViewPort->GetEyeVector() : nullptr;
    if (!series || !m_pViewPort || !eye || m_strCurrentMap.IsEmpty())
        return nullptr;
    m_MapPrinter.Open();
    if (!m_MapPrinter.IsOpen())
        return nullptr;
    const PrinterPageMetrics metrics = PrinterPageMetrics::Of(m_MapPrinter);
    const QRect page = metrics.pageRect;
    // This check also keeps the arrow scale's division by page width defined.
    if (metrics.pxX <= 0 || metrics.pxY <= 0 || page.width() <= 0 || page.height() <= 0)
        return nullptr;
    auto viewport = std::make_unique<C3DQuillonBitmapViewPort>(series, m_bPow2Textures);
    viewport->SetOptions(&m_Options);
    viewport->SetViewRect(page);
    // The north arrow keeps its size on the page as it has on screen.
    const int screenWidth = m_p3DViewPort->GetViewSize().width() > 0 ? m_p3DViewPort->GetViewSize().width() : width();
    viewport->SetArrowScale(static_cast<double>(screenWidth) / page.width());
    viewport->SetDocument(m_pDocument);
    viewport->SetFeatureTable(&m_UserFeaturesTable);
    viewport->SetShowUserFeatures(m_Options.ShowUserFeaturesOnPrintout);
    viewport->SetShowHidden(false);
    viewport->SetPrinting(true);
    viewport->SetPrinter(&m_MapPrinter);
    const CGroundPoint centre = GetCentre();
    viewport->SetCaption(GetSheetDescription(centre.north, centre.east) + "\n[" + series->GetCopyright() + "]");
    viewport->SetEye(m_p3DViewPort->GetTargetPoint(), m_p3DViewPort->GetClearance(), *eye, nullptr);
    return viewport;
}

// The picture is rendered before any document starts, and the page is released before printing.
// The title uses the 3D view's look-at point, while the page itself was built around GetCentre.
void CQuillonView::Print3DMap()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::unique_ptr<C3DQuillonBitmapViewPort> page = Create3DPrintViewport();
    if (!page) {
        QApplication::restoreOverrideCursor();
        ShowMessageBox(kNoMapPageMessage, kPrintProgramName, MessageButtons::Ok, MessageIcon::Warning);
        return;
    }
    // Rendered at the page's size (the view rectangle starts at 0, 0), then
    // put where the page lies on the paper.
    const QRect area = page->GetClientRect();
    DIBSection bitmap;
    // The bitmap uses 24 bits per pixel at the page's pixel size.
    bitmap.Create(area.width(), area.height(), 24);
    // RenderToBitmap is not called when the bitmap got no memory.
    const bool rendered = bitmap.GetBits() && page->RenderToBitmap(bitmap);
    const CGroundPoint look = m_p3DViewPort->GetLookAtPoint();
    page.reset();
    QApplication::restoreOverrideCursor();
    // A picture that did not render is no page: no document starts.
    if (!rendered) {
        ShowMessageBox(kNoPrinterMemoryMessage, kPrintProgramName, MessageButtons::Ok, MessageIcon::Warning);
        return;
    }
    // The PrintingScope starts only here, so rendering is not part of it.
    PrintingScope printing(*this, m_MapPrinter);
    if (!StartMapDocument(m_MapPrinter, GetSheetDescription(look.north, look.east) + " 3D"))
        return;
    bitmap.StretchDraw(m_MapPrinter, area.left(), area.top(), area.width(), area.height());
    const bool sent = m_MapPrinter.EndDocument();
    m_MapPrinter.Close();
    if (!sent)
        ReportJobNotSent(m_MapPrinter);
}

// ---- Commands ----

void CQuillonView::OnPrintMap()
{
    if (m_b3DMode) {
        Print3DMap();
        return;
    }
    // With the navigator open, any answer but Yes cancels the printout.
    if (m_pNavigator && ShowMessageBox(kNavigatorOpenQuestion, "Warning", MessageButtons::YesNo,
                                       MessageIcon::Warning) != MessageAnswer::Yes)
        return;
    // The page is centred on the screen, whatever the navigator shows.
    std::unique_ptr<CBaseQuillonViewPort> page = CreatePrintViewport(GetCentre());
    if (!page) {
        ShowMessageBox(kNoMapPageMessage, kPrintProgramName, MessageButtons::Ok, MessageIcon::Warning);
        return;
    }
    PrintMap(*page);
}

void CQuillonView::OnPrintLegend()
{
    // Building the legend page already opened the map printer, which is why no Open comes before
    // StartDocument below.
    std::unique_ptr<CBaseQuillonViewPort> legend = CreateLegendPrintViewport();
    if (!legend) {
        ShowMessageBox(kNoLegendPageMessage, kPrintProgramName, MessageButtons::Ok, MessageIcon::Warning);
        return;
    }
    PrintingScope printing(*this, m_MapPrinter);
    if (!m_MapPrinter.StartDocument("Legend")) {
        m_MapPrinter.Close();
        ShowMessageBox(kNoLegendPageMessage, kPrintProgramName, MessageButtons::Ok, MessageIcon::Warning);
        return;
    }
    // The abort flag is checked twice: once before drawing, and again below for a Cancel pressed
    // while drawing.
    if (m_MapPrinter.IsAborted()) {
        // No PDF file chosen (or the program closed meanwhile): nothing to write.
        m_MapPrinter.AbortDocument();
        return;
    }
    {
        PrintProgressScope progress(window(), m_MapPrinter);
        const QRect clip = legend->GetViewRect();
        // The right and bottom edges are passed as left plus width and top plus height of the view
        // rectangle.
        legend->Draw(&m_MapPrinter, 0, clip.left(), clip.top(), clip.left() + clip.width(),
                     clip.top() + clip.height());
    }
    // The legend viewport is released before the document ends or aborts.
    legend.reset();
    if (m_MapPrinter.IsAborted()) {
        m_MapPrinter.AbortDocument();
        return;
    }
    const bool sent = m_MapPrinter.EndDocument();
    m_MapPrinter.Close();
    if (!sent)
        ReportJobNotSent(m_MapPrinter);
}

bool CQuillonView::RunPrinterSetup(CPrinter& printer)
{
    // The dialog is modal. App state is passed only when an application object exists, and the
    // result is true only on Accept.
    CPrinterSetupDialog dialog(this);
    if (CWinAppX* app = CWinAppX::GetApp())
        dialog.SetAppState(&app->GetAppStateData());
    dialog.SetPrinter(&printer);
    return dialog.exec() == QDialog::Accepted;
}

void CQuillonView::OnMapPrinterSetup()
{
    // The setup answer is ignored.
    RunPrinterSetup(m_MapPrinter);
    // Whatever the answer: open previews and the navigator show the printer as it is.
    RebuildPreviews();
}

void CQuillonView::OnReportPrinterSetup()
{
    // Only the report printer changes here, so no previews are rebuilt.
    RunPrinterSetup(m_ReportPrinter);
}

void CQuillonView::OnToggleLandscapePortrait()
{
    // Metrics are recomputed before the previews rebuild, so they see the new page shape.
    m_MapPrinter.m_landscape = !m_MapPrinter.m_landscape;
    m_MapPrinter.UpdateMetrics();
    RebuildPreviews();
}

void CQuillonView::OnUserFeaturesOnPrintout()
{
    // The option is saved, and the screen is repainted with it.
    m_Options.ShowUserFeaturesOnPrintout = !m_Options.ShowUserFeaturesOnPrintout;
    SaveOptions();
    InvalidateWindow();
    RebuildPreviews();
}

// ---- Messages of the previews and the page navigator ----

void CQuillonView::OnPreviewClosed(int previewId)
{
    // The ids are those given by SetPreviewId: 1 is the centred preview, 2 the navigator's preview
    // and 3 the 3D preview. Other ids are ignored.
    switch (previewId) {
    case 1:
        m_pPreview = nullptr;
        break;
    case 2:
        m_pPreview2 = nullptr;
        break;
    case 3:
        m_p3DPreview = nullptr;
        break;
    default:
        break;
    }
}

void CQuillonView::OnNavigatorClosed()
{
    m_pNavigator = nullptr;
}

// Returns false without an open navigator. Success means PrintMap sent the page; a page that could
// not be built shows the map message.
bool CQuillonView::OnNavigatorPrint(const CPreviewRectangle& page)
{
    if (!m_pNavigator)
        return false;
    // The page prints in its own orientation; the printer's comes back afterwards.
    const bool landscape = m_MapPrinter.m_landscape;
    m_MapPrinter.m_landscape = page.IsLandscape();
    m_MapPrinter.UpdateMetrics();
    bool printed = false;
    if (std::unique_ptr<CBaseQuillonViewPort> viewport = CreatePrintViewport(page.GetRect().GetCenter()))
        printed = PrintMap(*viewport);
    else
        ShowMessageBox(kNoMapPageMessage, kPrintProgramName, MessageButtons::Ok, MessageIcon::Warning);
    // The saved orientation comes back on both paths, printed or not, and the metrics are
    // recomputed.
    m_MapPrinter.m_landscape = landscape;
    m_MapPrinter.UpdateMetrics();
    return printed;
}
