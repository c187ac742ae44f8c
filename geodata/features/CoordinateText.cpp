// Reading positions and angles from typed text. Numbers are read with
// std::from_chars, so the user's locale never changes what a decimal point
// means; a comma always separates.
#include "geodata/features/CoordinateText.h"

#include "foundation/FloorDivide.h"
#include "geodata/coords/Projections.h"
#include "geodata/tables/MemoryTable.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

using tarnwick::kNoAngle;

bool IsDigit(char ch)
{
    return ch >= '0' && ch <= '9';
}

bool HasDigit(std::string_view text)
{
    for (char ch : text) {
        if (IsDigit(ch))
            return true;
    }
    return false;
}

// Digits and points only; the empty text counts as numeric.
bool IsNumeric(std::string_view text)
{
    for (char ch : text) {
        if (!IsDigit(ch) && ch != '.')
            return false;
    }
    return true;
}

bool IsNumber(std::string_view text)
{
    return IsNumeric(text) && HasDigit(text);
}

// The value of a text of digits and points, read as far as it forms a number
// ("1.2.3" is 1.2); beyond the range of doubles it is infinite.
double NumberValue(std::string_view text)
{
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (result.ec == std::errc::result_out_of_range)
        return std::numeric_limits<double>::infinity();
    return result.ec == std::errc() ? value : 0.0;
}

void MakeUpperCase(std::string& text)
{
    for (char& ch : text) {
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - ('a' - 'A'));
    }
}

std::string UpperCase(std::string_view text)
{
    std::string upper(text);
    MakeUpperCase(upper);
    return upper;
}

// Completes one axis: the value scaled onto the 100 km square nearest the
// reference coordinate. Ties go to the square the reference lies in.
void ExpandAxis(int* value, int32_t reference, int limit, int scale)
{
    if (*value >= limit)
        return;
    constexpr int64_t kSquare = 100000;
    const int64_t scaled = static_cast<int64_t>(*value) * scale;
    const int64_t floor = tarnwick::FloorDivide<int64_t>(reference, kSquare);
    const int64_t ceiling = -tarnwick::FloorDivide(-static_cast<int64_t>(reference), kSquare);
    const int64_t candidates[] = {scaled + floor * kSquare, scaled + ceiling * kSquare, scaled + (floor - 1) * kSquare};
    int64_t best = candidates[0];
    for (int64_t candidate : {candidates[1], candidates[2]}) {
        if (std::llabs(candidate - reference) < std::llabs(best - reference))
            best = candidate;
    }
    *value = static_cast<int>(std::clamp<int64_t>(best, std::numeric_limits<int32_t>::min(),
                                                   std::numeric_limits<int32_t>::max()));
}

// ---- Tokens of a coordinate text ----

enum class TokenKind { Delimiter, Number, Word };

struct Token {
    TokenKind kind;
    std::string_view text;
};

// The delimiters between the parts of a coordinate text. The degree sign is
// one in UTF-8 (C2 B0) and as the single byte B0 of the older code page.
struct DelimiterTable {
    bool delimiter[256] = {};
    constexpr DelimiterTable()
    {
        for (char ch : std::string_view(" \t\xB0@+-()=_*&^%#!~<>?|,/\\;':\"[]{}$"))
            delimiter[static_cast<unsigned char>(ch)] = true;
    }
};
constexpr DelimiterTable kDelimiters;

size_t DelimiterLength(std::string_view text, size_t at)
{
    const char ch = text[at];
    if (ch == '\xC2' && at + 1 < text.size() && text[at + 1] == '\xB0')
        return 2;
    return kDelimiters.delimiter[static_cast<unsigned char>(ch)] ? 1 : 0;
}

// The centre of a sheet's bounds, read as integers.
CGroundPoint SheetCentreAt(const CMemoryTable& sheets, int row)
{
    const auto half = [&](const char* low, const char* high) {
        return static_cast<int32_t>(
            (static_cast<int64_t>(sheets.GetIntByName(row, low)) + sheets.GetIntByName(row, high)) / 2);
    };
    return {half("fY0", "fY1"), half("fX0", "fX1")};
}

