/*
 * Keeps the current print page's viewport (m_pSource) and builds from it a smaller navigator
 * viewport covering three page lengths of ground, on which planned and printed pages are drawn as
 * frames. Page rectangles are kept in ground coordinates. Each edit passes through SnapPage and
 * repaints the old and new frame bands through InvalidatePageFrame. Mouse drags, the context menu
 * and its commands edit m_PlannedPages, while previewing, printing and closing go through the
 * IPrintViewLink. Layout runs again when the window settles at a new size, and the window
 * rectangle is stored in a settings blob.
 */
#include "tools/print/AltPrintPreviewDialog.h"

#include "foundation/ByteStream.h"
#include "foundation/DefaultPlacement.h"
#include "foundation/KeepOnScreen.h"
#include "foundation/ParameterStreamer.h"
#include "foundation/Printer.h"
#include "foundation/Utilities.h"
#include "foundation/WinAppX.h"
#include "geodata/series/SourceMap.h"
#include "platform/SizeMoveWatch.h"
#include "platform/WindowFrame.h"
#include "render/BaseQuillonViewPort.h"
#include "render/PrintPage.h"
#include "tools/print/PageViewportCopy.h"
#include "tools/print/PrintViewLink.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>

#include <algorithm>

using namespace tarnwick;

namespace {

// Frames are repainted in bands this wide over their edges.
constexpr int kFrameBand = 24;
// The window's outer size at a first start.
constexpr int kFirstWidth = 500;
constexpr int kFirstHeight = 400;

// Gives the source map's coordinate system, or 0 when there is none; this value becomes the
// gridKind of every page made here.
int GridKindOf(const CBaseQuillonViewPort& viewport)
{
    return viewport.GetSourceMap() ? viewport.GetSourceMap()->GetCoordinateSystem() : 0;
}

// What a viewport's pages print at: its zoom percentage over its series'
// scale; 0 for a series without a scale.
double PrintRatio(const CBaseQuillonViewPort& viewport)
{
    // The zero check keeps a series without a scale from being used as a divisor.
    const int scale = viewport.GetSeriesScale();
    return scale != 0 ? viewport.GetZoomPercentShown() / scale : 0.0;
}

} // namespace

CAltPrintPreviewDialog::CAltPrintPreviewDialog(QWidget* parent)
    : CDialogFX(kTemplateId, parent), m_pWatch(new SizeMoveWatch(this, this))
{
    // Deleted when closed. The commands are routed by id, and the three print commands are enabled
    // only while CanPrint holds.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle("Print map preview navigator");
    connect(m_pWatch, &SizeMoveWatch::settled, this, [this] { OnSizeMoveSettled(); });
    OnCommand(kNewPageCommand, [this] { OnNewPage(); });
    OnCommand(kToggleOrientationCommand, [this] { OnTogglePageOrientation(); });
    OnCommand(kDeletePageCommand, [this] { OnDeletePage(); });
    OnCommand(kPreviewPageCommand, [this] { OnPreviewPage(); });
    OnCommand(kPrintPageCommand, [this] { OnPrintPage(); });
    // The Print all entries on the page menu and on the off-page menu run the same handler.
    for (int command : {kPrintAllCommand, kPrintAllOffPageCommand})
        OnCommand(command, [this] { OnPrintAllPages(); });
    for (int command : {kPrintPageCommand, kPrintAllCommand, kPrintAllOffPageCommand})
        OnUpdateCommand(command, [this](CommandUpdate& update) { update.Enable(CanPrint()); });
}

CAltPrintPreviewDialog::~CAltPrintPreviewDialog() = default;

bool CAltPrintPreviewDialog::OnInitDialog()
{
    CDialogFX::OnInitDialog();
    RestoreSettings();
    return true;
}

