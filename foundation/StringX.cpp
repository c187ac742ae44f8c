/*
 * Gives CStringX, a std::string of UTF-8 or plain bytes, its conversions, searches and edits, plus
 * free helpers for ASCII spaces, trimming and UTF-8 cutting, decoding and encoding. Wide and
 * UTF-16 input becomes UTF-8 through AppendUtf8, which passes every code point through EncodeUtf8.
 * Text-to-number conversions trim spaces and then share ParseMagnitude, whose result
 * SaturatedSigned clamps to a signed range and ParseUInt32 turns into an unsigned value.
 * Printf-style formatting goes through VFormat. Word searches treat the characters of
 * WordDelimiters and the ends of the string as word boundaries.
 */
#include "foundation/StringX.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace tarnwick {

// The six C-locale whitespace characters, tested without consulting any locale.
bool IsAsciiSpace(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

bool AllDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

std::string_view TrimSpaces(std::string_view text)
{
    while (!text.empty() && IsAsciiSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsAsciiSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// Backs the cut up while the byte at the cut is a continuation byte, so no character is split: for
// "a" followed by the two bytes C3 A9 and maxBytes 2, text[2] is A9, so the result is 1.
size_t Utf8PrefixLength(std::string_view text, size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text.size();
    size_t length = maxBytes;
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        --length;
    return length;
}

// Counts lead bytes and returns the offset of the lead byte of character maxChars + 1. For "aéb"
// with maxChars 2, the 'b' at offset 3 is the third character, so the result is 3.
size_t Utf8CharsPrefixLength(std::string_view text, size_t maxChars)
{
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue;
        if (chars == maxChars)
            return i;
        ++chars;
    }
    return text.size();
}

// Returns the byte length, 1 to 4, or 0 for a bad lead byte, a truncated sequence, a bad
// continuation byte, an overlong form, a value above 0x10FFFF or a surrogate. position must lie
// inside text, because the lead byte is read unchecked.
int DecodeUtf8(std::string_view text, size_t position, char32_t& codePoint)
{
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(position);
    int length;
    char32_t value;
    char32_t minimum;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    if (position + static_cast<size_t>(length) > text.size())
        return 0;
    for (int i = 1; i < length; ++i) {
        const uint8_t next = byte(position + static_cast<size_t>(i));
        if ((next & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (next & 0x3F);
    }
    // The minimum rejects overlong forms: C0 80 decodes to 0, which is below 0x80.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    codePoint = value;
    return length;
}

// out must have room for 4 bytes. NUL, surrogates and values above 0x10FFFF are written as a
// single '?'.
size_t EncodeUtf8(char32_t cp, char* out)
{
    if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
        out[0] = '?';
        return 1;
    }
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    // The lead byte carries as many high bits as the character has bytes.
    const size_t length = cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    static constexpr unsigned char kLeadMarks[] = {0, 0, 0xC0, 0xE0, 0xF0};
    // Fills continuation bytes from last to first, six bits each. For U+00E9, out[1] becomes A9
    // and cp drops to 3, so out[0] becomes C0 | 3 = C3.
    for (size_t i = length - 1; i > 0; --i) {
        out[i] = static_cast<char>(0x80 | (cp & 0x3F));
        cp >>= 6;
    }
    out[0] = static_cast<char>(kLeadMarks[length] | cp);
    return length;
}

void AppendUtf8(std::string& text, char32_t cp)
{
    char bytes[4];
    text.append(bytes, EncodeUtf8(cp, bytes));
}

} // namespace tarnwick

using tarnwick::IsAsciiSpace;
using tarnwick::TrimSpaces;

namespace {

// 32 bytes hold any 64-bit integer in decimal.
template <typename T> std::string Decimal(T value)
{
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Reads an optional sign and decimal digits; the magnitude saturates at
// 'limit'. Returns the number of characters consumed (0 when no digit).
size_t ParseMagnitude(std::string_view text, bool& negative, uint64_t& magnitude, uint64_t limit,
                      int base = 10)
{
    size_t i = 0;
    negative = false;
    magnitude = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // The 0x prefix is skipped only when a hex digit follows it, so "0x" alone parses as 0 and
    // consumes one character.
    if (base == 16 && i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        auto isHex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
        if (i + 2 < text.size() && isHex(text[i + 2]))
            i += 2;
    }
    size_t digitsStart = i;
    for (; i < text.size(); ++i) {
        char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            break;
        if (magnitude <= limit)
            magnitude = magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
        if (magnitude > limit)
            magnitude = limit + 1; // remember the overflow without wrapping further
    }
    if (i == digitsStart)
        return 0;
    return i;
}

int64_t SaturatedSigned(std::string_view text, int64_t minimum, int64_t maximum, int base = 10)
{
    bool negative;
    uint64_t magnitude;
    // Any magnitude of at least limit is out of range. For int32, limit is 2147483648:
    // "-2147483648" gives the minimum and "2147483648" gives the maximum.
    uint64_t limit = static_cast<uint64_t>(maximum) + 1; // room for the most negative value
    // Text with no digits gives 0.
    if (ParseMagnitude(text, negative, magnitude, limit, base) == 0)
        return 0;
    if (negative)
        return magnitude >= limit ? minimum : -static_cast<int64_t>(magnitude);
    return magnitude > static_cast<uint64_t>(maximum) ? maximum : static_cast<int64_t>(magnitude);
}

// strtoul in 32 bits: an out-of-range magnitude gives 4294967295, a minus sign
// negates modulo 2^32. Returns the characters consumed.
size_t ParseUInt32(std::string_view text, uint32_t& value)
{
    bool negative;
    uint64_t magnitude;
    size_t used = ParseMagnitude(text, negative, magnitude, 0xFFFFFFFFull);
    if (used == 0) {
        value = 0;
        return 0;
    }
    if (magnitude > 0xFFFFFFFFull)
        value = 0xFFFFFFFFu;
    else
        value = negative ? static_cast<uint32_t>(0u - static_cast<uint32_t>(magnitude))
                         : static_cast<uint32_t>(magnitude);
    return used;
}

// Stops at the first character that cannot extend the number, so "3.5kg" gives 3.5, and text that
// is not a number gives 0.0.
double ParseDouble(std::string_view text)
{
    // from_chars accepts no leading plus sign, so it is removed here.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        // One sign only: "+-5" is no number, as for atof.
        if (!text.empty() && text.front() == '-')
            return 0.0;
    }
    double value = 0.0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Past the double range: let the C library give HUGE_VAL or 0 as atof does.
        static locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", nullptr);
        // strtod_l needs NUL-terminated text. The copy holds only the span that from_chars
        // matched, so strtod_l reads the same number.
        std::string copy(text.data(), static_cast<size_t>(result.ptr - text.data()));
        return strtod_l(copy.c_str(), nullptr, cLocale);
    }
    return result.ec == std::errc() ? value : 0.0;
}

std::string VFormat(const char* format, va_list args)
{
    // A va_list can be consumed only once, so the first attempt uses a copy and the original
    // serves the second call when the output needs 512 bytes or more.
    va_list copy;
    va_copy(copy, args);
    char buffer[512];
    int length = std::vsnprintf(buffer, sizeof buffer, format, copy);
    va_end(copy);
    if (length < 0)
        return std::string();
    if (static_cast<size_t>(length) < sizeof buffer)
        return std::string(buffer, static_cast<size_t>(length));
    // length excludes the terminator, so one extra byte is allocated for vsnprintf and trimmed off
    // afterwards.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(length));
    return text;
}

bool IsDelimiter(char ch)
{
    return CStringX::WordDelimiters().find(ch) != std::string::npos;
}

} // namespace

const std::string& CStringX::WordDelimiters()
{
    // The tab is appended after the literal.
    static const std::string delimiters = std::string(" ().+=-*&^%%#@!~<>?|,./\\;':[]{}$") + '\t';
    return delimiters;
}

CStringX::CStringX(const char* text) : std::string(text ? text : "") {}

// A null pointer or a length of zero or less gives an empty string.
CStringX::CStringX(const char* text, int length)
    : std::string(text && length > 0 ? std::string(text, static_cast<size_t>(length)) : std::string())
{
}

CStringX::CStringX(char ch, int repeat) : std::string(repeat > 0 ? static_cast<size_t>(repeat) : 0, ch) {}

// Each wchar_t is taken as one code point, so a wchar_t holding a surrogate becomes '?'.
CStringX::CStringX(const wchar_t* text)
{
    if (!text)
        return;
    for (; *text; ++text)
        tarnwick::AppendUtf8(*this, static_cast<char32_t>(*text));
}

CStringX::CStringX(const char16_t* text)
{
    if (!text)
        return;
    for (; *text; ++text) {
        char32_t unit = *text;
        // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A lone
        // surrogate reaches EncodeUtf8 and becomes '?'. Reading text[1] is in bounds because *text
        // is not the terminator.
        if (unit >= 0xD800 && unit <= 0xDBFF && text[1] >= 0xDC00 && text[1] <= 0xDFFF) {
            unit = 0x10000 + ((unit - 0xD800) << 10) + (static_cast<char32_t>(text[1]) - 0xDC00);
            ++text;
        }
        tarnwick::AppendUtf8(*this, unit);
    }
}

CStringX::CStringX(int value) : std::string(Decimal(value)) {}
CStringX::CStringX(unsigned int value) : std::string(Decimal(value)) {}
CStringX::CStringX(long value) : std::string(Decimal(value)) {}
CStringX::CStringX(unsigned long value) : std::string(Decimal(value)) {}
CStringX::CStringX(long long value) : std::string(Decimal(value)) {}
CStringX::CStringX(unsigned long long value) : std::string(Decimal(value)) {}
// Nine significant digits.
CStringX::CStringX(double value) : std::string(GeneralForm(value, 9)) {}
CStringX::CStringX(CHexValue value) : std::string(HexString(value.value)) {}
CStringX::CStringX(int a, int b) : std::string("(" + Decimal(a) + " , " + Decimal(b) + ")") {}

CStringX& CStringX::operator=(const char* text)
{
    assign(text ? text : "");
    return *this;
}

CStringX& CStringX::operator=(const std::string& text)
{
    assign(text);
    return *this;
}

// Formats in scientific notation with digits significant digits, then rewrites the result.
// Exponents from -1 to digits - 1 give fixed notation with trailing fraction zeros stripped:
// 1234.5 at 9 digits is "1.23450000e+03", which becomes "1234.5", and 0.5 becomes "0.5". Other
// exponents keep the mantissa and pad the exponent to three digits, so 1.5e20 gives "1.5e+020".
// digits is clamped to 1..40.
CStringX CStringX::GeneralForm(double value, int digits)
{
    if (digits < 1)
        digits = 1;
    if (digits > 40)
        digits = 40;
    char buffer[80];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, digits - 1);
    std::string_view text(buffer, static_cast<size_t>(result.ptr - buffer));
    size_t e = text.find('e');
    if (e == std::string_view::npos)
        return CStringX(std::string(text)); // inf or nan

    std::string out;
    std::string_view mantissa = text.substr(0, e);
    if (!mantissa.empty() && mantissa.front() == '-') {
        out += '-';
        mantissa.remove_prefix(1);
    }
    std::string significant;
    for (char c : mantissa)
        if (c != '.')
            significant += c;
    int exponent = 0;
    // from_chars rejects a leading '+', so it is stepped over.
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(), exponent);

    auto stripZeros = [](std::string& fraction) {
        while (!fraction.empty() && fraction.back() == '0')
            fraction.pop_back();
    };
    if (exponent >= -1 && exponent <= digits - 1) {
        std::string whole = exponent >= 0 ? significant.substr(0, static_cast<size_t>(exponent) + 1) : "0";
        std::string fraction = exponent >= 0 ? significant.substr(static_cast<size_t>(exponent) + 1) : significant;
        bool point = !fraction.empty();
        stripZeros(fraction);
        out += whole;
        if (point)
            out += '.' + fraction;
    } else {
        std::string fraction = significant.substr(1);
        stripZeros(fraction);
        out += significant.substr(0, 1) + '.' + fraction + 'e' + (exponent < 0 ? '-' : '+');
        std::string expDigits = Decimal(exponent < 0 ? -exponent : exponent);
        if (expDigits.size() < 3)
            expDigits.insert(0, 3 - expDigits.size(), '0');
        out += expDigits;
    }
    return CStringX(std::move(out));
}

