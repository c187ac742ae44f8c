/*
 * Parses and moves dialog field values. ParseInt32 does the strict text check. ExchangeInt and
 * ExchangeIntRange build on it when saving and call RefuseField to warn and refocus on bad input;
 * loading only writes the value's decimal text. A refused save leaves the member untouched.
 */
#include "foundation/DataExchange.h"

#include "platform/MessageBox.h"

#include <QAbstractButton>
#include <QLineEdit>

#include <charconv>

namespace tarnwick {

namespace {

constexpr const char* kApplicationTitle = "Tarnwick";

} // namespace

std::optional<int32_t> ParseInt32(const QString& text)
{
    const std::string trimmed = text.trimmed().toStdString();
    if (trimmed.empty())
        return std::nullopt;
    const char* first = trimmed.data();
    const char* last = first + trimmed.size();
    // Only one leading plus is stripped; the test below then refuses a bare sign and a plus
    // followed by a minus, as in "+-5".
    if (*first == '+')
        ++first;
    // from_chars takes a minus but no plus, and nothing after the sign but digits.
    if (first == last || (*first == '-' && first + 1 == last) || (first != trimmed.data() && *first == '-'))
        return std::nullopt;
    int32_t value = 0;
    // from_chars reports a number beyond 32 bits as out of range and stops at the first non-digit,
    // so "12a" ends early and fails the end check.
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last)
        return std::nullopt;
    return value;
}

void RefuseField(QWidget* control, const std::string& prompt)
{
    ShowMessageBox(prompt, kApplicationTitle, MessageButtons::Ok, MessageIcon::Warning);
    if (control) {
        control->setFocus(Qt::OtherFocusReason);
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            edit->selectAll();
    }
}

bool ExchangeInt(QLineEdit* edit, int32_t& value, bool save)
{
    if (!save) {
        edit->setText(QString::number(value));
        return true;
    }
    const std::optional<int32_t> parsed = ParseInt32(edit->text());
    if (!parsed) {
        RefuseField(edit, "Enter an integer.");
        return false;
    }
    value = *parsed;
    return true;
}

bool ExchangeIntRange(QLineEdit* edit, int32_t& value, int32_t minimum, int32_t maximum, bool save)
{
    if (!save) {
        edit->setText(QString::number(value));
        return true;
    }
    int32_t parsed = 0;
    // Text that is not an integer was already refused inside ExchangeInt; the range prompt then
    // reads, for example, "Enter an integer between 1 and 10."
    if (!ExchangeInt(edit, parsed, true))
        return false;
    if (parsed < minimum || parsed > maximum) {
        RefuseField(edit, "Enter an integer between " + std::to_string(minimum) + " and " +
                              std::to_string(maximum) + ".");
        return false;
    }
    value = parsed;
    return true;
}

void ExchangeCheck(QAbstractButton* button, int32_t& value, bool save)
{
    if (save)
        value = button->isChecked() ? 1 : 0;
    else
        button->setChecked(value != 0);
}

} // namespace tarnwick
