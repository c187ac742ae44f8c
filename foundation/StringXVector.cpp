/*
 * Implements the string list's appending, checked insertion and removal, case-insensitive search,
 * and the splitting and joining of separated lines. Split empties the vector and reads fields left
 * to right. An unquoted field runs to the next separator; a quoted one runs to its closing quote,
 * with each doubled quote kept as one, and text between that quote and the next separator is
 * dropped. Join writes the comma form that Split reads, quoting only the elements that need it.
 */
#include "foundation/StringXVector.h"

#include <stdexcept>

int CStringXVector::Add(const CStringX& text)
{
    if (size() == capacity()) {
        // Grow by half again (or to what is needed), and copy the text first
        // in case it is one of our own elements.
        CStringX copy(text);
        reserve(std::max(capacity() + capacity() / 2, size() + 1));
        push_back(std::move(copy));
    } else {
        push_back(text);
    }
    // The new element is always last, so its index is the count less one.
    return GetCount() - 1;
}

void CStringXVector::InsertAt(int index, const CStringX& text)
{
    // An index past the end is an error of the caller, not a write into freed memory.
    if (index < 0 || static_cast<size_t>(index) > size())
        throw std::out_of_range("CStringXVector::InsertAt");
    // Copied before inserting because the text may be an element that the insertion moves or
    // reallocates.
    CStringX copy(text);
    insert(begin() + index, std::move(copy));
}

void CStringXVector::RemoveAt(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= size())
        throw std::out_of_range("CStringXVector::RemoveAt");
    erase(begin() + index);
}

int CStringXVector::Find(std::string_view text) const
{
    for (size_t i = 0; i < size(); ++i)
        if ((*this)[i].CompareNoCase(text) == 0)
            return static_cast<int>(i);
    return -1;
}

void CStringXVector::Split(std::string_view line, char separator)
{
    clear();
    size_t cursor = 0;
    // A separator at the very end of the line adds no empty field after it, since the loop stops
    // once the cursor reaches the end; an empty line leaves the vector empty.
    while (cursor < line.size()) {
        CStringX field;
        if (line[cursor] != '"') {
            size_t end = line.find(separator, cursor);
            if (end == std::string_view::npos)
                end = line.size();
            field.assign(line.substr(cursor, end - cursor));
            cursor = end + 1;
        } else {
            ++cursor;
            for (;;) {
                size_t quote = line.find('"', cursor);
                if (quote == std::string_view::npos) {
                    field.append(line.substr(cursor));
                    cursor = line.size();
                    break;
                }
                // A doubled quote keeps its first quote and skips the second, so for "a""b",c the
                // first field is a"b and the second is c.
                if (quote + 1 < line.size() && line[quote + 1] == '"') {
                    field.append(line.substr(cursor, quote + 1 - cursor));
                    cursor = quote + 2;
                    continue;
                }
                field.append(line.substr(cursor, quote - cursor));
                size_t end = line.find(separator, quote + 1);
                cursor = end == std::string_view::npos ? line.size() : end + 1;
                break;
            }
        }
        push_back(std::move(field));
    }
}

CStringX CStringXVector::Join() const
{
    CStringX line;
    for (size_t i = 0; i < size(); ++i) {
        if (i > 0)
            line += ',';
        const CStringX& element = (*this)[i];
        // Quoted when it holds a comma or starts with a quote, each inner quote doubled, so a,b
        // becomes "a,b" and "q becomes """q".
        if (element.find(',') != std::string::npos || (!element.empty() && element.front() == '"')) {
            line += '"';
            for (char c : element) {
                if (c == '"')
                    line += '"';
                line += c;
            }
            line += '"';
        } else {
            line += element;
        }
    }
    return line;
}
