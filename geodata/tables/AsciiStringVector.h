// CAsciiStringVector: the owning list of the words of a search text.
#pragma once

#include "geodata/tables/AsciiString.h"

#include <memory>
#include <string_view>
#include <vector>

class CAsciiStringVector {
public:
    CAsciiStringVector() = default;
    CAsciiStringVector(const CAsciiStringVector& other);
    CAsciiStringVector& operator=(const CAsciiStringVector& other);
    virtual ~CAsciiStringVector();

    // Appends a copy of the text.
    void Add(std::string_view text);
    // Deletes every word, last first.
    void RemoveAll();

    int GetCount() const { return static_cast<int>(m_words.size()); }
    bool IsEmpty() const { return m_words.empty(); }
    const CAsciiString& GetAt(int index) const { return *m_words[static_cast<size_t>(index)]; }

    // Replaces the contents with the words of the text: runs of blanks part the
    // words; leading and trailing white space gives none; any other character,
    // a tab included, stays inside its word.
    void SplitWords(std::string_view text);

private:
    std::vector<std::unique_ptr<CAsciiString>> m_words;
};
