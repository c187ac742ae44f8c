// The boundary between the program's UTF-8 text and the single-byte texts of
// documents that declare ISO-8859-1 or Windows-1252 (GPX files) and of Garmin
// records.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarnwick {

// The UTF-8 text as ISO-8859-1 bytes for XML: characters up to U+00FF become
// their one byte, every other character a numeric character reference
// ("&#257;" for ā), so that no byte contradicts the declared encoding. The C1
// controls U+0080..U+009F are references too: readers (ours among them) take
// an ISO-8859-1 declaration as Windows-1252, which gives those bytes other
// characters. A byte that begins no valid UTF-8 sequence becomes '?'.
std::string Utf8ToLatin1Xml(std::string_view utf8);

// The character of a Windows-1252 byte. The five bytes the code page leaves
// unassigned (81, 8D, 8F, 90, 9D) stand for the C1 controls of the same number.
char32_t Windows1252ToUnicode(uint8_t byte);
// Whether the bytes are UTF-8 throughout (shortest forms, no surrogates).
bool IsValidUtf8(std::string_view bytes);
// Windows-1252 bytes as UTF-8 text.
std::string Windows1252ToUtf8(std::string_view bytes);
// UTF-8 text as Windows-1252 bytes for Garmin records: Māori vowels with
// macrons (ā ē ī ō ū, either case) become their plain vowels, every other
// character outside the code page (and every byte that begins no valid UTF-8
// sequence) becomes '?'. One byte per character, so cuts count characters.
std::string Utf8ToWindows1252(std::string_view utf8);

// The text with Māori vowels with macrons made plain, keeping their case, so
// that "Ōhau" keeps its first letter where macrons cannot be shown.
std::string PlainMacronVowels(std::string_view utf8);

} // namespace tarnwick
