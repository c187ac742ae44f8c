#include "editing/ImportLeftOut.h"

namespace tarnwick {

bool ImportLeftOut::IsEmpty() const
{
    return unplacedPoints == 0 && linesAfterBlankLine == 0 && courses == 0 && savedLocations == 0;
}

std::string ImportLeftOut::Text() const
{
    std::string text;
    const auto add = [&text](int64_t count, const char* what) {
        if (count <= 0)
            return;
        if (!text.empty())
            text += "\n";
        text += std::to_string(count) + what;
    };
    add(unplacedPoints, " point(s) left out: latitude or longitude missing, not a number or off the globe");
    add(linesAfterBlankLine, " line(s) left out: they follow a blank line, which ends the reading");
    add(courses, " course(s) left out: courses are not read, only activities");
    add(savedLocations, " saved location(s) left out: FIT location messages are not read");
    return text;
}

} // namespace tarnwick
