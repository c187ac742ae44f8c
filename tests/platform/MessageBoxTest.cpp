#include "platform/MessageBox.h"
#include "support/MessageBoxRecorder.h"

#include <gtest/gtest.h>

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
