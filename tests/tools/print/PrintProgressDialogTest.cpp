// The print progress window offscreen: closing it while a printout runs
// cancels the printout, closing it when the printout ends does not.
#include "tools/print/PrintProgressDialog.h"

#include "foundation/Printer.h"

#include <QApplication>
#include <QPointer>
#include <gtest/gtest.h>

namespace print_progress_dialog_test {

namespace {

// Returns the first visible progress dialog among the frame's children; one that has been closed
// and waits for deletion is hidden and skipped.
CPrintProgressDialog* ShownProgress(QWidget& parent)
{
    for (CPrintProgressDialog* dialog : parent.findChildren<CPrintProgressDialog*>())
        if (dialog->isVisible())
            return dialog;
    return nullptr;
}

TEST(PrintProgressWindow, ClosingItDuringAPrintoutCancelsAndItStaysUntilThePrintoutEnds)
{
    QWidget frame;
    CPrinter printer;
    QPointer<CPrintProgressDialog> shown;
    {
        // The scope shows the progress dialog as a child of the frame for as long as it lives.
        tarnwick::PrintProgressScope progress(&frame, printer);
        shown = ShownProgress(frame);
        ASSERT_NE(shown, nullptr);
        shown->close();
        EXPECT_TRUE(printer.IsAborted()) << "closing is Cancel printing";
        EXPECT_TRUE(shown->isVisible()) << "the printout closes the window";
    }
    // The dialog goes by deferred deletion after the scope ends, so posted deletions are run
    // before the QPointer, which turns null once its object is destroyed, is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shown.isNull());
}

TEST(PrintProgressWindow, ThePrintoutsEndClosesItWithoutCancelling)
{
    QWidget frame;
    CPrinter printer;
    // Two printouts in a row on one printer: the second gets a new dialog and no abort left over
    // from the first.
    for (int printout = 0; printout < 2; ++printout) {
        SCOPED_TRACE(printout);
        QPointer<CPrintProgressDialog> shown;
        {
            tarnwick::PrintProgressScope progress(&frame, printer);
            shown = ShownProgress(frame);
            ASSERT_NE(shown, nullptr);
        }
        EXPECT_FALSE(printer.IsAborted()) << "the next printout is not cancelled";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(shown.isNull()) << "the window is gone";
        EXPECT_EQ(ShownProgress(frame), nullptr);
    }
}

} // namespace

} // namespace print_progress_dialog_test