// Wraps the text in double quotes and doubles every quote inside it: a"b becomes "a""b".
CStringX CStringX::Quote(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return CStringX(std::move(out));
}

// Lowercase hex digits with no prefix or padding.
CStringX CStringX::HexString(uint32_t value)
{
    char buffer[16];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
    return CStringX(std::string(buffer, result.ptr));
}

CStringX CStringX::Formatted(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    CStringX text(VFormat(format, args));
    va_end(args);
    return text;
}

// Spaces are trimmed first. Text with no digits gives 0, and values out of range clamp to the
// int32 limits.
int CStringX::ToInt() const
{
    return static_cast<int>(SaturatedSigned(TrimSpaces(*this), std::numeric_limits<int32_t>::min(),
                                            std::numeric_limits<int32_t>::max()));
}

int64_t CStringX::ToInt64() const
{
    return SaturatedSigned(TrimSpaces(*this), std::numeric_limits<int64_t>::min(),
                           std::numeric_limits<int64_t>::max());
}

uint32_t CStringX::ToUInt() const
{
    uint32_t value;
    ParseUInt32(TrimSpaces(*this), value);
    return value;
}

double CStringX::ToDouble() const
{
    return ParseDouble(TrimSpaces(*this));
}

// Takes an optional sign and an optional 0x prefix, then hex digits, and clamps to the int32
// limits. Only leading spaces are skipped, because parsing stops at the first non-digit anyway.
int CStringX::HexToInt() const
{
    std::string_view text(*this);
    while (!text.empty() && IsAsciiSpace(text.front()))
        text.remove_prefix(1);
    return static_cast<int>(SaturatedSigned(text, std::numeric_limits<int32_t>::min(),
                                            std::numeric_limits<int32_t>::max(), 16));
}