void CAltPrintPreviewDialog::RestoreSettings()
{
    CByteStream stream;
    CWinAppX::ReadSettingsBlob(kSettingsName, stream);
    // An empty blob means nothing was ever saved.
    if (stream.GetSize() == 0) {
        // A first start: 500 wide with its frame, square as the page's layout
        // makes it, centred on the main window.
        const QMargins frame = tarnwick::FrameMargins(this);
        // For example, with frame margins of 8 on each side, side is 484 and the outer width is
        // 500.
        const int side = kFirstWidth - frame.left() - frame.right();
        resize(side, side);
        tarnwick::PlaceAtDefault(this);
        return;
    }
    CParameterStreamer block(stream, CParameterStreamer::modeRead);
    // The cast reads each stored unsigned value as signed, so a very large stored value becomes a
    // negative coordinate that the clamps below raise to 0.
    int left = static_cast<int32_t>(block.GetUInt("L"));
    int top = static_cast<int32_t>(block.GetUInt("T"));
    int right = static_cast<int32_t>(block.GetUInt("R"));
    int bottom = static_cast<int32_t>(block.GetUInt("B"));
    // A rectangle lost off the screen's corner comes back at (0, 0), at least 500 x 400.
    left = std::max(left, 0);
    top = std::max(top, 0);
    // For example, stored L=-300 and R=20 become left 0 and right 500, which gives width 500; the
    // same happens with bottom and 400 for the height.
    if (right < 50)
        right = kFirstWidth;
    if (bottom < 50)
        bottom = kFirstHeight;
    // The window's own area, as SaveRect keeps it.
    tarnwick::PlaceArea(this, QRect(left, top, std::max(1, right - left), std::max(1, bottom - top)));
}

void CAltPrintPreviewDialog::SaveSettings()
{
    CByteStream stream;
    {
        CParameterStreamer block(stream, CParameterStreamer::modeWrite);
        SaveRect(block);
    }
    CWinAppX::WriteSettingsBlob(kSettingsName, stream);
}

void CAltPrintPreviewDialog::SetRectangles(const CPreviewRectangles& printed)
{
    // Replaces the whole printed set and repaints.
    m_PrintedPages.Copy(printed);
    update();
}

void CAltPrintPreviewDialog::SetViewPort(std::unique_ptr<CBaseQuillonViewPort> source)
{
    // Takes ownership and lays the window out again around the new page.
    m_pSource = std::move(source);
    Layout();
}

void CAltPrintPreviewDialog::RecentreOnViewPort(std::unique_ptr<CBaseQuillonViewPort> source)
{
    // Only the centre moves: the navigator keeps its scale and size. The source is replaced even
    // when there is no navigator viewport yet.
    m_pSource = std::move(source);
    if (!m_pViewPort || !m_pSource)
        return;
    const CGroundPoint centre = m_pSource->GetCenter();
    m_pViewPort->SetCenter(centre.north, centre.east);
    m_pViewPort->LoadVisibleFeatures();
    update();
}

void CAltPrintPreviewDialog::Rebuild()
{
    // Without a link this does nothing.
    if (m_pLink)
        m_pLink->RefreshPrintWindow(this);
}

void CAltPrintPreviewDialog::Layout()
{
    if (!m_pSource)
        return;
    // The previous navigator viewport is kept to the end so its scale can be compared with the new
    // one.
    std::unique_ptr<CBaseQuillonViewPort> old = std::move(m_pViewPort);
    m_pViewPort = MakeViewportLike(*m_pSource, &m_viewWindow);
    m_pViewPort->SetPreview(true);
    // When a printer is set, its orientation overrides any value given through SetLandscape.
    if (m_pPrinter)
        m_bLandscape = m_pPrinter->m_landscape;
    const QRect page = m_pSource->GetViewRect();
    CMapRect ground;
    // The page rectangle in source pixels becomes ground coordinates. North increases upward, so
    // the height is top minus bottom.
    m_pSource->ScreenRectToGround(&page, &ground);
    ground.gridKind = GridKindOf(*m_pSource);
    m_dPageWidth = ground.right - ground.left;
    m_dPageHeight = ground.top - ground.bottom;
    // Only the first layout turns the source page into a planned page; later layouts after resizes
    // or new viewports do not.
    if (m_bAddFirstPage) {
        m_PlannedPages.Add(ground, ground.gridKind, m_bLandscape);
        m_bAddFirstPage = false;
    }
    // The window spans three page lengths of ground, square as far as the
    // screen has room; maximised, the map is the square at its left (being
    // maximised or restored too: the window manager gives the size).
    const double span = 3.0 * std::max(page.width(), page.height());
    // Asking for width x width makes the window square; this is skipped while it is being
    // maximised or restored.
    if (!m_pWatch->StateChanging())
        ResizeOnScreenKeepingShape(this, QSize(width(), width()));
    // The size is recorded here so paintEvent and OnSizeMoveSettled can tell whether the window
    // has changed size since this layout.
    m_laidOutSize = size();
    // Taking the shorter side keeps the map square inside a window that is not square.
    const int side = std::min(width(), height());
    m_pViewPort->SetDetailLevel(1);
    m_pViewPort->SetViewRect(QRect(0, 0, side, side));
    // Each navigator scale is the source scale times side / span; with side 480 and span 2400 that
    // is 0.2 times the source scale.
    m_pViewPort->SetScales(side / (span / m_pSource->GetXScale()), side / (span / m_pSource->GetYScale()));
    const CGroundPoint centre = m_pSource->GetCenter();
    m_pViewPort->SetCenter(centre.north, centre.east);
    m_pViewPort->LoadVisibleFeatures();
    // At a new print scale the planned pages keep their size on paper.
    if (old && (!NearlyEqual(old->GetXScale(), m_pViewPort->GetXScale()) ||
                !NearlyEqual(old->GetYScale(), m_pViewPort->GetYScale()))) {
        // For example, if the ratio falls from 2 to 1, ScalePages(2, 2) doubles each page's ground
        // width and height about its centre.
        const double before = PrintRatio(*old);
        const double after = PrintRatio(*m_pViewPort);
        if (before > 0 && after > 0)
            ScalePages(before / after, before / after);
    }
    update();
}

