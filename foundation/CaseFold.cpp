// Case folding of UTF-8 text, character by character.
#include "foundation/CaseFold.h"

#include "foundation/StringX.h"

#include <QChar>

#include <cstring>

namespace tarnwick {

namespace {

size_t Utf8Length(char32_t ch)
{
    return ch < 0x80 ? 1 : ch < 0x800 ? 2 : ch < 0x10000 ? 3 : 4;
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
    if ((text[0] & 0x80) == 0) {
        out[0] = AsciiLower(text[0]);
        return 1;
    }
    char32_t ch = 0;
    const int length = DecodeUtf8(std::string_view(text, available), 0, ch);
    // A byte that begins no whole character keeps its place.
    if (length == 0) {
        out[0] = text[0];
        return 1;
    }
    const char32_t folded = FoldCase(ch);
    if (folded == ch)
        std::memcpy(out, text, static_cast<size_t>(length));
    else
        EncodeUtf8(folded, out);
    return static_cast<size_t>(length);
}

std::string FoldUtf8(std::string_view text)
{
    std::string folded(text.size(), '\0');
    for (size_t i = 0; i < text.size();)
        i += FoldUtf8Character(text.data() + i, text.size() - i, folded.data() + i);
    return folded;
}

} // namespace tarnwick
