// The guard every printout runs under, from its start to its end: the view's
// commands held, and the main window kept open while the pages are written.
#pragma once

#include "app/shell/KeepOpenScope.h"
#include "app/view/QuillonView.h"
#include "foundation/Printer.h"

// Set from a printout's start to its end: the view holds every command, as it
// was again however the printout ends. Until its document has started the
// printout may still be waiting for the user (the "PDF file" printer's
// question where to write), and a close then, the user's or a new
// instance's, goes ahead as with any other question open, which it closes as
// a cancel. Only the pages being written keep the window: from the
// document's start to its end, not while a box about how it went is up.
class CQuillonView::PrintingScope {
public:
    PrintingScope(CQuillonView& view, const CPrinter& printer)
        : m_hold(view), m_view(view), m_wasPrinting(view.m_bPrinting),
          m_writing([&printer] { return printer.IsDocumentStarted(); })
    {
        m_view.m_bPrinting = true;
    }
    ~PrintingScope() { m_view.m_bPrinting = m_wasPrinting; }
    PrintingScope(const PrintingScope&) = delete;
    PrintingScope& operator=(const PrintingScope&) = delete;

private:
    HoldScope m_hold;
    CQuillonView& m_view;
    bool m_wasPrinting;
    tarnwick::KeepOpenScope m_writing;
};