void CAltPrintPreviewDialog::OnSizeMoveSettled()
{
    if (!m_pViewPort)
        return;
    // A move without a resize only repaints and stores the placement. A resize lays the map out
    // again instead.
    if (size() == m_laidOutSize) {
        update();
        SaveSettings();
        return;
    }
    Layout();
}

CMapRect CAltPrintPreviewDialog::SnapPage(const CMapRect& rect) const
{
    if (!m_pSource || !m_pSource->GetSourceMap())
        return rect;
    // As Print map places its page: a grid wider than half the page would
    // carry it far from where the user put it.
    const auto [gridX, gridY] = m_pSource->GetSourceMap()->GetGridSpacing();
    // Without a source map, or when PageAlignsOnGrid refuses, the rectangle comes back unchanged.
    if (!PageAlignsOnGrid(gridX, gridY, rect.right - rect.left, rect.top - rect.bottom))
        return rect;
    // The south-west corner goes onto the grid and the page moves with it.
    const CGroundPoint corner = m_pSource->SnapToGrid(rect.GetBottomLeft());
    CMapRect snapped = rect;
    // If the corner (1030, 2070) snaps to (1000, 2000), dx is -30 and dy is -70, and all four
    // edges move, so the size stays the same.
    const int dx = corner.east - rect.left;
    const int dy = corner.north - rect.bottom;
    snapped.left += dx;
    snapped.right += dx;
    snapped.bottom += dy;
    snapped.top += dy;
    return snapped;
}

QRect CAltPrintPreviewDialog::PageScreenRect(const CMapRect& rect) const
{
    QRect screen;
    // Without a navigator viewport the result is an empty rectangle.
    if (m_pViewPort)
        m_pViewPort->BoundsToScreen(&rect, &screen);
    return screen;
}

void CAltPrintPreviewDialog::InvalidatePageFrame(const CMapRect& rect)
{
    const QRect frame = PageScreenRect(rect).normalized();
    // Each band reaches 12 pixels either side of an edge. For a frame at (100, 100) with size 200
    // x 100, the top band is QRect(88, 88, 224, 24), which covers the thick frame pen without
    // repainting the whole map.
    const int half = kFrameBand / 2;
    QRegion bands;
    bands += QRect(frame.left() - half, frame.top() - half, frame.width() + kFrameBand, kFrameBand);
    bands += QRect(frame.left() - half, frame.bottom() - half, frame.width() + kFrameBand, kFrameBand);
    bands += QRect(frame.left() - half, frame.top() - half, kFrameBand, frame.height() + kFrameBand);
    bands += QRect(frame.right() - half, frame.top() - half, kFrameBand, frame.height() + kFrameBand);
    update(bands);
}

