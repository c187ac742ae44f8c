// Case folding of UTF-8 text, character by character.
#include "foundation/CaseFold.h"

#include "foundation/StringX.h"

#include <QChar>

#include <algorithm>
#include <cstring>

namespace tarnwick {

namespace {

size_t Utf8Length(char32_t ch)
{
    return ch < 0x80 ? 1 : ch < 0x800 ? 2 : ch < 0x10000 ? 3 : 4;
}

// The folded bytes of a text, one at a time, each character folded as it is reached.
class FoldedBytes {
public:
    explicit FoldedBytes(std::string_view text) : m_text(text) {}

    bool AtEnd() const { return m_used == m_length && m_at == m_text.size(); }
    unsigned char Take()
    {
        if (m_used == m_length) {
            m_length = FoldUtf8Character(m_text.data() + m_at, m_text.size() - m_at, m_folded);
            m_at += m_length;
            m_used = 0;
        }
        return static_cast<unsigned char>(m_folded[m_used++]);
    }

private:
    std::string_view m_text;
    size_t m_at = 0;
    char m_folded[4] = {};
    size_t m_length = 0;
    size_t m_used = 0;
};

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

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    // Folding keeps every character's length, so texts of other lengths differ.
    return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

int CompareNoCase(std::string_view a, std::string_view b)
{
    // Most texts are ASCII, or begin so: that part is compared a byte at a time.
    const size_t common = std::min(a.size(), b.size());
    size_t start = 0;
    for (; start < common; ++start) {
        const unsigned char x = static_cast<unsigned char>(a[start]);
        const unsigned char y = static_cast<unsigned char>(b[start]);
        if ((x | y) >= 0x80)
            break;
        const unsigned char lowerX = static_cast<unsigned char>(AsciiLower(static_cast<char>(x)));
        const unsigned char lowerY = static_cast<unsigned char>(AsciiLower(static_cast<char>(y)));
        if (lowerX != lowerY)
            return lowerX < lowerY ? -1 : 1;
    }
    FoldedBytes x(a.substr(start));
    FoldedBytes y(b.substr(start));
    while (!x.AtEnd() && !y.AtEnd()) {
        const unsigned char p = x.Take();
        const unsigned char q = y.Take();
        if (p != q)
            return p < q ? -1 : 1;
    }
    if (x.AtEnd() && y.AtEnd())
        return 0;
    return x.AtEnd() ? -1 : 1;
}

} // namespace tarnwick
