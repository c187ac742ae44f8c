// Case folding of UTF-8 text, character by character.
#include "foundation/CaseFold.h"

#include "foundation/StringX.h"

#include <QChar>

namespace tarnwick {

namespace {

size_t Utf8Length(char32_t ch)
{
    return ch < 0x80 ? 1 : ch < 0x800 ? 2 : ch < 0x10000 ? 3 : 4;
}

void WriteUtf8(char32_t ch, size_t length, char* out)
{
    if (length == 1) {
        out[0] = static_cast<char>(ch);
        return;
    }
    // The lead byte carries as many high bits as the character has bytes.
    static constexpr unsigned char kLeadMarks[] = {0, 0, 0xC0, 0xE0, 0xF0};
    for (size_t i = length - 1; i > 0; --i) {
        out[i] = static_cast<char>(0x80 | (ch & 0x3F));
        ch >>= 6;
    }
    out[0] = static_cast<char>(kLeadMarks[length] | ch);
}

} // namespace

char32_t FoldCase(char32_t ch)
{
    if (ch < 0x80)
        return static_cast<char32_t>(static_cast<unsigned char>(AsciiLower(static_cast<char>(ch))));
    if (ch > QChar::LastValidCodePoint)
        return ch;
    const char32_t folded = QChar::toCaseFolded(ch);
    return Utf8Length(folded) == Utf8Length(ch) ? folded : ch;
}

size_t FoldUtf8Character(const char* text, size_t available, char* out)
{
    const auto lead = static_cast<unsigned char>(text[0]);
    out[0] = text[0];
    if (lead < 0x80) {
        out[0] = AsciiLower(text[0]);
        return 1;
    }
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (length == 1 || length > available)
        return 1;
    char32_t ch = lead & (0x7Fu >> length);
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80)
            return 1;
        ch = ch << 6 | (next & 0x3Fu);
    }
    const char32_t folded = FoldCase(ch);
    // An over-long form or a lead byte past the last character keeps its bytes.
    if (folded == ch || Utf8Length(ch) != length) {
        for (size_t i = 1; i < length; ++i)
            out[i] = text[i];
        return length;
    }
    WriteUtf8(folded, length, out);
    return length;
}

std::string FoldUtf8(std::string_view text)
{
    std::string folded(text.size(), '\0');
    for (size_t i = 0; i < text.size();)
        i += FoldUtf8Character(text.data() + i, text.size() - i, folded.data() + i);
    return folded;
}

} // namespace tarnwick
