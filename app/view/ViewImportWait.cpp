#include "app/view/ViewImportWait.h"

#include "app/windows/ProgressDialog.h"

#include <algorithm>
#include <cmath>

namespace tarnwick {

ViewImportWait::ViewImportWait(CQuillonView& view, QWidget* window)
    : m_hold(view), m_window(window), m_start(std::chrono::steady_clock::now()),
      m_delay(view.GetImportProgressDelay())
{
}

ViewImportWait::~ViewImportWait()
{
    delete m_progress.data();
}

bool ViewImportWait::Report(double fraction)
{
    if (!m_progress) {
        if (std::chrono::steady_clock::now() - m_start < m_delay)
            return false;
        ShowProgressWindow();
    }
    const double done = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    const int percent = static_cast<int>(done * 100);
    if (m_progress && percent != m_percent) {
        m_percent = percent;
        m_progress->SetProgress(done);
    }
    // A Cancel taken while the window was served stops the press, which then
    // takes back all it stored: a press is stored whole or not at all.
    return m_progress && m_progress->IsCancelled();
}

void ViewImportWait::ShowProgressWindow()
{
    auto* dialog = new CProgressDialog(m_window);
    dialog->SetCaption("Importing user features");
    // Nothing else takes input while the bar moves: no second press, no
    // closing of the import window, no command of the main window.
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    dialog->adjustSize();
    if (m_window)
        dialog->move(m_window->mapToGlobal(
            QPoint((m_window->width() - dialog->width()) / 2, (m_window->height() - dialog->height()) / 2)));
    m_progress = dialog;
}

} // namespace tarnwick
