// Word tests of the table searches.
#include "geodata/tables/AsciiString.h"

#include "foundation/CaseFold.h"

#include <algorithm>
#include <cstring>

namespace {

// The first byte of the character beyond ASCII at 'at' folded; out of line,
// as most words of a table are ASCII.
[[gnu::noinline]] unsigned char FoldedFirstByteBeyondAscii(const char* at)
{
    char character[4];
    tarnwick::FoldUtf8Character(at, 4, character);
    return static_cast<unsigned char>(character[0]);
}

// The first byte of the character at 'at' folded: the same for a letter in
// either case, however their own bytes differ ("Ÿ" and "ÿ").
unsigned char FoldedFirstByte(const char* at)
{
    if ((*at & 0x80) == 0)
        return static_cast<unsigned char>(tarnwick::AsciiLower(*at));
    return FoldedFirstByteBeyondAscii(at);
}

} // namespace

namespace tarnwick {

uint64_t WordStartBit(char ch)
{
    ch = AsciiLower(ch);
    if (ch >= 'a' && ch <= 'z')
        return uint64_t(1) << (ch - 'a');
    if (ch >= '0' && ch <= '9')
        return uint64_t(1) << (26 + ch - '0');
    return 0;
}

uint64_t WordStartBits(const char* word)
{
    uint64_t bits = WordStartBit(word[0]);
    if (bits == 0 || word[1] == '\0')
        return bits;
    // The rest of the mask, above the letters and digits, holds the first two
    // characters of words in buckets: a search word of two letters or more
    // then passes over most rows that merely share its first letter.
    constexpr unsigned kFirstPairBit = 36;
    constexpr unsigned kPairBuckets = 64 - kFirstPairBit;
    unsigned pair = static_cast<unsigned char>(AsciiLower(word[0])) * 31u + FoldedFirstByte(word + 1);
    return bits | uint64_t(1) << (kFirstPairBit + pair % kPairBuckets);
}

} // namespace tarnwick

namespace {

bool IsWordBoundary(char ch)
{
    return ch == ' ' || ch == ',' || ch == '/' || ch == ':' || ch == ';';
}

// Bytes that end the scan for the next word start: the boundaries and NUL.
struct StopTable {
    bool stop[256] = {};
    constexpr StopTable()
    {
        for (unsigned char ch : {'\0', ' ', ',', '/', ':', ';'})
            stop[ch] = true;
    }
};
constexpr StopTable kStops;

// The rest of MatchesHere from the byte at i on, a byte beyond ASCII that
// differs from the word's: its character is folded whole, from its first
// byte (the bytes before this one equalled the word's), and so on to the
// word's end. Out of line, so that the loop of MatchesHere, which ASCII texts
// run through alone, stays as small as it was.
[[gnu::noinline]] bool MatchesFolded(std::string_view folded, const char* at, const char* end, size_t i)
{
    while (i < folded.size()) {
        if (tarnwick::AsciiLower(at[i]) == folded[i]) {
            ++i;
            continue;
        }
        size_t start = i;
        while (start > 0 && (static_cast<unsigned char>(at[start]) & 0xC0) == 0x80)
            --start;
        // A character beyond ASCII never folds to an ASCII one.
        if ((at[start] & 0x80) == 0 || (folded[start] & 0x80) == 0)
            return false;
        const size_t available = end != nullptr ? static_cast<size_t>(end - (at + start)) : 4;
        char character[4];
        const size_t length =
            std::min(tarnwick::FoldUtf8Character(at + start, available, character), folded.size() - start);
        // A stray byte after a whole character is not part of it.
        if (std::memcmp(character, folded.data() + start, length) != 0 || start + length <= i)
            return false;
        i = start + length;
    }
    return true;
}

// The folded word equals the text at 'at' folded. The text runs to 'end', or
// to a NUL when there is none: a character is read only up to its NUL, which
// never equals a word byte, so the comparison cannot run past the text. A
// fold keeps every byte position, so the word's bytes line up with the text's.
bool MatchesHere(std::string_view folded, const char* at, const char* end = nullptr)
{
    // Bytes equal once folded as ASCII: the whole of an ASCII text, and the
    // characters beyond it stored in the case they fold to.
    for (size_t i = 0; i < folded.size(); ++i) {
        if (tarnwick::AsciiLower(at[i]) != folded[i])
            return (at[i] & 0x80) != 0 && MatchesFolded(folded, at, end, i);
    }
    return true;
}

} // namespace

