/*
 * Converts between UTF-8 and single-byte text using DecodeUtf8 and AppendUtf8. Windows-1252
 * differs from Latin-1 only in bytes 80..9F, so one 32-entry table serves both directions:
 * Windows1252ToUnicode indexes it and Windows1252Byte searches it. Utf8ToWindows1252 first makes
 * macron vowels plain and only then maps each decoded character. An invalid UTF-8 byte becomes '?'
 * and the reader moves on by one byte, so every conversion ends.
 */
#include "foundation/Latin1Text.h"

#include "foundation/StringX.h"

#include <cstdint>

namespace tarnwick {
namespace {

// The characters of the bytes 80..9F; the rest of the code page is Latin-1.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Each entry pairs a two-byte UTF-8 sequence with the ASCII letter that replaces it.
constexpr struct {
    std::string_view utf8;
    char plain;
} kMacronVowels[] = {
    {"\xC4\x80", 'A'}, {"\xC4\x81", 'a'}, {"\xC4\x92", 'E'}, {"\xC4\x93", 'e'}, {"\xC4\xAA", 'I'},
    {"\xC4\xAB", 'i'}, {"\xC5\x8C", 'O'}, {"\xC5\x8D", 'o'}, {"\xC5\xAA", 'U'}, {"\xC5\xAB", 'u'},
};

// The Windows-1252 byte of a character; -1 when the code page has none.
int Windows1252Byte(char32_t codePoint)
{
    // Below 80 and in A0..FF the code page agrees with Latin-1, so the code point is its own byte.
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF))
        return static_cast<int>(codePoint);
    // A linear search of the 32 entries; the C1 controls that the table keeps at their own number
    // map back to themselves, so U+0081 gives byte 0x81.
    for (int i = 0; i < 32; ++i)
        if (kWindows1252High[i] == codePoint)
            return 0x80 + i;
    return -1;
}

} // namespace

bool IsValidUtf8(std::string_view bytes)
{
    char32_t codePoint;
    for (size_t position = 0; position < bytes.size();) {
        // ASCII bytes are passed over without calling the decoder.
        if (static_cast<uint8_t>(bytes[position]) < 0x80) {
            ++position;
            continue;
        }
        const int length = DecodeUtf8(bytes, position, codePoint);
        // DecodeUtf8 returns 0 for a sequence it rejects, and one rejected sequence makes the
        // whole text invalid.
        if (length == 0)
            return false;
        position += static_cast<size_t>(length);
    }
    return true;
}

std::string PlainMacronVowels(std::string_view utf8)
{
    std::string plain;
    plain.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        bool replaced = false;
        for (const auto& macron : kMacronVowels) {
            // Near the end, substr yields fewer than two bytes, so nothing matches and a trailing
            // lead byte is copied unchanged.
            if (utf8.substr(i, 2) == macron.utf8) {
                plain += macron.plain;
                // This skips the second byte of the matched pair.
                ++i;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            plain += utf8[i];
    }
    return plain;
}

std::string Utf8ToWindows1252(std::string_view utf8)
{
    const std::string plain = PlainMacronVowels(utf8);
    std::string bytes;
    bytes.reserve(plain.size());
    size_t position = 0;
    while (position < plain.size()) {
        char32_t codePoint = 0;
        const int length = DecodeUtf8(plain, position, codePoint);
        position += length == 0 ? 1 : static_cast<size_t>(length);
        const int byte = length == 0 ? -1 : Windows1252Byte(codePoint);
        bytes += byte < 0 ? '?' : static_cast<char>(byte);
    }
    return bytes;
}

char32_t Windows1252ToUnicode(uint8_t byte)
{
    // Only bytes 80..9F need the table: byte 0x85 reads entry 5.
    return byte >= 0x80 && byte < 0xA0 ? kWindows1252High[byte - 0x80] : byte;
}

std::string Windows1252ToUtf8(std::string_view bytes)
{
    std::string utf8;
    // Allows some growth, because each byte from 80 upward takes two or three UTF-8 bytes.
    utf8.reserve(bytes.size() + bytes.size() / 8);
    for (char ch : bytes) {
        const auto byte = static_cast<uint8_t>(ch);
        if (byte < 0x80)
            utf8 += ch;
        else
            AppendUtf8(utf8, Windows1252ToUnicode(byte));
    }
    return utf8;
}

std::string Utf8ToLatin1Xml(std::string_view utf8)
{
    std::string latin1;
    latin1.reserve(utf8.size());
    size_t position = 0;
    while (position < utf8.size()) {
        char32_t codePoint = 0;
        const int length = DecodeUtf8(utf8, position, codePoint);
        if (length == 0) {
            latin1 += '?';
            ++position;
            continue;
        }
        position += static_cast<size_t>(length);
        // This is the same range test as in Windows1252Byte but without the table, so C1 controls
        // become references: U+0100 gives "&#256;".
        if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF))
            latin1 += static_cast<char>(codePoint);
        else
            latin1 += "&#" + std::to_string(static_cast<uint32_t>(codePoint)) + ';';
    }
    return latin1;
}

} // namespace tarnwick
