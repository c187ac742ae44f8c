// Word tests of the table searches.
#include "geodata/tables/AsciiString.h"

#include <cstring>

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
    unsigned pair = static_cast<unsigned char>(AsciiLower(word[0])) * 31u +
                    static_cast<unsigned char>(AsciiLower(word[1]));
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

// The folded word equals the text at 'at', which runs to a NUL: the NUL never
// equals a word byte, so the comparison cannot run past the text.
bool MatchesHere(const std::string& lower, const char* at)
{
    for (size_t i = 0; i < lower.size(); ++i) {
        if (tarnwick::AsciiLower(at[i]) != lower[i])
            return false;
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

CAsciiString::CAsciiString(std::string_view text) : m_text(text)
{
    m_lower.resize(m_text.size());
    for (size_t i = 0; i < m_text.size(); ++i)
        m_lower[i] = tarnwick::AsciiLower(m_text[i]);
    m_startBits = tarnwick::WordStartBits(m_text.c_str());
}

bool CAsciiString::OccursIn(const char* text, int length) const
{
    int n = GetLength();
    if (n == 0 || n > length || text == nullptr)
        return false;
    char first = m_lower[0];
    char upper = (first >= 'a' && first <= 'z') ? static_cast<char>(first - ('a' - 'A')) : first;
    int last = length - n;
    for (int p = 0; p <= last; ++p) {
        char ch = text[p];
        if ((ch == first || ch == upper) && MatchesHere(m_lower, text + p))
            return true;
    }
    return false;
}

bool CAsciiString::StartsWordIn(const char* text, int length) const
{
    int n = GetLength();
    if (n == 0 || n > length || text == nullptr)
        return false;
    int last = length - n;
    for (int p = 0; p <= last;) {
        // p is the start of the text or follows a boundary: only there can a
        // word start, so the scan goes from boundary to boundary.
        if (MatchesHere(m_lower, text + p))
            return true;
        while (p < length && !IsWordBoundary(text[p]))
            ++p;
        ++p;
    }
    return false;
}

bool CAsciiString::OccursIn(const char* text) const
{
    if (m_lower.empty() || text == nullptr)
        return false;
    char first = m_lower[0];
    char upper = (first >= 'a' && first <= 'z') ? static_cast<char>(first - ('a' - 'A')) : first;
    for (const char* p = text; *p != '\0'; ++p) {
        if ((*p == first || *p == upper) && MatchesHere(m_lower, p))
            return true;
    }
    return false;
}

bool CAsciiString::StartsWordIn(const char* text) const
{
    if (m_lower.empty() || text == nullptr)
        return false;
    const char* p = text;
    for (;;) {
        // p is the start of the text or follows a boundary.
        if (MatchesHere(m_lower, p))
            return true;
        while (!kStops.stop[static_cast<unsigned char>(*p)])
            ++p;
        if (*p == '\0')
            return false;
        ++p;
    }
}
