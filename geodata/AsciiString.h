// CAsciiString: one search word, kept as typed and folded to lower case, with
// the two word tests that the row criteria are made of.
#pragma once

#include <string>
#include <string_view>

class CAsciiString {
public:
    explicit CAsciiString(std::string_view text);
    virtual ~CAsciiString() = default;

    const char* GetText() const { return m_text.c_str(); }
    int GetLength() const { return static_cast<int>(m_text.size()); }

    // True when the word occurs anywhere in the first length bytes of the text,
    // ignoring case; an empty word occurs nowhere.
    bool OccursIn(const char* text, int length) const;
    // As OccursIn, but only where a word of the text begins: at its start or
    // after a blank, ',', '/', ':' or ';'. The word need not end a word.
    bool StartsWordIn(const char* text, int length) const;

private:
    std::string m_text;
    // Searches run on every keystroke over whole tables, so the folded form is
    // made once here rather than per row.
    std::string m_lower;
};

namespace tarnwick {
// Lower case of one byte in the C locale (bytes above 127 unchanged).
inline char AsciiLower(char ch)
{
    return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch + ('a' - 'A')) : ch;
}
// Equality of two texts ignoring ASCII case.
bool EqualsNoCase(std::string_view a, std::string_view b);
// Three-way comparison of two texts ignoring ASCII case (bytes compared unsigned).
int CompareNoCase(std::string_view a, std::string_view b);
} // namespace tarnwick
