// Segment keys: a segment's row and column offsets as text, the name that
// identifies it in its series, in the segment cache and in a packed file.
#pragma once

#include "foundation/StringX.h"

#include <optional>
#include <string_view>

// Row offset text, one blank, column offset text; each offset is written with
// at least six digits ("000400 000800").
CStringX FormatSegmentKey(int rowOffset, int columnOffset);

namespace tarnwick {

// One offset as it names a folder or file: at least six digits ("000400").
CStringX FormatSegmentOffset(int offset);

struct SegmentOffsets {
    int row = 0;
    int column = 0;

    bool operator==(const SegmentOffsets&) const = default;
};

// The offsets of a key: two trimmed decimal integers with one blank between
// them, or a packed name of twelve digits without the blank (six for the row,
// six for the column). Anything else is not a key.
std::optional<SegmentOffsets> ParseSegmentKey(std::string_view key);

// The name a packed file stores for a key: both offset texts without the
// blank. Empty when the text is not a key or an offset is negative, since no
// segment lies before the origin.
CStringX PackedSegmentName(std::string_view key);

} // namespace tarnwick
