// The progress dialog of a long copy: Cancel, Escape and the close box each
// stop a loop that reports to ProgressCallback; while the dialog shows, the
// view's commands are greyed and the main window refuses to close; a dialog
// deleted in the middle of the loop lets the loop go on.
#include "../view/ViewFixture.h"

#include "app/windows/ProgressDialog.h"
#include "support/MessageBoxRecorder.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <functional>
#include <gtest/gtest.h>

namespace progress_dialog_test {

using namespace tarnwick;

namespace {

constexpr int kZoomInCommand = 171;

// A copy of 200 steps that reports after each one, as a device's copy routine does.
struct CopyLoop {
    int steps = 0;
    bool stopped = false;
    void Run(const std::function<void(int step)>& during = {})
    {
        for (steps = 0; steps < 200; ++steps) {
            if (during)
                during(steps);
            if (ProgressCallback(steps / 200.0)) {
                stopped = true;
                return;
            }
        }
    }
};

} // namespace

TEST(ProgressDialog, WithoutADialogTheCallbackLetsTheCopyGoOn)
{
    EXPECT_EQ(CProgressDialog::GetCurrent(), nullptr);
    EXPECT_FALSE(ProgressCallback(0.5));
}

TEST(ProgressDialog, TheNewestDialogIsTheCurrentOneAndTheBarFollows)
{
    auto first = std::make_unique<CProgressDialog>();
    auto second = std::make_unique<CProgressDialog>();
    EXPECT_EQ(CProgressDialog::GetCurrent(), second.get());
    second->SetCaption("Exporting features");
    second->show();
    EXPECT_FALSE(ProgressCallback(0.426));
    EXPECT_EQ(second->GetPosition(), 42);
    EXPECT_EQ(second->findChild<QProgressBar*>("1064")->maximum(), 100);
    EXPECT_EQ(first->GetPosition(), 0);
    EXPECT_EQ(second->findChild<QLabel*>("1204")->text(), "Exporting features");
    second.reset();
    EXPECT_EQ(CProgressDialog::GetCurrent(), nullptr) << "a deleted dialog is nobody's";
}

TEST(ProgressDialog, CancelButtonEscapeAndCloseBoxEachStopTheLoopAndLeaveTheWindowUp)
{
    struct Case {
        const char* name;
        std::function<void(CProgressDialog&)> cancel;
    };
    const Case cases[] = {
        {"Cancel button", [](CProgressDialog& d) { d.findChild<QPushButton*>("2")->click(); }},
        {"Escape",
         [](CProgressDialog& d) {
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(&d, &escape);
         }},
        {"close box", [](CProgressDialog& d) { d.close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CProgressDialog dialog;
        dialog.show();
        // The user's answer arrives through the events the callback serves.
        QTimer::singleShot(30, &dialog, [&] { c.cancel(dialog); });
        CopyLoop loop;
        loop.Run([](int) { QThread::msleep(1); });
        EXPECT_TRUE(loop.stopped);
        EXPECT_LT(loop.steps, 200);
        EXPECT_TRUE(dialog.IsCancelled());
        EXPECT_TRUE(dialog.isVisible()) << "the copy's owner closes it";
    }
}

TEST(ProgressDialog, DialogDeletedDuringTheLoopLetsItGoOn)
{
    auto* dialog = new CProgressDialog;
    dialog->show();
    // Deleted from inside its own SetProgress, which serves the timer: the
    // callback must not touch it afterwards.
    QTimer::singleShot(20, [dialog] {
        dialog->findChild<QPushButton*>("2")->click();
        delete dialog;
    });
    CopyLoop loop;
    loop.Run([](int) { QThread::msleep(1); });
    EXPECT_FALSE(loop.stopped);
    EXPECT_EQ(loop.steps, 200);
    EXPECT_EQ(CProgressDialog::GetCurrent(), nullptr);
}

TEST(ProgressDialog, WhileItShowsTheViewHoldsItsCommandsAndTheWindowStaysOpen)
{
    MessageBoxRecorder boxes;
    ViewWorld world;
    world.Start();
    CQuillonView& view = world.View();
    CommandRouter& router = *world.Frame().GetRouter();
    QAction* zoomIn = router.GetAction(kZoomInCommand);
    router.UpdateAction(zoomIn);
    ASSERT_TRUE(zoomIn->isEnabled());
    bool greyed = false;
    bool closed = true;
    bool ran = true;
    const int step = view.GetZoomIndex();
    {
        CQuillonView::ProgressScope progress(view, "Exporting features");
        CProgressDialog* dialog = progress.GetDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(CProgressDialog::GetCurrent(), dialog);
        EXPECT_EQ(dialog->GetCaption(), "Exporting features");
        EXPECT_TRUE(dialog->isVisible());
        // At the top edge of the view, centred.
        const QPoint topLeft = view.mapFromGlobal(dialog->pos());
        EXPECT_EQ(topLeft.y(), 0);
        EXPECT_LE(std::abs(topLeft.x() + dialog->width() / 2 - view.width() / 2), 1);
        QTimer::singleShot(20, [&] {
            router.UpdateAction(zoomIn);
            greyed = !zoomIn->isEnabled();
            ran = router.Execute(kZoomInCommand);
            closed = world.Frame().close();
            dialog->findChild<QPushButton*>("2")->click();
        });
        CopyLoop loop;
        loop.Run([](int) { QThread::msleep(1); });
        EXPECT_TRUE(loop.stopped);
    }
    EXPECT_TRUE(greyed);
    EXPECT_FALSE(ran);
    EXPECT_EQ(view.GetZoomIndex(), step);
    EXPECT_FALSE(closed);
    EXPECT_EQ(CProgressDialog::GetCurrent(), nullptr) << "the dialog goes with the scope";
    router.UpdateAction(zoomIn);
    EXPECT_TRUE(zoomIn->isEnabled());
    EXPECT_TRUE(world.Frame().IsCloseAllowed());
}

} // namespace progress_dialog_test
