/*
 * A modeless "Printing" window that deletes itself on close. While a printer is attached, both its
 * cancel button and closing it set that printer's aborted flag. PrintProgressScope attaches the
 * printer and shows the window when made, then detaches the printer before closing the window when
 * destroyed.
 */
#include "tools/print/PrintProgressDialog.h"

#include "foundation/Printer.h"

#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

CPrintProgressDialog::CPrintProgressDialog(QWidget* parent)
    : QDialog(parent), m_bar(new QProgressBar(this)), m_cancel(new QPushButton("Cancel printing", this))
{
    setWindowTitle("Printing");
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_bar);
    layout->addWidget(m_cancel, 0, Qt::AlignHCenter);
    connect(m_cancel, &QPushButton::clicked, this, &CPrintProgressDialog::OnCancel);
}

void CPrintProgressDialog::SetProgress(int position)
{
    m_bar->setValue(position);
}

int CPrintProgressDialog::GetProgress() const
{
    return m_bar->value();
}

void CPrintProgressDialog::OnCancel()
{
    if (m_pPrinter)
        m_pPrinter->SetAborted(true);
}

// With a printer attached, Escape or the close button only requests the abort, and the window
// stays open.
void CPrintProgressDialog::reject()
{
    if (m_pPrinter) {
        OnCancel();
        return;
    }
    QDialog::reject();
}

namespace tarnwick {

PrintProgressScope::PrintProgressScope(QWidget* parent, CPrinter& printer) : m_dialog(new CPrintProgressDialog(parent))
{
    m_dialog->SetPrinter(&printer);
    m_dialog->show();
}

PrintProgressScope::~PrintProgressScope()
{
    // The QPointer is null once the window has deleted itself, so a window the user already closed
    // is skipped.
    if (!m_dialog)
        return;
    // The printout has ended: closing its window must not abort the next one.
    m_dialog->SetPrinter(nullptr);
    m_dialog->close();
}

} // namespace tarnwick
