// The field checks and prompts of every dialog, on real line edits under the
// offscreen platform; message boxes are recorded.
#include "foundation/DialogPrompts.h"

#include "support/MessageBoxRecorder.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include <optional>

namespace dialog_prompts_test {

namespace {

// A text paired with the value ParseIntegerField must return for it, or nullopt where the text
// must be refused.
struct IntegerCase {
    const char* text;
    std::optional<int32_t> value;
};

TEST(DialogPrompts, IntegerFieldsAreSignedDecimalNumbersWithin32Bits)
{
    // Surrounding whitespace, one leading sign and leading zeros are accepted. "2147483648" is one
    // past the largest int32 and "-2147483649" one below the smallest, so both are refused, as are
    // decimals, hex, inner spaces and doubled or lone signs.
    const IntegerCase cases[] = {
        {"0", 0},
        {"42", 42},
        {" 42\t", 42},
        {"-7", -7},
        {"+5", 5},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"1.5", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"-", std::nullopt},
        {"+", std::nullopt},
        {"+-5", std::nullopt},
        {"--5", std::nullopt},
        {"5a", std::nullopt},
        {"0x10", std::nullopt},
        {"1 2", std::nullopt},
        {"- 5", std::nullopt},
    };
    // The quoted text in the failure message tells which case failed, even for the empty and blank
    // ones.
    for (const IntegerCase& c : cases)
        EXPECT_EQ(tarnwick::ParseIntegerField(c.text), c.value) << '"' << c.text << '"';
}

TEST(DialogPrompts, NumberFieldsAreFiniteNumbersInCForm)
{
    // A point with digits on only one side and an exponent are accepted. A comma separator, a
    // trailing unit, nan and any infinity are refused, and so is "1e999", which overflows a double
    // and so is not finite.
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"0", 0.0},        {"2.5", 2.5},         {" -12.25\t", -12.25}, {"+3", 3.0},
        {".5", 0.5},       {"5.", 5.0},          {"1e3", 1000.0},        {"-2.5E-1", -0.25},
        {"1e", {}},        {"2,5", {}},          {"abc", {}},            {"", {}},
        {"  ", {}},        {"-", {}},            {".", {}},              {"nan", {}},
        {"NaN", {}},       {"inf", {}},          {"-inf", {}},           {"infinity", {}},
        {"1e999", {}},     {"0x10", {}},         {"1 2", {}},            {"--1", {}},
        {"12 km", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tarnwick::ParseNumberField(c.text), c.value) << '"' << c.text << '"';
}

TEST(DialogPrompts, UnsignedFieldsAreDecimalNumbersWithin32BitsWithoutASign)
{
    // Unlike integer fields, any minus sign is refused, even on "-0", while a plus is allowed.
    // "4294967296" is one past the largest uint32.
    struct Case {
        const char* text;
        std::optional<uint32_t> value;
    };
    const Case cases[] = {
        {"0", 0u},
        {" 1000\t", 1000u},
        {"+2", 2u},
        {"4294967295", 4294967295u},
        {"4294967296", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"-1", std::nullopt},
        {"-0", std::nullopt},
        {"1.5", std::nullopt},
        {"1e3", std::nullopt},
        {"x", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tarnwick::ParseUnsignedField(c.text), c.value) << '"' << c.text << '"';
}

TEST(DialogPrompts, PromptTextsNameTheirLimits)
{
    EXPECT_EQ(tarnwick::PositiveIntegerPrompt(), "Enter a positive integer.");
    // Range prompts print both limits in full decimal, including the unsigned maximum and negative
    // lower bounds.
    EXPECT_EQ(tarnwick::IntegerRangePrompt(0, 4294967295u), "Enter an integer between 0 and 4294967295.");
    EXPECT_EQ(tarnwick::NumberPrompt(), "Enter a number.");
    EXPECT_EQ(tarnwick::IntegerPrompt(), "Enter an integer.");
    EXPECT_EQ(tarnwick::IntegerRangePrompt(30, 500), "Enter an integer between 30 and 500.");
    EXPECT_EQ(tarnwick::IntegerRangePrompt(-5, 0), "Enter an integer between -5 and 0.");
    EXPECT_EQ(tarnwick::MaxCharactersPrompt(49), "Enter no more than 49 characters.");
}

// Two fields in a shown window, so that focus moves as a user sees it.
class PromptWindow : public ::testing::Test {
protected:
    // The window is shown, activated and waited on before the first field takes focus, so that
    // focus moves made by the checks show up in QApplication::focusWidget.
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window);
        first = new QLineEdit(&window);
        second = new QLineEdit(&window);
        layout->addWidget(first);
        layout->addWidget(second);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        first->setFocus();
    }

    // One text for the second field, the value the check must return, and the prompt it must show.
    template <typename T> struct CheckCase {
        const char* text;
        std::optional<T> value;
        const char* prompt; // null: accepted
    };
    // Each text in the second field, checked while the first has the focus:
    // accepted without a word, or refused with the prompt and the focus moved.
    template <typename T, size_t N, typename Check>
    void ExpectChecks(const CheckCase<T> (&cases)[N], Check check)
    {
        for (const CheckCase<T>& c : cases) {
            // The focus goes back to the first field before each case, so that a focus found on
            // the second field afterwards can only come from the check refusing it.
            first->setFocus();
            second->setText(c.text);
            // The box count is taken before each check, so that every case is judged only on the
            // boxes it produced.
            const size_t before = boxes.Count();
            EXPECT_EQ(check(second), c.value) << c.text;
            if (c.prompt) {
                ASSERT_EQ(boxes.Count(), before + 1) << c.text;
                EXPECT_EQ(boxes.Requests().back().text, c.prompt);
                EXPECT_EQ(QApplication::focusWidget(), second);
            } else {
                EXPECT_EQ(boxes.Count(), before) << c.text;
                EXPECT_EQ(QApplication::focusWidget(), first);
            }
        }
    }

    QWidget window;
    QLineEdit* first = nullptr;
    QLineEdit* second = nullptr;
    // Records message box requests instead of showing them, so that checks that prompt do not wait
    // for a user.
    MessageBoxRecorder boxes;
};