// Finds sheet names for the words of a text. A few words are looked up in the
// table directly; a text of many words gets an index of the names first, so
// that any text is read in time linear in its length and the table's.
class SheetFinder {
public:
    explicit SheetFinder(const CMemoryTable* sheets) : m_sheets(sheets) {}

    CGroundPoint Find(std::string_view word)
    {
        const std::string name(word);
        if (m_lookups < kDirectLookups) {
            ++m_lookups;
            return GetSheetCentre(name.c_str(), *m_sheets);
        }
        if (!m_indexed)
            BuildIndex();
        auto found = m_index.find(UpperCase(name));
        return found == m_index.end() ? CGroundPoint{} : found->second;
    }

private:
    static constexpr int kDirectLookups = 8;

    void BuildIndex()
    {
        m_indexed = true;
        const int column = m_sheets->GetColumnIndex("sSheet");
        for (int row = 0; row < m_sheets->GetRowCount(); ++row) {
            const char* sheet = m_sheets->GetStringCell(row, column);
            if (sheet != nullptr)
                m_index.emplace(UpperCase(sheet), SheetCentreAt(*m_sheets, row));
        }
    }

    const CMemoryTable* m_sheets;
    int m_lookups = 0;
    bool m_indexed = false;
    std::unordered_map<std::string, CGroundPoint> m_index;
};

// One value of the position: a number, with its minutes and seconds when the
// text holds enough numbers.
struct Value {
    double degrees = 0;
    int digits = 0;
    // A single number of digits only: what a short reference is made of.
    bool plain = false;
};

bool IsGridNotation(int system)
{
    return system >= csNZMG && system <= csCITM;
}

int GridKindOf(int system)
{
    switch (system) {
    case csNZMG:
    case csNZGD49:
        return csNZMG;
    case csNZTM:
    case csNZGD2000:
        return csNZTM;
    case csUTM4:
        return csUTM4;
    case csCITM:
        return csCITM;
    default:
        return csNone;
    }
}

// The tokens of the text; words naming a sheet move the reference to its centre.
// Letters followed by digits, as sheet names are ("BQ31", "R27"); a
// hemisphere letter followed by digits ("S41") is an angle instead.
bool IsSheetShaped(std::string_view word)
{
    size_t letters = 0;
    while (letters < word.size() && word[letters] >= 'A' && word[letters] <= 'Z')
        ++letters;
    if (letters == 0 || letters == word.size() || !IsNumber(word.substr(letters)) ||
        word.substr(letters).find('.') != std::string_view::npos)
        return false;
    return !(letters == 1 && std::string_view("NSEW").find(word[0]) != std::string_view::npos);
}

// unknownSheet is set when a word shaped as a sheet name names no sheet of
// the table: a reference completed around the map's centre instead would be
// a place the user did not mean.
std::vector<Token> Tokenize(std::string_view text, int system, const CMemoryTable* sheets, CGeoPoint& reference,
                            bool& unknownSheet)
{
    std::vector<Token> tokens;
    tokens.reserve(16);
    SheetFinder finder(sheets);
    const bool findSheets = sheets != nullptr && IsGridNotation(system);
    size_t at = 0;
    while (at < text.size()) {
        size_t start = at;
        for (size_t length; at < text.size() && (length = DelimiterLength(text, at)) > 0;)
            at += length;
        if (at > start)
            tokens.push_back({TokenKind::Delimiter, text.substr(start, at - start)});
        if (at >= text.size())
            break;
        start = at;
        if (IsDigit(text[at]) || text[at] == '.') {
            while (at < text.size() && (IsDigit(text[at]) || text[at] == '.'))
                ++at;
            const std::string_view number = text.substr(start, at - start);
            // Points without a digit are no number.
            tokens.push_back({HasDigit(number) ? TokenKind::Number : TokenKind::Word, number});
            continue;
        }
        while (at < text.size() && DelimiterLength(text, at) == 0)
            ++at;
        const std::string_view word = text.substr(start, at - start);
        if (findSheets && word.size() < 5) {
            const CGroundPoint centre = finder.Find(word);
            if (centre.north != 0 || centre.east != 0) {
                reference.SetFromGrid(centre.east, centre.north, 0, 0, GridKindOf(system));
                tokens.push_back({TokenKind::Word, word});
                continue;
            }
            if (IsSheetShaped(word))
                unknownSheet = true;
        }
        // "S41" is a hemisphere letter and a number.
        if (word.size() >= 2 && std::string_view("NSEW").find(word[0]) != std::string_view::npos &&
            IsNumber(word.substr(1))) {
            tokens.push_back({TokenKind::Word, word.substr(0, 1)});
            tokens.push_back({TokenKind::Number, word.substr(1)});
            continue;
        }
        tokens.push_back({TokenKind::Word, word});
    }
    return tokens;
}