// Removes the leading spaces, the number and the one character after it. For "12,34" it returns 12
// and leaves "34". Without digits it still drops the spaces and one more character.
uint32_t CStringX::TakeUInt()
{
    size_t start = 0;
    while (start < size() && IsAsciiSpace((*this)[start]))
        ++start;
    uint32_t value;
    size_t used = ParseUInt32(std::string_view(*this).substr(start), value);
    erase(0, std::min(size(), start + used + 1));
    return value;
}

CStringX CStringX::Left(int count) const
{
    if (count <= 0)
        return CStringX();
    // substr clamps a count past the end to the rest of the string.
    return CStringX(substr(0, static_cast<size_t>(count)));
}

CStringX CStringX::Right(int count) const
{
    if (count <= 0)
        return CStringX();
    size_t n = std::min(size(), static_cast<size_t>(count));
    return CStringX(substr(size() - n));
}

CStringX CStringX::Mid(int first) const
{
    if (first < 0)
        first = 0;
    if (static_cast<size_t>(first) >= size())
        return CStringX();
    return CStringX(substr(static_cast<size_t>(first)));
}

CStringX CStringX::Mid(int first, int count) const
{
    if (first < 0)
        first = 0;
    if (count <= 0 || static_cast<size_t>(first) >= size())
        return CStringX();
    return CStringX(substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

int CStringX::Find(char ch, int start) const
{
    // A start equal to the length is accepted and simply finds nothing.
    if (start < 0 || static_cast<size_t>(start) > size())
        return -1;
    size_t at = find(ch, static_cast<size_t>(start));
    return at == npos ? -1 : static_cast<int>(at);
}

int CStringX::Find(std::string_view text, int start) const
{
    if (start < 0 || static_cast<size_t>(start) > size())
        return -1;
    size_t at = find(text, static_cast<size_t>(start));
    return at == npos ? -1 : static_cast<int>(at);
}

int CStringX::ReverseFind(char ch) const
{
    size_t at = rfind(ch);
    return at == npos ? -1 : static_cast<int>(at);
}

// The match must end at or before position. For "abcabc", "bc" and position 3, latestStart is 2
// and the result is 1; the match at 4 would end at 5.
int CStringX::ReverseFind(std::string_view text, int position) const
{
    if (text.empty() || text.size() > size() || position < 0)
        return -1;
    int last = std::min(position, GetLength() - 1);
    int latestStart = last - static_cast<int>(text.size()) + 1;
    if (latestStart < 0)
        return -1;
    size_t at = rfind(text, static_cast<size_t>(latestStart));
    return at == npos ? -1 : static_cast<int>(at);
}

// Only ASCII letters change. Bytes from 0x80 up are left as they are, so UTF-8 sequences survive.
CStringX& CStringX::MakeUpper()
{
    for (char& c : *this)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return *this;
}

CStringX& CStringX::MakeLower()
{
    for (char& c : *this)
        c = tarnwick::AsciiLower(c);
    return *this;
}

CStringX& CStringX::Trim()
{
    return TrimRight().TrimLeft();
}

CStringX& CStringX::TrimLeft()
{
    size_t n = 0;
    while (n < size() && IsAsciiSpace((*this)[n]))
        ++n;
    erase(0, n);
    return *this;
}

CStringX& CStringX::TrimRight()
{
    while (!empty() && IsAsciiSpace(back()))
        pop_back();
    return *this;
}

CStringX& CStringX::Trim(std::string_view chars)
{
    return TrimRight(chars).TrimLeft(chars);
}

CStringX& CStringX::TrimLeft(std::string_view chars)
{
    // npos means every character is in the set, so everything is erased.
    size_t n = find_first_not_of(chars);
    erase(0, n == npos ? size() : n);
    return *this;
}

CStringX& CStringX::TrimRight(std::string_view chars)
{
    size_t n = find_last_not_of(chars);
    // npos means every character is in the set, so erase(0) clears the string.
    erase(n == npos ? 0 : n + 1);
    return *this;
}

int CStringX::Replace(std::string_view from, std::string_view to)
{
    if (from.empty())
        return 0;
    int count = 0;
    size_t at = 0;
    while ((at = find(from, at)) != npos) {
        replace(at, from.size(), to);
        // Searching resumes after the inserted text, so a replacement that contains from is not
        // matched again: replacing "a" with "aa" in "aa" counts 2 and gives "aaaa".
        at += to.size();
        ++count;
    }
    return count;
}

int CStringX::Remove(char ch)
{
    size_t before = size();
    erase(std::remove(begin(), end(), ch), end());
    return static_cast<int>(before - size());
}

int CStringX::CompareNoCase(std::string_view text) const
{
    return tarnwick::CompareNoCase(*this, text);
}

void CStringX::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    assign(VFormat(format, args));
    va_end(args);
}

void CStringX::AppendFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    append(VFormat(format, args));
    va_end(args);
}

