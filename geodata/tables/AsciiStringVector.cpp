// The word list of a search text.
#include "geodata/tables/AsciiStringVector.h"

#include "foundation/StringX.h"

// m_words starts empty, so the RemoveAll inside the assignment has nothing to delete here.
CAsciiStringVector::CAsciiStringVector(const CAsciiStringVector& other)
{
    *this = other;
}

// Self-assignment is skipped because RemoveAll would otherwise destroy the words before they are
// copied; each source word is copied anew, so the two vectors share no storage.
CAsciiStringVector& CAsciiStringVector::operator=(const CAsciiStringVector& other)
{
    if (this != &other) {
        RemoveAll();
        for (const auto& word : other.m_words)
            Add(std::string_view(word->GetText(), static_cast<size_t>(word->GetLength())));
    }
    return *this;
}

CAsciiStringVector::~CAsciiStringVector()
{
    RemoveAll();
}

void CAsciiStringVector::Add(std::string_view text)
{
    m_words.push_back(std::make_unique<CAsciiString>(text));
}

void CAsciiStringVector::RemoveAll()
{
    while (!m_words.empty())
        m_words.pop_back();
}

void CAsciiStringVector::SplitWords(std::string_view text)
{
    RemoveAll();
    auto skipSpace = [](std::string_view rest) {
        size_t i = 0;
        while (i < rest.size() && tarnwick::IsAsciiSpace(rest[i]))
            ++i;
        return rest.substr(i);
    };
    text = skipSpace(text);
    // Trace "ab  cd ": the blank at 2 gives "ab", the rest is skipped to "cd ", whose blank gives
    // "cd", and the empty rest ends the loop.
    while (!text.empty()) {
        size_t blank = text.find(' ');
        if (blank == std::string_view::npos) {
            Add(text);
            break;
        }
        Add(text.substr(0, blank));
        text = skipSpace(text.substr(blank));
    }
}
