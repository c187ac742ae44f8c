#include "platform/MessageBox.h"
#include "support/MessageBoxRecorder.h"
#include "support/ModalDialogAnswerer.h"

#include "platform/CallQueue.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace message_box_test {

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

namespace {

// Records the next real message box and presses one of its buttons.
struct BoxAnswer {
    QString text;
    bool onUiThread = false;
    ModalDialogAnswerer<QMessageBox> answerer;

    explicit BoxAnswer(QMessageBox::StandardButton button)
        : answerer([this, button](QMessageBox* box) {
              text = box->text();
              onUiThread = box->thread() == QThread::currentThread();
              box->button(button)->click();
          })
    {
    }
};

// Real dialogs (no hook) asked for on a worker thread; done turns true once it has its answer.
struct WorkerBox {
    std::atomic<bool> done {false};
    std::atomic<MessageAnswer> result {MessageAnswer::Cancel};
    MessageBoxHook previous = SetMessageBoxHook({});
    std::thread worker;

    WorkerBox(const char* text, const char* caption, MessageButtons buttons)
        : worker([=, this] {
              result = ShowMessageBox(text, caption, buttons);
              done = true;
              WakeUiThread();
          })
    {
    }
    ~WorkerBox()
    {
        // Frees a worker that still waits for the UI thread.
        WaitServingCalls([this] { return done.load(); });
        worker.join();
        SetMessageBoxHook(previous);
    }
};

} // namespace

// A worker's question is a real dialog on the UI thread, and its answer reaches the worker.
TEST(MessageBox, QuestionOfAWorkerShowsOnTheUiThread)
{
    BoxAnswer answer(QMessageBox::No);
    WorkerBox box("Replace the file?", "Warning", MessageButtons::YesNo);
    WaitServingCalls([&] { return box.done.load(); });

    EXPECT_EQ(box.result.load(), MessageAnswer::No);
    EXPECT_EQ(answer.text, "Replace the file?");
    EXPECT_TRUE(answer.onUiThread);
}

// A worker's notice does not wait for the UI thread, which may be waiting for
// that worker; the box shows once the UI thread runs its events.
TEST(MessageBox, NoticeOfAWorkerDoesNotWaitForTheUiThread)
{
    BoxAnswer answer(QMessageBox::Ok);
    bool returnedAtOnce = false;
    {
        WorkerBox box("The segment is damaged", "Error", MessageButtons::Ok);
        // The UI thread is busy and serves no calls meanwhile.
        auto start = std::chrono::steady_clock::now();
        while (!box.done && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        returnedAtOnce = box.done;
        EXPECT_EQ(box.result.load(), MessageAnswer::Ok);
    }
    auto start = std::chrono::steady_clock::now();
    while (answer.text.isEmpty() && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    EXPECT_TRUE(returnedAtOnce);
    EXPECT_EQ(answer.text, "The segment is damaged");
    EXPECT_TRUE(answer.onUiThread);
}

// A box kept above every window belongs to none of the program's: it stays
// on top, and goes with no window that closes. Another box is the active window's.
TEST(MessageBox, ATopmostBoxStaysOnTopAndBelongsToNoWindow)
{
    const MessageBoxHook previous = SetMessageBoxHook({});
    QWidget window;
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    for (bool topmost : {false, true}) {
        SCOPED_TRACE(topmost ? "topmost" : "plain");
        bool onTop = !topmost;
        const QWidget* owner = nullptr;
        ModalDialogAnswerer<QMessageBox> answer([&](QMessageBox* box) {
            onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            owner = box->parentWidget();
            box->button(QMessageBox::Ok)->click();
        });
        MessageBoxRequest request{"Already running", "Error", MessageButtons::Ok, MessageIcon::Error};
        request.topmost = topmost;
        EXPECT_EQ(ShowMessageBox(request), MessageAnswer::Ok);
        EXPECT_EQ(onTop, topmost);
        EXPECT_EQ(owner, topmost ? nullptr : &window);
    }
    SetMessageBoxHook(previous);
}

} // namespace message_box_test
