// Word tests of the table searches.
#include "geodata/AsciiString.h"

#include <cstring>

namespace tarnwick {

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    }
    return true;
}

// Bytes are compared after folding over the shorter length; if that prefix matches, the shorter
// text sorts first, so "abc" against "ABCD" gives -1.
int CompareNoCase(std::string_view a, std::string_view b)
{
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        // Casting to unsigned char makes bytes above 127 sort after all ASCII bytes rather than
        // before them.
        unsigned char x = static_cast<unsigned char>(AsciiLower(a[i]));
        unsigned char y = static_cast<unsigned char>(AsciiLower(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

} // namespace tarnwick

namespace {

bool IsWordBoundary(char ch)
{
    return ch == ' ' || ch == ',' || ch == '/' || ch == ':' || ch == ';';
}

// The folded word equals the text at p (p + word length fits in the text).
bool MatchesAt(const std::string& lower, const char* text, int p)
{
    const char* at = text + p;
    for (size_t i = 0; i < lower.size(); ++i) {
        if (tarnwick::AsciiLower(at[i]) != lower[i])
            return false;
    }
    return true;
}

} // namespace

CAsciiString::CAsciiString(std::string_view text) : m_text(text)
{
    m_lower.resize(m_text.size());
    for (size_t i = 0; i < m_text.size(); ++i)
        m_lower[i] = tarnwick::AsciiLower(m_text[i]);
}

bool CAsciiString::OccursIn(const char* text, int length) const
{
    int n = GetLength();
    // A null text, an empty word, or a word longer than the text gives false before any byte is
    // read.
    if (n == 0 || n > length || text == nullptr)
        return false;
    char first = m_lower[0];
    // The lower and upper forms of the first byte are a quick filter, so MatchesAt runs only at
    // likely start positions.
    char upper = (first >= 'a' && first <= 'z') ? static_cast<char>(first - ('a' - 'A')) : first;
    // This is the last start that keeps the word inside the text: a length of 10 and a word of 3
    // give starts 0 to 7.
    int last = length - n;
    for (int p = 0; p <= last; ++p) {
        char ch = text[p];
        if ((ch == first || ch == upper) && MatchesAt(m_lower, text, p))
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
    for (int p = 0; p <= last; ++p) {
        // The p == 0 test comes first, so text[p - 1] is never read before the start of the text.
        if ((p == 0 || IsWordBoundary(text[p - 1])) && MatchesAt(m_lower, text, p))
            return true;
    }
    return false;
}
