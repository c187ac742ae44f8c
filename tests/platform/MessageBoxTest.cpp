#include "platform/MessageBox.h"
#include "support/MessageBoxRecorder.h"
#include "support/ModalDialogAnswerer.h"

#include "platform/CallQueue.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace tarnwick;

TEST(MessageBox, HookRecordsAndAnswersWithoutBlocking)
{
    MessageBoxRecorder boxes(MessageAnswer::No);
    EXPECT_EQ(ShowMessageBox("Delete it?", "Warning", MessageButtons::YesNo, MessageIcon::Question),
              MessageAnswer::No);
    boxes.SetAnswer(MessageAnswer::Yes);
    EXPECT_EQ(ShowMessageBox("Again?", "Warning", MessageButtons::YesNo), MessageAnswer::Yes);
    auto requests = boxes.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].text, "Delete it?");
    EXPECT_EQ(requests[0].caption, "Warning");
    EXPECT_EQ(requests[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(requests[0].icon, MessageIcon::Question);
}

TEST(MessageBox, RecordersNestAndRestore)
{
    MessageBoxRecorder outer;
    {
        MessageBoxRecorder inner;
        ShowMessageBox("inner", "Information");
        EXPECT_EQ(inner.Count(), 1u);
    }
    ShowMessageBox("outer", "Information");
    EXPECT_EQ(outer.Count(), 1u);
}

// A worker's box is a real dialog on the UI thread, and its answer reaches the worker.
TEST(MessageBox, BoxOfAWorkerShowsOnTheUiThread)
{
    MessageBoxHook previous = SetMessageBoxHook({});
    QString shownText;
    bool shownOnUiThread = false;
    ModalDialogAnswerer<QMessageBox> answer([&](QMessageBox* box) {
        shownText = box->text();
        shownOnUiThread = box->thread() == QThread::currentThread();
        box->button(QMessageBox::No)->click();
    });

    std::atomic<bool> done {false};
    MessageAnswer result = MessageAnswer::Ok;
    std::thread worker([&] {
        result = ShowMessageBox("Replace the file?", "Warning", MessageButtons::YesNo, MessageIcon::Question);
        done = true;
        WakeUiThread();
    });
    WaitServingCalls([&] { return done.load(); });
    worker.join();
    SetMessageBoxHook(previous);

    EXPECT_EQ(result, MessageAnswer::No);
    EXPECT_EQ(shownText, "Replace the file?");
    EXPECT_TRUE(shownOnUiThread);
}
