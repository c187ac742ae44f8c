// The checks every dialog makes of what was typed into its fields, with the
// prompts the user sees when one fails: "Enter an integer.", "Enter a
// positive integer.", "Enter an integer between %1 and %2.", "Enter a
// number." and "Enter no more than %1 characters.". A failed check says so in a message box with the program's caption, puts the
// focus on the field (its text selected) and gives false; the dialog stays open.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class QLineEdit;
class QString;
class QWidget;

namespace tarnwick {

// The caption of the prompts: the program's name.
inline constexpr const char* kPromptCaption = "Tarnwick";

// An integer as a dialog field holds it: blanks around it, an optional sign
// and decimal digits, nothing else, within 32 bits. Nothing for any other text.
std::optional<int32_t> ParseIntegerField(std::string_view text);

// An unsigned integer as a dialog field holds it: blanks around it, an
// optional plus sign and decimal digits, within 32 bits (0 to 4294967295).
// Nothing for any other text, a minus sign included.
std::optional<uint32_t> ParseUnsignedField(std::string_view text);

// A number as a dialog field holds it: blanks around it, an optional sign,
// decimal digits with an optional point and exponent, in C's form whatever the
// locale ("2.5", "-1e3"). Nothing for any other text, and for "nan", "inf" or
// a value beyond a double's range.
std::optional<double> ParseNumberField(std::string_view text);

// Characters as the user counts them (a character beyond 16 bits is one).
int FieldCharacterCount(const QString& text);

// Typing (and pasting) stops the field at maximum characters. A longer text
// the program puts there stays whole, and may still be shortened; the check
// on OK (CheckFieldLength) asks the user to shorten it.
void LimitTyping(QLineEdit* edit, int maximum);

// The prompt texts.
std::string IntegerPrompt();
std::string PositiveIntegerPrompt();
// Signed and unsigned 32-bit limits alike.
std::string IntegerRangePrompt(int64_t minimum, int64_t maximum);
std::string MaxCharactersPrompt(int maximum);
std::string NumberPrompt();

// Shows the prompt and moves the focus to the control.
void FailField(QWidget* control, const std::string& prompt);

// The field's integer; after the prompt, nothing.
std::optional<int32_t> CheckIntegerField(QLineEdit* edit);
// The same within minimum..maximum (both included).
std::optional<int32_t> CheckIntegerField(QLineEdit* edit, int32_t minimum, int32_t maximum);
// The field's unsigned integer within minimum..maximum; after the prompt
// ("Enter a positive integer." for a text that is none), nothing.
std::optional<uint32_t> CheckUnsignedField(QLineEdit* edit, uint32_t minimum, uint32_t maximum);
// The field's number; after the prompt "Enter a number.", nothing.
std::optional<double> CheckNumberField(QLineEdit* edit);
// False, after the prompt, when the field holds more than maximum characters.
bool CheckFieldLength(QLineEdit* edit, int maximum);

} // namespace tarnwick