void CAltPrintPreviewDialog::ScalePages(double x, double y)
{
    for (int i = 0; i < m_PlannedPages.GetCount(); ++i) {
        CPreviewRectangle& page = *m_PlannedPages.GetAt(i);
        CMapRect rect = page.GetRect();
        InvalidatePageFrame(rect);
        // Half of the change goes on each side. For a width of 1000 and x = 2, dx is 500 and the
        // width becomes 2000 about the same centre.
        const int dy = static_cast<int>((rect.top - rect.bottom) * (y - 1)) / 2;
        const int dx = static_cast<int>((rect.right - rect.left) * (x - 1)) / 2;
        rect.bottom -= dy;
        rect.top += dy;
        rect.left -= dx;
        rect.right += dx;
        rect = SnapPage(rect);
        InvalidatePageFrame(rect);
        page.SetRect(rect);
        // Pages with an open preview ask the link for that preview again.
        if (page.GetPreviewWindow())
            RefreshPreviewOf(page);
    }
}

void CAltPrintPreviewDialog::OffsetPages(int dx, int dy)
{
    for (int i = 0; i < m_PlannedPages.GetCount(); ++i) {
        CPreviewRectangle& page = *m_PlannedPages.GetAt(i);
        CMapRect rect = page.GetRect();
        InvalidatePageFrame(rect);
        rect.left += dx;
        rect.right += dx;
        rect.top += dy;
        rect.bottom += dy;
        rect = SnapPage(rect);
        InvalidatePageFrame(rect);
        page.SetRect(rect);
        // Unlike ScalePages, a moved page's open preview is refreshed through OnNavigatorRefresh.
        if (page.GetPreviewWindow() && m_pLink)
            m_pLink->OnNavigatorRefresh(page);
    }
}

void CAltPrintPreviewDialog::RefreshPreviewOf(CPreviewRectangle& page)
{
    if (m_pLink)
        m_pLink->OnNavigatorPreview(page);
}

void CAltPrintPreviewDialog::AddPrintedPage(int left, int top, int right, int bottom, bool landscape)
{
    CMapRect rect;
    rect.left = left;
    rect.top = top;
    rect.right = right;
    rect.bottom = bottom;
    // Without a source the page is given grid kind 0.
    const int kind = m_pSource ? GridKindOf(*m_pSource) : 0;
    m_PrintedPages.Add(rect, kind, landscape);
    InvalidatePageFrame(rect);
}

bool CAltPrintPreviewDialog::CanPrint() const
{
    // Printing needs at least one planned page and no printout already running through the link.
    return m_PlannedPages.GetCount() > 0 && !(m_pLink && m_pLink->IsPrinting());
}

// ---- Painting ----

void CAltPrintPreviewDialog::DrawFrames(QPainter& painter, const CPreviewRectangles& pages, QColor colour) const
{
    for (int i = 0; i < pages.GetCount(); ++i) {
        const QRect frame = PageScreenRect(pages.GetAt(i)->GetRect()).normalized();
        // The pen is one fiftieth of the frame's shorter side, so a 500 x 300 frame gets 6 pixels;
        // frames under 50 pixels get width 0, which Qt draws as a one-pixel cosmetic line.
        painter.setPen(QPen(colour, std::min(frame.width(), frame.height()) / 50, Qt::SolidLine, Qt::FlatCap));
        // QRect's right() and bottom() are one pixel short of the edge, so the +1 offsets make the
        // lines cover the full rectangle, and the flat caps keep the ends from overshooting it.
        const QPoint corners[] = {frame.topLeft(), frame.topRight() + QPoint(1, 0),
                                  frame.bottomRight() + QPoint(1, 1), frame.bottomLeft() + QPoint(0, 1)};
        for (int edge = 0; edge < 4; ++edge)
            painter.drawLine(corners[edge], corners[(edge + 1) % 4]);
    }
}