struct Signs {
    int sign[2] = {1, 1};
    // Whether the last hemisphere marker was a latitude one.
    bool latitudeMarker = true;
};

// Hemisphere letters, words and signs give the values their signs in turn; a
// number before any marker leaves the first value positive.
Signs ReadSigns(const std::vector<Token>& tokens)
{
    Signs signs;
    int index = 0;
    int assigned = 0;
    for (const Token& token : tokens) {
        if (index >= 2)
            break;
        if (token.kind == TokenKind::Number) {
            if (assigned == 0)
                index = 1;
            continue;
        }
        const std::string_view t = token.text;
        const auto holds = [t](std::string_view part) { return t.find(part) != std::string_view::npos; };
        int sign = 0;
        int latitude = -1; // -1 leaves the marker as it is
        if (t == "S" || holds("SOUTH")) {
            sign = -1, latitude = 1;
        } else if (t == "W" || holds("WEST")) {
            sign = -1, latitude = 0;
        } else if (holds("-")) {
            sign = -1, latitude = 1;
        } else if (t == "N" || holds("NORTH")) {
            sign = 1, latitude = 1;
        } else if (t == "E" || holds("EAST")) {
            sign = 1, latitude = 0;
        } else if (holds("+")) {
            sign = 1;
        }
        if (sign == 0)
            continue;
        signs.sign[index++] = sign;
        ++assigned;
        if (latitude >= 0)
            signs.latitudeMarker = latitude == 1;
    }
    return signs;
}

// The first two values (count set to how many there are); false when
// minutes or seconds exceed 60.
bool ReadValues(const std::vector<Token>& tokens, Value (&values)[2], int* count)
{
    size_t numbers = 0;
    for (const Token& token : tokens)
        numbers += token.kind == TokenKind::Number ? 1 : 0;
    // The number tokens in order, from a cursor over all tokens.
    auto next = tokens.begin();
    const auto nextNumber = [&]() {
        while (next->kind != TokenKind::Number)
            ++next;
        return (next++)->text;
    };
    size_t used = 0;
    *count = 0;
    while (used < numbers && *count < 2) {
        const std::string_view number = nextNumber();
        ++used;
        Value value{NumberValue(number), static_cast<int>(number.size()), number.find('.') == std::string_view::npos};
        if (value.degrees <= 180 && numbers >= 4) {
            for (size_t part = 0; part < (numbers >= 5 ? 2u : 1u) && used < numbers; ++part) {
                const std::string_view extra = nextNumber();
                ++used;
                const double amount = NumberValue(extra);
                if (amount > 60)
                    return false;
                value.degrees += part == 0 ? amount / 60 : amount / 3600;
                value.digits += static_cast<int>(extra.size());
                value.plain = false;
            }
        }
        values[(*count)++] = value;
    }
    return true;
}

