// CStringXVector: an ordered list of strings with comma- and tab-separated
// splitting and joining and a case-insensitive search.
#pragma once

#include "foundation/StringX.h"

#include <vector>

class CStringXVector : public std::vector<CStringX> {
public:
    using std::vector<CStringX>::vector;

    // Appends a copy (the text may be an element of this vector); returns its index.
    int Add(const CStringX& text);
    // Both throw std::out_of_range for an index outside the vector.
    void InsertAt(int index, const CStringX& text);
    void RemoveAt(int index);
    // A copy of the element; throws std::out_of_range past the end.
    CStringX GetAt(int index) const { return at(static_cast<size_t>(index)); }
    int GetCount() const { return static_cast<int>(size()); }
    int GetSize() const { return GetCount(); }
    void RemoveAll() { clear(); }
    // Index of the first element equal to the text, ignoring case; -1 when none.
    int Find(std::string_view text) const;

    void SplitCsv(std::string_view line) { Split(line, ','); }
    void SplitTabbed(std::string_view line) { Split(line, '\t'); }
    CStringX Join() const;

private:
    void Split(std::string_view line, char separator);
};
