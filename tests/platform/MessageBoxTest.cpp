#include "platform/MessageBox.h"
#include "support/MessageBoxRecorder.h"
#include "support/ModalDialogAnswerer.h"

#include "platform/CallQueue.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <atomic>
#include <chrono>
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

// A worker's notice does not wait for the UI thread, which may be waiting for
// that worker; the box shows once the UI thread runs its events.
TEST(MessageBox, NoticeOfAWorkerDoesNotWaitForTheUiThread)
{
    MessageBoxHook previous = SetMessageBoxHook({});
    std::atomic<bool> done {false};
    MessageAnswer result = MessageAnswer::Cancel;
    std::thread worker([&] {
        result = ShowMessageBox("The segment is damaged", "Error", MessageButtons::Ok, MessageIcon::Error);
        done = true;
        WakeUiThread();
    });
    // The UI thread is busy and serves no calls meanwhile.
    auto start = std::chrono::steady_clock::now();
    while (!done && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    bool returnedAtOnce = done;
    WaitServingCalls([&] { return done.load(); }); // frees a worker that waits after all
    worker.join();

    QString shownText;
    bool shownOnUiThread = false;
    ModalDialogAnswerer<QMessageBox> answer([&](QMessageBox* box) {
        shownText = box->text();
        shownOnUiThread = box->thread() == QThread::currentThread();
        box->button(QMessageBox::Ok)->click();
    });
    start = std::chrono::steady_clock::now();
    while (shownText.isEmpty() && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    SetMessageBoxHook(previous);

    EXPECT_TRUE(returnedAtOnce);
    EXPECT_EQ(result, MessageAnswer::Ok);
    EXPECT_EQ(shownText, "The segment is damaged");
    EXPECT_TRUE(shownOnUiThread);
}
