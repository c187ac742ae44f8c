#include "tools/print/3DPrintPreviewDialog.h"

#include "foundation/KeepOnScreen.h"
#include "foundation/WinAppX.h"
#include "platform/SizeMoveWatch.h"
#include "render/3d/3DQuillonBitmapViewPort.h"

#include <QPainter>

using namespace tarnwick;

C3DPrintPreviewDialog::C3DPrintPreviewDialog(QWidget* parent)
    : CPrintPreviewWindow(kTemplateId, 3, parent), m_pWatch(new SizeMoveWatch(this, this))
{
    connect(m_pWatch, &SizeMoveWatch::settled, this, [this] { KeepAspect(); });
}

C3DPrintPreviewDialog::~C3DPrintPreviewDialog() = default;

bool C3DPrintPreviewDialog::OnInitDialog()
{
    CDialogFX::OnInitDialog();
    RestoreOpeningPlacement(PlacementName());
    if (m_Bitmap.GetBits())
        KeepAspect();
    return true;
}

bool C3DPrintPreviewDialog::SetViewPort(std::unique_ptr<C3DQuillonBitmapViewPort> viewport)
{
    m_Bitmap.Destroy();
    m_pViewPort = std::move(viewport);
    if (!m_pViewPort)
        return false;
    const QRect page = m_pViewPort->GetViewRect();
    if (page.width() <= 0 || page.height() <= 0)
        return false;
    m_dAspect = static_cast<double>(page.height()) / page.width();
    // The arrow's scale was set for the page; the picture is narrower or wider.
    m_pViewPort->SetArrowScale(m_pViewPort->GetArrowScale() * page.width() / kBitmapWidth);
    // From (0, 0): the whole picture at the page's shape.
    const int height = static_cast<int>(m_dAspect * kBitmapWidth);
    m_pViewPort->SetViewRect(QRect(0, 0, kBitmapWidth, height));
    m_Bitmap.Create(kBitmapWidth, height, 24);
    if (!m_Bitmap.GetBits() || !m_pViewPort->RenderToBitmap(m_Bitmap)) {
        m_Bitmap.Destroy();
        return false;
    }
    KeepAspect();
    return true;
}

void C3DPrintPreviewDialog::paintEvent(QPaintEvent*)
{
    if (!m_Bitmap.GetBits())
        return;
    QPainter painter(this);
    m_Bitmap.StretchDraw(painter, 0, 0, width(), height());
}

void C3DPrintPreviewDialog::KeepAspect()
{
    // As far as the screen has room; maximised (being maximised or restored
    // too: the window manager gives the size), the window keeps the screen's shape.
    if (!m_pWatch->StateChanging())
        ResizeOnScreenKeepingShape(this, QSize(width(), static_cast<int>(width() * m_dAspect)));
    update();
    StorePlacement();
}

void C3DPrintPreviewDialog::StorePlacement()
{
    if (CWinAppX* app = CWinAppX::GetApp(); app && isVisible())
        app->SaveWindowPlacement(PlacementName(), this, false);
}