// A latitude and longitude of the system as a point; NZGD49 notations are
// changed to NZGD2000 first.
bool LatLonPoint(double latitude, double longitude, int system, CGeoPoint* point)
{
    if (system == csNZMG || system == csNZGD49)
        NZGD49ToNZGD2000(latitude, longitude, &latitude, &longitude);
    int lat = 0;
    int lon = 0;
    if (!tarnwick::IsInSystemArea(latitude, longitude, system) ||
        !tarnwick::DegreesToSemicircles(latitude, longitude, &lat, &lon))
        return false;
    *point = CGeoPoint(lat, lon, 0, 0.0);
    return true;
}

// A grid value must be finite and whole metres must fit in int32.
bool GridValue(double value, int* metres)
{
    const double size = std::fabs(value);
    if (!(size < 2147483648.0))
        return false;
    *metres = static_cast<int>(size);
    return true;
}

enum class ShortReference { None, Metres100, Metres10 };

void Expand(int* east, int* north, const CGeoPoint& reference, ShortReference kind)
{
    if (kind == ShortReference::Metres100)
        ExpandShortRef100(east, north, reference);
    else if (kind == ShortReference::Metres10)
        ExpandShortRef10(east, north, reference);
}

} // namespace

CGroundPoint GetSheetCentre(const char* name, const CMemoryTable& sheets)
{
    const int sheet = sheets.GetColumnIndex("sSheet");
    const std::string_view wanted = name != nullptr ? name : "";
    for (int row = 0; row < sheets.GetRowCount(); ++row) {
        const char* text = sheets.GetStringCell(row, sheet);
        if (text != nullptr && tarnwick::EqualsNoCase(text, wanted))
            return SheetCentreAt(sheets, row);
    }
    return {};
}

void ExpandShortRef100(int* east, int* north, const CGeoPoint& reference)
{
    ExpandAxis(east, reference.east, 1000, 100);
    ExpandAxis(north, reference.north, 1000, 100);
}

void ExpandShortRef10(int* east, int* north, const CGeoPoint& reference)
{
    ExpandAxis(east, reference.east, 10000, 10);
    ExpandAxis(north, reference.north, 10000, 10);
}

double ParseAngleText(const char* text)
{
    if (text == nullptr)
        return kNoAngle;
    const std::string upper = UpperCase(text);
    const size_t blank = upper.find(' ');
    std::string_view degrees = std::string_view(upper).substr(0, blank);
    const std::string_view rest =
        blank == std::string::npos ? std::string_view() : tarnwick::TrimSpaces(std::string_view(upper).substr(blank + 1));
    double sign = 1;
    if (degrees.size() > 1) {
        if (degrees[0] == '+' || degrees[0] == 'E' || degrees[0] == 'N') {
            degrees.remove_prefix(1);
        } else if (degrees[0] == '-' || degrees[0] == 'S' || degrees[0] == 'W') {
            degrees.remove_prefix(1);
            sign = -1;
        }
    }
    // A degrees part needs a digit: "", ".", a lone letter or sign is no angle.
    if (!IsNumber(degrees))
        return kNoAngle;
    const size_t secondsBlank = rest.find(' ');
    const std::string_view minutesText = rest.substr(0, secondsBlank);
    const bool hasSeconds = secondsBlank != std::string_view::npos;
    const std::string_view secondsText = hasSeconds ? tarnwick::TrimSpaces(rest.substr(secondsBlank + 1)) : "";
    if (!IsNumeric(minutesText) || (!minutesText.empty() && !HasDigit(minutesText)))
        return kNoAngle;
    if (hasSeconds && !IsNumber(secondsText))
        return kNoAngle;
    const double minutes = NumberValue(minutesText);
    const double seconds = NumberValue(secondsText);
    if (!(minutes >= 0 && minutes < 60) || !(seconds >= 0 && seconds < 60))
        return kNoAngle;
    const double value = NumberValue(degrees);
    if (hasSeconds)
        return ((seconds / 60 + minutes) / 60 + value) * sign;
    return (minutes / 60 + value) * sign;
}

