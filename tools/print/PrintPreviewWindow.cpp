#include "tools/print/PrintPreviewWindow.h"

#include "tools/print/PrintViewLink.h"

#include <QCloseEvent>

CPrintPreviewWindow::CPrintPreviewWindow(uint32_t templateId, int previewId, QWidget* parent)
    : CDialogFX(templateId, parent), m_nPreviewId(previewId)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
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