// A match counts only with a delimiter or an end of the string on each side: in "foo(bar)", "bar"
// is found at 4, while in "foobar" it is not found. An empty word advances one byte at a time.
int CStringX::FindWord(const char* text, int start) const
{
    if (!text || start < 0 || start > GetLength())
        return -1;
    std::string_view word(text);
    size_t at = static_cast<size_t>(start);
    while ((at = find(word, at)) != npos) {
        size_t end = at + word.size();
        bool before = at == 0 || IsDelimiter((*this)[at - 1]);
        bool after = end >= size() || IsDelimiter((*this)[end]);
        if (before && after)
            return static_cast<int>(at);
        at = word.empty() ? at + 1 : end;
    }
    return -1;
}

int CStringX::ReverseFindWord(const char* text, int position) const
{
    if (!text)
        return -1;
    std::string_view word(text);
    while (position >= 0) {
        int at = ReverseFind(word, position);
        if (at < 0)
            return -1;
        size_t end = static_cast<size_t>(at) + word.size();
        bool before = at == 0 || IsDelimiter((*this)[static_cast<size_t>(at) - 1]);
        bool after = end >= size() || IsDelimiter((*this)[end]);
        if (before && after)
            return at;
        // After a rejected match, the next match must end before that match starts.
        position = at - 1;
    }
    return -1;
}