void CAltPrintPreviewDialog::paintEvent(QPaintEvent* event)
{
    // While the user sizes the window the map waits for the new shape.
    if (!m_pViewPort || (m_pWatch->IsActive() && size() != m_laidOutSize))
        return;
    QPainter painter(this);
    const QRect clip = event->rect();
    painter.fillRect(clip, Qt::white);
    // Saving and restoring the painter keeps any state left by the viewport's drawing from
    // reaching the frames.
    painter.save();
    m_pViewPort->Draw(&painter, 0, clip.left(), clip.top(), clip.right() + 1, clip.bottom() + 1);
    painter.restore();
    painter.setClipRect(clip);
    DrawFrames(painter, m_PlannedPages, QColor::fromRgb(kPlannedColour));
    // The printed frames are drawn after the planned ones, so they show on top where the two
    // overlap.
    DrawFrames(painter, m_PrintedPages, QColor::fromRgb(kPrintedColour));
    if (m_bDragging) {
        // The page's outline follows the mouse, a 3 pixel border.
        painter.setPen(QPen(Qt::black, 3, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        // Drawing one pixel inside the rectangle keeps the 3-pixel pen within the region that the
        // ±3 updates repaint.
        painter.drawRect(m_DragRect.adjusted(1, 1, -1, -1));
    }
}

// ---- Mouse ----

void CAltPrintPreviewDialog::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pViewPort)
        return;
    const QPoint point = event->position().toPoint();
    const CGroundPoint ground = m_pViewPort->ScreenToGround(point.x(), point.y());
    // The hit test runs in ground coordinates. A drag starts only on a planned page, and
    // m_nSelected stays set for the release.
    m_nSelected = m_PlannedPages.HitTest(ground.north, ground.east);
    if (m_nSelected < 0)
        return;
    m_DragRect = m_DragStartRect = PageScreenRect(m_PlannedPages.GetAt(m_nSelected)->GetRect()).normalized();
    m_DragStart = m_DragLast = point;
    m_bDragging = true;
    update(m_DragRect.adjusted(-3, -3, 3, 3));
}

void CAltPrintPreviewDialog::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (!m_bDragging || point == m_DragLast)
        return;
    // The old outline's area is repainted, the outline moves by the mouse's step, and then the new
    // area is repainted.
    update(m_DragRect.adjusted(-3, -3, 3, 3));
    m_DragRect.translate(point - m_DragLast);
    m_DragLast = point;
    update(m_DragRect.adjusted(-3, -3, 3, 3));
}

void CAltPrintPreviewDialog::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_bDragging || event->button() != Qt::LeftButton)
        return;
    m_bDragging = false;
    update(m_DragRect.adjusted(-3, -3, 3, 3));
    CPreviewRectangle* page = m_PlannedPages.GetAt(m_nSelected);
    if (!page)
        return;
    CMapRect rect = page->GetRect();
    InvalidatePageFrame(rect);
    CMapRect dropped;
    // Only the left and bottom of the dropped rectangle are used. The size comes from the ground
    // rectangle, so rounding in the screen conversion cannot change the page's size.
    m_pViewPort->ScreenRectToGround(&m_DragRect, &dropped);
    // The page keeps its size; its south-west corner goes where it was dropped, on the grid.
    const int width = rect.right - rect.left;
    const int height = rect.top - rect.bottom;
    rect.left = dropped.left;
    rect.bottom = dropped.bottom;
    rect.right = rect.left + width;
    rect.top = rect.bottom + height;
    rect = SnapPage(rect);
    InvalidatePageFrame(rect);
    page->SetRect(rect);
    if (page->GetPreviewWindow()) {
        // repaint draws straight away, so the navigator shows the new position before the link
        // works on the preview.
        repaint();
        RefreshPreviewOf(*page);
    }
}

void CAltPrintPreviewDialog::SetClickPoint(QPoint client)
{
    if (m_pViewPort)
        m_ClickPoint = m_pViewPort->ScreenToGround(client.x(), client.y());
}

std::unique_ptr<QMenu> CAltPrintPreviewDialog::MakeContextMenu(QPoint client)
{
    SetClickPoint(client);
    // The hit result becomes the selection that the page commands act on, and the click point
    // becomes the centre for New.
    m_nSelected = m_PlannedPages.HitTest(m_ClickPoint.north, m_ClickPoint.east);
    auto menu = std::make_unique<QMenu>(this);
    if (m_nSelected >= 0) {
        AddMenuCommand(menu.get(), "Toggle landscape / portrait", kToggleOrientationCommand);
        AddMenuCommand(menu.get(), "Delete", kDeletePageCommand);
        AddMenuCommand(menu.get(), "Preview this", kPreviewPageCommand);
        menu->addSeparator();
        AddMenuCommand(menu.get(), "Print this", kPrintPageCommand);
        AddMenuCommand(menu.get(), "Print all", kPrintAllCommand);
    } else {
        AddMenuCommand(menu.get(), "New", kNewPageCommand);
        AddMenuCommand(menu.get(), "Print all", kPrintAllOffPageCommand);
    }
    // UpdateMenu applies the enable handlers registered in the constructor, which turns the print
    // entries off when CanPrint fails.
    UpdateMenu(menu.get());
    return menu;
}