TEST_F(PromptWindow, AFailedCheckPromptsWithTheProgramCaptionAndFocusesTheFieldWithItsTextSelected)
{
    second->setText("12x");
    EXPECT_FALSE(tarnwick::CheckIntegerField(second));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Requests()[0].text, "Enter an integer.");
    EXPECT_EQ(boxes.Requests()[0].caption, "Tarnwick");
    EXPECT_EQ(QApplication::focusWidget(), second);
    // The whole refused text is selected, so the user's next typing replaces it, and the text
    // itself is left unchanged.
    EXPECT_EQ(second->selectedText(), "12x");
    EXPECT_EQ(second->text(), "12x");
}

TEST_F(PromptWindow, ANumberCheckPromptsAndKeepsTheFocusOnTheField)
{
    second->setText("inf");
    EXPECT_FALSE(tarnwick::CheckNumberField(second));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Requests()[0].text, "Enter a number.");
    EXPECT_EQ(QApplication::focusWidget(), second);
    second->setText("2.5");
    EXPECT_EQ(tarnwick::CheckNumberField(second), 2.5);
    EXPECT_EQ(boxes.Count(), 1u);
}

TEST_F(PromptWindow, RangeChecksComeAfterTheIntegerCheck)
{
    // The bounds 30 and 500 are themselves accepted. "9999999999" overflows int32 and so gets the
    // integer prompt rather than the range prompt, just as "abc" and the empty text do.
    const CheckCase<int32_t> cases[] = {
        {"30", 30, nullptr},
        {"500", 500, nullptr},
        {"29", std::nullopt, "Enter an integer between 30 and 500."},
        {"501", std::nullopt, "Enter an integer between 30 and 500."},
        {"abc", std::nullopt, "Enter an integer."},
        {"", std::nullopt, "Enter an integer."},
        {"9999999999", std::nullopt, "Enter an integer."},
    };
    ExpectChecks(cases, [](QLineEdit* edit) { return tarnwick::CheckIntegerField(edit, 30, 500); });
}

TEST_F(PromptWindow, UnsignedChecksAskForAPositiveIntegerBeforeTheRange)
{
    // "4294967295" parses as unsigned and is refused only by the range. "-1" and "4294967296" fail
    // parsing and get the positive-integer prompt instead.
    const CheckCase<uint32_t> cases[] = {
        {"2", 2u, nullptr},
        {"1000", 1000u, nullptr},
        {"1", std::nullopt, "Enter an integer between 2 and 1000."},
        {"1001", std::nullopt, "Enter an integer between 2 and 1000."},
        {"4294967295", std::nullopt, "Enter an integer between 2 and 1000."},
        {"-1", std::nullopt, "Enter a positive integer."},
        {"4294967296", std::nullopt, "Enter a positive integer."},
        {"x", std::nullopt, "Enter a positive integer."},
    };
    ExpectChecks(cases, [](QLineEdit* edit) { return tarnwick::CheckUnsignedField(edit, 2, 1000); });
}

TEST_F(PromptWindow, LengthChecksCountCharactersNotBytes)
{
    // This text is eight characters but nine bytes in UTF-8, because the macron letter takes two
    // bytes. So it passes a limit of 8 only if characters are counted.
    second->setText(QString::fromUtf8("Ōhau Hut"));
    EXPECT_TRUE(tarnwick::CheckFieldLength(second, 8));
    EXPECT_FALSE(tarnwick::CheckFieldLength(second, 7));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Requests()[0].text, "Enter no more than 7 characters.");
    // A character beyond 16 bits counts once.
    second->setText(QString::fromUtf8("a\U0001F5FAb"));
    // The QString holds the map symbol as two UTF-16 units, so counting units would give 4 and
    // fail a limit of 3.
    EXPECT_TRUE(tarnwick::CheckFieldLength(second, 3));
}

TEST_F(PromptWindow, TypingStopsAtTheLimitButALongerTextSetByTheProgramStaysWhole)
{
    // Only typing is limited. The setText call below still stores all ten characters.
    tarnwick::LimitTyping(second, 5);
    second->setFocus();
    QTest::keyClicks(second, "abcdefgh");
    EXPECT_EQ(second->text(), "abcde");

    const QString stored = "0123456789";
    second->setText(stored);
    EXPECT_EQ(second->text(), stored);
    second->end(false);
    // With the cursor at the end of a ten-character text, a typed character is dropped because the
    // text already exceeds the limit of 5.
    QTest::keyClicks(second, "x");
    EXPECT_EQ(second->text(), stored) << "no character added to an over-long text";
    QTest::keyClick(second, Qt::Key_Backspace);
    EXPECT_EQ(second->text(), "012345678") << "shortening it is allowed";
    second->selectAll();
    // Typing over a full selection replaces the text. The limit of 5 then applies again, so "xy"
    // plus "zzzzz" stops at "xyzzz".
    QTest::keyClicks(second, "xy");
    EXPECT_EQ(second->text(), "xy");
    QTest::keyClicks(second, "zzzzz");
    EXPECT_EQ(second->text(), "xyzzz");
}

} // namespace

} // namespace dialog_prompts_test
