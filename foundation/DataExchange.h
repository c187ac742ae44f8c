// Moving values between a dialog's members and its controls, with the checks
// and prompts every dialog shares: an integer field refuses text that is not
// a 32-bit integer (or lies outside its range) with a message in the
// application's name, and the focus goes to the field.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

class QAbstractButton;
class QLineEdit;
class QWidget;

namespace tarnwick {

// The whole text as a 32-bit integer: blanks around it, an optional sign and
// decimal digits; none for anything else, or for a number beyond 32 bits.
std::optional<int32_t> ParseInt32(const QString& text);

// Saving reads the field into the value and is false, after the prompt,
// when the text is not acceptable; loading writes the value into the field.
bool ExchangeInt(QLineEdit* edit, int32_t& value, bool save);
bool ExchangeIntRange(QLineEdit* edit, int32_t& value, int32_t minimum, int32_t maximum, bool save);
void ExchangeCheck(QAbstractButton* button, int32_t& value, bool save);

// Shows a prompt of the data exchange and gives the control the focus.
void RefuseField(QWidget* control, const std::string& prompt);

} // namespace tarnwick
