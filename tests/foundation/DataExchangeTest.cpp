// The integer fields of dialogs: what counts as a 32-bit integer, and the
// prompt with the focus when a field holds something else.
#include "foundation/DataExchange.h"

#include "support/MessageBoxRecorder.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Blanks around the number, one leading sign and leading zeros are accepted; 2147483648, a sign
// alone or doubled, blanks inside, fractions, trailing letters, a hex prefix and bytes outside
// ASCII give no value.
TEST(DataExchange, ParseInt32)
{
    struct Case {
        const char* text;
        std::optional<int32_t> value;
    };
    for (const Case& c : {Case{"0", 0}, Case{"42", 42}, Case{"  -7 ", -7}, Case{"+15", 15}, Case{"007", 7},
                          Case{"2147483647", 2147483647}, Case{"-2147483648", INT32_MIN},
                          Case{"2147483648", std::nullopt}, Case{"-2147483649", std::nullopt},
                          Case{"", std::nullopt}, Case{"   ", std::nullopt}, Case{"-", std::nullopt},
                          Case{"+", std::nullopt}, Case{"+-5", std::nullopt}, Case{"- 5", std::nullopt},
                          Case{"1.5", std::nullopt}, Case{"12abc", std::nullopt}, Case{"1 2", std::nullopt},
                          Case{"0x10", std::nullopt}, Case{"\xD9\xA3", std::nullopt}}) {
        EXPECT_EQ(tarnwick::ParseInt32(QString::fromUtf8(c.text)), c.value) << c.text;
    }
}

TEST(DataExchange, ARefusedFieldGetsThePromptAndTheFocus)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* first = new QLineEdit(&window);
    auto* second = new QLineEdit(&window);
    auto* check = new QCheckBox(&window);
    layout->addWidget(first);
    layout->addWidget(second);
    layout->addWidget(check);
    window.show();
    QApplication::setActiveWindow(&window);
    first->setFocus();

    int32_t value = 5;
    // With the last argument false the value is written into the field; with true the field is
    // read back, checked against 1 to 10, and value changes only when it passes.
    tarnwick::ExchangeIntRange(second, value, 1, 10, false);
    EXPECT_EQ(second->text(), "5");
    MessageBoxRecorder boxes;
    second->setText("11");
    EXPECT_FALSE(tarnwick::ExchangeIntRange(second, value, 1, 10, true));
    second->setText("many");
    EXPECT_FALSE(tarnwick::ExchangeIntRange(second, value, 1, 10, true));
    EXPECT_EQ(value, 5);
    ASSERT_EQ(boxes.Count(), 2u);
    // A number out of range gets a prompt naming the range; text that is no integer gets the plain
    // one, under the program's caption.
    EXPECT_EQ(boxes.Requests()[0].text, "Enter an integer between 1 and 10.");
    EXPECT_EQ(boxes.Requests()[1].text, "Enter an integer.");
    EXPECT_EQ(boxes.Requests()[1].caption, "Tarnwick");
    // The refused field takes the focus from the first field.
    EXPECT_EQ(window.focusWidget(), second);
    second->setText("10");
    EXPECT_TRUE(tarnwick::ExchangeIntRange(second, value, 1, 10, true));
    EXPECT_EQ(value, 10);

    int32_t flag = 1;
    // A nonzero flag checks the box; reading an unchecked box stores 0.
    tarnwick::ExchangeCheck(check, flag, false);
    EXPECT_TRUE(check->isChecked());
    check->setChecked(false);
    tarnwick::ExchangeCheck(check, flag, true);
    EXPECT_EQ(flag, 0);
}

} // namespace
