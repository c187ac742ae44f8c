#include "tools/print/PrintPreviewWindow.h"

#include "foundation/DefaultPlacement.h"
#include "foundation/WinAppX.h"
#include "platform/Screens.h"
#include "tools/print/PrintViewLink.h"

#include <QCloseEvent>

#include <algorithm>
#include <cmath>

CPrintPreviewWindow::CPrintPreviewWindow(uint32_t templateId, int previewId, QWidget* parent)
    : CDialogFX(templateId, parent), m_nPreviewId(previewId)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
}

QSize CPrintPreviewWindow::sizeHint() const
{
    // As wide as its title needs, so that the page's shape is made for the width it opens at.
    const int width = std::max(tarnwick::FullScreenClientSize().width() / 4, tarnwick::TitleBarWidth(this));
    return QSize(width, static_cast<int>(std::lround(width * GetPageAspect())));
}

void CPrintPreviewWindow::OnCancel()
{
    close();
}

void CPrintPreviewWindow::RestoreOpeningPlacement(std::string_view name)
{
    CWinAppX* app = CWinAppX::GetApp();
    if (app && app->RestoreWindowPlacement(name, this, false, true))
        return;
    // Whatever size the page gave it before it showed.
    resize(sizeHint());
    tarnwick::PlaceAtDefault(this);
}

void CPrintPreviewWindow::Rebuild()
{
    if (m_pLink)
        m_pLink->RefreshPrintWindow(this);
}

void CPrintPreviewWindow::closeEvent(QCloseEvent* event)
{
    // A window closed by the user and then by the view is still one closing to the view.
    if (!m_bClosed) {
        m_bClosed = true;
        StorePlacement();
        if (m_pLink)
            m_pLink->OnPreviewClosed(m_nPreviewId);
    }
    event->accept();
}
