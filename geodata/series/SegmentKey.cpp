/*
 * Converts between segment offsets and their text keys, and parses keys back into offsets. Each
 * offset becomes six zero-padded digits. A key joins the two offsets with a blank, while a packed
 * name joins them with nothing between.
 */
#include "geodata/series/SegmentKey.h"

#include <charconv>
#include <cstdio>

namespace {

std::optional<int> ParseOffset(std::string_view text)
{
    text = tarnwick::TrimSpaces(text);
    if (text.empty())
        return std::nullopt;
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Trailing characters are rejected, so "400x" is not an offset.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

CStringX FormatSegmentKey(int rowOffset, int columnOffset)
{
    return tarnwick::FormatSegmentOffset(rowOffset) + " " + tarnwick::FormatSegmentOffset(columnOffset);
}

namespace tarnwick {

CStringX FormatSegmentOffset(int offset)
{
    char text[16];
    // %06d pads with zeros but never cuts: 1234567 stays seven digits, and -5 becomes "-00005".
    std::snprintf(text, sizeof text, "%06d", offset);
    return text;
}

std::optional<SegmentOffsets> ParseSegmentKey(std::string_view key)
{
    // Splits at the first blank, and blanks beside it are trimmed away. A third number, as in "400
    // 800 900", makes the column text fail to parse.
    key = TrimSpaces(key);
    size_t blank = key.find(' ');
    if (blank == std::string_view::npos) {
        if (key.size() != 12 || !AllDigits(key))
            return std::nullopt;
        // Twelve checked digits always parse, so both dereferences hold a value: "000400000800"
        // gives row 400, column 800.
        return SegmentOffsets{*ParseOffset(key.substr(0, 6)), *ParseOffset(key.substr(6))};
    }
    std::optional<int> row = ParseOffset(key.substr(0, blank));
    std::optional<int> column = ParseOffset(key.substr(blank + 1));
    if (!row || !column)
        return std::nullopt;
    return SegmentOffsets{*row, *column};
}

CStringX PackedSegmentName(std::string_view key)
{
    std::optional<SegmentOffsets> offsets = ParseSegmentKey(key);
    if (!offsets || offsets->row < 0 || offsets->column < 0)
        return {};
    return FormatSegmentOffset(offsets->row) + FormatSegmentOffset(offsets->column);
}

} // namespace tarnwick