int AngleTextToSemicircles(const char* text, bool* valid)
{
    const double degrees = ParseAngleText(text);
    // Beyond +-180 degrees (the no-angle value among them) semicircles overflow int32.
    const bool ok = degrees >= -180 && degrees <= 180;
    if (valid != nullptr)
        *valid = ok;
    if (!ok)
        return 0;
    const double semicircles = degrees * tarnwick::kSemicirclesPerDegree;
    // +180 degrees is 2^31 semicircles: the same meridian as -180.
    return semicircles >= 2147483648.0 ? std::numeric_limits<int>::min() : static_cast<int>(semicircles);
}

int ParseDDMMToSemicircles(const char* text, bool* valid)
{
    std::string angle(tarnwick::TrimSpaces(text != nullptr ? text : ""));
    const size_t point = std::min(angle.find('.'), angle.size());
    angle.insert(point >= 2 ? point - 2 : 0, 1, ' ');
    return AngleTextToSemicircles(angle.c_str(), valid);
}

bool ParseCoordinateString(const char* first, const char* second, CGeoPoint* result, int system,
                           CGeoPoint reference, const CMemoryTable* sheets)
{
    if (result == nullptr)
        return false;
    const std::string_view firstText = first != nullptr ? first : "";
    const std::string_view secondText = second != nullptr ? second : "";
    std::string text;
    text.reserve(firstText.size() + secondText.size() + 1);
    text.append(firstText).append(1, ' ').append(secondText);
    MakeUpperCase(text);
    bool unknownSheet = false;
    const std::vector<Token> tokens = Tokenize(tarnwick::TrimSpaces(text), system, sheets, reference, unknownSheet);
    if (unknownSheet)
        return false;
    const Signs signs = ReadSigns(tokens);
    Value values[2];
    int count = 0;
    if (!ReadValues(tokens, values, &count) || count == 0)
        return false;

    // Only values that are one plain number can be parts of a short reference:
    // "S41 25 E174 5" holds two four-digit values, but of degrees and minutes.
    ShortReference shortReference = ShortReference::None;
    if (count == 1) {
        const Value whole = values[0];
        if (!whole.plain || (whole.digits != 6 && whole.digits != 8))
            return false;
        const double split = whole.digits == 6 ? 1000 : 10000;
        values[0] = Value{std::floor(whole.degrees / split), whole.digits / 2, true};
        values[1] = Value{std::fmod(whole.degrees, split), whole.digits / 2, true};
        shortReference = whole.digits == 6 ? ShortReference::Metres100 : ShortReference::Metres10;
    } else if (values[0].plain && values[1].plain && values[0].digits == values[1].digits) {
        if (values[0].digits == 3)
            shortReference = ShortReference::Metres100;
        else if (values[0].digits == 4)
            shortReference = ShortReference::Metres10;
    }
    const double a = values[0].degrees * signs.sign[0];
    const double b = values[1].degrees * signs.sign[1];

    if (shortReference == ShortReference::None && std::fabs(a) <= 180 && std::fabs(b) <= 180) {
        CGeoPoint point;
        const bool fits = signs.latitudeMarker ? LatLonPoint(b, a, system, &point) : LatLonPoint(a, b, system, &point);
        if (fits || LatLonPoint(a, b, system, &point)) {
            *result = point;
            return true;
        }
    }

    const int gridKind = GridKindOf(system);
    int firstValue = 0;
    int secondValue = 0;
    if (gridKind == csNone || !GridValue(a, &firstValue) || !GridValue(b, &secondValue))
        return false;
    // Only a short reference is completed around the reference point.
    if (shortReference != ShortReference::None && !reference.EnsureGrid(gridKind))
        return false;
    int east = firstValue;
    int north = secondValue;
    Expand(&east, &north, reference, shortReference);
    if (!IsInGridExtent(east, north, gridKind)) {
        east = secondValue;
        north = firstValue;
        Expand(&east, &north, reference, shortReference);
        if (!IsInGridExtent(east, north, gridKind))
            return false;
    }
    CGeoPoint point;
    if (!point.SetFromGrid(east, north, 0, 0, gridKind))
        return false;
    *result = point;
    return true;
}