namespace tarnwick {

uint64_t WordStartMask(const char* text, size_t* length)
{
    uint64_t mask = 0;
    if (length != nullptr)
        *length = 0;
    if (text == nullptr)
        return mask;
    const char* p = text;
    for (;;) {
        mask |= WordStartBits(p);
        while (!kStops.stop[static_cast<unsigned char>(*p)])
            ++p;
        if (*p == '\0') {
            if (length != nullptr)
                *length = static_cast<size_t>(p - text);
            return mask;
        }
        ++p;
    }
}

} // namespace tarnwick

CAsciiString::CAsciiString(std::string_view text) : m_text(text), m_lower(tarnwick::FoldUtf8(text))
{
    m_startBits = tarnwick::WordStartBits(m_text.c_str());
    if (m_lower.empty())
        return;
    m_first = m_lower[0];
    m_firstUpper = m_first >= 'a' && m_first <= 'z' ? static_cast<char>(m_first - ('a' - 'A')) : m_first;
    // Only an ASCII character folds to an ASCII one; a character beyond it
    // may fold to the word's first whatever its own bytes.
    m_beyondAscii = static_cast<unsigned char>(m_first) & 0x80;
}

// Where a match may begin: at the word's first byte in either case when it
// is ASCII, else at any byte beyond ASCII, where folding the text's character
// tells.
bool CAsciiString::MayBeginAt(char ch) const
{
    return ch == m_first || ch == m_firstUpper || (static_cast<unsigned char>(ch) & m_beyondAscii) != 0;
}

bool CAsciiString::OccursIn(const char* text, int length) const
{
    int n = GetLength();
    if (n == 0 || n > length || text == nullptr)
        return false;
    // Held here, not read through the object on every row's every try.
    const std::string_view word = m_lower;
    int last = length - n;
    for (int p = 0; p <= last; ++p) {
        if (MayBeginAt(text[p]) && MatchesHere(word, text + p, text + length))
            return true;
    }
    return false;
}

bool CAsciiString::StartsWordIn(const char* text, int length) const
{
    int n = GetLength();
    if (n == 0 || n > length || text == nullptr)
        return false;
    const std::string_view word = m_lower;
    const char* const end = text + length;
    const char* const last = end - n;
    for (const char* p = text; p <= last;) {
        // p is the start of the text or follows a boundary: only there can a
        // word start, so the scan goes from boundary to boundary.
        if (MatchesHere(word, p, end))
            return true;
        while (p < end && !IsWordBoundary(*p))
            ++p;
        if (p == end)
            break;
        ++p;
    }
    return false;
}

bool CAsciiString::OccursIn(const char* text) const
{
    if (m_lower.empty() || text == nullptr)
        return false;
    const std::string_view word = m_lower;
    for (const char* p = text; *p != '\0'; ++p) {
        if (MayBeginAt(*p) && MatchesHere(word, p))
            return true;
    }
    return false;
}

bool CAsciiString::StartsWordIn(const char* text) const
{
    if (m_lower.empty() || text == nullptr)
        return false;
    const std::string_view word = m_lower;
    const char* p = text;
    for (;;) {
        // p is the start of the text or follows a boundary.
        if (MatchesHere(word, p))
            return true;
        while (!kStops.stop[static_cast<unsigned char>(*p)])
            ++p;
        if (*p == '\0')
            return false;
        ++p;
    }
}