void CAltPrintPreviewDialog::contextMenuEvent(QContextMenuEvent* event)
{
    std::unique_ptr<QMenu> menu = MakeContextMenu(event->pos());
    menu->exec(event->globalPos());
}

// ---- Commands ----

void CAltPrintPreviewDialog::OnNewPage()
{
    if (!m_pSource)
        return;
    CMapRect rect;
    // The page is centred on the last click at the page size from the latest Layout. For a click
    // at east 5000, north 8000 and a page of 1000 x 700, the edges are 4500, 5500, 7650 and 8350.
    rect.left = static_cast<int>(m_ClickPoint.east - m_dPageWidth / 2);
    rect.top = static_cast<int>(m_ClickPoint.north + m_dPageHeight / 2);
    rect.right = static_cast<int>(m_ClickPoint.east + m_dPageWidth / 2);
    rect.bottom = static_cast<int>(m_ClickPoint.north - m_dPageHeight / 2);
    rect.gridKind = GridKindOf(*m_pSource);
    rect = SnapPage(rect);
    m_PlannedPages.Add(rect, rect.gridKind, m_bLandscape);
    InvalidatePageFrame(rect);
}

void CAltPrintPreviewDialog::OnTogglePageOrientation()
{
    CPreviewRectangle* page = m_PlannedPages.GetAt(m_nSelected);
    if (!page)
        return;
    CMapRect rect = page->GetRect();
    InvalidatePageFrame(rect);
    // Turned about the south-west corner.
    const int width = rect.right - rect.left;
    const int height = rect.top - rect.bottom;
    rect.top = rect.bottom + width;
    rect.right = rect.left + height;
    page->SetLandscape(!page->IsLandscape());
    rect = SnapPage(rect);
    InvalidatePageFrame(rect);
    page->SetRect(rect);
    if (page->GetPreviewWindow()) {
        repaint();
        RefreshPreviewOf(*page);
    }
}

void CAltPrintPreviewDialog::OnDeletePage()
{
    CPreviewRectangle* page = m_PlannedPages.GetAt(m_nSelected);
    if (!page)
        return;
    InvalidatePageFrame(page->GetRect());
    // The open preview is closed before the page is removed. The selection is cleared because the
    // indices after it shift.
    if (QWidget* preview = page->GetPreviewWindow())
        preview->close();
    m_PlannedPages.RemoveAt(m_nSelected);
    m_nSelected = -1;
}

void CAltPrintPreviewDialog::OnPreviewPage()
{
    CPreviewRectangle* page = m_PlannedPages.GetAt(m_nSelected);
    if (!page || !m_pLink)
        return;
    // The preview window returned by the link is stored on the page so that later moves and
    // resizes refresh it.
    m_PlannedPages.SetPreviewWindow(m_nSelected, m_pLink->OnNavigatorPreview(*page));
}

void CAltPrintPreviewDialog::OnPrintPage()
{
    CPreviewRectangle* page = m_PlannedPages.GetAt(m_nSelected);
    if (!page || !m_pLink || !CanPrint())
        return;
    // A page not printed (cancelled, refused) stays planned.
    if (!m_pLink->OnNavigatorPrint(*page))
        return;
    InvalidatePageFrame(page->GetRect());
    // Only a page that printed leaves the plan.
    m_PlannedPages.RemoveAt(m_nSelected);
    m_nSelected = -1;
}

void CAltPrintPreviewDialog::OnPrintAllPages()
{
    if (!m_pLink || !CanPrint())
        return;
    // Last to first, each gone from the plan once it is printed. A page not
    // printed ends the printout: its Cancel stops the whole of it, and the
    // pages not printed stay planned.
    for (int i = m_PlannedPages.GetCount() - 1; i >= 0; --i) {
        CPreviewRectangle* page = m_PlannedPages.GetAt(i);
        if (!page)
            continue;
        if (!m_pLink->OnNavigatorPrint(*page))
            break;
        InvalidatePageFrame(page->GetRect());
        m_PlannedPages.RemoveAt(i);
    }
    m_nSelected = -1;
}

void CAltPrintPreviewDialog::closeEvent(QCloseEvent* event)
{
    // m_bClosed makes sure the settings are saved and the link is told only once, even if
    // closeEvent arrives twice.
    if (!m_bClosed) {
        m_bClosed = true;
        SaveSettings();
        if (m_pLink)
            m_pLink->OnNavigatorClosed();
    }
    event->accept();
}
