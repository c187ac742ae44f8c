#include "tools/print/PrintPreviewDialog.h"

#include "foundation/KeepOnScreen.h"
#include "foundation/Printer.h"
#include "foundation/WinAppX.h"
#include "platform/FileChooser.h"
#include "platform/LargePages.h"
#include "platform/MessageBox.h"
#include "platform/SizeMoveWatch.h"
#include "platform/WaitCursor.h"
#include "render/BaseQuillonViewPort.h"
#include "render/PrintPage.h"
#include "tools/print/BmpWriter.h"
#include "tools/print/PageViewportCopy.h"
#include "tools/print/PrintViewLink.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QSaveFile>
#include <QScreen>

using namespace tarnwick;

CPrintPreviewDialog::CPrintPreviewDialog(QWidget* parent)
    : CPrintPreviewWindow(kTemplateId, 1, parent), m_pWatch(new SizeMoveWatch(this, this))
{
    SetAcceleratorTable({{QKeySequence(Qt::CTRL | Qt::Key_T), kToggleOrientationCommand}});
    OnCommand(kSaveHighQualityCommand, [this] { OnSaveHighQuality(); });
    // The view's own commands: it runs them once this window's event is done.
    for (int command : {kToggleOrientationCommand, kPrintMapCommand})
        OnCommand(command, [this, command] {
            if (IPrintViewLink* link = Link())
                link->PostViewCommand(command);
        });
    connect(m_pWatch, &SizeMoveWatch::settled, this, [this] { OnSizeMoveSettled(); });
}

CPrintPreviewDialog::~CPrintPreviewDialog() = default;

bool CPrintPreviewDialog::OnInitDialog()
{
    CDialogFX::OnInitDialog();
    if (!m_strCaption.IsEmpty())
        setWindowTitle(QString::fromUtf8(m_strCaption.c_str()));
    RestoreOpeningPlacement(PlacementName(m_bLandscape));
    return true;
}

double CPrintPreviewDialog::GetPageAspect() const
{
    const QSize page = m_pPageViewPort ? m_pPageViewPort->GetViewRect().size()
                       : m_pPrinter    ? m_pPrinter->GetMarginRect().size()
                                       : QSize();
    return page.width() > 0 && page.height() > 0 ? double(page.height()) / page.width() : 1.0;
}

int CPrintPreviewDialog::HeightForWidth(int width, QSize page)
{
    return page.width() > 0 ? width * page.height() / page.width() : width;
}

void CPrintPreviewDialog::SetViewPort(const CBaseQuillonViewPort& source)
{
    BuildViewPorts(source);
}

void CPrintPreviewDialog::BuildViewPorts(const CBaseQuillonViewPort& source)
{
    // The page as the printer draws it, and the same page at this window's scale.
    m_pPageViewPort = MakeViewportLike(source);
    m_pPageViewPort->SetViewRect(source.GetViewRect());
    m_pPageViewPort->SetScales(source.GetXScale(), source.GetYScale());
    const CGroundPoint centre = source.GetCenter();
    m_pPageViewPort->SetCenter(centre.north, centre.east);
    m_pPageViewPort->SetTopLeft(source.GetTopNorthing(), source.GetLeftEasting());
    m_pScreenViewPort = MakeViewportLike(source, &m_viewWindow);
    m_pScreenViewPort->SetPreview(true);

    if (m_pPrinter && m_pPrinter->m_landscape != m_bLandscape) {
        m_bLandscape = m_pPrinter->m_landscape;
        RestorePlacement(m_bLandscape);
        // A stored placement is never narrower or lower than a quarter of the screen.
        if (const QScreen* screen = this->screen(); screen && !isMaximized() && !isFullScreen()) {
            const QSize quarter = screen->geometry().size() / 4;
            resize(std::max(width(), quarter.width()), std::max(height(), quarter.height()));
        }
    }
    KeepPageAspect();
}

void CPrintPreviewDialog::SetCentre(const CBaseQuillonViewPort& source)
{
    if (!m_pScreenViewPort)
        return;
    // The page viewport follows too, so that a save shows what the window shows.
    const CGroundPoint centre = source.GetCenter();
    for (CBaseQuillonViewPort* viewport : {m_pScreenViewPort.get(), m_pPageViewPort.get()}) {
        viewport->SetCenter(centre.north, centre.east);
        viewport->LoadVisibleFeatures();
    }
    update();
}

