// Reading stored addresses and searched house numbers, and matching them
// with the number widened step by step.
#include "tools/search/AddressRecord.h"

#include <algorithm>
#include <limits>
#include <string>

using tarnwick::TrimSpaces;

namespace {

constexpr int kPadWidth = 8;
constexpr int64_t kLargestPlain = 99999999;

bool IsDigit(char ch)
{
    return ch >= '0' && ch <= '9';
}

// The value of a padded number of exactly eight digits, else -1: such
// numbers compare as texts just as their values do.
int64_t PlainValue(const CStringX& padded)
{
    if (padded.size() != kPadWidth)
        return -1;
    int64_t value = 0;
    for (char ch : padded) {
        if (!IsDigit(ch))
            return -1;
        value = value * 10 + (ch - '0');
    }
    return value;
}

// The digits of the number of one side of a stored address: "unit/number" or "number".
std::string_view NumberDigits(std::string_view part)
{
    size_t slash = part.find('/');
    return CAddressRecord::LeadingDigits(slash == std::string_view::npos ? part : part.substr(slash + 1));
}

void ParsePart(std::string_view part, CStringX& unit, CStringX& number)
{
    size_t slash = part.find('/');
    if (slash == std::string_view::npos)
        unit.clear();
    else
        unit = CAddressRecord::Pad(part.substr(0, slash));
    number = CAddressRecord::Pad(NumberDigits(part));
}

CStringX CandidateText(int64_t value)
{
    return CAddressRecord::Pad(std::to_string(value));
}

} // namespace

CAddressCandidates::CAddressCandidates(const SearchedHouseNumber& searched, int level) : m_searched(&searched)
{
    m_hasNumber = !searched.number.empty();
    if (!m_hasNumber)
        return;
    // The searched value is never negative, so only the top can overflow.
    int64_t n = searched.value;
    int64_t low = n - level;
    int64_t high = n > std::numeric_limits<int64_t>::max() - level ? std::numeric_limits<int64_t>::max() : n + level;
    m_plainFrom = std::max<int64_t>(low, 0);
    m_plainTo = std::min(high, kLargestPlain);
    for (int64_t i = low; i < 0 && i <= high; ++i)
        m_otherTexts.push_back(CandidateText(i));
    // Past eight digits; counted rather than stepped, as the top may saturate.
    int64_t first = std::max(low, kLargestPlain + 1);
    for (int64_t i = first; i <= high && static_cast<int64_t>(m_otherTexts.size()) <= 2 * level; ++i) {
        m_otherTexts.push_back(CandidateText(i));
        if (i == std::numeric_limits<int64_t>::max())
            break;
    }
}

CStringX CAddressRecord::Pad(std::string_view text)
{
    return CStringX(text).PadLeft(kPadWidth);
}

std::string_view CAddressRecord::LeadingDigits(std::string_view text)
{
    size_t end = 0;
    while (end < text.size() && IsDigit(text[end]))
        ++end;
    return text.substr(0, end);
}

void CAddressRecord::Parse(std::string_view text)
{
    address.assign(text.data(), text.size());
    unitTo.clear();
    numberTo.clear();
    std::string_view trimmed = TrimSpaces(text);
    size_t dash = trimmed.find('-');
    if (dash == std::string_view::npos) {
        ParsePart(trimmed, unitFrom, numberFrom);
    } else {
        ParsePart(TrimSpaces(trimmed.substr(0, dash)), unitFrom, numberFrom);
        ParsePart(TrimSpaces(trimmed.substr(dash + 1)), unitTo, numberTo);
    }
    m_plainFrom = PlainValue(numberFrom);
    m_plainTo = numberTo.empty() ? -1 : PlainValue(numberTo);
}

void CAddressRecord::ParseHouseNumber(std::string_view text, CStringX& unit, CStringX& number)
{
    unit.clear();
    number.clear();
    std::string_view rest = TrimSpaces(text);
    if (rest.empty())
        return;
    size_t slash = rest.find('/');
    if (IsDigit(rest.front()) && slash != std::string_view::npos) {
        unit = Pad(rest.substr(0, slash));
        rest = TrimSpaces(rest.substr(slash + 1));
        if (rest.empty())
            return;
    }
    if (IsDigit(rest.front()))
        number = Pad(LeadingDigits(rest.substr(0, rest.find(' '))));
}

SearchedHouseNumber CAddressRecord::ParseSearched(std::string_view text)
{
    SearchedHouseNumber searched;
    ParseHouseNumber(text, searched.unit, searched.number);
    if (!searched.number.empty())
        searched.value = searched.number.ToInt64();
    return searched;
}

bool CAddressRecord::NumberLevel(std::string_view text, const SearchedHouseNumber& searched, int64_t& level)
{
    if (searched.number.empty()) {
        level = 0;
        return true;
    }
    std::string_view trimmed = TrimSpaces(text);
    if (trimmed.find('-') != std::string_view::npos)
        return false;
    // Padded to eight digits, the number equals exactly the candidate of its
    // own value, and no candidate of another (see CAddressCandidates).
    std::string_view digits = NumberDigits(trimmed);
    if (digits.size() > kPadWidth)
        return false;
    int64_t value = 0;
    for (char ch : digits)
        value = value * 10 + (ch - '0');
    level = value > searched.value ? value - searched.value : searched.value - value;
    return true;
}

bool CAddressRecord::Matches(std::string_view searchText, int level) const
{
    SearchedHouseNumber searched = ParseSearched(searchText);
    return Matches(CAddressCandidates(searched, level));
}

bool CAddressRecord::UnitMatches(const CStringX& unit) const
{
    if (unit.empty())
        return true;
    if (!unitTo.empty())
        return unitFrom <= unit && unit <= unitTo;
    return unit == unitFrom;
}

bool CAddressRecord::NumberMatches(std::string_view candidate) const
{
    if (!numberTo.empty())
        return std::string_view(numberFrom) <= candidate && candidate <= std::string_view(numberTo);
    return candidate == std::string_view(numberFrom);
}

bool CAddressRecord::PlainNumberMatches(int64_t from, int64_t to) const
{
    if (from > to)
        return false;
    if (numberTo.empty())
        // A number of other than eight digits never equals an eight-digit candidate.
        return m_plainFrom >= from && m_plainFrom <= to;
    if (m_plainFrom >= 0 && m_plainTo >= 0)
        // A range written backwards ([40, 30]) holds no number.
        return m_plainFrom <= m_plainTo && m_plainFrom <= to && from <= m_plainTo;
    for (int64_t i = from; i <= to; ++i) {
        if (NumberMatches(CandidateText(i)))
            return true;
    }
    return false;
}

bool CAddressRecord::Matches(const CAddressCandidates& candidates) const
{
    // The first matching candidate gives the unit test's result, so the
    // order of the candidates does not change the answer.
    bool unit = UnitMatches(candidates.Searched().unit);
    if (!candidates.HasNumber() || !unit)
        return unit;
    if (PlainNumberMatches(candidates.PlainFrom(), candidates.PlainTo()))
        return true;
    for (const CStringX& text : candidates.OtherTexts()) {
        if (NumberMatches(text))
            return true;
    }
    return false;
}
