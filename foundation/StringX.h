// CStringX: the program's narrow string (UTF-8 bytes) with the numeric
// constructors and conversions whose text forms reach files and the screen.
#pragma once

#include "foundation/CaseFold.h"

#include <cstdint>
#include <string>
#include <string_view>

// Marks an unsigned 32-bit value to be written as lowercase hexadecimal.
struct CHexValue {
    uint32_t value;
};

class CStringX : public std::string {
public:
    CStringX() = default;
    CStringX(const CStringX&) = default;
    CStringX(CStringX&&) noexcept = default;
    CStringX& operator=(const CStringX&) = default;
    CStringX& operator=(CStringX&&) noexcept = default;
    virtual ~CStringX() = default;

    // Texts.
    CStringX(const char* text);
    CStringX(const char* text, int length);
    CStringX(const std::string& text) : std::string(text) {}
    CStringX(std::string&& text) noexcept : std::string(std::move(text)) {}
    CStringX(std::string_view text) : std::string(text) {}
    CStringX(char ch, int repeat);
    // Wide text, converted to UTF-8; characters that cannot be carried become '?'.
    explicit CStringX(const wchar_t* text);
    explicit CStringX(const char16_t* text);

    // Numbers in their decimal text forms.
    explicit CStringX(int value);
    explicit CStringX(unsigned int value);
    explicit CStringX(long value);
    explicit CStringX(unsigned long value);
    explicit CStringX(long long value);
    explicit CStringX(unsigned long long value);
    // The general form with 9 significant digits ("3." for 3.0, "1.e-005" for 1e-5).
    explicit CStringX(double value);
    // Lowercase hexadecimal without prefix or leading zeros.
    explicit CStringX(CHexValue value);
    // "(a , b)".
    CStringX(int a, int b);

    CStringX& operator=(const char* text);
    CStringX& operator=(const std::string& text);

    // The general (_gcvt) form of a double with the given significant digits.
    static CStringX GeneralForm(double value, int digits);
    static CStringX Quote(const std::string& text);
    static CStringX HexString(uint32_t value);
    // printf-style formatting (numbers in the "C" form).
    static CStringX Formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

    // Conversions (the string is left unchanged).
    int ToInt() const;
    int64_t ToInt64() const;
    uint32_t ToUInt() const;
    double ToDouble() const;
    int HexToInt() const;
    // Removes and returns the leading unsigned number and the one separator after it.
    uint32_t TakeUInt();

    // Platform-string conveniences.
    int GetLength() const { return static_cast<int>(size()); }
    bool IsEmpty() const { return empty(); }
    void Empty() { clear(); }
    const char* GetString() const { return c_str(); }
    char GetAt(int index) const { return (*this)[static_cast<size_t>(index)]; }
    void SetAt(int index, char ch) { (*this)[static_cast<size_t>(index)] = ch; }
    CStringX Left(int count) const;
    CStringX Right(int count) const;
    CStringX Mid(int first) const;
    CStringX Mid(int first, int count) const;
    int Find(char ch, int start = 0) const;
    int Find(std::string_view text, int start = 0) const;
    int ReverseFind(char ch) const;
    // Start of the last occurrence of the text that ends at or before the position; -1 when none.
    int ReverseFind(std::string_view text, int position) const;
    CStringX& MakeUpper();
    CStringX& MakeLower();
    CStringX& Trim();
    CStringX& TrimLeft();
    CStringX& TrimRight();
    CStringX& Trim(std::string_view chars);
    CStringX& TrimLeft(std::string_view chars);
    CStringX& TrimRight(std::string_view chars);
    int Replace(std::string_view from, std::string_view to);
    int Remove(char ch);
    int Compare(std::string_view text) const { return std::string_view(*this).compare(text); }
    // Compares with every letter folded (tarnwick::CompareNoCase).
    int CompareNoCase(std::string_view text) const;
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Whole words, bounded by the word-delimiter set.
    int FindWord(const char* text, int start = 0) const;
    int ReverseFindWord(const char* text, int position) const;
    CStringX GetWordAt(int position) const;
    bool IsNumeric(bool allowPoint, bool allowMinus) const;
    CStringX PadLeft(int width) const { return PadLeftWith('0', width); }
    CStringX PadLeftWith(char ch, int width) const;
    bool EndsWith(std::string_view text, bool caseSensitive) const;

    // The 33 word-delimiter characters.
    static const std::string& WordDelimiters();
};

namespace tarnwick {
// Locale-independent number texts and parsing shared by the string and its callers.
bool IsAsciiSpace(char ch);
// Lower case of one byte in the C locale (bytes above 127 unchanged).
inline char AsciiLower(char ch)
{
    return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch + ('a' - 'A')) : ch;
}
std::string_view TrimSpaces(std::string_view text);
// True for a non-empty text of the digits 0 to 9 only.
bool AllDigits(std::string_view text);
// The length of the longest prefix of the UTF-8 text within maxBytes that does
// not split a character.
size_t Utf8PrefixLength(std::string_view text, size_t maxBytes);
// The length in bytes of the first maxChars characters of the UTF-8 text
// (a character being a lead byte with its continuation bytes).
size_t Utf8CharsPrefixLength(std::string_view text, size_t maxChars);
// Decodes the UTF-8 character at the position into the code point; returns
// its length in bytes, or 0 when the bytes there are no valid (shortest-form)
// sequence. Past the lead byte only continuation bytes are read, so a
// NUL-terminated text may be passed with more bytes than it has.
int DecodeUtf8(std::string_view text, size_t position, char32_t& codePoint);
// Writes a Unicode code point as UTF-8 at out (room for 4 bytes) and returns
// its length; NUL, a surrogate or a number past the last character becomes '?'.
size_t EncodeUtf8(char32_t codePoint, char* out);
// Converts a Unicode code point to UTF-8, appending to the text.
void AppendUtf8(std::string& text, char32_t codePoint);
} // namespace tarnwick
