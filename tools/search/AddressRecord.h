// CAddressRecord: one street address as listed by the address search, with
// the rules that read a stored address text and a searched house number, and
// the test whether an address answers a search widened by some steps.
#pragma once

#include "foundation/StringX.h"

#include <cstdint>
#include <string_view>
#include <vector>

// The unit and house number of a search text, parsed once per keystroke.
struct SearchedHouseNumber {
    CStringX unit;   // padded, or empty
    CStringX number; // padded, or empty
    // The number's value; a number too long for 64 bits saturates.
    int64_t value = 0;
};

// The candidates n - L ... n + L of one widening level, as padded texts.
// Those of eight digits (all but the first few below zero and any beyond
// 99,999,999) compare as numbers; the rest as texts.
class CAddressCandidates {
public:
    CAddressCandidates(const SearchedHouseNumber& searched, int level);
    bool HasNumber() const { return m_hasNumber; }
    const SearchedHouseNumber& Searched() const { return *m_searched; }

    // Plain candidates: the values from..to (from > to: none).
    int64_t PlainFrom() const { return m_plainFrom; }
    int64_t PlainTo() const { return m_plainTo; }
    const std::vector<CStringX>& OtherTexts() const { return m_otherTexts; }

private:
    const SearchedHouseNumber* m_searched;
    bool m_hasNumber = false;
    int64_t m_plainFrom = 1;
    int64_t m_plainTo = 0;
    std::vector<CStringX> m_otherTexts;
};

class CAddressRecord {
public:
    int32_t distance = 0;     // whole kilometres from the map centre
    CStringX address;         // as stored
    CStringX street;          // the row's "Name" cell
    int32_t east = 0;         // in the current map's grid; 0 when outside it
    int32_t north = 0;
    int32_t latitude = 0;     // 180/2^31-degree units
    int32_t longitude = 0;
    CStringX unitFrom, unitTo, numberFrom, numberTo; // padded, or empty
    bool inGrid = false;      // east and north hold a position

    // Reads the stored address text into the unit and number fields.
    void Parse(std::string_view text);
    // The unit and number of a whole search text.
    static void ParseHouseNumber(std::string_view text, CStringX& unit, CStringX& number);
    static SearchedHouseNumber ParseSearched(std::string_view text);

    // From the stored text alone, without parsing it: the widening level from
    // which the address's number answers the searched one (any level when
    // none is searched). Decided for a single address whose number has at
    // most eight digits; false for the rest (ranges, longer numbers), which
    // only Matches can tell. The unit is not looked at.
    static bool NumberLevel(std::string_view text, const SearchedHouseNumber& searched, int64_t& level);
    // False when the stored text names no unit, so that the address answers
    // no search for one.
    static bool MayHaveUnit(std::string_view text) { return text.find('/') != std::string_view::npos; }

    // Whether the address answers the search text at the widening level.
    bool Matches(std::string_view searchText, int level) const;
    bool Matches(const CAddressCandidates& candidates) const;

    // Padding: to eight characters with leading '0', so numbers compare as texts.
    static CStringX Pad(std::string_view text);
    // The leading run of the digits 0-9.
    static std::string_view LeadingDigits(std::string_view text);

private:
    bool UnitMatches(const CStringX& unit) const;
    bool NumberMatches(std::string_view candidate) const;
    bool PlainNumberMatches(int64_t from, int64_t to) const;

    // numberFrom and numberTo as values when each is eight digits (else -1).
    int64_t m_plainFrom = -1;
    int64_t m_plainTo = -1;
};
