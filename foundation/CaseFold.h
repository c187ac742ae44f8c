// Case folding of UTF-8 text: every letter with a case, not only ASCII, so
// that "ŌTAKI", "Ōtaki" and "ōtaki" are the same word, for the searches and for
// every comparison and order of texts without regard to case.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarnwick {

// Unicode's simple case fold of the character, or the character itself where
// its fold is written with another number of UTF-8 bytes (the Kelvin sign,
// the long s and a handful of others): a folded text then keeps the length
// and byte positions of the text it was folded from, which lets a search
// compare a folded word with a stored text in place.
char32_t FoldCase(char32_t ch);

// Folds the character that begins at text into out and returns its length
// in bytes, the same in both (1 to 4). A byte that begins no valid character
// within the available bytes (a stray or cut-off byte, an over-long form) is
// copied alone, as it is. Only continuation bytes are read past the first, so
// a NUL-terminated text may pass more than it has.
size_t FoldUtf8Character(const char* text, size_t available, char* out);

// The text folded character by character; as long as the text.
std::string FoldUtf8(std::string_view text);

// Equality of two texts with every letter folded.
bool EqualsNoCase(std::string_view a, std::string_view b);
// Three-way comparison of two texts with every letter folded: the order of
// their folded bytes, compared unsigned, a text before every longer one it
// begins.
int CompareNoCase(std::string_view a, std::string_view b);

} // namespace tarnwick