void CPrintPreviewDialog::paintEvent(QPaintEvent*)
{
    // While the user sizes the window the page waits for the new shape.
    if (!m_pScreenViewPort || (m_pWatch->IsActive() && size() != m_laidOutSize))
        return;
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    DrawMapPage(*m_pScreenViewPort, painter);
}

void CPrintPreviewDialog::OnSizeMoveSettled()
{
    if (!m_pScreenViewPort || !m_pPageViewPort)
        return;
    if (size() == m_laidOutSize) {
        update();
        StorePlacement();
        return;
    }
    KeepPageAspect();
}

void CPrintPreviewDialog::KeepPageAspect()
{
    // The page keeps its shape: the window grows or shrinks in height to the
    // width, as far as the screen has room. A window the window manager
    // sizes (maximised, or being maximised or restored) shows the page in the
    // size it has: sized meanwhile, it would stop being maximised, or come
    // back at its maximised width.
    const QSize page = m_pPageViewPort->GetViewRect().size();
    if (!m_pWatch->StateChanging())
        ResizeOnScreenKeepingShape(this, QSize(width(), HeightForWidth(width(), page)));
    ShowSourceGround(*m_pScreenViewPort, *m_pPageViewPort, rect());
    m_laidOutSize = size();
    update();
    StorePlacement();
}

void CPrintPreviewDialog::StorePlacement()
{
    if (CWinAppX* app = CWinAppX::GetApp(); app && m_pPrinter && isVisible())
        app->SaveWindowPlacement(PlacementName(m_pPrinter->m_landscape), this, false);
}

void CPrintPreviewDialog::RestorePlacement(bool landscape)
{
    if (CWinAppX* app = CWinAppX::GetApp())
        app->RestoreWindowPlacement(PlacementName(landscape), this, false, true);
}

void CPrintPreviewDialog::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    AddMenuCommand(&menu, "Save high quality", kSaveHighQualityCommand);
    menu.exec(event->globalPos());
}

std::optional<QImage> CPrintPreviewDialog::RenderPage()
{
    if (!m_pPageViewPort)
        return std::nullopt;
    const QRect page = m_pPageViewPort->GetViewRect();
    // 32 bits a pixel: what the painter draws on directly; a 24-bit page was
    // converted a row at a time by the painter and copied whole by the writer.
    QImage image(page.size(), QImage::Format_RGB32);
    if (image.isNull())
        return std::nullopt;
    // A page is some 100 MB at 600 dpi: faulted in 4 KB at a time it costs more than drawing it.
    PreferLargePages(image.bits(), static_cast<size_t>(image.sizeInBytes()));
    image.fill(Qt::white);
    if (m_pPrinter) {
        // Pixels per 0.1 mm, as dots per metre: the caption's point sizes come out as on paper.
        image.setDotsPerMeterX(static_cast<int>(m_pPrinter->GetHorizontalResolution() * 10000 + 0.5));
        image.setDotsPerMeterY(static_cast<int>(m_pPrinter->GetVerticalResolution() * 10000 + 0.5));
    }
    m_pPageViewPort->LoadVisibleFeatures();
    PageImagePainter painter(&image);
    painter.translate(-page.topLeft());
    painter.setClipRect(page);
    DrawMapPage(*m_pPageViewPort, painter, [] { return false; });
    return image;
}

void CPrintPreviewDialog::OnSaveHighQuality()
{
    SaveFileRequest request;
    request.title = "Save high quality";
    request.filters = {"BMP files (*.bmp)"};
    request.defaultSuffix = "bmp";
    const std::optional<std::string> chosen = ChooseSaveFile(this, request);
    if (!chosen)
        return;
    const std::string path = WithSuffix(*chosen, "bmp");
    // The file first: a folder that cannot take it is known before the page is drawn.
    QSaveFile file(QString::fromStdString(path));
    bool saved = false;
    if (file.open(QIODevice::WriteOnly)) {
        // The page at the printer's resolution takes seconds.
        const WaitCursor wait;
        const std::optional<QImage> image = RenderPage();
        saved = image && WriteBmp24(file, *image) && file.commit();
    }
    if (!saved)
        ShowMessageBox("Could not create file", "Error", MessageButtons::Ok, MessageIcon::Error);
}