// Widens from position in both directions to the nearest delimiters. For "a+bc", position 3 gives
// "bc", while position 1, on the '+', gives the word "a" that ends there.
CStringX CStringX::GetWordAt(int position) const
{
    if (position < 0 || position > GetLength())
        return CStringX();
    size_t start = static_cast<size_t>(position);
    while (start > 0 && !IsDelimiter((*this)[start - 1]))
        --start;
    size_t end = static_cast<size_t>(position);
    while (end < size() && !IsDelimiter((*this)[end]))
        ++end;
    return CStringX(substr(start, end - start));
}

// Only the set of characters is checked, not where they are: an empty string passes, and so does
// "1-2.3." when both flags are set.
bool CStringX::IsNumeric(bool allowPoint, bool allowMinus) const
{
    return std::all_of(begin(), end(), [&](char c) {
        return (c >= '0' && c <= '9') || (allowPoint && c == '.') || (allowMinus && c == '-');
    });
}

// width counts bytes, not characters.
CStringX CStringX::PadLeftWith(char ch, int width) const
{
    if (GetLength() >= width)
        return *this;
    return CStringX(std::string(static_cast<size_t>(width - GetLength()), ch) + *this);
}

bool CStringX::EndsWith(std::string_view text, bool caseSensitive) const
{
    if (text.size() > size())
        return false;
    std::string_view tail = std::string_view(*this).substr(size() - text.size());
    if (caseSensitive)
        return tail == text;
    return CStringX(tail).CompareNoCase(text) == 0;
}
