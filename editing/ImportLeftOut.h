// What the reading of an import left out of its candidates, counted by why:
// the import window says it under its list, and a file that gave nothing to
// map says it in its message.
#pragma once

#include <cstdint>
#include <string>

namespace tarnwick {

struct ImportLeftOut {
    // Points without a position: latitude or longitude missing, not a number or off the globe.
    int64_t unplacedPoints = 0;
    // Lines of a text table after the blank line that ends its reading.
    int64_t linesAfterBlankLine = 0;
    // What a file holds that the readers do not read: TCX courses and
    // FIT location messages (a unit's saved locations).
    int64_t courses = 0;
    int64_t savedLocations = 0;

    bool IsEmpty() const;
    // Whether the file held something of a kind that is not read at all.
    bool HoldsUnreadKinds() const { return courses > 0 || savedLocations > 0; }
    // A line for each reason there is, "<count> point(s) left out: ..." and
    // the like, joined by line ends; empty when nothing was left out.
    std::string Text() const;
};

} // namespace tarnwick
