// The map view's wait for one press of Import: the wait cursor at once, the
// view's commands held and the main window kept open; once the store has run
// the view's progress delay, the progress window over the import window,
// which takes every input until the press is done and whose Cancel (the
// button, Escape or the close box) stops the press.
#pragma once

#include "app/shell/KeepOpenScope.h"
#include "app/view/QuillonView.h"
#include "editing/ImportWait.h"
#include "platform/WaitCursor.h"

#include <QPointer>

#include <chrono>

class CProgressDialog;

namespace tarnwick {

class ViewImportWait : public IImportWait {
public:
    ViewImportWait(CQuillonView& view, QWidget* window);
    ~ViewImportWait() override;
    ViewImportWait(const ViewImportWait&) = delete;
    ViewImportWait& operator=(const ViewImportWait&) = delete;

    bool Report(double fraction) override;

private:
    void ShowProgressWindow();

    CQuillonView::HoldScope m_hold;
    // The store ends with the wait, before its report comes up.
    KeepOpenScope m_keepOpen;
    WaitCursor m_cursor;
    QPointer<QWidget> m_window;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::milliseconds m_delay;
    QPointer<CProgressDialog> m_progress;
    // The bar's position last shown: the window is served once per step of it.
    int m_percent = -1;
};

} // namespace tarnwick
