// CNameCodeVector: {name, 32-bit code} pairs in insertion order (column
// definitions, lists of type names with their codes).
#pragma once

#include "foundation/StringX.h"

#include <cstdint>
#include <vector>

struct CNameCode {
    CStringX name;
    int32_t code = 0;
};

class CNameCodeVector : public std::vector<CNameCode> {
public:
    void Add(const CStringX& name, int32_t code) { push_back({name, code}); }
    int GetCount() const { return static_cast<int>(size()); }
    // A copy of the name; throws std::out_of_range past the end.
    CStringX GetNameAt(int index) const { return at(static_cast<size_t>(index)).name; }
    int32_t GetCodeAt(int index) const { return at(static_cast<size_t>(index)).code; }
};
