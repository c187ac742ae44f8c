/*
 * Turns the raw bytes of an exchange file into UTF-8 for the XML parser. XmlTextAsUtf8 detects
 * UTF-16 from a byte-order mark or from the declaration's first bytes and converts it. Text with a
 * UTF-8 byte-order mark passes as it is. Otherwise, text whose declaration names Windows-1252 or
 * ISO-8859-1 is converted. Converted text lives in the caller's holder, which must outlive the
 * returned view.
 */
#include "gps/XmlTextEncoding.h"

#include "foundation/Latin1Text.h"
#include "foundation/StringX.h"

#include <cstdint>

namespace tarnwick {
namespace {

bool IsXmlSpace(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n';
}

uint8_t Byte(const char* bytes, size_t index)
{
    return static_cast<uint8_t>(bytes[index]);
}

// 1 little-endian, 2 big-endian, 0 not UTF-16.
int Utf16Order(const char* bytes, size_t length)
{
    if (length < 2)
        return 0;
    if (Byte(bytes, 0) == 0xFF && Byte(bytes, 1) == 0xFE)
        return 1;
    if (Byte(bytes, 0) == 0xFE && Byte(bytes, 1) == 0xFF)
        return 2;
    if (length < 4)
        return 0;
    // Without a byte-order mark, the declaration's "<?" written as two-byte units shows the order:
    // a zero after each character means little-endian, a zero before it means big-endian.
    if (Byte(bytes, 0) == '<' && Byte(bytes, 1) == 0 && Byte(bytes, 2) == '?' && Byte(bytes, 3) == 0)
        return 1;
    if (Byte(bytes, 0) == 0 && Byte(bytes, 1) == '<' && Byte(bytes, 2) == 0 && Byte(bytes, 3) == '?')
        return 2;
    return 0;
}

// False for an odd length or an unpaired surrogate.
bool Utf16ToUtf8(const char* bytes, size_t length, bool bigEndian, std::string& utf8)
{
    if (length % 2 != 0)
        return false;
    const auto unitAt = [&](size_t i) {
        const uint8_t a = Byte(bytes, i);
        const uint8_t b = Byte(bytes, i + 1);
        return static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    };
    utf8.clear();
    utf8.reserve(length / 2 + length / 8);
    size_t i = 0;
    if (length >= 2 && unitAt(0) == 0xFEFF)
        i = 2;
    for (; i < length; i += 2) {
        const char16_t unit = unitAt(i);
        char32_t codePoint = unit;
        if (unit >= 0xDC00 && unit <= 0xDFFF)
            return false;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 4 > length)
                return false;
            const char16_t low = unitAt(i + 2);
            if (low < 0xDC00 || low > 0xDFFF)
                return false;
            // A high and a low surrogate combine: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600. The extra step of two bytes consumes the low unit.
            codePoint = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        }
        AppendUtf8(utf8, codePoint);
    }
    return true;
}

bool IsWindows1252Name(std::string_view encoding)
{
    return EqualsNoCase(encoding, "ISO-8859-1") || EqualsNoCase(encoding, "windows-1252");
}

} // namespace

std::string_view DeclaredXmlEncoding(std::string_view text)
{
    // The declaration must open the text, and "<?xml" must be followed by white space, so
    // "<?xml-stylesheet" is not taken for a declaration.
    if (text.substr(0, 5) != "<?xml" || text.size() < 6 || !IsXmlSpace(text[5]))
        return {};
    const size_t end = text.find("?>");
    std::string_view declaration = text.substr(0, end);
    size_t at = 0;
    while ((at = declaration.find("encoding", at)) != std::string_view::npos) {
        // A match must follow white space, so a word that merely ends in "encoding" is passed
        // over. Moving past the match before the test keeps the search moving forward.
        const bool separated = at > 0 && IsXmlSpace(declaration[at - 1]);
        at += 8;
        if (!separated)
            continue;
        while (at < declaration.size() && IsXmlSpace(declaration[at]))
            ++at;
        if (at >= declaration.size() || declaration[at] != '=')
            continue;
        ++at;
        while (at < declaration.size() && IsXmlSpace(declaration[at]))
            ++at;
        // An "=" with no quote after it ends the search with nothing.
        if (at >= declaration.size() || (declaration[at] != '"' && declaration[at] != '\''))
            return {};
        const char quote = declaration[at];
        const size_t close = declaration.find(quote, at + 1);
        if (close == std::string_view::npos)
            return {};
        return declaration.substr(at + 1, close - at - 1);
    }
    return {};
}

std::string_view XmlTextAsUtf8(const char* bytes, size_t length, std::string& holder)
{
    if (bytes == nullptr)
        return {};
    const std::string_view original(bytes, length);
    if (const int order = Utf16Order(bytes, length)) {
        if (Utf16ToUtf8(bytes, length, order == 2, holder))
            return holder;
        // When conversion fails, the holder may hold partial text, but the original bytes are
        // returned.
        return original;
    }
    // A UTF-8 byte-order mark says UTF-8, whatever the declaration claims.
    if (original.substr(0, 3) == "\xEF\xBB\xBF")
        return original;
    if (IsWindows1252Name(DeclaredXmlEncoding(original))) {
        holder = Windows1252ToUtf8(original);
        return holder;
    }
    return original;
}

} // namespace tarnwick
