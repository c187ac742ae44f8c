// The order in which the program lists texts for a reader: New Zealand
// English as the ICU that Qt is built on collates it, so that a letter with a
// macron stands beside its plain letter (Echo, Ēketahuna, enzo) and the case
// of a letter does not count. Equality without regard to case stays the
// folded bytes' (CaseFold.h); this order keeps those equal texts together.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace tarnwick {

// Three-way comparison: the collation of the texts with every letter folded,
// then their folded bytes. 0 exactly when EqualsNoCase(a, b), so that a
// search by halves through texts sorted in this order finds every text equal
// to the one sought, next to each other.
int CollateNoCase(std::string_view a, std::string_view b);

// CollateNoCase, then the texts' own bytes: 0 only for the same text. Lists
// are sorted in this order, so that texts that differ only in case come in
// the same order every time, whatever order they came in.
int CollateDistinct(std::string_view a, std::string_view b);

// Each text's place in CollateDistinct order among the distinct texts given
// (0 first; the same number for the same text). A sort of many rows takes
// each text's collation once here, then compares numbers.
std::vector<int32_t> CollationRanks(const std::vector<std::string_view>& texts);

} // namespace tarnwick
