// CAsciiString: one search word, kept as typed and with the case of every
// letter folded (tarnwick::FoldUtf8), with the two word tests that the row
// criteria are made of.
#pragma once

#include "foundation/StringX.h"

#include <cstdint>
#include <string>
#include <string_view>

class CAsciiString {
public:
    explicit CAsciiString(std::string_view text);
    virtual ~CAsciiString() = default;

    const char* GetText() const { return m_text.c_str(); }
    int GetLength() const { return static_cast<int>(m_text.size()); }

    // True when the word occurs anywhere in the first length bytes of the text,
    // ignoring the case of every letter ("ŌTAKI" in "Ōtaki"); an empty word
    // occurs nowhere.
    bool OccursIn(const char* text, int length) const;
    // As OccursIn, but only where a word of the text begins: at its start or
    // after a blank, ',', '/', ':' or ';'. The word need not end a word.
    bool StartsWordIn(const char* text, int length) const;
    // The same tests over a whole NUL-terminated text. These are the inner
    // loop of every keystroke's search, so they walk the text once without
    // measuring it first.
    bool OccursIn(const char* text) const;
    bool StartsWordIn(const char* text) const;

    // The word-start bits of the word's first characters (see WordStartMask);
    // 0 when its first character has none.
    uint64_t GetStartBits() const { return m_startBits; }

private:
    bool MayBeginAt(char ch) const;

    std::string m_text;
    // Searches run on every keystroke over whole tables, so the folded form is
    // made once here rather than per row; the texts fold as they are read.
    std::string m_lower;
    uint64_t m_startBits = 0;
    // The bytes at which a match may begin (see MayBeginAt).
    char m_first = '\0';
    char m_firstUpper = '\0';
    unsigned char m_beyondAscii = 0;
};

namespace tarnwick {
// One bit per ASCII letter (either case) and digit: the bit of a character
// that can start a search word; 0 for any other character, whose fold is
// never one of these.
uint64_t WordStartBit(char ch);
// The bits of a word that begins the NUL-terminated text: its first
// character's, and with a second character one more for the two together,
// the same for the word in any case.
uint64_t WordStartBits(const char* word);
// The bits of the words that start in the text (at its start or after a
// blank, ',', '/', ':' or ';'). A word can start a word of the text only when
// its bits are among them, which lets a search pass over most rows without
// reading their texts.
// When length is given it receives the text's length (the scan finds it anyway).
uint64_t WordStartMask(const char* text, size_t* length = nullptr);
} // namespace tarnwick
