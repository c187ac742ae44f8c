/*
 * Parses and checks what the user typed into dialog fields. The Parse functions trim blanks and
 * accept only plain decimal forms, giving nothing for any other text. The Check functions run them
 * on a line edit's text and, on a failure or a value out of range, call FailField with the
 * matching prompt. LimitTyping and CheckFieldLength both count characters with
 * FieldCharacterCount, so a text that typing let through also passes the length check on OK.
 */
#include "foundation/DialogPrompts.h"

#include "platform/MessageBox.h"

#include <QLineEdit>
#include <QValidator>
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdint>

namespace tarnwick {
namespace {

// Only space and tab count as blanks; a newline or other whitespace makes the text fail to parse.
bool IsBlank(char ch)
{
    return ch == ' ' || ch == '\t';
}

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Only the first occurrence of the marker is replaced; each prompt holds each marker once.
std::string Substitute(std::string text, std::string_view marker, const std::string& value)
{
    if (size_t at = text.find(marker); at != std::string::npos)
        text.replace(at, marker.size(), value);
    return text;
}

// Refuses an edit by the user that makes the text longer than the limit and
// longer than it was. The text before the edit is not at hand when an edit
// is checked, so its length is followed here; a text the program sets (the
// edit is not modified then) is taken as it is.
class TypingLimitValidator : public QValidator {
public:
    TypingLimitValidator(QLineEdit* edit, int maximum) : QValidator(edit), m_edit(edit), m_maximum(maximum)
    {
        m_length = FieldCharacterCount(edit->text());
        // m_length follows every change, so once the user shortens an over-long text the allowance
        // shrinks with it.
        connect(edit, &QLineEdit::textChanged, this,
                [this](const QString& text) { m_length = FieldCharacterCount(text); });
    }

    // Example with a maximum of 5: a program-set text of 8 characters may lose one (7 is not
    // longer than 8), but a typed ninth character is refused.
    State validate(QString& input, int&) const override
    {
        if (!m_edit->isModified())
            return Acceptable;
        const int length = FieldCharacterCount(input);
        return length <= m_maximum || length <= m_length ? Acceptable : Invalid;
    }

private:
    QLineEdit* m_edit;
    int m_maximum;
    int m_length = 0;
};

// Decimal digits and nothing else, at most the limit; a value beyond it is
// refused, not cut or saturated.
std::optional<uint64_t> ParseMagnitude(std::string_view digits, uint64_t limit)
{
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    uint64_t magnitude = 0;
    // A value beyond 64 bits comes back as out of range and is refused like one over the limit, as
    // "4294967296" is against UINT32_MAX.
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    if (error != std::errc() || end != digits.data() + digits.size() || magnitude > limit)
        return std::nullopt;
    return magnitude;
}

} // namespace

std::optional<int32_t> ParseIntegerField(std::string_view text)
{
    text = TrimBlanks(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // A negative value may reach 2^31 so that "-2147483648" parses; the positive limit is
    // 2147483647.
    const uint64_t limit = negative ? uint64_t(1) << 31 : (uint64_t(1) << 31) - 1;
    const std::optional<uint64_t> magnitude = ParseMagnitude(text, limit);
    if (!magnitude)
        return std::nullopt;
    // Negating in 64 bits keeps -2147483648 from overflowing before the narrowing cast.
    return static_cast<int32_t>(negative ? -static_cast<int64_t>(*magnitude) : static_cast<int64_t>(*magnitude));
}

std::optional<uint32_t> ParseUnsignedField(std::string_view text)
{
    text = TrimBlanks(text);
    // Only a plus sign is removed; a minus stays in front of the digits and ParseMagnitude refuses
    // it.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    const std::optional<uint64_t> magnitude = ParseMagnitude(text, UINT32_MAX);
    if (!magnitude)
        return std::nullopt;
    return static_cast<uint32_t>(*magnitude);
}

std::optional<double> ParseNumberField(std::string_view text)
{
    text = TrimBlanks(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Digits or a point first: from_chars would also take "inf" and "nan".
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text.front())) || text.front() == '.'))
        return std::nullopt;
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // A value beyond a double's range, such as "1e400", comes back as out of range and is refused.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    // The sign is applied after parsing, so "-2.5" gives -2.5, while a second sign as in "--1" has
    // already failed the digit check.
    return negative ? -value : value;
}

void LimitTyping(QLineEdit* edit, int maximum)
{
    // Not setMaxLength: that would cut a longer text as it is set, and OK would store the cut.
    edit->setValidator(new TypingLimitValidator(edit, maximum));
}

int FieldCharacterCount(const QString& text)
{
    // A character beyond 16 bits takes two QChars but one UCS-4 unit, so it counts once.
    return static_cast<int>(text.toUcs4().size());
}

std::string IntegerPrompt()
{
    return "Enter an integer.";
}

std::string PositiveIntegerPrompt()
{
    return "Enter a positive integer.";
}

std::string IntegerRangePrompt(int64_t minimum, int64_t maximum)
{
    return Substitute(Substitute("Enter an integer between %1 and %2.", "%1", std::to_string(minimum)), "%2",
                      std::to_string(maximum));
}

std::string MaxCharactersPrompt(int maximum)
{
    return Substitute("Enter no more than %1 characters.", "%1", std::to_string(maximum));
}

std::string NumberPrompt()
{
    return "Enter a number.";
}

void FailField(QWidget* control, const std::string& prompt)
{
    ShowMessageBox(prompt, kPromptCaption, MessageButtons::Ok, MessageIcon::Warning);
    if (!control)
        return;
    control->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->selectAll();
}

std::optional<int32_t> CheckIntegerField(QLineEdit* edit)
{
    std::optional<int32_t> value = ParseIntegerField(edit->text().toStdString());
    if (!value)
        FailField(edit, IntegerPrompt());
    return value;
}

std::optional<int32_t> CheckIntegerField(QLineEdit* edit, int32_t minimum, int32_t maximum)
{
    // A text that is no integer has had its prompt from the one-argument check, so the user sees
    // only one prompt.
    std::optional<int32_t> value = CheckIntegerField(edit);
    if (value && (*value < minimum || *value > maximum)) {
        FailField(edit, IntegerRangePrompt(minimum, maximum));
        return std::nullopt;
    }
    return value;
}

std::optional<uint32_t> CheckUnsignedField(QLineEdit* edit, uint32_t minimum, uint32_t maximum)
{
    std::optional<uint32_t> value = ParseUnsignedField(edit->text().toStdString());
    if (!value) {
        // Any text that does not parse, "-1" included, gets this prompt rather than the range one.
        FailField(edit, PositiveIntegerPrompt());
        return std::nullopt;
    }
    if (*value < minimum || *value > maximum) {
        FailField(edit, IntegerRangePrompt(minimum, maximum));
        return std::nullopt;
    }
    return value;
}

std::optional<double> CheckNumberField(QLineEdit* edit)
{
    std::optional<double> value = ParseNumberField(edit->text().toStdString());
    if (!value)
        FailField(edit, NumberPrompt());
    return value;
}

bool CheckFieldLength(QLineEdit* edit, int maximum)
{
    // Counting code points, as the typing limit does, means a text typed up to the limit passes
    // here.
    if (FieldCharacterCount(edit->text()) <= maximum)
        return true;
    FailField(edit, MaxCharactersPrompt(maximum));
    return false;
}

} // namespace tarnwick
